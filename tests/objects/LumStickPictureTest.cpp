// The glow stick's light in the demo school, drawn by the software rasteriser: bright when the
// stick is full, fading as it empties, gone when it is empty.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "objects/ZObjLumStick.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "tests/objects/EffectScene.h"
#include "tests/software/SoftwareTestUtil.h"
#include "tests/support/TestSupport.h"

namespace dusk::test {
namespace {

int64_t Brightness(ZSoftwareDevice& device) {
    int64_t sum = 0;
    const uint16_t* p = device.Pixels();
    for (int i = 0; i < device.BufferWidth() * device.BufferHeight(); ++i)
        sum += ((p[i] >> 10) & 31) + ((p[i] >> 5) & 31) + (p[i] & 31);
    return sum;
}

TEST(LumStickPicture, TheSticksLightFadesAsItEmpties) {
    ZSoftwareDevice device(640, 480);
    EffectScene s(&device);
    ASSERT_NE(s.level, nullptr);
    const float eye[3] = {200, 40, 40}, ahead[3] = {1, 0, 0};
    s.Look(eye, ahead);
    auto* holder = new FakeHolder;
    s.world.AddObject(holder, true);
    holder->Place(290, 20, 60);
    auto* stick = static_cast<ZObjLumStick*>(ZObjLumStick().Create(""));
    s.world.AddObject(stick, true);
    auto frame = [&](int updates) {
        for (int i = 0; i < updates; ++i) {
            s.world.Frame(0.1f, 0);
            s.DrawFrame();
        }
    };
    // A dark place: the level answers no light anywhere (its lights still show on its faces),
    // so the stick only gives back what it holds.
    s.level->SetFlags(~kFlagLight, 3);
    frame(2);
    char args[32];
    std::snprintf(args, sizeof args, "%u 손", holder->ObjectId());
    stick->Message("attached", args);
    stick->Message("충전", "255");
    stick->Message("켜기", "");
    // At each moment the picture with the stick's light against the same moment without it
    // (no time passes between the two).
    auto lightOf = [&](const std::string& name) {
        s.DrawFrame();
        softtest::SavePng(PictureDir() + "/lumstick_" + name + ".png", device.Pixels(), 640, 480);
        const std::vector<uint16_t> lit(device.Pixels(), device.Pixels() + 640 * 480);
        const int64_t on = Brightness(device);
        stick->Message("끄기", "");
        s.DrawFrame();
        const int64_t off = Brightness(device);
        const bool same =
            lit == std::vector<uint16_t>(device.Pixels(), device.Pixels() + 640 * 480);
        stick->Message("켜기", "");
        return same ? 0 : on - off;
    };
    struct Moment {
        const char* name;
        int updates; // of a tenth of a second, since the one before
    } moments[] = {{"full", 1}, {"after_10s", 100}, {"after_20s", 100}};
    int64_t previous = INT64_MAX;
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        frame(m.updates);
        const int64_t added = lightOf(m.name);
        EXPECT_GT(added, 0) << "the stick lights the corridor";
        EXPECT_LT(added, previous) << "less than before";
        previous = added;
    }
    // Thirty seconds from full it is empty: it adds nothing to the picture.
    frame(110);
    EXPECT_EQ(stick->Brightness(), 0.0f);
    EXPECT_EQ(lightOf("empty"), 0);
}

} // namespace
} // namespace dusk::test
