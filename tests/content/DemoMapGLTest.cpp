// The demo map drawn by the render scene through the GL video device, read back as a picture,
// and beside it the same view drawn by the software rasteriser.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "map/ZMapMakers.h"
#include "map/ZWorldMap.h"
#include "platform/ZSdlWindow.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "plugin/video/ZD3DDevice.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/support/TestSupport.h"
#include "tests/video/VideoPicture.h"

namespace {

using namespace dusk::test;

struct Shot {
    const char* name;
    float eye[3]; // file coordinates, z up
    float yaw;    // degrees, 0 = the file's +x
    const char* groupOn;
};

class DemoMapGL : public ::testing::Test {
  protected:
    void SetUp() override {
        window = OpenTestWindow();
        ASSERT_NE(window, nullptr) << SDL_GetError();
        descriptor = std::make_unique<ZD3DDevice>("test renderer");
        device.reset(
            static_cast<ZD3DDevice*>(descriptor->Create("WindowMode", ZWindowFromSdl(window))));
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override {
        device.reset();
        descriptor.reset();
        CloseTestWindow(window);
    }

    // Draws one view and returns the picture; the share of pixels that are not black goes to lit.
    // Without a software device the GL device draws.
    // Without an archive the map's textures are missing: its faces keep their light maps alone.
    Picture Draw(const Shot& shot, double& lit, ZSoftwareDevice* software = nullptr,
                 const char* mapFile = "data/map/school.bsp",
                 const char* archive = "data/map/texture/duskhall.wad") {
        ZRenderer renderer;
        ZInstallMapMakers(renderer);
        ZVideoDevice* video = software ? static_cast<ZVideoDevice*>(software) : device.get();
        renderer.video = video;
        if (archive)
            renderer.LoadArchive(archive);
        std::unique_ptr<ZWorldMap> map(renderer.LoadWorld(mapFile));
        Picture p;
        EXPECT_NE(map, nullptr);
        if (!map)
            return p;
        map->SetGamma(1.5f);
        if (shot.groupOn)
            map->SetLightGroup(shot.groupOn, 1);
        std::unique_ptr<ZView> view(renderer.CreateView("perspective"));
        view->SetFov(70.0f * 364.0889f);
        view->SetDepthRange(3.2f, 2560.0f);
        const float yaw = shot.yaw * 3.14159265f / 180.0f;
        float eye[3] = {shot.eye[0], shot.eye[2], shot.eye[1]};
        float forward[3] = {std::cos(yaw), 0.0f, std::sin(yaw)};
        float right[3] = {forward[2], 0.0f, -forward[0]};
        float up[3] = {0.0f, 1.0f, 0.0f};
        view->SetCamera(right, up, forward, eye);
        view->BeginFrame(0);
        EXPECT_TRUE(map->Draw(view.get()));
        if (software) {
            view->EndFrame();
            p = SoftwarePicture(*software);
        } else {
            p.width = device->GetWidth();
            p.height = device->GetHeight();
            p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
            EXPECT_TRUE(device->ReadPicture(p.rgb.data()));
            view->EndFrame();
        }
        int64_t count = 0;
        for (size_t i = 0; i < p.rgb.size(); i += 3)
            count += p.rgb[i] + p.rgb[i + 1] + p.rgb[i + 2] > 6;
        lit = double(count) / double(p.width * p.height);
        SavePng(PictureDir() + (software ? "/demo_map_soft_" : "/demo_map_gl_") + shot.name +
                    (archive ? "" : "_untextured") + ".png",
                p);
        renderer.ReleaseAllTextures();
        return p;
    }

    // The software device's 5-5-5 picture as 8-bit channels.
    static Picture SoftwarePicture(ZSoftwareDevice& software) {
        Picture p;
        p.width = software.BufferWidth();
        p.height = software.BufferHeight();
        const uint16_t* pixels = software.Pixels();
        p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
        for (size_t i = 0; i < size_t(p.width) * size_t(p.height); ++i) {
            const uint32_t c = pixels[i];
            const uint32_t channel[3] = {(c >> 10) & 31, (c >> 5) & 31, c & 31};
            for (int k = 0; k < 3; ++k)
                p.rgb[i * 3 + k] = static_cast<uint8_t>(channel[k] << 3 | channel[k] >> 2);
        }
        return p;
    }

    SDL_Window* window = nullptr;
    std::unique_ptr<ZD3DDevice> descriptor;
    std::unique_ptr<ZD3DDevice> device;
};

TEST_F(DemoMapGL, ThePlayersViewsAreClosedAndLit) {
    const Shot shots[] = {
        {"start", {48, 40, 32}, 0, nullptr},
        {"door_a", {300, 30, 32}, 120, nullptr},
        {"classroom_a", {160, 120, 32}, 90, nullptr},
        {"classroom_b", {480, 110, 36}, 60, nullptr},
        {"classroom_b_lamp", {480, 110, 36}, 60, "lamp_b"},
    };
    for (const Shot& shot : shots) {
        double lit = 0;
        Draw(shot, lit);
        EXPECT_GT(lit, 0.97) << shot.name;
    }
}

// Luminance (0-255) of a picture averaged over blocks of block x block pixels.
std::vector<double> BlockLuminance(const Picture& p, int block, int& columns, int& rows) {
    columns = p.width / block;
    rows = p.height / block;
    std::vector<double> out(size_t(columns) * size_t(rows), 0.0);
    for (int y = 0; y < rows * block; ++y)
        for (int x = 0; x < columns * block; ++x) {
            const uint8_t* c = p.At(x, y);
            out[size_t(y / block) * columns + x / block] +=
                (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]) / (block * block);
        }
    return out;
}

// Pearson correlation of two equally long series.
double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const double n = double(a.size());
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ma += a[i] / n;
        mb += b[i] / n;
    }
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// How far the software picture is from the GL one, on 16 x 16 blocks (the devices filter and
// correct perspective differently, so single pixels differ): the mean absolute difference of
// block luminance, and the correlation of the block rows' mean brightness (light taken from the
// wrong face shows as dark or bright patches on the floor or the ceiling).
struct Likeness {
    double difference = 0;
    double rowCorrelation = 0;
};

