// The wall clock: its strikes and ticks by the time it shows, its hands and pendulum, its save.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZTables.h"
#include "objects/ZObjWallClock.h"
#include "tests/body/BodyFixture.h"
#include "world/ZCommands.h"
#include "world/ZSaveText.h"
#include "world/ZWorld.h"

namespace dusk::test {
namespace {

// A world with a sound recorder and one clock, run as the game runs it: updates, then the
// overlay pass of the frame.
class WallClock : public ::testing::Test {
  protected:
    // The class must be registered before a Create command can name it. The recorder takes the
    // name 사운드 and collects the clock's sound requests as lines of text.
    void SetUp() override {
        ZBuildSharedTables();
        world.RegisterClass(new ZObjWallClock, "ZObjWallClock");
        sound = new SoundRecorder;
        world.AddObject(sound, true);
        world.NameObject(sound, "사운드");
    }
    // Creates the clock by command text, the same way a saved game does. The name 시계 has to be
    // free, since the new clock is looked up by it; the result is null if no ZObjWallClock is
    // found there.
    ZObjWallClock* Make(const std::string& args) {
        RunCommands(&world, ("Create ZObjWallClock \"" + args + "\" as 시계\n").c_str());
        return dynamic_cast<ZObjWallClock*>(world.FindObject("시계"));
    }
    // Runs until the clock shows `until`, noting each sound with the time it was asked for.
    void RunUntil(ZObjWallClock* clock, double until, float dt) {
        // The clock's own time ends the loop, at the first frame at or past until, so dt must be
        // above zero. Requests are collected after every frame, which makes a noted time late by
        // up to one dt. heard is added to and not cleared here.
        while (clock->Now() < until) {
            world.Frame(dt, 0);
            clock->DrawOverlay(nullptr);
            for (const std::string& line : sound->lines) {
                // "data/sound/" is 11 characters long, so the file name alone is kept; a line
                // without it is kept whole.
                const size_t at = line.find("data/sound/");
                heard.push_back(
                    {clock->Now(), at == std::string::npos ? line : line.substr(at + 11)});
            }
            // Without this the same requests would be noted again in the next frame.
            sound->lines.clear();
        }
    }
    struct Heard {
        double time;
        std::string file;
    };
    // Only strike files have _s in their names; both kinds of tick file lack it.
    std::vector<Heard> Strikes() const {
        std::vector<Heard> out;
        for (const Heard& h : heard)
            if (h.file.find("_s") != std::string::npos)
                out.push_back(h);
        return out;
    }

    ZWorld world;
    SoundRecorder* sound = nullptr;
    std::vector<Heard> heard;
};

TEST_F(WallClock, StrikesTheHourAndTheHalfHourAndTicksEverySecond) {
    // From a few seconds before three o'clock to just past half past three.
    ZObjWallClock* clock = Make("*pos 10 20 30 *type 0 *time 10797");
    ASSERT_NE(clock, nullptr);
    RunUntil(clock, 10800 + 1801, 0.05f);
    const std::vector<Heard> strikes = Strikes();
    struct Want {
        double at;
        const char* file;
    };
    // Three strikes 2.5 seconds apart from 10800 on: _s3 opens, _s2 fills the middle and _s1
    // closes. The half hour at 12600 is a single _s3.
    const Want want[] = {{10800, "괘종시계_s3.wav"},
                         {10802.5, "괘종시계_s2.wav"},
                         {10805, "괘종시계_s1.wav"},
                         {12600, "괘종시계_s3.wav"}};
    ASSERT_EQ(strikes.size(), std::size(want));
    for (size_t i = 0; i < strikes.size(); ++i) {
        EXPECT_EQ(strikes[i].file, want[i].file) << i;
        // One frame is 0.05 seconds, so a strike may be noted that much late, plus rounding.
        EXPECT_NEAR(strikes[i].time, want[i].at, 0.06) << i;
    }
    // Tick and tock alternate, one a second, at the clock's place.
    int ticks = 0;
    // Starts empty, so the first tick always passes the comparison.
    std::string last;
    for (const Heard& h : heard) {
        if (h.file.find("_t") == std::string::npos)
            continue;
        EXPECT_NE(h.file, last) << "at " << h.time;
        last = h.file;
        ++ticks;
    }
    // From 10797 to 12601 is 1804 seconds; the one to spare covers the ends of the run.
    EXPECT_NEAR(ticks, 1804, 1);
    EXPECT_EQ(heard.front().file.find("괘종시계_t"), 0u);
}

TEST_F(WallClock, StrikesAsManyTimesAsTheHour) {
    struct Case {
        double hour; // seconds of the hour's start
        size_t strikes;
    };
    // Strikes follow a twelve-hour dial: 43200 is noon with twelve, 46800 is 13:00 with one and
    // 82800 is 23:00 with eleven.
    const Case cases[] = {{3600, 1}, {7200, 2}, {43200, 12}, {46800, 1}, {82800, 11}};
    for (const Case& c : cases) {
        // Frees the name for the next Make. heard is emptied too, because RunUntil only adds to
        // it.
        world.DeleteObject(world.FindObject("시계"), true);
        heard.clear();
        char args[64];
        std::snprintf(args, sizeof args, "*type 0 *time %.0f", c.hour - 1);
        ZObjWallClock* clock = Make(args);
        ASSERT_NE(clock, nullptr);
        // Twelve strikes take 11 * 2.5 = 27.5 seconds, so 40 are enough, and the half hour is
        // still far off.
        RunUntil(clock, c.hour + 40, 0.1f);
        const std::vector<Heard> s = Strikes();
        ASSERT_EQ(s.size(), c.strikes) << c.hour;
        EXPECT_EQ(s.front().file, "괘종시계_s3.wav");
        // A lone strike is the opening _s3, so the closing file is only expected from two strikes
        // on.
        if (s.size() > 1) {
            EXPECT_EQ(s.back().file, "괘종시계_s1.wav") << c.hour;
            EXPECT_NEAR(s.back().time - s.front().time, 2.5 * (c.strikes - 1), 0.11);
        }
        // Skips the first and the last strike. Written as i + 1 < size so that the unsigned size
        // is never reduced below zero.
        for (size_t i = 1; i + 1 < s.size(); ++i)
            EXPECT_EQ(s[i].file, "괘종시계_s2.wav") << c.hour << " strike " << i;
    }
}

TEST_F(WallClock, APlainClockTicksEveryOtherSecondAndNeverStrikes) {
    ZObjWallClock* clock = Make("*type 1 *time 3590");
    ASSERT_NE(clock, nullptr);
    // 40 seconds at one tick every two gives 20. The run crosses 3600, where a clock of type 0
    // would strike.
    RunUntil(clock, 3630, 0.05f);
    EXPECT_TRUE(Strikes().empty());
    ASSERT_EQ(heard.size(), 20u);
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].file, "벽시계틱1초.wav");
        if (i) {
            EXPECT_NEAR(heard[i].time - heard[i - 1].time, 2.0, 0.06);
        }
    }
}

