#include <gtest/gtest.h>

#include <string>

#include "app/ZFrameStats.h"
#include "tests/support/TestSupport.h"

using dusk::test::ReadFile;
using dusk::test::TempDir;

namespace {

// Frames presented 10 ms apart but every twentieth 50 ms after its predecessor: the median is
// the usual interval and the tail percentiles find the slow ones.
TEST(FrameStats, PercentilesOfTheIntervalsAndTheWork) {
    ZFrameStats stats;
    double now = 0;
    for (int i = 0; i < 101; ++i) {
        stats.AddUpdate(0.001);
        stats.AddUpdate(0.002);
        now += i % 20 == 19 ? 0.050 : 0.010;
        stats.AddFrame(0.004, 0.001, now);
    }
    stats.SetPeakMemory(3 << 20);
    const ZFrameStats::Summary s = stats.Summarise();
    EXPECT_EQ(s.updates, 202u);
    EXPECT_EQ(s.frames, 101u);
    EXPECT_NEAR(s.intervalMedian, 10.0, 1e-6);
    // 5 of the 100 intervals are slow: the 95th in order is still a usual one, the 99th not.
    EXPECT_NEAR(s.intervalP95, 10.0, 1e-6);
    EXPECT_NEAR(s.intervalP99, 50.0, 1e-6);
    EXPECT_NEAR(s.workMedian, 8.0, 1e-6); // two updates, the drawing and the present
    EXPECT_NEAR(s.updateMedian, 1.0, 1e-6);
    EXPECT_NEAR(s.updateP99, 2.0, 1e-6);
    EXPECT_EQ(s.peakBytes, 3 << 20);
}

TEST(FrameStats, AnEmptyRunSummarisesToZeroes) {
    const ZFrameStats::Summary s = ZFrameStats().Summarise();
    EXPECT_EQ(s.frames, 0u);
    EXPECT_EQ(s.intervalMedian, 0.0);
    EXPECT_EQ(s.workP99, 0.0);
}

TEST(FrameStats, TheFileHoldsEveryRecordAndTheSummaryLast) {
    ZFrameStats stats;
    stats.AddLoad("start", 0.25);
    stats.AddUpdate(0.0005);
    stats.AddFrame(0.002, 0.003, 1.0);
    stats.AddUpdate(0.0005);
    stats.AddFrame(0.002, 0.003, 1.02);
    TempDir dir;
    std::string reason;
    ASSERT_TRUE(stats.Write(dir.File("stats.txt"), reason)) << reason;
    const std::string text = ReadFile(dir.File("stats.txt"));
    EXPECT_NE(text.find("load start 250.000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("update 2 0.500\n"), std::string::npos) << text;
    EXPECT_NE(text.find("frame 2 updates 1 update 0.500 draw 2.000 present 3.000 interval 20.000"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.rfind("summary updates 2 frames 2 frame_median 20.000", std::string::npos),
              text.rfind("summary"));
    EXPECT_FALSE(stats.Write(dir.File("no/folder/stats.txt"), reason));
    EXPECT_FALSE(reason.empty());
}

} // namespace
