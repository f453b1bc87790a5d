// The comparison scene drawn frame after frame: the depth bias moves and the halves switch,
// yet every frame must give the very same picture.
#include <gtest/gtest.h>
#include <vector>

#include "bench/software/ZBenchScene.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "tests/software/SoftwareTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(SoftwareScene, EveryFrameOfTheSameSceneIsTheSamePicture) {
    const int w = 320, h = 240;
    zbench::Scene scene = zbench::MakeScene(w, h, 600, 3.0, 4, 4);
    ZSoftwareDevice device(w, h);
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
    std::vector<uint16_t> first;
    for (int frame = 0; frame < 40; ++frame) {
        device.BeginFrame(0, ZClear::All, 1.0f);
        for (int i = 0; i < scene.Count(); ++i)
            device.DrawPolygon(scene.Polygon(i),
                               textures[scene.texture[i]] |
                                   (lightMaps[scene.lightMap[i]] << ZDraw::LightMapShift),
                               4);
        std::vector<uint16_t> picture(device.Pixels(), device.Pixels() + w * h);
        if (frame == 0) {
            first = picture;
            softtest::SavePng(dusk::test::PictureDir() + "/software_scene.png", picture.data(), w,
                              h);
        } else {
            ASSERT_TRUE(picture == first) << "frame " << frame;
        }
    }
}

} // namespace
