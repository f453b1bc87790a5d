// The guard's tuning file and its patrol chart.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "characters/ZGuardChart.h"
#include "characters/ZGuardTuning.h"

namespace {

// Feeds short texts to the guard's tuning reader and its patrol chart reader, which both pick one
// named section out of a larger text. Tuning starts from built-in defaults and takes over just the
// values it accepts, so the checks compare a field with its default or with the file's number
// converted to engine units. A chart hands out its section's commands one at a time and begins
// again after the last; before a successful read it has none to give.
constexpr float kDegree = ZGuardTuning::kUnitsPerDegree;
constexpr float kMetre = ZGuardTuning::kUnitsPerMetre;

// The result counts the values taken from the section. Most cases leave the warnings pointer null,
// so the reader has to work without a place to report to.
int32_t Read(ZGuardTuning& t, const std::string& text, const char* section,
             std::string* warnings = nullptr) {
    return t.Read(text.data(), text.size(), section, warnings);
}

TEST(GuardTuning, MissingKeysKeepTheirDefaults) {
    ZGuardTuning t;
    // The 99 stands under another section and one line is a comment, so a single value is taken
    // and the count is 1.
    EXPECT_EQ(
        Read(t, "[other]\nCHASE_TIME = 99\n[night]\n; nothing here\nCHASE_TIME = 4\n", "night"), 1);
    EXPECT_FLOAT_EQ(t.chaseTime, 4.0f);
    const ZGuardTuning defaults;
    EXPECT_FLOAT_EQ(t.patrolAngle, 120 * kDegree);
    EXPECT_FLOAT_EQ(t.patrolDistance, defaults.patrolDistance);
    EXPECT_FLOAT_EQ(t.alertDistance3, 20 * kMetre);
}

TEST(GuardTuning, UnitsSectionsCommentsAndTheFirstMatch) {
    struct Case {
        const char* text;
        // A pointer to member lets one table check different fields, with the expected value
        // already in engine units: 30 in the file becomes 30 * kMetre.
        float ZGuardTuning::*field;
        float expected;
    } cases[] = {
        {"[g]\nPATROL_DISTANCE = 30\n", &ZGuardTuning::patrolDistance, 30 * kMetre},
        {"[g]\nPATROL_ANGLE=90\n", &ZGuardTuning::patrolAngle, 90 * kDegree},
        // The key's text first stands in the longer key above it.
        {"[g]\nALERT_ANGLE2 = 5\nALERT_ANGLE = 70\n", &ZGuardTuning::alertAngle, 5 * kDegree},
        {"[g]\nALERT_DISTANCE2 = 3\nALERT_DISTANCE = 12\n", &ZGuardTuning::alertDistance,
         3 * kMetre},
        // A commented line is not there; another section is not read.
        {"[g]\n;CHASE_TIME = 1\n", &ZGuardTuning::chaseTime, 10.0f},
        {"[h]\nCHASE_TIME = 1\n[g]\n", &ZGuardTuning::chaseTime, 10.0f},
        {"[g]\nCHASE_DISTANCE = 7 ; metres\n", &ZGuardTuning::chaseDistance, 7 * kMetre},
        // Values that are no sensible number keep the default.
        {"[g]\nCHASE_TIME = nan\n", &ZGuardTuning::chaseTime, 10.0f},
        {"[g]\nCHASE_TIME = -3\n", &ZGuardTuning::chaseTime, 10.0f},
        {"[g]\nCHASE_TIME = 1e30\n", &ZGuardTuning::chaseTime, 10.0f},
        {"[g]\nCHASE_TIME = =\n", &ZGuardTuning::chaseTime, 10.0f},
        {"[g]\nCHASE_TIME\n", &ZGuardTuning::chaseTime, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case needs a fresh object, because the refused values are recognised by the default
        // of 10 still being there.
        ZGuardTuning t;
        Read(t, c.text, "g");
        EXPECT_FLOAT_EQ(t.*c.field, c.expected);
    }
}

// Infinity parses as a float, so it has to be refused by its value, and the warning must name the
// key so that the line can be found.
TEST(GuardTuning, ARefusedValueSaysWhich) {
    ZGuardTuning t;
    std::string warnings;
    Read(t, "[g]\nCHASE_TIME = inf\n", "g", &warnings);
    EXPECT_NE(warnings.find("CHASE_TIME"), std::string::npos);
}

// A file that cannot be opened counts as no values taken, not as an error code: the result is 0
// and the defaults stay usable.
TEST(GuardTuning, AMissingFileChangesNothing) {
    ZGuardTuning t;
    EXPECT_EQ(t.Load("data/misc/no-such-guard-file.txt", "g"), 0);
    EXPECT_FLOAT_EQ(t.chaseTime, 10.0f);
}

// The "round" section mixes what the reader must strip or skip: indents, a trailing comment, an
// empty line, a comment line and a CRLF ending. "round2" follows it to show that the next heading
// ends the section and that a shared beginning is no match.
const char* kChartFile = "// the rounds\n"
                         "#longer\n이동 걷기 1 2 3\n"
                         "#round\n"
                         "  이동 걷기 10 0 20   // to the door\n"
                         "\n"
                         "// a line of comment only\n"
                         "\t기다려 500\r\n"
                         "#round2\n멈춰\n";

TEST(GuardChart, TheNamedSectionIsReadLineByLineRoundAndRound) {
    ZGuardChart c;
    ASSERT_TRUE(c.Read(kChartFile, std::strlen(kChartFile), "round"));
    char line[ZGuardChart::kLineBytes];
    // Two commands asked for four times: the third call wraps to the first command, so a patrol
    // never runs out.
    const char* expected[] = {"이동 걷기 10 0 20", "기다려 500", "이동 걷기 10 0 20", "기다려 500"};
    for (const char* e : expected) {
        ASSERT_TRUE(c.NextLine(line, sizeof line));
        EXPECT_STREQ(line, e);
    }
}

TEST(GuardChart, NamesMatchWholeAndMissingOnesGiveNone) {
    ZGuardChart c;
    EXPECT_FALSE(c.Read(kChartFile, std::strlen(kChartFile), "roun")) << "a name is whole";
    EXPECT_FALSE(c.Read(kChartFile, std::strlen(kChartFile), "nowhere"));
    // Both refused reads must leave the chart empty, or a guard would walk a round that was not
    // asked for.
    EXPECT_TRUE(c.Empty());
    char line[ZGuardChart::kLineBytes];
    EXPECT_FALSE(c.NextLine(line, sizeof line)) << "no chart: no commands";
    // "#round" comes earlier in the text and is the beginning of this name, so finding "멈춰" proves
    // that the search goes on past it.
    ASSERT_TRUE(c.Read(kChartFile, std::strlen(kChartFile), "round2"));
    ASSERT_TRUE(c.NextLine(line, sizeof line));
    EXPECT_STREQ(line, "멈춰");
}

TEST(GuardChart, LongLinesAreCutAndChartsOfCommentsHaveNoCommand) {
    const std::string text = "#c\n" + std::string(500, 'x') + "\n#end\n";
    ZGuardChart c;
    ASSERT_TRUE(c.Read(text.data(), text.size(), "c"));
    char line[ZGuardChart::kLineBytes];
    ASSERT_TRUE(c.NextLine(line, sizeof line));
    // Of the 500 characters 127 are kept, which with the closing zero makes 128 bytes; the rest of
    // the line is dropped.
    EXPECT_EQ(std::strlen(line), 127u);
    const std::string comments = "#c\n// one\n   \n// two\n";
    ASSERT_TRUE(c.Read(comments.data(), comments.size(), "c"));
    // The section exists, so the read succeeds, yet it holds no command. The wrap to the start
    // must give up here instead of searching round for ever.
    EXPECT_FALSE(c.NextLine(line, sizeof line));
}

} // namespace