TEST_F(WallClock, SoundsComeFromWhereItHangs) {
    ZObjWallClock* clock = Make("*pos 10 20 30 *type 1 *time 100");
    ASSERT_NE(clock, nullptr);
    // One long frame reaches a tick, yet is shorter than the two seconds between ticks, so exactly
    // one request is expected.
    world.Frame(1.5f, 0);
    clock->DrawOverlay(nullptr);
    ASSERT_EQ(sound->lines.size(), 1u);
    EXPECT_EQ(sound->lines[0], "연주3d|10.000000 20.000000 30.000000 data/sound/벽시계틱1초.wav");
}

TEST(WallClockHands, FollowTheTimeOfDay) {
    ZBuildSharedTables();
    struct Case {
        double time;
        int hour, minute;
        float swing; // sine of the pendulum's phase
    };
    // The second case is 3:15 and half a second, a quarter of the pendulum's two-second period,
    // hence a full swing. 21:59:52 shows that seconds do not move the minute hand. The last case
    // is 1:00 on the second day: the hour starts again after 86400.
    const Case cases[] = {{0, 0, 0, 0},
                          {3 * 3600 + 15 * 60 + 0.5, 3, 15, 1},
                          {21 * 3600 + 59 * 60 + 52, 21, 59, 0},
                          {86400 + 3600 + 1.5, 1, 0, -1}};
    for (const Case& c : cases) {
        float hour, minute, pendulum;
        ZObjWallClock::HandAngles(c.time, &hour, &minute, &pendulum);
        // A full turn is about 131072 units: 24 hours of 5461.3335 or 60 minutes of 2184.5334. So
        // the hour hand goes round once a day, and it moves by whole hours: at 3:15 it is still at
        // 3.
        EXPECT_NEAR(hour, -5461.3335f * c.hour, 0.01f) << c.time;
        EXPECT_NEAR(minute, -2184.5334f * c.minute, 0.01f) << c.time;
        EXPECT_NEAR(pendulum, 2548.6223f * c.swing, 3.0f) << c.time;
    }
}

TEST_F(WallClock, ItsSaveSetsItToTheTimeItShows) {
    // 79192 is 21:59:52, eight seconds before ten in the evening.
    ZObjWallClock* clock = Make("*pos 1 2 3 *type 0 *time 79192");
    ASSERT_NE(clock, nullptr);
    RunUntil(clock, 79200.5, 0.1f); // past ten o'clock
    char buffer[512];
    ZSaveText out(buffer, sizeof buffer);
    clock->Save(out, "시계");
    EXPECT_NE(std::strstr(out.Text(), "*pos 1.000 2.000 3.000"), nullptr) << out.Text();
    const double shown = clock->Now();
    char time[64];
    // The time is saved with two decimals, which is why the loaded clock is compared within 0.01.
    std::snprintf(time, sizeof time, "*type 0 *time %.2f\" as 시계", shown);
    EXPECT_NE(std::strstr(out.Text(), time), nullptr) << out.Text();
    // The saved text creates a clock with the same name, so the old one has to go first.
    world.DeleteObject(clock, true);
    RunCommands(&world, out.Text());
    auto* loaded = dynamic_cast<ZObjWallClock*>(world.FindObject("시계"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_NEAR(loaded->Now(), shown, 0.01);
    // It goes on striking ten, where it was, and ticks from the next second.
    EXPECT_NEAR(loaded->NextChime(), 79202.5, 1e-6);
    EXPECT_NEAR(loaded->NextTick(), 79201.0, 1e-6);
}

TEST_F(WallClock, AbsurdArgumentsKeepTheDefaults) {
    // A negative, a not-a-number and a huge time, then options without a value, then no options at
    // all.
    const char* cases[] = {"*time -5", "*time nan", "*time 1e30", "*time", "*type", ""};
    for (const char* args : cases) {
        world.DeleteObject(world.FindObject("시계"), true);
        ZObjWallClock* clock = Make(args);
        ASSERT_NE(clock, nullptr) << args;
        EXPECT_DOUBLE_EQ(clock->Now(), ZObjWallClock::kDefaultTime) << args;
        EXPECT_EQ(clock->Type(), ZObjWallClock::kChiming) << args;
        // A new game's clock strikes ten eight seconds in.
        EXPECT_DOUBLE_EQ(clock->NextChime(), 79200.0) << args;
    }
}

} // namespace
} // namespace dusk::test
