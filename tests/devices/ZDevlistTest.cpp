// The devlist tool prints every descriptor with its modes.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

// Runs the devlist program through a shell and compares its output with the known contents of the
// plug-ins. RunDevlist collects all standard output and stores what pclose returns, which is 0
// only for a normal exit with code 0. If no pipe opens, the status is left untouched, so callers
// start it at -1.
std::string RunDevlist(const std::string& arguments, int* status) {
    std::string command = "'" + dusk::test::BinDir() + "/devlist' " + arguments;
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char chunk[512];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.append(chunk, n);
    *status = pclose(pipe);
    return out;
}

} // namespace

TEST(ZDevlist, ListsDescriptorsAndModesOfAFolder) {
    int status = -1;
    std::string out = RunDevlist("'" FAKE_LIB_DIR "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(
        out.find("video 0 \"FakeVideo\"\n    mode \"WindowMode\"\n    mode \"w640 h480 b16\"\n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("audio 1 \"directsound\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("input 0 \"DirectInput\"\n    mode \"Keyboard\"\n    mode \"Mouse\"\n"),
              std::string::npos)
        << out;
    // Audio adds up to A1, A2 and B1; only build A fills an input list.
    EXPECT_NE(out.find("2 plug-in libraries: 11 video, 3 audio, 1 input descriptors\n"),
              std::string::npos)
        << out;
}

TEST(ZDevlist, EmptyFolderAndBadOption) {
    dusk::test::TempDir dir;
    int status = -1;
    EXPECT_EQ(RunDevlist("'" + dir.Path() + "'", &status),
              "0 plug-in libraries: 0 video, 0 audio, 0 input descriptors\n");
    EXPECT_EQ(status, 0);
    // The shell drops the error text; only the exit status matters here.
    RunDevlist("--bogus 2>/dev/null", &status);
    EXPECT_NE(status, 0);
}