Likeness Compare(const Picture& gl, const Picture& soft) {
    int columns = 0, rows = 0;
    const std::vector<double> a = BlockLuminance(gl, 16, columns, rows);
    const std::vector<double> b = BlockLuminance(soft, 16, columns, rows);
    Likeness l;
    std::vector<double> rowA(size_t(rows), 0.0), rowB(size_t(rows), 0.0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const size_t i = size_t(y) * columns + x;
            l.difference += std::fabs(a[i] - b[i]) / double(a.size());
            rowA[size_t(y)] += a[i] / columns;
            rowB[size_t(y)] += b[i] / columns;
        }
    l.rowCorrelation = Correlation(rowA, rowB);
    return l;
}

// The corridor from the start and the view through door A, on both devices at 640 x 480: the
// same light falls on the same places.
TEST_F(DemoMapGL, TheSoftwareDeviceLightsTheCorridorAsTheGlDeviceDoes) {
    const Shot shots[] = {
        {"start", {48, 40, 32}, 0, nullptr},
        {"door_a", {300, 30, 32}, 120, nullptr},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        double lit = 0;
        const Picture gl = Draw(shot, lit);
        ZSoftwareDevice software(gl.width, gl.height, ZPixelLayout(), 1);
        const Picture soft = Draw(shot, lit, &software);
        ASSERT_EQ(soft.width, gl.width);
        ASSERT_EQ(soft.height, gl.height);
        const Likeness l = Compare(gl, soft);
        std::printf("%s: mean block luminance difference %.2f, row correlation %.4f\n", shot.name,
                    l.difference, l.rowCorrelation);
        // Light maps squeezed to 128 x 128 texels gave 8.1 and 0.90 at the start (a dark stripe
        // along the floor) and 6.6 and 0.78 at the door (blotches on the ceiling); their own
        // size gives 4.5 and 0.98, 6.5 and 0.96.
        EXPECT_LT(l.difference, 7.5);
        EXPECT_GT(l.rowCorrelation, 0.93);
    }
}

// The demo map with its texture archive missing (a copy in a folder of its own, so that the
// archive is not found beside it or in the texture folder): every face keeps its light map
// alone, which the software device draws by the light map's own coordinates, as GL does.
TEST_F(DemoMapGL, FacesWithoutTexturesShowTheirLightMapsOnBothDevices) {
    const std::string map = std::filesystem::absolute("data/map/school.bsp").string();
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("school.bsp"), ReadFile(map)));
    ScopedChdir into(dir.Path());
    const Shot shots[] = {
        {"start", {48, 40, 32}, 0, nullptr},
        {"classroom_a", {160, 120, 32}, 90, nullptr},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        double glLit = 0, softLit = 0;
        const Picture gl = Draw(shot, glLit, nullptr, "school.bsp", nullptr);
        ZSoftwareDevice software(gl.width, gl.height, ZPixelLayout(), 1);
        const Picture soft = Draw(shot, softLit, &software, "school.bsp", nullptr);
        const Likeness l = Compare(gl, soft);
        std::printf("%s without textures: mean block luminance difference %.2f, row "
                    "correlation %.4f, lit %.3f / %.3f\n",
                    shot.name, l.difference, l.rowCorrelation, glLit, softLit);
        // Stepped by the texture's coordinates the light maps came out as dark noise:
        // differences of 116 and 111, row correlations -0.64 and 0.33, 18 % and 19 % lit.
        EXPECT_GT(softLit, 0.9);
        EXPECT_LT(l.difference, 7.5);
        EXPECT_GT(l.rowCorrelation, 0.95);
    }
}

} // namespace
