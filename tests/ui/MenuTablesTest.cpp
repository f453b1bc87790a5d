// The menu tables and the key table: what they read from good and broken files, what they
// write, and that a failed save never leaves a half key set.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/ZDiskFile.h"
#include "foundation/ZText.h"
#include "tests/support/TestSupport.h"
#include "ui/ZKeyTable.h"
#include "ui/ZMenuTables.h"

using namespace dusk::test;

namespace {

ZMemFile Bytes(const std::string& text) {
    return ZMemFile(text.data(), static_cast<int32_t>(text.size()));
}

TEST(MenuRects, CountsAreBoundedAndReadingStopsAtTheEndOfTheData) {
    struct Case {
        const char* text;
        int32_t count;
        const char* firstName;
    };
    const Case cases[] = {
        {"2\n0 back 20 440 90 28\n1 TOP 120 440 90 28\n", 2, "back"},
        {"5\n0 back 20 440 90 28\n", 1, "back"},     // fewer records than promised
        {"-3\n0 back 20 440 90 28\n", 0, nullptr},   // a negative count: none
        {"999999999\n0 a 1 2 3 4\n1 b 5 6", 2, "a"}, // absurd count; a half line reads as 0
        {"", 0, nullptr},                            // nothing at all
    };
    for (const Case& c : cases) {
        ZMemFile file = Bytes(c.text);
        ZMenuRects rects;
        rects.Read(&file);
        EXPECT_EQ(rects.Count(), c.count) << c.text;
        if (c.firstName) {
            ASSERT_NE(rects.At(0), nullptr);
            EXPECT_STREQ(rects.At(0)->name, c.firstName);
        }
        EXPECT_EQ(rects.At(c.count), nullptr);
        EXPECT_EQ(rects.At(-1), nullptr);
    }
    // A word where a number belongs reads as something, never past the data.
    ZMemFile broken = Bytes("3\n0 back 20 x 90 28\n1 top 1 2 3 4\n");
    ZMenuRects read;
    read.Read(&broken);
    EXPECT_LE(read.Count(), 3);
    ZMemFile file = Bytes("2\n0 back 20 440 90 28\n1 back 1 2 3 4\n");
    ZMenuRects rects;
    rects.Read(&file);
    // Found by name ignoring case, first match first.
    const ZMenuRects::Rect* back = rects.Find("BACK");
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->rect.x, 20.0f);
    EXPECT_FLOAT_EQ(back->rect.height, 28.0f);
    EXPECT_EQ(rects.Find("none"), nullptr);
    EXPECT_EQ(ZMenuTable::BoundedCount(5000), ZMenuTable::MaxCount);
    EXPECT_EQ(rects.Load("no/such/menurect.ini"), 1);
    EXPECT_EQ(rects.Count(), 0);
}

