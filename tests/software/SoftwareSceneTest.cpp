// The comparison scene drawn frame after frame: the depth bias moves and the halves switch,
// yet every frame must give the very same picture.
#include <gtest/gtest.h>
#include <vector>

#include "bench/software/ZBenchScene.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "tests/software/SoftwareTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

class SoftwareScene : public softtest::ThreadsTest {};

// The frames of the comparison scene on a device of the given thread count.
std::vector<std::vector<uint16_t>> DrawFrames(int threads, int frames) {
    const int w = 320, h = 240;
    zbench::Scene scene = zbench::MakeScene(w, h, 600, 3.0, 4, 4);
    ZSoftwareDevice device(w, h, ZPixelLayout(), threads);
    std::vector<uint32_t> textures, lightMaps;
    for (int i = 0; i < scene.textures; ++i) {
        zbench::Image image = zbench::MakeTexture(i);
        textures.push_back(static_cast<uint32_t>(device.CreateTexture(&image.header, 0)));
        device.UploadTexture(static_cast<int32_t>(textures.back()), &image.header,
                             image.pixels.data(), 0);
    }
    for (int i = 0; i < scene.lightMaps; ++i) {
        zbench::Image image = zbench::MakeLightMap(i);
        lightMaps.push_back(
            static_cast<uint32_t>(device.CreateTexture(&image.header, ZTex::LightMap)));
        device.UploadTexture(static_cast<int32_t>(lightMaps.back()), &image.header,
                             image.pixels.data(), ZTex::LightMap);
    }
    std::vector<std::vector<uint16_t>> pictures;
    for (int frame = 0; frame < frames; ++frame) {
        device.BeginFrame(0, ZClear::All, 1.0f);
        for (int i = 0; i < scene.Count(); ++i)
            device.DrawPolygon(scene.Polygon(i),
                               textures[scene.texture[i]] |
                                   (lightMaps[scene.lightMap[i]] << ZDraw::LightMapShift),
                               4);
        pictures.emplace_back(device.Pixels(), device.Pixels() + w * h);
    }
    return pictures;
}

TEST_P(SoftwareScene, EveryFrameOfTheSameSceneIsTheSamePicture) {
    const std::vector<std::vector<uint16_t>> pictures = DrawFrames(GetParam(), 40);
    softtest::SavePng(dusk::test::PictureDir() + "/software_scene.png", pictures[0].data(), 320,
                      240);
    for (size_t frame = 1; frame < pictures.size(); ++frame)
        ASSERT_TRUE(pictures[frame] == pictures[0]) << "frame " << frame;
    // Bands drawn by several threads give the very picture of one thread.
    if (GetParam() != 1)
        EXPECT_TRUE(pictures[0] == DrawFrames(1, 1)[0]);
}

INSTANTIATE_TEST_SUITE_P(Threads, SoftwareScene, softtest::ThreadCounts(), softtest::ThreadName);

} // namespace
