// The fixed-step scheduler, driven by a clock the test sets.
#include <cmath>
#include <vector>

#include <ostream>

#include <gtest/gtest.h>

#include "app/ZApp.h"
#include "app/ZScene.h"
#include "devices/ZInputDevice.h"
#include "foundation/ZTables.h"

namespace {

struct SceneLog {
    int updates = 0;
    int draws = 0;
    int destroyed = 0;
    float lastDt = 0;
};

class LoggingScene : public ZScene {
  public:
    explicit LoggingScene(SceneLog* log) : log(log) {}
    ~LoggingScene() override { ++log->destroyed; }
    void Update(float dt) override {
        ++log->updates;
        log->lastDt = dt;
        if (clock && slowUpdates > 0) {
            *clock += slowMs;
            --slowUpdates;
        }
        if (endAfter > 0 && log->updates >= endAfter)
            next = following;
    }
    void Draw() override { ++log->draws; }

    SceneLog* log;
    int endAfter = 0;
    ZScene* following = nullptr;
    // The next slowUpdates updates each move *clock on by slowMs, as a slow update would.
    uint32_t* clock = nullptr;
    int slowUpdates = 0;
    uint32_t slowMs = 0;
};

// GetTime returns the time the test set; each call then moves it on by step (0: it stands),
// for the next stepReads calls only when that is not negative.
class ClockApp : public ZApp {
  public:
    int32_t Init() override { return 1; }
    void Shutdown() override {}
    ZScene* CreateScene() override {
        ++created;
        if (noScene)
            return nullptr;
        auto* s = new LoggingScene(&log);
        s->endAfter = endAfter;
        return s;
    }
    uint32_t GetTime() override {
        uint32_t t = time;
        if (stepReads != 0) {
            time += step;
            if (stepReads > 0)
                --stepReads;
        }
        return t;
    }

    // Sets the clock so that exactly n updates are due, then runs one pass.
    int32_t Frame(int n) {
        double due = NextUpdate() + (n - 1) * (1000.0 / Rate());
        time = base + static_cast<uint32_t>(std::ceil(due));
        return FrameStep();
    }
    void Start(uint32_t at) {
        base = time = at;
        StartClock();
    }

    uint32_t time = 0;
    uint32_t base = 0;
    uint32_t step = 0;
    int stepReads = -1;
    SceneLog log;
    int created = 0;
    int endAfter = 0;
    bool noScene = false;
};

class RecordingDevice : public ZInputDevice {
  public:
    explicit RecordingDevice(std::vector<uint32_t>* times, int tag, std::vector<int>* order)
        : times(times), tag(tag), order(order) {}
    void Update(uint32_t timeMs) override {
        if (times)
            times->push_back(timeMs);
        if (order)
            order->push_back(tag);
    }
    std::vector<uint32_t>* times;
    int tag;
    std::vector<int>* order;
};

// One measuring period at 60 updates per second with the given number of draws: the first
// frames run two updates each, the rest one.
void RunPeriod(ClockApp& app, int draws) {
    int doubles = 60 - draws;
    for (int i = 0; i < draws; ++i)
        ASSERT_EQ(app.Frame(i < doubles ? 2 : 1), 0);
}

} // namespace

TEST(ZAppScheduler, ConstructedDefaults) {
    ClockApp app;
    EXPECT_EQ(app.Rate(), 30.0f);
    EXPECT_EQ(app.BaseRate(), 30.0f);
    EXPECT_EQ(app.RateDivisor(), 1);
    EXPECT_TRUE(app.Running());
    EXPECT_EQ(app.Scene(), nullptr);
    EXPECT_FALSE(ZApp::Active());
    // The shared tables are there: the cosine of angle 0 is the sine of 1.57.
    EXPECT_FLOAT_EQ(g_sinTable[32768], std::sin(32768 * 3.14 / 65536));
    EXPECT_EQ(g_sqrtTable[65536], 256.0f);
}

struct PeriodCase {
    int draws;
    float rateAfter;
};

std::ostream& operator<<(std::ostream& out, const PeriodCase& c) {
    return out << c.draws << " draws";
}

