/*
 * Checks the game's command-line parser in-process, without starting the game: accepted lines must
 * fill the options struct, refused ones must return false with an error text, and the usage text
 * must name the listed options. The tests that parse go through one helper that builds the
 * argument array.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ZGameOptions.h"

namespace {

// Takes the arguments by value so that the program name can go in front as argv[0]. No null
// follows the last entry, so the parser must go by the count.
bool Parse(std::vector<const char*> args, ZGameOptions& options, std::string& error) {
    args.insert(args.begin(), "duskhall");
    return ZParseGameOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(GameOptions, EveryOptionIsRead) {
    ZGameOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--video", "SoftwareRenderer", "--mode", "w640 h480 b16", "--window",
                       "--data", "/tmp/game", "--script", "a.scp", "--map", "data/map/a.bsp",
                       "--frames", "30", "--shot", "10,20,5"},
                      o, error))
        << error;
    EXPECT_EQ(o.video, "SoftwareRenderer");
    EXPECT_EQ(o.mode, "w640 h480 b16");
    EXPECT_EQ(o.windowed, 1);
    EXPECT_EQ(o.dataDir, "/tmp/game");
    EXPECT_EQ(o.script, "a.scp");
    EXPECT_EQ(o.map, "data/map/a.bsp");
    EXPECT_EQ(o.frames, 30);
    // Shots keep the order given: 5 stays last, unsorted.
    EXPECT_EQ(o.shots, (std::vector<int64_t>{10, 20, 5}));
    EXPECT_FALSE(o.help);

    ZGameOptions f;
    ASSERT_TRUE(Parse({"--fullscreen", "--help", "--version"}, f, error));
    EXPECT_EQ(f.windowed, 0);
    EXPECT_TRUE(f.help);
    EXPECT_TRUE(f.version);
    ZGameOptions none;
    ASSERT_TRUE(Parse({}, none, error));
    // Windowed has three states: 1, 0, and -1 when neither option is given. Likewise frames stays
    // 0 when absent, a value that cannot be asked for.
    EXPECT_EQ(none.windowed, -1);
    EXPECT_EQ(none.frames, 0);
}

TEST(GameOptions, BadCommandLinesAreRefused) {
    const std::vector<std::vector<const char*>> cases = {
        {"--frames"},
        {"--frames", "0"},
        {"--frames", "12x"},
        {"--frames", "-3"},
        {"--shot", "1,,2"},
        {"--shot", ""},
        {"--shot", "4,"},
        {"--video"},
        {"--bogus"},
        {"--map", "a\"b.bsp"},
        {"--frames", "99999999999999999999"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so an earlier error text cannot satisfy the check below.
        ZGameOptions o;
        std::string error;
        EXPECT_FALSE(Parse(c, o, error)) << c[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(GameOptions, UsageNamesEveryOption) {
    const std::string usage = ZGameUsage();
    for (const char* name : {"--video", "--mode", "--window", "--fullscreen", "--data", "--script",
                             "--map", "--frames", "--shot", "--version", "--help"})
        EXPECT_NE(usage.find(name), std::string::npos) << name;
}

} // namespace