TEST(MenuIcons, TheListOfCountsDecidesHowManyRecordsAnImageHolds) {
    // The first image's list count is 1 but its own line says 3: one icon is kept, the other two
    // lines are consumed and dropped, and the second image still reads.
    const char* text = "2\n1\n1\n"
                       "a.bmp 256 128 3\n"
                       "one 0 0 64 32 10 20 30 40\n"
                       "two 0 0 64 32 0 0 1 1\n"
                       "three 0 0 64 32 0 0 1 1\n"
                       "b.bmp 64 64 1\n"
                       "four 32 32 64 64 1 2 3 4\n";
    ZMemFile file = Bytes(text);
    ZMenuIcons icons;
    icons.Read(&file, "data/misc/menu/");
    ASSERT_EQ(icons.ImageCount(), 2);
    EXPECT_STREQ(icons.ImageAt(0).file, "data/misc/menu/a.bmp");
    ASSERT_EQ(icons.IconCount(), 2);
    const ZMenuIcons::Icon* one = icons.Find("ONE");
    ASSERT_NE(one, nullptr);
    EXPECT_FLOAT_EQ(one->source.width, 0.25f);
    EXPECT_FLOAT_EQ(one->source.height, 0.25f);
    EXPECT_FLOAT_EQ(one->destination.y, 20.0f);
    EXPECT_EQ(icons.Find("two"), nullptr);
    const ZMenuIcons::Icon* four = icons.Find("four");
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->image, 1);
    EXPECT_FLOAT_EQ(four->source.x, 0.5f);

    // Broken files: more images than the four used, absurd counts, a zero-size image, a cut line.
    const char* broken[] = {
        "6\n1\n1\n1\n1\n1\n1\na 0 0 1\nx 1 1 1 1 1 1 1 1\nb 1 1 1\ny 1 1 1 1 1 1 1 1\n"
        "c 1 1 1\nz 1 1 1 1 1 1 1 1\nd 1 1 1\nw 1 1 1 1 1 1 1 1\ne 1 1 1\nv 1 1 1 1 1 1 1 1\n",
        "1\n2000000000\na.bmp 8 8 2000000000\nx 1 1 1 1 1 1 1 1\n",
        "1\n1\na.bmp 8 8 1\nx 1 1 1",
        "3\n",
    };
    const int32_t expectedImages[] = {4, 1, 1, 0};
    const int32_t expectedIcons[] = {4, 1, 1, 0};
    for (size_t i = 0; i < std::size(broken); ++i) {
        ZMemFile f = Bytes(broken[i]);
        icons.Read(&f, "");
        EXPECT_EQ(icons.ImageCount(), expectedImages[i]) << i;
        EXPECT_EQ(icons.IconCount(), expectedIcons[i]) << i;
    }
}

TEST(MenuTexts, TextsAreOffsetTitlesAreNotAndTheRestOfTheLineIsTheText) {
    ZMemFile file = Bytes("2\n0 story_txt_title 21 14 large 스토리 모드\n"
                          "1 story_txt_doc -3.5 4 small 밤의 학교\n");
    ZMenuTexts texts;
    texts.Read(&file, ZMenuTexts::Kind::Texts);
    ASSERT_EQ(texts.Count(), 2);
    const ZMenuTexts::Text* title = texts.Find("STORY_TXT_TITLE");
    ASSERT_NE(title, nullptr);
    EXPECT_FLOAT_EQ(title->x, 21.0f + ZMenuTexts::TextOffsetX);
    EXPECT_FLOAT_EQ(title->y, 14.0f + ZMenuTexts::TextOffsetY);
    EXPECT_TRUE(title->Large());
    EXPECT_STREQ(title->text, "스토리 모드");
    EXPECT_FALSE(texts.At(1).Large());
    EXPECT_FLOAT_EQ(texts.At(1).x, -3.5f + ZMenuTexts::TextOffsetX);

    // Titles: no offset, and a text longer than its 63 bytes is cut on a character boundary.
    std::string longText;
    for (int i = 0; i < 40; ++i)
        longText += "밤";
    ZMemFile t = Bytes("1\n0 duskhall 36 30 title " + longText + "\n");
    ZMenuTexts titles;
    titles.Read(&t, ZMenuTexts::Kind::Titles);
    ASSERT_EQ(titles.Count(), 1);
    EXPECT_FLOAT_EQ(titles.At(0).x, 36.0f);
    EXPECT_EQ(std::strlen(titles.At(0).text), 62u); // 31 two-byte characters
    EXPECT_EQ(titles.Load("no/such/mtitle.ini", ZMenuTexts::Kind::Titles), 1);
    EXPECT_EQ(titles.Count(), 0);
}

// A two-row table as the files hold it.
std::string SmallTable() {
    return "2 \n"
           "1 앞으로 Forward 232.000000 0.000000 70.000000 14.000000 small key W 87 _ -1 _ -1 "
           "앞으로 걷습니다. \n"
           "2 선택 Click 232.000000 15.000000 70.000000 14.000000 small key @LButton -10000 "
           "RButton -20000 _ -1 가리킨 것을 집습니다. \n"
           "\n오른쪽더블클릭으로달리기 1 \n마우스상하반전 0";
}

