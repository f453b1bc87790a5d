// The diary's page table and the cutting of page texts into lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/ZDiskFile.h"
#include "tests/support/TestSupport.h"
#include "ui/ZDailyTable.h"

namespace {

ZDailyTable& Read(ZDailyTable& table, const std::string& text) {
    ZMemFile file(text.data(), int32_t(text.size()));
    table.Read(&file);
    return table;
}

TEST(DailyTable, ReadsTabsTitlesAndTextsAndRefusesBadLines) {
    struct Case {
        const char* name;
        std::string text;
        int32_t count, refused;
    };
    // The leading number is only an upper limit on the lines read: 4096 with one line behind it
    // gives one entry and refuses nothing. In "half line at the end" the limit is 2, the first
    // line is kept and the lone "1" has no comma, hence one entry and one refusal.
    const Case cases[] = {
        {"good", "2\n0 쪽지,내용\r\n2 사진,a/b.bmp,설명\n", 2, 0},
        {"no comma", "2\n0 쉼표 없는 줄\n1 문서,내용\n", 1, 1},
        {"empty title", "1\n0 ,내용\n", 0, 1},
        {"tab out of range", "3\n3 쪽지,내용\n-1 쪽지,내용\n글자 쪽지,내용\n", 0, 3},
        {"count beyond the data", "4096\n0 하나,1\n", 1, 0},
        {"absurd count", "999999999\n0 하나,1\n0 둘,2\n", 2, 0},
        {"negative count", "-5\n0 하나,1\n", 0, 0},
        {"no count", "0 하나,1\n", 0, 0},
        {"half line at the end", "2\n0 하나,1\n1", 1, 1},
        {"empty", "", 0, 0},
    };
    for (const Case& c : cases) {
        ZDailyTable table;
        Read(table, c.text);
        EXPECT_EQ(table.Count(), c.count) << c.name;
        EXPECT_EQ(table.Refused(), c.refused) << c.name;
    }
    ZDailyTable table;
    Read(table, cases[0].text);
    const ZDailyTable::Entry* photo = table.Find("사진");
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->tab, ZDailyTable::PhotoTab);
    // Only the first comma ends the title, so the text keeps the second one, and PhotoFile returns
    // what stands before it.
    EXPECT_EQ(photo->text, "a/b.bmp,설명");
    EXPECT_EQ(ZDailyTable::PhotoFile(*photo), "a/b.bmp");
    // This line ended in \r\n, so the match also shows that the carriage return is not kept.
    EXPECT_EQ(table.Find("쪽지")->text, "내용");
    EXPECT_EQ(table.Find("없는 쪽"), nullptr);
}

TEST(DailyTable, TitlesAreCutAt31BytesOnACharacterBoundary) {
    std::string title;
    for (int i = 0; i < 20; ++i)
        title += "가"; // 40 bytes
    ZDailyTable table;
    Read(table, "2\n0 " + title + ",긴 제목\n1 A" + title + ",홀수\n");
    ASSERT_EQ(table.Count(), 2);
    // Fifteen two-byte characters make 30 bytes, and a 31st byte would split the sixteenth. With
    // the one-byte "A" in front, the same fifteen end exactly at 31.
    EXPECT_EQ(std::strlen(table.At(0).title), 30u);
    EXPECT_EQ(std::strlen(table.At(1).title), 31u);
    EXPECT_EQ(std::string(table.At(1).title), "A" + title.substr(0, 30));
}

TEST(DailyTable, AMissingFileGivesAnEmptyTable) {
    dusk::test::TempDir dir;
    ZDailyTable table;
    EXPECT_EQ(table.Load(dir.File("data/misc/daily.txt").c_str()), 1);
    EXPECT_EQ(table.Count(), 0);
    // The table whose load just failed is used again, so a failure has to leave it able to load.
    ASSERT_TRUE(dusk::test::WriteFile(dir.File("daily.txt"), "1\n1 문서,본문\n"));
    EXPECT_EQ(table.Load(dir.File("daily.txt").c_str()), 0);
    EXPECT_EQ(table.Count(), 1);
}

TEST(DailyLines, CutAfter22BytesOrAtBackslashN) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // 25 digits split into 22 and 3. The "\\n" here is a backslash and a letter n, not a line
    // feed. Each one closes a line, so two in a row give an empty line, while one at the very end
    // adds none. A space after it is skipped, as after a cut.
    const Case cases[] = {
        {"짧은 줄", {"짧은 줄"}},
        {"0123456789012345678901234", {"0123456789012345678901", "234"}},
        // A two-byte character that would make 23 bytes goes to the next line.
        {"012345678901234567890가나", {"012345678901234567890", "가나"}},
        // A space right after a cut is skipped, only one.
        {"0123456789012345678901  끝", {"0123456789012345678901", " 끝"}},
        {"하나\\n둘\\n\\n셋", {"하나", "둘", "", "셋"}},
        {"\\n 앞", {"", "앞"}},
        {"끝\\n", {"끝"}},
        {"", {}},
        {"\xB0", {"\xB0"}}, // a lead byte at the end stands alone
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZDailyLines(c.text), c.lines) << c.text;
    EXPECT_TRUE(ZDailyLines(nullptr).empty());
}

} // namespace