class ZAppPeriod : public testing::TestWithParam<PeriodCase> {};

TEST_P(ZAppPeriod, RateFollowsTheShareOfDrawnUpdates) {
    ClockApp app;
    app.SetUpdateRate(60.0f);
    app.Start(1000);
    RunPeriod(app, GetParam().draws);
    ASSERT_EQ(app.UpdateCount(), 60);
    ASSERT_EQ(app.DrawCount(), GetParam().draws);
    app.Frame(1); // the period's end is noticed before the next update
    EXPECT_EQ(app.Rate(), GetParam().rateAfter);
    EXPECT_EQ(app.log.lastDt, 1.0f / GetParam().rateAfter);
}

INSTANTIATE_TEST_SUITE_P(Draws, ZAppPeriod,
                         testing::Values(PeriodCase{60, 60.0f}, PeriodCase{52, 60.0f},
                                         PeriodCase{51, 60.0f}, // exactly 85 %: kept
                                         PeriodCase{50, 30.0f}, PeriodCase{31, 30.0f}));

TEST(ZAppScheduler, RateStepsDownToTenAndNoFurther) {
    ClockApp app;
    app.SetUpdateRate(60.0f);
    app.Start(0);
    std::vector<float> rates{app.Rate()};
    for (int i = 0; i < 2000; ++i) {
        app.Frame(2); // every other update drawn
        if (app.Rate() != rates.back())
            rates.push_back(app.Rate());
    }
    EXPECT_EQ(rates, (std::vector<float>{60, 30, 20, 15, 12, 10}));
    EXPECT_EQ(app.RateDivisor(), 6);
}

struct IdleCase {
    uint32_t aheadMs; // how far ahead of schedule each pass starts
    bool skipOneDraw; // one frame runs two updates
    float rateAfter;
};

std::ostream& operator<<(std::ostream& out, const IdleCase& c) {
    return out << c.aheadMs << " ms ahead" << (c.skipOneDraw ? ", one draw skipped" : "");
}

class ZAppIdle : public testing::TestWithParam<IdleCase> {};

