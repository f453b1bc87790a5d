// Pictures of the title's screens: drawn by the software rasteriser, exactly the reference
// pictures (kept as their checksums, taken from pictures looked at), and by the GL device, near
// the software pictures block by block. All are saved to the test pictures to look at.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/ZSdlWindow.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "plugin/video/ZD3DDevice.h"
#include "tests/ui/TitleFixture.h"
#include "tests/video/VideoPicture.h"

using namespace dusk::test;

namespace {

// A screen: the way to it from the main menu, and the software picture's checksum.
struct ScreenShot {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> path; // item clicked, screen reached
    uint32_t reference;
};

const std::vector<ScreenShot>& Shots() {
    static const std::vector<ScreenShot> shots = {
        {"main", {}, 0xa7ae7205u}, // the multiplayer item is active
        {"story", {{5, ZObjTitle::StoryMode}}, 0x94597146u},
        {"difficulty", {{5, ZObjTitle::StoryMode}, {11, ZObjTitle::Difficulty}}, 0x36fb93e1u},
        {"name",
         {{5, ZObjTitle::StoryMode}, {11, ZObjTitle::Difficulty}, {17, ZObjTitle::NameEntry}},
         0x20673d1eu},
        {"options", {{7, ZObjTitle::Options}}, 0xcdc6d95u},
        {"keys",
         {{7, ZObjTitle::Options}, {57, ZObjTitle::Controls}, {11, ZObjTitle::KeyConfig}},
         0x9e0918aeu},
        {"load", {{5, ZObjTitle::StoryMode}, {12, ZObjTitle::LoadGame}}, 0x408f300fu},
    };
    return shots;
}

uint32_t Checksum(const Picture& p) {
    uint32_t h = 2166136261u; // FNV-1a
    for (uint8_t b : p.rgb)
        h = (h ^ b) * 16777619u;
    return h;
}

Picture SoftwarePicture(ZSoftwareDevice& software) {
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

// Mean absolute difference of 16 x 16 block luminance (the devices filter differently, so
// single pixels differ).
double BlockDifference(const Picture& a, const Picture& b) {
    const int block = 16, columns = a.width / block, rows = a.height / block;
    double total = 0;
    for (int by = 0; by < rows; ++by)
        for (int bx = 0; bx < columns; ++bx) {
            double la = 0, lb = 0;
            for (int y = by * block; y < (by + 1) * block; ++y)
                for (int x = bx * block; x < (bx + 1) * block; ++x) {
                    const uint8_t* p = a.At(x, y);
                    const uint8_t* q = b.At(x, y);
                    la += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
                    lb += 0.299 * q[0] + 0.587 * q[1] + 0.114 * q[2];
                }
            total += std::fabs(la - lb) / (block * block);
        }
    return total / (columns * rows);
}

// The title over a given video device: the fixture's folder and fake input, the scene made
// again over the device.
class TitlePictures : public TitleTest {
  protected:
    void Over(ZVideoDevice* device) {
        scene.reset();
        renderer.ReleaseAllTextures();
        renderer.video = device;
        ZObjTitle::ResetProgram();
        scene = std::make_unique<ZGameScene>(&renderer);
    }
    // Walks to the screen and returns the picture of the frame after its fade-in.
    template <typename Read> Picture Shoot(const ScreenShot& shot, Read read) {
        SkipLogos();
        for (const auto& [item, screen] : shot.path) {
            ClickItem(item);
            EXPECT_TRUE(ReachScreen(screen)) << shot.name;
            Steps(31);
        }
        MoveTo(600, 20); // the cursor away from the items
        scene->Update(1.0f / 60.0f);
        return read();
    }
};

TEST_F(TitlePictures, SoftwarePicturesAreTheReferences) {
    for (const ScreenShot& shot : Shots()) {
        ZSoftwareDevice software(640, 480, ZPixelLayout(), 1);
        Over(&software);
        const Picture p = Shoot(shot, [&] {
            scene->Draw();
            return SoftwarePicture(software);
        });
        SavePng(PictureDir() + "/title_soft_" + shot.name + ".png", p);
        EXPECT_EQ(Checksum(p), shot.reference) << shot.name << " 0x" << std::hex << Checksum(p);
        scene.reset();
        renderer.ReleaseAllTextures();
    }
    renderer.video = &video;
}

TEST_F(TitlePictures, GlPicturesAreNearTheSoftwareOnes) {
    SDL_Window* window = OpenTestWindow();
    if (!window)
        GTEST_SKIP() << "no display for a GL window";
    {
        ZD3DDevice descriptor("test renderer");
        std::unique_ptr<ZD3DDevice> gl(
            static_cast<ZD3DDevice*>(descriptor.Create("WindowMode", ZWindowFromSdl(window))));
        ASSERT_NE(gl, nullptr);
        for (const ScreenShot& shot : Shots()) {
            ZSoftwareDevice software(640, 480, ZPixelLayout(), 1);
            Over(&software);
            const Picture soft = Shoot(shot, [&] {
                scene->Draw();
                return SoftwarePicture(software);
            });
            Over(gl.get());
            const Picture hard = Shoot(shot, [&] {
                ZView* view = scene->View();
                view->BeginFrame(0);
                scene->DrawAll(view);
                view->Flush(); // the deferred overlays: title letters, cursor
                Picture p;
                p.width = gl->GetWidth();
                p.height = gl->GetHeight();
                p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
                EXPECT_TRUE(gl->ReadPicture(p.rgb.data()));
                view->EndFrame();
                return p;
            });
            SavePng(PictureDir() + "/title_gl_" + shot.name + ".png", hard);
            ASSERT_EQ(hard.width, soft.width);
            EXPECT_LT(BlockDifference(hard, soft), 6.0) << shot.name;
            scene.reset();
            renderer.ReleaseAllTextures();
        }
    }
    renderer.video = &video;
    CloseTestWindow(window);
}

} // namespace
