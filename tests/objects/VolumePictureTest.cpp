// Particles and vapour drawn in the demo corridor by the software rasteriser: whatever they
// change in the picture lies inside the screen rectangle of their box.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "objects/ZObjGas.h"
#include "objects/ZObjParticle.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "tests/objects/EffectScene.h"
#include "tests/software/SoftwareTestUtil.h"
#include "tests/support/TestSupport.h"

namespace dusk::test {
namespace {

struct Case {
    const char* name;
    const char* className;
    const char* args;
    // Lowest x, y, z first, then highest x, y, z.
    float box[6]; // world box the effect must stay in
    float margin; // world units a sprite may reach beyond its centre
};

// Draws the same moment with and without the effect and requires each differing pixel to lie in
// the projected box.
TEST(VolumePicture, ParticlesAndVapourStayInsideTheirBoxes) {
    // The boxes follow from the arguments. Sparks: 300 ± 20, 40 ± 15 and 40 ± 10. Steam: the
    // matrix lays local z along world y and local y against world z, so y runs from 20 + 0 to 20 +
    // 36 and z from 40 - 6 to 40 + 6.
    const Case cases[] = {
        {"sparks",
         "ZObjParticle",
         "*pos 300 40 40 *dir 0 1 0 *filename data/misc/particle/spark.bmp *type spark "
         "*size 20 15 10 1",
         {280, 25, 30, 320, 55, 50},
         1.5f},
        {"dust",
         "ZObjParticle",
         "*pos 300 40 40 *dir 0 1 0 *filename data/misc/particle/smoke.bmp *type dust "
         "*size 30 30 30 1",
         {270, 10, 10, 330, 70, 70},
         1.5f},
        {"steam",
         "ZObjGas",
         "*matrix 1 0 0 0 0 -1 0 1 0 *pos 300 20 40 *aabb -20 -6 0 20 6 36 *velocity 1",
         {280, 20, 34, 320, 56, 46},
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZSoftwareDevice device(640, 480);
        EffectScene s(&device);
        ASSERT_NE(s.level, nullptr);
        // Seeded before the effect is created, so the pictures repeat from run to run.
        s.world.Random().Seed(5);
        const float eye[3] = {200, 40, 40}, ahead[3] = {1, 0, 0};
        s.Look(eye, ahead);
        ZObjBase* effect = nullptr;
        if (std::string(c.className) == "ZObjGas")
            effect = ZObjGas().Create(c.args);
        else
            effect = ZObjParticle().Create(c.args);
        ASSERT_NE(effect, nullptr);
        s.world.AddObject(effect, true);
        // Vapour puffs are as wide as the box allows: their margin is their own size.
        float margin = c.margin;
        // Takes half the largest end size among the puffs, because a puff's centre may lie on the
        // box's face while its sprite reaches beyond it.
        if (auto* gas = dynamic_cast<ZObjGas*>(effect))
            for (int i = 0; i < ZObjGas::kPuffs; ++i)
                margin = std::max(margin, 0.5f * gas->PuffRecord(i).endSize);
        // The box grown by the margin, on the screen.
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        // The bits of k choose the corner: 1 for high x, 2 for high y, 4 for high z. For example,
        // k = 5 is high x, low y, high z.
        for (int k = 0; k < 8; ++k) {
            const float corner[3] = {(k & 1 ? c.box[3] : c.box[0]) + (k & 1 ? margin : -margin),
                                     (k & 2 ? c.box[4] : c.box[1]) + (k & 2 ? margin : -margin),
                                     (k & 4 ? c.box[5] : c.box[2]) + (k & 4 ? margin : -margin)};
            float x = 0, y = 0;
            // A corner that cannot be projected would leave the rectangle meaningless, so the test
            // stops there.
            ASSERT_TRUE(s.Project(corner, x, y));
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        int changedInside = 0;
        // Eight steps of 15 frames sample the effect each quarter second, over two seconds.
        for (int step = 0; step < 8; ++step) {
            for (int i = 0; i < 15; ++i)
                s.world.Frame(1.0f / 60.0f, 0);
            // Hides the effect for the first picture; the later call shows it again. No world
            // frame runs between the two, so the effect's own drawing is what can differ.
            effect->SetFlags(~kFlagDrawMain, 3);
            s.DrawFrame();
            // Copied, because the next DrawFrame draws over the device's pixels.
            const std::vector<uint16_t> without(device.Pixels(), device.Pixels() + 640 * 480);
            effect->SetFlags(kFlagDrawMain, 1);
            s.DrawFrame();
            if (step == 7)
                softtest::SavePng(PictureDir() + "/volume_" + c.name + ".png", device.Pixels(), 640,
                                  480);
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) {
                    const bool changed =
                        device.Pixels()[y * 640 + x] != without[size_t(y * 640 + x)];
                    // One pixel of slack on each side absorbs the rounding of projected edges to
                    // whole pixels.
                    const bool inside =
                        x >= left - 1 && x <= right + 1 && y >= top - 1 && y <= bottom + 1;
                    if (changed)
                        ASSERT_TRUE(inside) << x << "," << y << " at step " << step;
                    // Adds 1 for a changed pixel, which the assertion above has already shown to
                    // be inside.
                    changedInside += changed;
                }
        }
        // The total is over all eight steps. It keeps an effect that draws nothing from passing.
        EXPECT_GT(changedInside, 50) << "the effect shows";
    }
}

} // namespace
} // namespace dusk::test
