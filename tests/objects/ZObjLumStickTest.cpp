/*
 * Runs ZObjLumStick in a world with a fake light level, a fake holder and a real script parser,
 * and follows its brightness as it charges, fades and is saved. The stick's effects are seen in
 * three places: Brightness(), the script global $LUM_STICK, and the lights the fake level records
 * as added or removed. Time passes through Run, which pairs each world frame with a draw.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "objects/ZObjLumStick.h"
#include "script/ZScriptParser.h"
#include "tests/objects/EffectTestObjects.h"
#include "world/ZGlobals.h"
#include "world/ZSaveText.h"
#include "world/ZScriptValue.h"
#include "world/ZWorld.h"

namespace dusk::test {
namespace {

// The member initialisers create the objects before the constructor body adds them to the world.
// The parser is also given the name ScriptParser.
struct StickWorld {
    StickWorld() {
        world.AddObject(level, true);
        world.AddObject(holder, true);
        world.AddObject(parser, true);
        world.NameObject(parser, "ScriptParser");
        stick = static_cast<ZObjLumStick*>(ZObjLumStick().Create(""));
        world.AddObject(stick, true);
        holder->Place(10, 20, 30);
    }
    // Sends the holder's object number followed by the word for the hand. The holder must already
    // be in the world, since the number is how the stick finds it.
    void Attach() {
        char args[32];
        std::snprintf(args, sizeof args, "%u 손", holder->ObjectId());
        stick->Message("attached", args);
    }
    void Run(int updates) {
        for (int i = 0; i < updates; ++i) {
            world.Frame(1.0f / 60.0f, 0);
            world.DrawAll(nullptr);
        }
    }
    // Returns -1 when the global does not exist, which cannot be mistaken for an empty stick's 0.
    // The value may be held as a float or an integer.
    float Published() {
        ZScriptValue* v = parser->FindGlobal("$LUM_STICK");
        return v ? (v->kind == ZScriptValue::Float ? v->x : float(v->intValue)) : -1.0f;
    }
    ZWorld world;
    FakeLightLevel* level = new FakeLightLevel;
    FakeHolder* holder = new FakeHolder;
    ZScriptParser* parser = new ZScriptParser;
    ZObjLumStick* stick = nullptr;
};

TEST(ZObjLumStick, ChargesToTheRoomsLightAndFadesInTheDark) {
    StickWorld w;
    w.Attach();
    w.stick->Message("켜기", "");
    // A bright room: 0.299 * 200 + 0.587 * 200 + 0.114 * 200 = 200 at once.
    w.level->colour = 200 | 200 << 8 | 200 << 16;
    // One update is enough: charging jumps to the room's light, unlike the gradual fade.
    w.Run(1);
    EXPECT_NEAR(w.stick->Brightness(), 200.0f, 1e-3f);
    EXPECT_NEAR(w.Published(), 200.0f, 1e-3f);
    ASSERT_FALSE(w.level->added.empty());
    const FakeLightLevel::Light l = w.level->added.back();
    EXPECT_EQ(l.value, ZObjLumStick::LightValue(200.0f));
    EXPECT_EQ(l.value2, 100);
    EXPECT_FLOAT_EQ(l.position[0], 10.0f);
    EXPECT_FLOAT_EQ(l.position[2], 30.0f);
    EXPECT_EQ(w.holder->asked.back(), 3) << "the hand";
    // Darkness: 8.533 a second, one slot moved along.
    w.level->colour = 0;
    // 120 updates are two seconds: 200 - 17.07 leaves about 182.93.
    w.Run(120);
    EXPECT_NEAR(w.stick->Brightness(), 200.0f - 2 * 8.533334f, 0.01f);
    EXPECT_NEAR(w.Published(), w.stick->Brightness(), 1e-3f);
    // The light must keep its slot as it dims; a new slot per update would leave old lights
    // behind.
    for (const FakeLightLevel::Light& a : w.level->added)
        EXPECT_EQ(a.slot, l.slot);
    // A dimmer room does not take light away.
    w.level->colour = 50 | 50 << 8 | 50 << 16;
    w.Run(60);
    // The room's 50 is below the stick's charge, so the fade goes on for a third second, to about
    // 174.4.
    EXPECT_NEAR(w.stick->Brightness(), 200.0f - 3 * 8.533334f, 0.01f);
    // Switched off: the light goes from the level.
    w.stick->Message("끄기", "");
    ASSERT_FALSE(w.level->removed.empty());
    EXPECT_EQ(w.level->removed.back(), l.slot);
}

TEST(ZObjLumStick, AFullStickEmptiesInThirtySecondsWithoutAHolder) {
    StickWorld w;
    // A charge above the range is cut to 255, and the one that is not a number, sent next, leaves
    // the brightness as it was.
    w.stick->Message("충전", "256");
    EXPECT_EQ(w.stick->Brightness(), 255.0f);
    w.stick->Message("충전", "nan");
    EXPECT_EQ(w.stick->Brightness(), 255.0f);
    w.stick->Message("켜기", "");
    w.Run(60 * 15);
    EXPECT_NEAR(w.stick->Brightness(), 255.0f - 15 * 8.533334f, 0.05f);
    EXPECT_TRUE(w.level->added.empty()) << "no holder, no light";
    // This makes 31 seconds in all. 255 / 8.533334 is just under 30, so the stick has run out and
    // must rest at exactly 0, not below.
    w.Run(60 * 16);
    EXPECT_EQ(w.stick->Brightness(), 0.0f);
    EXPECT_EQ(w.Published(), 0.0f);
}

TEST(ZObjLumStick, ADeletedHolderLeavesTheStickOnNothing) {
    StickWorld w;
    w.Attach();
    w.stick->Message("켜기", "");
    w.level->colour = 0xFFFFFF;
    w.Run(2);
    ASSERT_FALSE(w.level->added.empty());
    // Remembered before the holder goes, to check that this very light is the first one removed.
    const int32_t slot = w.level->added.back().slot;
    w.world.DeleteObject(w.holder, true);
    w.holder = nullptr;
    w.Run(60);
    EXPECT_EQ(w.stick->Holder(), nullptr);
    ASSERT_FALSE(w.level->removed.empty());
    EXPECT_EQ(w.level->removed.front(), slot);
    EXPECT_EQ(w.stick->LightSlot(), 0);
    // One second without a holder costs 8.53. The 0.2 allowed covers one update more or less,
    // about 0.14.
    EXPECT_NEAR(w.stick->Brightness(), 255.0f - 8.533334f, 0.2f);
}

// The fraction is dropped and the result capped at 255: 128.9 counts as 128 and gives 0x7F7F7040,
// while 300 counts as 255 and gives 0xFEFEDF7F. A brightness of 1 still gives 0, because the masks
// discard what is left.
TEST(ZObjLumStick, TheLightValueCarriesTheBrightnessInEachByte) {
    struct Case {
        float brightness;
        uint32_t value;
    } cases[] = {
        {0.0f, 0u},
        {1.0f, ((130561u >> 1) & 0x00FF00FFu) | (0x00FF00E0u & 0xFF00FF00u)},
        {128.9f, ((128u * 130561u >> 1) & 0x00FF00FFu) | (128u * 0x00FF00E0u & 0xFF00FF00u)},
        {300.0f, ((255u * 130561u >> 1) & 0x00FF00FFu) | (255u * 0x00FF00E0u & 0xFF00FF00u)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uint32_t(ZObjLumStick::LightValue(c.brightness)), c.value) << c.brightness;
}

TEST(ZObjLumStick, SavesItsChargeAndSwitch) {
    StickWorld w;
    w.stick->Message("충전", "99.5");
    w.stick->Message("켜기", "");
    char buffer[256];
    ZSaveText out(buffer, sizeof buffer);
    w.stick->Save(out, "야광봉");
    // The charge and the switch are saved as messages after the Create line, so replaying the text
    // restores both. No frame runs before saving, so 99.5 has not begun to fade.
    EXPECT_EQ(std::string(out.Text()), "Create ZObjLumStick \"\" as 야광봉\n"
                                       "Message 야광봉 \"충전 99.500\"\n"
                                       "Message 야광봉 \"켜기\"\n");
}

} // namespace
} // namespace dusk::test