TEST(KeyTable, ReadsWritesAndTurnsIntoTheKeySet) {
    ZMemFile file = Bytes(SmallTable());
    ZKeyTable table;
    table.Read(&file);
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_STREQ(table.rows[0].action, "Forward");
    EXPECT_STREQ(table.rows[0].description, "앞으로 걷습니다.");
    EXPECT_TRUE(table.rows[1].cells[0].Fixed());
    EXPECT_EQ(table.runByRightDoubleClick, 1);
    EXPECT_EQ(table.invertMouseY, 0);
    // Written back byte for byte.
    EXPECT_EQ(table.TableText(), SmallTable());
    EXPECT_EQ(table.KeySetText(), "4 \nEscape {key keystate 27} \nConsole {key keystate 96} \n"
                                  "Forward {key keystate 87} \n"
                                  "Click {mouse button 0} {mouse button 1} \n\n");
}

TEST(KeyTable, BrokenTablesGiveTheRowsThatAreWhole) {
    struct Case {
        std::string text;
        size_t rows;
    };
    const Case cases[] = {
        {"", 0},
        {"-5\n", 0},
        {"99999999\n1 a A 1 2 3 4 small key W 87 _ -1 _ -1 x\n", 1},
        {"2\n1 a A 1 2 3 4 small key W 87 _ -1\n", 1}, // half a row: the rest reads as none
        {"1\n1 a A 1 2 3 4 small key ZZ 99999 _ -7 _ 0 x\n", 1},
    };
    for (const Case& c : cases) {
        ZMemFile file = Bytes(c.text);
        ZKeyTable table;
        table.Read(&file);
        EXPECT_EQ(table.rows.size(), c.rows) << c.text;
        // Codes that are no binding write nothing.
        const std::string keySet = table.KeySetText();
        EXPECT_EQ(keySet.find("99999"), std::string::npos);
    }
}

TEST(KeyTable, CapturedKeysEmptyOtherCellsButNeverFixedOnes) {
    ZMemFile file = Bytes(SmallTable());
    ZKeyTable table;
    table.Read(&file);
    // RButton moves from Click's second cell to Forward's second.
    EXPECT_TRUE(table.Assign(0, 1, ZKeyTable::MouseButton1, "RButton"));
    EXPECT_EQ(table.rows[0].cells[1].code, ZKeyTable::MouseButton1);
    EXPECT_EQ(table.rows[1].cells[1].code, ZKeyTable::NoBinding);
    EXPECT_STREQ(table.rows[1].cells[1].label, "_");
    // Taking the left button's code leaves the fixed cell alone; a fixed cell takes nothing.
    EXPECT_TRUE(table.Assign(0, 2, ZKeyTable::MouseButton0, "X"));
    EXPECT_EQ(table.rows[1].cells[0].code, ZKeyTable::MouseButton0);
    EXPECT_FALSE(table.Assign(1, 0, 72, "H"));
    table.Clear(1, 0);
    EXPECT_EQ(table.rows[1].cells[0].code, ZKeyTable::MouseButton0);
    // A null label keeps the cell's label; out-of-range cells are refused.
    EXPECT_TRUE(table.Assign(0, 0, 123, nullptr));
    EXPECT_STREQ(table.rows[0].cells[0].label, "W");
    EXPECT_FALSE(table.Assign(5, 0, 1, "x"));
    EXPECT_FALSE(table.Assign(0, 3, 1, "x"));

    struct Name {
        int32_t code;
        const char* label;
    };
    for (const Name& n : {Name{8, "Back"}, Name{32, "Space"}, Name{72, "H"}, Name{122, "z"},
                          Name{129, "LShift"}, Name{133, "F1"}, Name{144, "F12"}, Name{152, "PgDn"},
                          Name{ZKeyTable::MouseButton2, "MButton"}, Name{123, ""}, Name{132, ""}})
        EXPECT_EQ(ZKeyTable::KeyName(n.code), n.label) << n.code;
}

