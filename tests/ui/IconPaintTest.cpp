// The icon painter run as the build runs it: a description painted into sheets whose table reads
// back whole, and descriptions it must refuse with a line naming what is wrong.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "tests/support/TestSupport.h"
#include "ui/ZIconSet.h"
#include "world/ZColorTable.h"

namespace dusk::test {
namespace {

// Runs the iconpaint program in a shell on a description written to a temporary directory, then
// checks its exit code, its error text and the sheets and table it leaves in "out". One test loads
// the table with ZIconSet to show that it reads back; the other expects exit code 1 and a telling
// message for each bad description. Paint overwrites icons.txt and err.txt on every run, so a test
// must read the error text before painting again.
class IconPaint : public ::testing::Test {
  protected:
    // Runs iconpaint on a description; returns its exit code.
    int Paint(const std::string& description) {
        EXPECT_TRUE(WriteFile(dir.File("icons.txt"), description));
        std::filesystem::create_directories(dir.File("out"));
        // The single quotes keep paths with spaces whole for the shell.
        const std::string command = "'" + BinDir() + "/iconpaint' '" + dir.File("icons.txt") +
                                    "' '" + dir.File("out") + "' 2> '" + dir.File("err.txt") +
                                    "' > /dev/null";
        const int status = std::system(command.c_str());
        // A program ended by a signal gives -1, which matches neither the 0 nor the 1 the tests
        // expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    TempDir dir;
};

TEST_F(IconPaint, PaintsSheetsWhoseTableReadsBackWhole) {
    std::string description = "sheets s 64 64\n";
    // Twelve icons of 30 x 30: four to a sheet, three sheets.
    for (int i = 0; i < 12; ++i)
        description += "icon n" + std::to_string(i) + " 4 " + std::to_string(10 * i) +
                       " 20 30 30 white\nfill 2 2 26 26 ffffff\ndisc 15 15 8 ff0000\n";
    ASSERT_EQ(Paint(description), 0) << ReadFile(dir.File("err.txt"));
    for (const char* sheet : {"out/s1.bmp", "out/s2.bmp", "out/s3.bmp"})
        EXPECT_TRUE(std::filesystem::exists(dir.File(sheet))) << sheet;
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/s4.bmp")));
    // The table is loaded by a relative path, so the working directory must be the one that holds
    // "out".
    ScopedChdir cd(dir.Path());
    ZColorTable colours;
    ZIconSet set;
    ASSERT_EQ(set.Load("out/icon.ini"), 0);
    EXPECT_EQ(set.Count(), 12);
    EXPECT_EQ(set.ImageCount(), 3);
    const ZIconSet::Icon* last = set.Find("n11");
    ASSERT_NE(last, nullptr);
    // Images count from 0: with four icons to a sheet, n11 is on image 11 / 4 = 2, the third.
    EXPECT_EQ(last->image, 2);
    // The position is kept relative to the middle of the 640-wide design screen, and the source as
    // a fraction of the 64-texel sheet.
    EXPECT_FLOAT_EQ(last->destination.x, 110 - 320.0f);
    EXPECT_FLOAT_EQ(last->source.width * 64, 30.0f);
}

TEST_F(IconPaint, RefusesDescriptionsThatDoNotHoldTogether) {
    struct Case {
        const char* what;
        std::string description;
        const char* reason;
    } cases[] = {
        {"no sheets", "icon a 0 0 0 8 8 white\n", "before the sheets"},
        {"drawing before an icon", "sheets s 64 64\nfill 0 0 1 1 ffffff\n", "before the first"},
        {"unknown statement", "sheets s 64 64\nicon a 0 0 0 8 8 white\nblur 3\n", "unknown"},
        {"bad colour", "sheets s 64 64\nicon a 0 0 0 8 8 white\nfill 0 0 1 1 red\n", "hex"},
        {"icon twice", "sheets s 64 64\nicon a 0 0 0 8 8 white\nicon a 0 0 0 8 8 white\n", "twice"},
        {"icon larger than a sheet", "sheets s 64 64\nicon a 0 0 0 80 8 white\n", "absurd"},
        {"too many sheets",
         [] {
             std::string d = "sheets s 32 32\n";
             // Only one icon of 30 x 30 fits on a 32 x 32 sheet, so nine icons would need nine
             // sheets.
             for (int i = 0; i < 9; ++i)
                 d += "icon n" + std::to_string(i) + " 0 0 0 30 30 white\n";
             return d;
         }(),
         "does not fit"},
        {"copy of an unknown icon", "sheets s 64 64\nicon a 0 0 0 8 8 white\ncopy b\n", "copy"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Paint(c.description), 1) << c.what;
        const std::string err = ReadFile(dir.File("err.txt"));
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.what << ": " << err;
        // A sanitizer report can also end the program with code 1, so its text is ruled out
        // separately.
        EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << c.what << ": " << err;
    }
}

} // namespace
} // namespace dusk::test
