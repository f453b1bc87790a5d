// The demo's wall clock drawn by its object through the software rasteriser at a few times of
// day: where its hands and its pendulum are, looked at as pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZTables.h"
#include "model/ZModel.h"
#include "objects/ZObjWallClock.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/software/SoftwareTestUtil.h"
#include "tests/support/TestSupport.h"

namespace dusk::test {
namespace {

constexpr int kSize = 240;

class FrontLight : public ZLightQuery {
  public:
    const ZModelLight* LightAt(const float*) override { return &light; }
    ZModelLight light{{0, 0, -60}, 0x404040, 0xFFFFFF};
};

struct Picture {
    std::vector<uint16_t> pixels;
    ZPixelLayout layout;
    int Grey(int x, int y) const {
        const uint16_t p = pixels[static_cast<size_t>(y) * kSize + x];
        return (layout.Wide(p, ZPixelLayout::Red) + layout.Wide(p, ZPixelLayout::Green) +
                layout.Wide(p, ZPixelLayout::Blue)) /
               3;
    }
    // Whether a hand covers the point at a clockwise angle from twelve, at a distance from
    // the dial's centre in pixels (a 3 x 3 neighbourhood, so a thin hand is not missed).
    bool Dark(double degrees, double distance) const {
        const double a = degrees * 3.14159265 / 180.0;
        const int x = centreX + static_cast<int>(std::lround(distance * std::sin(a)));
        const int y = centreY - static_cast<int>(std::lround(distance * std::cos(a)));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Grey(x + dx, y + dy) < 80)
                    return true;
        return false;
    }
    // The dial: the bounding box of its light pixels gives its centre and radius.
    void FindDial() {
        int x0 = kSize, x1 = -1, y0 = kSize, y1 = -1;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (Grey(x, y) > 180) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        centreX = (x0 + x1) / 2;
        centreY = (y0 + y1) / 2;
        radius = (x1 - x0) / 2;
    }
    // The mean x of the pendulum's brass below the dial, against the dial's centre.
    double PendulumOffset() const {
        double sum = 0;
        int n = 0;
        for (int y = centreY + radius + 2; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const uint16_t p = pixels[static_cast<size_t>(y) * kSize + x];
                const int r = layout.Wide(p, ZPixelLayout::Red),
                          b = layout.Wide(p, ZPixelLayout::Blue);
                if (r > 120 && r - b > 70 && layout.Wide(p, ZPixelLayout::Green) > 90)
                    sum += x, ++n;
            }
        return n ? sum / n - centreX : 1e9;
    }
    int centreX = kSize / 2, centreY = kSize / 2, radius = 0;
};

// The clock at time t seen from the front (its dial faces -z), the dial's centre in the middle.
Picture Draw(double t, const std::string& png) {
    ZBuildSharedTables();
    ZSoftwareDevice device(kSize, kSize);
    ZRenderer scene;
    scene.video = &device;
    scene.modelOps = &ZEngineModelOps;
    ZSetCurrentRenderer(&scene);
    Picture picture;
    {
        ZObjWallClock prototype;
        const std::string args = "*pet " + BinDir() + "/data/model/clock/clock.pet *time " +
                                 std::to_string(t) + " *type 1";
        std::unique_ptr<ZObjWallClock> clock(
            dynamic_cast<ZObjWallClock*>(prototype.Create(args.c_str())));
        EXPECT_NE(clock->Model(), nullptr);
        if (clock->Model()) {
            std::unique_ptr<ZView> view(scene.CreateView(nullptr));
            const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0}, forward[3] = {0, 0, 1};
            const float eye[3] = {0, -7, -30};
            view->SetCamera(right, up, forward, eye);
            view->BeginFrame(0);
            FrontLight light;
            clock->Model()->Light(&light);
            clock->DrawModel(view.get());
            view->EndFrame();
            softtest::SavePng(png, device.Pixels(), device.BufferWidth(), device.BufferHeight());
            picture.pixels.assign(device.Pixels(), device.Pixels() + kSize * kSize);
            picture.FindDial();
        }
    }
    ZSetCurrentRenderer(nullptr);
    scene.ReleaseAllTextures();
    return picture;
}

TEST(WallClockDraw, HandsShowTheTimeOfDay) {
    struct Case {
        double time;
        const char* name;
        double hour, minute; // where the hands point, degrees clockwise from twelve
    };
    // The hour hand turns 15 degrees an hour, once round in a day.
    const Case cases[] = {{3 * 3600, "0300", 45, 0},
                          {3 * 3600 + 1800, "0330", 45, 180},
                          {21 * 3600 + 15 * 60, "2115", 315, 90},
                          {12 * 3600 + 45 * 60, "1245", 180, 270}};
    for (const Case& c : cases) {
        const Picture p = Draw(c.time, PictureDir() + "/wall_clock_" + c.name + ".png");
        ASSERT_EQ(p.pixels.size(), size_t(kSize * kSize)) << c.name;
        ASSERT_GT(p.radius, 15) << c.name << ": the dial is not in the picture";
        const double r = p.radius;
        // Each hand lies where it points, and not the other way round.
        EXPECT_TRUE(p.Dark(c.hour, 0.25 * r)) << c.name << " hour hand";
        EXPECT_TRUE(p.Dark(c.minute, 0.5 * r)) << c.name << " minute hand";
        EXPECT_FALSE(p.Dark(c.minute + 180, 0.45 * r)) << c.name;
        if (std::fabs(std::remainder(c.hour - c.minute, 360.0)) > 30)
            EXPECT_FALSE(p.Dark(c.hour + 180, 0.25 * r)) << c.name;
    }
}

TEST(WallClockDraw, ThePendulumSwingsEachWayEverySecond) {
    const double hour = 3 * 3600;
    const Picture still = Draw(hour, PictureDir() + "/wall_clock_pendulum_still.png");
    const Picture one = Draw(hour + 0.5, PictureDir() + "/wall_clock_pendulum_one.png");
    const Picture other = Draw(hour + 1.5, PictureDir() + "/wall_clock_pendulum_other.png");
    // Hanging straight it is under the dial's centre (within the pixels' rounding); a quarter of
    // its two-second period later it is out to one side, and a second later to the other.
    const double rest = still.PendulumOffset();
    ASSERT_LT(std::fabs(rest), 2.0);
    const double a = one.PendulumOffset() - rest, b = other.PendulumOffset() - rest;
    EXPECT_GT(std::fabs(a), 1.5);
    EXPECT_LT(a * b, 0.0) << a << " " << b;
    EXPECT_NEAR(a, -b, 1.0);
}

} // namespace
} // namespace dusk::test