TEST_P(ZAppIdle, RateRisesAfterAnIdlePeriodWithEveryUpdateDrawn) {
    ClockApp app;
    app.SetUpdateRate(60.0f);
    app.Start(500);
    RunPeriod(app, 50);
    app.Frame(1);
    ASSERT_EQ(app.Rate(), 30.0f);
    // A period of 30 updates at rate 30, each pass waiting aheadMs first: the clock jumps ahead
    // by that much on the pass's first read and then stands, so each wait ends after one read.
    const IdleCase c = GetParam();
    int updatesBefore = app.log.updates;
    while (app.log.updates - updatesBefore < 29) {
        if (c.skipOneDraw && app.log.updates - updatesBefore == 10) {
            app.Frame(2);
            continue;
        }
        app.time = app.base + static_cast<uint32_t>(std::ceil(app.NextUpdate())) - c.aheadMs;
        app.step = c.aheadMs;
        app.stepReads = 1;
        app.FrameStep();
        app.step = 0;
        app.stepReads = -1;
    }
    app.Frame(2);
    EXPECT_EQ(app.Rate(), c.rateAfter);
    if (c.rateAfter == 60.0f) {
        // The clock was reset when the rate rose: the schedule starts at the present.
        EXPECT_LE(app.UpdateCount(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Idle, ZAppIdle,
                         testing::Values(IdleCase{20, false, 60.0f},  // 0.6 s idle
                                         IdleCase{10, false, 30.0f},  // 0.3 s: not enough
                                         IdleCase{20, true, 30.0f})); // one update not drawn

struct LagCase {
    uint32_t lagMs; // how far the clock is past the next scheduled update
    int updates;    // run before the next draw
};

std::ostream& operator<<(std::ostream& out, const LagCase& c) {
    return out << c.lagMs << " ms late";
}

class ZAppLag : public testing::TestWithParam<LagCase> {};

TEST_P(ZAppLag, CatchUpIsBoundedAndALongStallResets) {
    ClockApp app;
    app.SetUpdateRate(60.0f);
    // Start just before the clock wraps: schedules are measured from the start.
    app.Start(0xFFFFFF00u);
    for (int i = 0; i < 10; ++i)
        app.Frame(1);
    int before = app.log.updates;
    double next = app.NextUpdate();
    app.time = app.base + static_cast<uint32_t>(std::ceil(next)) + GetParam().lagMs;
    app.FrameStep();
    EXPECT_EQ(app.log.updates - before, GetParam().updates);
    if (GetParam().lagMs > 1000) {
        // Reset: the schedule continues from now, one step later.
        double now = std::ceil(next) + GetParam().lagMs;
        EXPECT_NEAR(app.NextUpdate(), now + 1000.0 / 60.0, 1e-9);
        EXPECT_EQ(app.UpdateCount(), 1);
        EXPECT_EQ(app.DrawCount(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Lag, ZAppLag,
                         testing::Values(LagCase{0, 1}, LagCase{40, 3}, LagCase{110, 7},
                                         LagCase{900, 31}, // the burst bound at rate 60
                                         LagCase{999, 31}, LagCase{1001, 1}, LagCase{1500, 1},
                                         LagCase{60000, 1}));

TEST(ZAppScheduler, ScheduleDoesNotDriftOverHours) {
    ClockApp app;
    app.SetUpdateRate(60.0f);
    std::vector<uint32_t> times;
    RecordingDevice device(&times, 0, nullptr);
    app.AddPolledDevice(&device);
    app.Start(0);
    // Six hours of updates: past 2^24 ms, where a float clock rounds each step to 16 ms.
    const int updates = 6 * 3600 * 60;
    for (int i = 0; i < updates; ++i)
        app.Frame(1);
    EXPECT_NEAR(app.NextUpdate(), updates * (1000.0 / 60.0), 1e-3);
    ASSERT_EQ(times.size(), static_cast<size_t>(updates));
    // The last minute's 3600 scheduled times span 60 seconds, to the millisecond.
    EXPECT_EQ(times.back() - times[times.size() - 3601], 60000u);
    EXPECT_EQ(app.Rate(), 60.0f);
}

TEST(ZAppScheduler, PolledDevicesGetTheScheduledTimeInListOrder) {
    ClockApp app;
    app.SetUpdateRate(50.0f); // 20 ms steps
    std::vector<uint32_t> times;
    std::vector<int> order;
    RecordingDevice first(&times, 1, &order), second(nullptr, 2, &order);
    app.AddPolledDevice(&first);
    app.AddPolledDevice(&second);
    app.AddPolledDevice(nullptr);
    app.Start(7000);
    app.Frame(3);
    app.Frame(1);
    EXPECT_EQ(times, (std::vector<uint32_t>{7000, 7020, 7040, 7060}));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1, 2, 1, 2, 1, 2}));
}

TEST(ZAppScheduler, SceneWithNullNextEndsTheApplication) {
    ClockApp app;
    app.SetUpdateRate(60.0f);
    app.endAfter = 3;
    app.Start(0);
    EXPECT_EQ(app.Frame(1), 0);
    EXPECT_EQ(app.Frame(1), 0);
    EXPECT_EQ(app.Frame(5), 1); // the third update ends it, before the draw
    EXPECT_FALSE(app.Running());
    EXPECT_EQ(app.Scene(), nullptr);
    EXPECT_EQ(app.log.updates, 3);
    EXPECT_EQ(app.log.draws, 2);
    EXPECT_EQ(app.log.destroyed, 1);
    EXPECT_EQ(app.created, 1);
}

TEST(ZAppScheduler, SceneHandsOverToItsNext) {
    ClockApp app;
    app.SetUpdateRate(60.0f);
    app.endAfter = 2;
    app.Start(0);
    app.Frame(1); // creates the first scene
    SceneLog secondLog;
    auto* second = new LoggingScene(&secondLog);
    static_cast<LoggingScene*>(app.Scene())->following = second;
    app.Frame(1);
    EXPECT_EQ(app.Scene(), second);
    EXPECT_EQ(app.log.destroyed, 1);
    app.Frame(1);
    EXPECT_EQ(secondLog.updates, 1);
    EXPECT_EQ(secondLog.draws, 2); // it already drew at the end of the pass it took over in
    EXPECT_TRUE(app.Running());
    // The application destroys the scene it holds.
}

TEST(ZAppScheduler, NoFirstSceneEndsAtOnce) {
    ClockApp app;
    app.noScene = true;
    app.Start(0);
    EXPECT_EQ(app.Frame(1), 1);
    EXPECT_FALSE(app.Running());
}

TEST(ZAppScheduler, NoUpdateBeforeItsTime) {
    ClockApp app;
    app.SetUpdateRate(60.0f);
    app.Start(100);
    app.Frame(1);
    // 5 ms ahead of the next update: the pass waits (the clock moves 1 ms a read), then runs it.
    app.time = app.base + 12;
    app.step = 1;
    app.FrameStep();
    EXPECT_EQ(app.log.updates, 2);
    EXPECT_GE(app.time, app.base + 17);
}

TEST(ZAppScheduler, UpdatesFallingDueDuringABurstRunBeforeTheDraw) {
    ClockApp app;
    app.SetUpdateRate(60.0f);
    app.Start(1000);
    app.Frame(1);
    auto* scene = static_cast<LoggingScene*>(app.Scene());
    // The next update takes 40 ms: two more fall due while it runs, and they run before the
    // draw, each testing the clock as it then reads.
    scene->clock = &app.time;
    scene->slowUpdates = 1;
    scene->slowMs = 40;
    app.Frame(1);
    EXPECT_EQ(app.log.updates, 4);
    EXPECT_EQ(app.log.draws, 2);
    // Caught up: the next pass waits for its time again.
    EXPECT_GT(app.NextUpdate(), static_cast<double>(app.time - app.base));
}

TEST(ZAppScheduler, SetUpdateRateRestartsThePeriod) {
    ClockApp app;
    app.Start(0);
    app.Frame(2);
    app.SetUpdateRate(60.0f);
    EXPECT_EQ(app.Rate(), 60.0f);
    EXPECT_EQ(app.UpdateCount(), 0);
    EXPECT_EQ(app.DrawCount(), 0);
    app.SetUpdateRate(0.0f); // refused: it would stop the schedule
    EXPECT_EQ(app.Rate(), 60.0f);
}

// The modes of recorded play: a fixed rate whatever share of updates is drawn, one update per
// draw however far behind the clock is, and updates back to back with the clock standing still.
TEST(ZAppScheduler, RecordedPlayKeepsItsRateDrawsEveryUpdateAndMayRunUnpaced) {
    {
        ClockApp app;
        app.SetUpdateRate(60.0f);
        app.SetFixedRate(true);
        app.Start(0);
        for (int i = 0; i < 300; ++i)
            app.Frame(2); // every other update drawn: a free rate would fall to 10
        EXPECT_EQ(app.Rate(), 60.0f);
        EXPECT_EQ(app.log.lastDt, 1.0f / 60.0f);
    }
    {
        ClockApp app;
        app.SetUpdateRate(60.0f);
        app.SetDrawEveryUpdate(true);
        app.Start(0);
        ASSERT_EQ(app.Frame(10), 0); // ten updates due
        EXPECT_EQ(app.log.updates, 1);
        EXPECT_EQ(app.log.draws, 1);
        ASSERT_EQ(app.FrameStep(), 0); // the next one is due already: no wait
        EXPECT_EQ(app.log.updates, 2);
        EXPECT_EQ(app.log.draws, 2);
    }
    {
        ClockApp app;
        app.SetUpdateRate(60.0f);
        app.SetUnpaced(true);
        app.Start(5000); // the clock stands at the start
        ASSERT_EQ(app.FrameStep(), 0);
        EXPECT_EQ(app.log.updates, 31) << "a whole burst, then its draw";
        EXPECT_EQ(app.log.draws, 1);
        app.SetDrawEveryUpdate(true);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(app.FrameStep(), 0);
        EXPECT_EQ(app.log.updates, 131);
        EXPECT_EQ(app.log.draws, 101);
        EXPECT_EQ(app.time, 5000u) << "no time had to pass";
        EXPECT_EQ(app.Rate(), 60.0f) << "and the rate stays";
    }
}
