// The model tool as a program: info and pose on a small fixture, and a refused file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "tests/model/ModelFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace dusk::test;

// Runs pettool as a separate process on files written to a temporary folder, and checks its
// printed text and exit status. Info must begin with the totals, while later lines are searched
// for with a newline on both sides, so only whole lines match. Pose output is compared in full.
TEST(Pettool, InfoListsTotalsThenItems) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("figure.pet"), ZWritePet(SmallFigure())));
    int status = 0;
    const std::string out = RunTool(BinDir() + "/pettool info " + dir.File("figure.pet"), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.rfind("bones 2\nvertices 4\ntriangles 2\ntextures 2\nmotions 3\nnodes 2\n", 0),
              0u)
        << out;
    EXPECT_NE(out.find("\nbone arm root\n"), std::string::npos);
    // Four vertices in the file become 5 here: vertex 2 has coordinates (0, 1) in the first
    // triangle and (1, 0) in the second, so it is split.
    EXPECT_NE(out.find("\nmesh arm 0 5 2\n"), std::string::npos);
    EXPECT_NE(out.find("\ntexture ~glow.bmp\n"), std::string::npos);
    EXPECT_NE(out.find("\nevent 3 msg(sfx,step\n"), std::string::npos);
    EXPECT_NE(out.find("\nnode hand\n"), std::string::npos);
    EXPECT_NE(out.find("\nnode center\n"), std::string::npos);
}

TEST(Pettool, PosePrintsWorldFrames) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("figure.pet"), ZWritePet(SmallFigure())));
    int status = 0;
    // The motion name is CP949 in the file; the shell passes the bytes through.
    std::string walk = SmallFigure().motions[0].name;
    const std::string out = RunTool(
        BinDir() + "/pettool pose " + dir.File("figure.pet") + " '" + walk + "' 0.5", status);
    EXPECT_EQ(status, 0);
    // At 0.5 the arm is a quarter through its half turn of two seconds, 45 degrees, and halfway
    // from y 10 to 20, hence 15.
    EXPECT_EQ(out, "root 1 0 0 0 1 0 0 0 1 0 0 0\n"
                   "arm 0.707107 -0.707107 0 0.707107 0.707107 0 0 0 1 0 15 0\n")
        << out;
}

TEST(Pettool, RefusedFileGivesOneLineAndStatusOne) {
    TempDir dir;
    std::string bad = ZWritePet(SmallFigure());
    bad.resize(20);
    ASSERT_TRUE(WriteFile(dir.File("bad.pet"), bad));
    int status = 0;
    // RunTool captures standard output only, so errors are redirected into it to be counted.
    const std::string out =
        RunTool(BinDir() + "/pettool info " + dir.File("bad.pet") + " 2>&1", status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

} // namespace
