/*
 * Feeds small text files to the colour table and the item table and checks what can be looked up
 * afterwards. Each loading test writes its files into a temporary directory and makes that the
 * working directory, because the tables are loaded by relative name. Well-formed files come first,
 * then wrong counts, short records and binary data, which must give a smaller table rather than an
 * error. The last test calls the description splitter directly, without a file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "world/ZColorTable.h"
#include "world/ZItemTable.h"

namespace {

using dusk::test::ScopedChdir;
using dusk::test::TempDir;
using dusk::test::WriteFile;

// Walks a split description with NextLine until it returns null and copies the lines out, so the
// result outlives the buffer. Empty lines are left out, so a test using this cannot notice them.
std::vector<std::string> Lines(const char* description) {
    std::vector<std::string> out;
    for (const char* l = description; l; l = ZItemTable::NextLine(l))
        if (*l)
            out.push_back(l);
    return out;
}

TEST(ColorTableTest, ReadsNamedArgbColours) {
    TempDir dir;
    ScopedChdir cd(dir.Path());
    ASSERT_TRUE(WriteFile(dir.File("color.ini"), "3\r\n"
                                                 "color_phone 255 16 32 48\r\n"
                                                 "흰색 128 255 255 255\r\n"
                                                 "wide 511 1 2 3\r\n"));
    ZColorTable table;
    // Load returns 0 when the file was read and 1 when it is absent.
    EXPECT_EQ(table.Load("color.ini"), 0);
    EXPECT_EQ(table.Count(), 3);
    // The numbers are alpha, red, green, blue: 255 16 32 48 packs to FF 10 20 30.
    EXPECT_EQ(table.Lookup("color_phone"), 0xFF102030u);
    EXPECT_EQ(table.Lookup("흰색"), 0x80FFFFFFu);
    EXPECT_EQ(table.Lookup("wide"), 0xFF010203u); // each number is one byte
    // An unknown name gives opaque white, which a real entry could also hold; Find returns null
    // and tells the two apart.
    EXPECT_EQ(table.Lookup("missing"), 0xFFFFFFFFu);
    EXPECT_EQ(table.Find("missing"), nullptr);
}

TEST(ColorTableTest, BadFilesGiveShortOrEmptyTables) {
    TempDir dir;
    ScopedChdir cd(dir.Path());
    struct Case {
        const char* what;
        std::string bytes;
        // The count in the file is only an upper limit: 1000000000 with one record gives 1, and a
        // negative count gives 0. A record cut off after two numbers still counts.
        int32_t count;
    } cases[] = {
        {"count larger than the data", "1000000000\nred 255 255 0 0\n", 1},
        {"negative count", "-3\nred 1 2 3 4\n", 0},
        {"empty file", "", 0},
        {"truncated record", "2\nred 255 255", 1},
        {"binary", std::string("5\n\xFF\x80\x01\x02 9 9 9 9"), 1},
        {"count beyond the bound", "4097\nred 1 2 3 4\nblue 1 2 3 4\n", 2},
        {"blank lines between records", "2\n\nred 1 2 3 4\n\r\n\nblue 1 2 3 4\n", 2},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFile(dir.File("c.ini"), c.bytes));
        ZColorTable table;
        EXPECT_EQ(table.Load("c.ini"), 0) << c.what;
        EXPECT_EQ(table.Count(), c.count) << c.what;
    }
    // A record with missing fields does not take them from the next line.
    ASSERT_TRUE(WriteFile(dir.File("c.ini"), "2\nred 255\nblue 1 2 3 4\n"));
    ZColorTable shortLine;
    EXPECT_EQ(shortLine.Load("c.ini"), 0);
    EXPECT_EQ(shortLine.Count(), 2);
    // Only alpha was given, so red, green and blue are 0. Had the reader gone on into the next
    // line, blue would have been lost as a record.
    EXPECT_EQ(shortLine.Lookup("red"), 0xFF000000u);
    EXPECT_EQ(shortLine.Lookup("blue"), 0x01020304u);
    ZColorTable table;
    EXPECT_EQ(table.Load("absent.ini"), 1);
    EXPECT_EQ(table.Count(), 0);
}

TEST(ItemTableTest, ReadsItemsAndFindsThemByName) {
    TempDir dir;
    ScopedChdir cd(dir.Path());
    ASSERT_TRUE(WriteFile(
        dir.File("item.ini"),
        "2\r\n"
        "교실 열쇠\t1 key null UseKey KeyUsed key.pet 교실 문을 여는 열쇠.\\n 녹슬었다\r\n"
        "손전등\t2 flash GetFlash null null flash.pet 밝다\r\n"));
    ZItemTable table;
    EXPECT_EQ(table.Load("item.ini"), 0);
    EXPECT_EQ(table.Count(), 2);
    // The name ends at the tab, not at the first space, so it may contain spaces.
    const ZItemTable::Item* key = table.Find("교실 열쇠");
    ASSERT_NE(key, nullptr);
    // Find also sets the current item; a failed search resets it to null, as the end of this test
    // shows.
    EXPECT_EQ(table.Current(), key);
    EXPECT_STREQ(key->icon, "key");
    // The word null in the file is kept as ordinary text and does not become a null pointer.
    EXPECT_STREQ(key->acquireScript, "null");
    EXPECT_STREQ(key->useScript, "UseKey");
    EXPECT_STREQ(key->usedScript, "KeyUsed");
    EXPECT_STREQ(key->model, "key.pet");
    EXPECT_EQ(Lines(key->description),
              (std::vector<std::string>{"교실 문을 여는 열쇠.", "녹슬었다"}));
    const ZItemTable::Item* light = table.Find("손전등");
    ASSERT_NE(light, nullptr);
    EXPECT_STREQ(light->useScript, "null");
    EXPECT_EQ(table.Find("없음"), nullptr);
    EXPECT_EQ(table.Current(), nullptr);
}

TEST(ItemTableTest, MissingAndDamagedFiles) {
    TempDir dir;
    ScopedChdir cd(dir.Path());
    ZItemTable table;
    EXPECT_EQ(table.Load("absent.ini"), 1);
    EXPECT_EQ(table.Count(), 0);
    // Records stop at the end of the data whatever the count; a short record keeps its line.
    ASSERT_TRUE(WriteFile(dir.File("i.ini"), "-1\nname\t1 a b c d e f\n"));
    // The same table is loaded again and again here; each load replaces the earlier items instead
    // of adding to them.
    EXPECT_EQ(table.Load("i.ini"), 0);
    EXPECT_EQ(table.Count(), 0);
    ASSERT_TRUE(WriteFile(dir.File("i.ini"), "3\nshort\t1 a\nnext\t2 b c d e f g\n"));
    EXPECT_EQ(table.Load("i.ini"), 0);
    EXPECT_EQ(table.Count(), 2);
    ASSERT_NE(table.Find("short"), nullptr);
    // Fields missing from a short record read as empty strings, not null, and the following line
    // is still parsed as its own record.
    EXPECT_STREQ(table.Find("short")->useScript, "");
    ASSERT_NE(table.Find("next"), nullptr);
    EXPECT_STREQ(table.Find("next")->model, "f");
    std::string longDescription(5000, 'd');
    ASSERT_TRUE(WriteFile(dir.File("i.ini"), "99\nname\t1 a b c d e " + longDescription + "\n"));
    EXPECT_EQ(table.Load("i.ini"), 0);
    EXPECT_EQ(table.Count(), 1);
    const ZItemTable::Item* item = table.Find("name");
    ASSERT_NE(item, nullptr);
    size_t total = 0;
    for (const std::string& l : Lines(item->description))
        total += l.size();
    // 5000 bytes are cut to the capacity less one for the terminator. Summing the line lengths
    // leaves out the line ends added by splitting.
    EXPECT_EQ(total, static_cast<size_t>(ZItemTable::kDescriptionCapacity - 1));
}

TEST(ItemTableTest, DescriptionLines) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"one line", "abc", {"abc"}},
        {"backslash n ends a line and eats one space", "ab\\n  cd", {"ab", " cd"}},
        {"48 bytes a line", std::string(60, 'x'), {std::string(48, 'x'), std::string(12, 'x')}},
        {"space after an inserted end is skipped",
         std::string(48, 'x') + " y",
         {std::string(48, 'x'), "y"}},
        {"two-byte characters",
         [] {
             std::string s;
             for (int i = 0; i < 25; ++i)
                 s += "가";
             return s;
         }(),
         {[] {
              std::string s;
              // 24 two-byte characters fill the 48 bytes of a line exactly, so the 25th starts the
              // next one.
              for (int i = 0; i < 24; ++i)
                  s += "가";
              return s;
          }(),
          "가"}},
        {"dangling lead byte is dropped", "ab\xB0", {"ab"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        // The caller owns the returned array and must release it with delete[], after Lines has
        // copied the text.
        char* d = ZItemTable::SplitDescription(c.text.c_str());
        EXPECT_EQ(Lines(d), c.lines) << c.what;
        delete[] d;
    }
}

} // namespace
