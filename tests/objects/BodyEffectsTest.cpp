// The effects a body carries: light flares on its model's nodes, switched by "TurnGlow", and
// breath puffs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "body/ZBodyFlare.h"
#include "body/ZBreathPuffs.h"
#include "body/ZObjBody.h"
#include "foundation/ZTables.h"
#include "render/ZBillboard.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/render/FakeVideoDevice.h"
#include "world/ZWorld.h"

namespace dusk::test {
namespace {

TEST(BodyFlare, EntriesOfTheCentreNodeTextBecomeFlares) {
    // Sizes and distances in the text are multiplied by 0.32: *lumsize 10 gives 3.2 and *lumdis
    // 500 gives 160. Left out, they count as 26 and 200. A size that is not a number falls back to
    // the default, while a negative distance becomes 0.
    struct Case {
        const char* what;
        const char* text;
        int count;
        const char* firstNode;
        float size, distance;
        bool check;
    } cases[] = {
        {"none", "*box 1 2 3", 0, "", 0, 0, false},
        {"one with defaults", "*lum0 bulb 255 240 200 0 0 0", 1, "bulb", 26 * 0.32f, 200 * 0.32f,
         false},
        {"sizes and check", "*lum0 sign 0 255 0 0 40 0 *lumsize 10 *lumdis 500 *lumcheckpos", 1,
         "sign", 3.2f, 160.0f, true},
        {"two, the second's options its own", "*lum0 a 1 1 1 0 0 0 *lum1 b 2 2 2 0 0 0 *lumsize 50",
         2, "a", 26 * 0.32f, 200 * 0.32f, false},
        {"a gap ends the list", "*lum0 a 1 1 1 0 0 0 *lum2 c 1 1 1 0 0 0", 1, "a", 26 * 0.32f,
         200 * 0.32f, false},
        {"absurd numbers", "*lum0 x 999 -5 300 0 0 0 *lumsize nan *lumdis -7", 1, "x", 26 * 0.32f,
         0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<ZBodyFlare> flares = ZBodyFlare::FromText(c.text);
        // Stops the test on a wrong count, before the first entry is read from a list that may be
        // empty.
        ASSERT_EQ(int(flares.size()), c.count);
        if (!c.count)
            continue;
        const ZBodyFlare& f = flares[0];
        EXPECT_STREQ(f.node, c.firstNode);
        EXPECT_FLOAT_EQ(f.size, c.size);
        EXPECT_FLOAT_EQ(f.distance, c.distance);
        EXPECT_EQ(f.checkPosition, c.check);
        EXPECT_TRUE(std::memcmp(f.colour, f.onColour, 3) == 0) << "made switched on";
    }
    // The table looks at first entries only. Here the second gets 50 * 0.32 = 16, while the same
    // text's row above shows the first keeping the default.
    const std::vector<ZBodyFlare> two =
        ZBodyFlare::FromText("*lum0 a 1 1 1 0 0 0 *lum1 b 2 2 2 0 0 0 *lumsize 50");
    EXPECT_FLOAT_EQ(two[1].size, 16.0f);
    // Colour parts are clamped and not wrapped: 999 becomes 255, where cutting it to a byte would
    // give 231.
    const std::vector<ZBodyFlare> wild = ZBodyFlare::FromText("*lum0 x 999 -5 300 0 0 0");
    EXPECT_EQ(wild[0].onColour[0], 255);
    EXPECT_EQ(wild[0].onColour[1], 0);
    EXPECT_EQ(wild[0].onColour[2], 255);
}

// Makes the inherited flares member reachable, so a test can fill it from text without loading a
// model.
class FlareBody : public ZObjBody {
  public:
    using ZObjBody::flares;
};

TEST(BodyFlare, TurnGlowShowsTheOnOrOffColour) {
    ZWorld world;
    auto* body = new FlareBody;
    world.AddObject(body, true);
    body->flares = ZBodyFlare::FromText("*lum0 lamp 250 200 100 30 20 10 *lum1 sign 0 255 0 0 0 0");
    // The steps run in order on one body, so each row starts from what the rows before it left.
    // Flare 1 is switched off first; an index out of range, a negative one or none at all must
    // then leave it off until "on 1" lights it. The Korean word gives the off colour here, just as
    // "off" does.
    struct Step {
        const char* args;
        int index;
        uint8_t colour[3];
    } steps[] = {
        {"off 0", 0, {30, 20, 10}}, {"on 0", 0, {250, 200, 100}}, {"켜기 0", 0, {30, 20, 10}},
        {"off 1", 1, {0, 0, 0}},    {"on 9", 1, {0, 0, 0}},       {"on -1", 1, {0, 0, 0}},
        {"on", 1, {0, 0, 0}},       {"on 1", 1, {0, 255, 0}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.args);
        body->Message("TurnGlow", s.args);
        const ZBodyFlare& f = body->FlareAt(s.index);
        EXPECT_EQ(f.colour[0], s.colour[0]);
        EXPECT_EQ(f.colour[1], s.colour[1]);
        EXPECT_EQ(f.colour[2], s.colour[2]);
    }
}

TEST(BodyFlare, ABlackOffColourFadesOutAtTwoAndAHalfASecond) {
    ZBodyFlare f = ZBodyFlare::FromText("*lum0 lamp 200 200 200 0 0 0")[0];
    f.intensity = 1.0f;
    // Visible turns false at once, while the intensity still has to run down over the following
    // updates.
    f.Switch(false);
    EXPECT_FALSE(f.Visible());
    // At 2.5 a second, a step of 0.1 s takes away 0.25. The fifth value shows that it stops at
    // zero and does not go below.
    const float expected[] = {0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
    for (float e : expected) {
        // With no view and no sprite there is nothing to draw on, and the intensity still has to
        // move.
        f.UpdateAndDraw(nullptr, nullptr, nullptr, nullptr, 0.1f, nullptr);
        EXPECT_NEAR(f.intensity, e, 1e-5f);
    }
}

TEST(BodyFlare, ACheckedFlareInViewFadesInAndIsDrawnAdditively) {
    ZBuildSharedTables();
    FakeVideoDevice device;
    ZRenderer renderer;
    renderer.video = &device;
    // Declared after the renderer and the device, so the view is destroyed before either of them.
    std::unique_ptr<ZView> view(renderer.CreateView("perspective"));
    // The viewer stands at the origin looking along +z, so z = 100 is in front and z = -100
    // behind.
    const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0}, forward[3] = {0, 0, 1}, eye[3] = {0, 0, 0};
    view->SetCamera(right, up, forward, eye);
    view->BeginFrame(0);
    int32_t texture = renderer.LoadTexture("none.bmp", 0);
    ZBillboard sprite(&renderer, texture);
    // *lumdis 1000 becomes 320 after scaling, which keeps a flare 100 away well within its
    // distance.
    ZBodyFlare f = ZBodyFlare::FromText("*lum0 lamp 200 100 50 0 0 0 *lumdis 1000 *lumcheckpos")[0];
    // The intensity carries over from row to row: 0.004 s at 100 a second gives 0.4, another 0.01
    // s would make 1.4 but stops at 1, and 0.1 s at 2.5 a second brings it down to 0.75.
    struct Case {
        float at[3];
        float dt;
        float intensity;
    } cases[] = {
        {{0, 0, 100}, 0.004f, 0.4f}, // in view: 100 a second
        {{0, 0, 100}, 0.01f, 1.0f},
        {{0, 0, -100}, 0.1f, 0.75f}, // behind the viewer: 2.5 a second
    };
    for (const Case& c : cases) {
        std::copy(c.at, c.at + 3, f.position);
        // Taken before the call, so the check sees exactly the one polygon this update added.
        const size_t before = device.polygons.size();
        f.UpdateAndDraw(view.get(), nullptr, nullptr, nullptr, c.dt, &sprite);
        EXPECT_NEAR(f.intensity, c.intensity, 1e-4f);
        if (c.at[2] > 0) {
            ASSERT_EQ(device.polygons.size(), before + 1);
            const FakeVideoDevice::Polygon& p = device.polygons.back();
            EXPECT_EQ(ZDraw::BlendOf(p.drawFlags), ZDraw::BlendAdd);
            // Red sits in bits 16 to 23. The fade scales the colour itself: 200 at intensity 0.4
            // is drawn as 80.
            const uint32_t red = (p.vertices[0].colour >> 16) & 0xFF;
            EXPECT_NEAR(float(red), c.intensity * 200.0f, 1.0f);
        }
    }
}

TEST(BreathPuffs, ABodysBreathLeavesAlongItsFacingAndFades) {
    ZWorld world;
    auto* body = new ZObjBody;
    world.AddObject(body, true);
    const float at[3] = {10, 0, 20};
    body->SetBodyPosition(at);
    EXPECT_EQ(body->Breath(), nullptr) << "made on the first breath";
    body->Message("입김", "");
    ASSERT_NE(body->Breath(), nullptr);
    ASSERT_EQ(body->Breath()->Puffs().size(), 1u);
    const float z0 = body->Breath()->Puffs()[0].position[2];
    // Breath() gives read-only access, but calling Advance directly lets time pass for the puffs
    // alone, without a world frame. The reference is used again after more breaths, so the body
    // must keep the same object.
    ZBreathPuffs& puffs = const_cast<ZBreathPuffs&>(*body->Breath());
    puffs.Advance(0.5f);
    EXPECT_GT(puffs.Puffs()[0].position[2], z0) << "forward is +z";
    EXPECT_NEAR(puffs.Puffs()[0].position[0], 10.0f, 1e-4f);
    // Twenty more after the first ask for 21 puffs; the count must stop at kMaxPuffs.
    for (int i = 0; i < 20; ++i)
        body->Message("입김", "");
    EXPECT_EQ(int(puffs.Puffs().size()), ZBreathPuffs::kMaxPuffs);
    // One full lifetime ends even the puffs made just before, which had not aged at all.
    puffs.Advance(ZBreathPuffs::kLife);
    EXPECT_TRUE(puffs.Puffs().empty());
}

} // namespace
} // namespace dusk::test