TEST(KeyTable, AFailedTableWriteLeavesTheKeySetAsItWas) {
    TempDir dir;
    ZMemFile file = Bytes(SmallTable());
    ZKeyTable table;
    table.Read(&file);
    const std::string keySet = dir.File("keyset.txt");
    ASSERT_TRUE(WriteFile(keySet, "old"));
    std::string reason;
    // The table's folder does not exist: nothing is written, and the reason names the file.
    EXPECT_FALSE(table.Store(dir.File("no/such/userkey.ini").c_str(), keySet.c_str(), reason));
    EXPECT_NE(reason.find("userkey.ini"), std::string::npos) << reason;
    EXPECT_EQ(ReadFile(keySet), "old");
    // Both written when the table is.
    ASSERT_TRUE(table.Store(dir.File("userkey.ini").c_str(), keySet.c_str(), reason)) << reason;
    EXPECT_EQ(ReadFile(dir.File("userkey.ini")), SmallTable());
    EXPECT_EQ(ReadFile(keySet), table.KeySetText());
    EXPECT_FALSE(std::filesystem::exists(keySet + ".tmp"));
}

TEST(KeyTable, TheShippedTableWritesTheShippedKeySet) {
    const std::string menu = BinDir() + "/data/misc/menu/";
    if (!std::filesystem::exists(menu + "userkey.ini"))
        GTEST_SKIP() << "the menu files are not built (" << menu << ")";
    ZKeyTable table;
    ASSERT_EQ(table.LoadKeyTable((menu + "userkey.ini").c_str()), 0);
    EXPECT_EQ(table.KeySetText(), ReadFile(SourceDir() + "/data/misc/keyset.txt"));
    for (const char* preset : {"basickey.ini", "advankey.ini"}) {
        ZKeyTable p;
        ASSERT_EQ(p.LoadKeyTable((menu + preset).c_str()), 0) << preset;
        EXPECT_EQ(p.rows.size(), table.rows.size()) << preset;
        EXPECT_EQ(p.TableText(), ReadFile(menu + preset)) << preset;
    }
}

} // namespace

namespace {

// A process saving the key table over and over is killed at a moment of its work: each file is
// then one of the versions written, whole, never empty or half of one.
TEST(KeyTable, ASaveKilledMidwayLeavesWholeFiles) {
    TempDir dir;
    ZMemFile file = Bytes(SmallTable());
    ZKeyTable a;
    a.Read(&file);
    ZKeyTable b = a;
    b.rows[0].cells[0].code = 72;
    ZCopyText(b.rows[0].cells[0].label, sizeof b.rows[0].cells[0].label, "H");
    const std::string table = dir.File("userkey.ini"), keySet = dir.File("keyset.txt");
    std::string reason;
    ASSERT_TRUE(a.Store(table.c_str(), keySet.c_str(), reason)) << reason;
    const std::string tables[] = {a.TableText(), b.TableText()};
    const std::string keySets[] = {a.KeySetText(), b.KeySetText()};
    for (int round = 0; round < 5; ++round) {
        const std::string started = dir.File("started" + std::to_string(round));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string why;
            for (uint64_t n = 0;; ++n) {
                (n & 1 ? b : a).Store(table.c_str(), keySet.c_str(), why);
                if (n == 3)
                    WriteFile(started, "x");
            }
        }
        ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(started); }));
        // Killed at some point of a later save: how far it got differs from round to round.
        for (int spin = 0; spin < round * 2000; ++spin)
            (void)std::filesystem::exists(table);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const std::string t = ReadFile(table), k = ReadFile(keySet);
        EXPECT_TRUE(t == tables[0] || t == tables[1]) << round << ": " << t;
        EXPECT_TRUE(k == keySets[0] || k == keySets[1]) << round << ": " << k;
    }
}

} // namespace
