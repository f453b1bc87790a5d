/*
 * Runs a ZObjScriptTimer inside a real ZWorld and checks when its records fire, for which object,
 * and what text it saves. TimerWorld adds a RecordingTimer to the world under the name 타이머. A test
 * gives it records with the 스크립트설정 message: delay, period, count, function, and optionally *obj
 * with a name. World frames then move the timer's clock, and the RunRecord override notes the
 * firings in calls, which the tests compare with the expected times and counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/ZObjScriptTimer.h"
#include "world/ZSaveText.h"
#include "world/ZWorld.h"

namespace dusk::test {
namespace {

struct Call {
    std::string function;
    ZObjBase* current;
    float clock;
};

class RecordingTimer : public ZObjScriptTimer {
  public:
    std::vector<Call> calls;

  protected:
    // Copies the function name into a std::string, so an entry stays readable after the timer has
    // dropped the record. The base version is not called.
    void RunRecord(const char* function, ZObjBase* current) override {
        calls.push_back({function, current, Clock()});
    }
};

struct TimerWorld {
    TimerWorld() {
        world.AddObject(timer, true);
        world.NameObject(timer, "타이머");
    }
    // The first update still sees clock 0, so after n updates the clock stands at n * dt and the
    // last one ran at (n - 1) * dt.
    void Run(int updates, float dt) {
        for (int i = 0; i < updates; ++i)
            world.Frame(dt, 0);
    }
    std::string Saved() {
        char buffer[1024];
        ZSaveText out(buffer, sizeof buffer);
        timer->Save(out, "타이머");
        return out.Text();
    }
    ZWorld world;
    RecordingTimer* timer = new RecordingTimer;
};

TEST(ScriptTimer, FiresAtItsDelayAndPeriodCountTimesThenIsRemoved) {
    TimerWorld w;
    EXPECT_TRUE(w.timer->Flags() & kFlagUpdate);
    // Due at 2.0, 2.5 and 3.0. Steps of 0.25 are exact in binary and land on all three, and the
    // updates up to 3.75 would show a fourth call.
    w.timer->Message("스크립트설정", "2 0.5 3 OnBell");
    w.Run(16, 0.25f); // clock 0 .. 3.75
    ASSERT_EQ(w.timer->calls.size(), 3u);
    EXPECT_FLOAT_EQ(w.timer->calls[0].clock, 2.0f);
    EXPECT_FLOAT_EQ(w.timer->calls[1].clock, 2.5f);
    EXPECT_FLOAT_EQ(w.timer->calls[2].clock, 3.0f);
    EXPECT_EQ(w.timer->calls[0].function, "OnBell");
    // Without *obj the timer itself is the current object.
    EXPECT_EQ(w.timer->calls[0].current, w.timer);
    EXPECT_TRUE(w.timer->Records().empty());
}

TEST(ScriptTimer, CountsOfZeroAndOneFireOnceAndASmallPeriodCatchesUp) {
    // The two updates run at clock 0 and 1. With period 0.1 and count 5 the calls are due at 0,
    // 0.1, 0.2, 0.3 and 0.4, so the second update has to make up the late ones. A count of 0 still
    // fires once.
    struct Case {
        const char* args;
        size_t calls;
    } cases[] = {{"0 1 0 A", 1}, {"0 1 1 A", 1}, {"0 0.1 5 A", 5}, {"0 0 4 A", 4}};
    for (const Case& c : cases) {
        TimerWorld w;
        w.timer->Message("스크립트설정", c.args);
        w.Run(1, 1.0f);
        w.Run(1, 1.0f);
        EXPECT_EQ(w.timer->calls.size(), c.calls) << c.args;
    }
}

TEST(ScriptTimer, ARecordsObjectIsFoundByNameOrIsNone) {
    TimerWorld w;
    auto* door = new ZObjBase;
    w.world.AddObject(door, true);
    w.world.NameObject(door, "문");
    w.timer->Message("스크립트설정", "0 0 1 Open *obj 문");
    w.timer->Message("스크립트설정", "0 0 1 Open *obj 없는것");
    w.Run(1, 0.1f);
    ASSERT_EQ(w.timer->calls.size(), 2u);
    EXPECT_EQ(w.timer->calls[0].current, door);
    // A name that finds nothing still gets its call, with null and not with the timer.
    EXPECT_EQ(w.timer->calls[1].current, nullptr);
}

TEST(ScriptTimer, AnEndlessRecordIsCutPerTick) {
    TimerWorld w;
    // With period 0 the next call is due at once, so only the cap ends the tick; the record stays
    // for later ticks.
    w.timer->Message("스크립트설정", "0 0 1e12 Spin");
    w.Run(1, 0.1f);
    EXPECT_EQ(w.timer->calls.size(), static_cast<size_t>(ZObjScriptTimer::kMaxCallsPerTick));
    EXPECT_EQ(w.timer->Records().size(), 1u);
}

TEST(ScriptTimer, SaveKeepsTheRemainingDelayAndLoadsBackToTheSameText) {
    TimerWorld w;
    w.timer->Message("스크립트설정", "2 0.5 3 OnBell *obj 문");
    w.timer->Message("스크립트설정", "5 0 1 OnEnd");
    w.Run(4, 0.25f); // clock 1
    const std::string saved = w.Saved();
    // The saved delay is what is left at clock 1: 2 - 1 and 5 - 1. The count is still 3 because
    // nothing has fired.
    EXPECT_EQ(saved, "Create ZObjScriptTimer \"\" as 타이머\n"
                     "Message 타이머 \"스크립트설정 1.0000 0.5000 3 OnBell *obj 문\"\n"
                     "Message 타이머 \"스크립트설정 4.0000 0.0000 1 OnEnd\"\n");
    // What a load does with those lines: a new timer gets the messages.
    TimerWorld loaded;
    loaded.timer->Message("스크립트설정", "1.0000 0.5000 3 OnBell *obj 문");
    loaded.timer->Message("스크립트설정", "4.0000 0.0000 1 OnEnd");
    EXPECT_EQ(loaded.Saved(), saved);
    char buffer[256];
    ZSaveText out(buffer, sizeof buffer);
    // Without a name there is nothing to address a Message line to, so the records are left out.
    w.timer->Save(out, nullptr);
    EXPECT_STREQ(out.Text(), "Create ZObjScriptTimer \"\"\n");
}

TEST(ScriptTimer, LongNamesAreCutAndOnOffSetTheFlags) {
    TimerWorld w;
    const std::string longName(100, 'f');
    w.timer->Message("스크립트설정", ("0 0 1 " + longName + " *obj " + longName).c_str());
    ASSERT_EQ(w.timer->Records().size(), 1u);
    // Both names keep 31 characters.
    EXPECT_EQ(std::string(w.timer->Records()[0].function), longName.substr(0, 31));
    EXPECT_EQ(std::string(w.timer->Records()[0].object), longName.substr(0, 31));
    w.timer->Message("켜기", "");
    EXPECT_EQ(w.timer->Flags() & 0x40002, 0x40002);
    w.timer->Message("끄기", "");
    // 끄기 clears 0x40000 alone; 0x2 stays set.
    EXPECT_EQ(w.timer->Flags() & 0x40002, 0x2);
    // Unreadable numbers do not reject the record: it is added as the second one.
    w.timer->Message("스크립트설정", "nan inf x");
    EXPECT_EQ(w.timer->Records().size(), 2u);
}

} // namespace
} // namespace dusk::test
