// Pictures of the demo map, made by casting rays through the loaded map and shading each hit
// with the face's texture from the archive and its light map from the pages: every ray from
// inside must land on a face that looks back at it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "map/ZWorldMap.h"
#include "render/ZBitmap.h"
#include "render/ZRenderer.h"
#include "tests/content/RgbPicture.h"
#include "tests/render/FakeVideoDevice.h"

namespace {

using dusk::test::PictureDir;
using dusk::test::RgbPicture;
using dusk::test::SaveRgbPng;

float Dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

class Caster {
  public:
    Caster(ZWorldMap& m, ZRenderer& scene) : map(m) {
        for (const ZMapTexture& t : map.Textures())
            images.emplace_back(scene.LoadImage(t.name));
    }

    // The face that a point on a wall belongs to, facing the ray; -1 when none does.
    int32_t FaceAt(const float* p, const float* dir) const {
        for (size_t f = 0; f < map.Faces().size(); ++f) {
            const ZMapFace& face = map.Faces()[f];
            if (face.vertexCount == 0 || Dot(face.plane, dir) >= 0 ||
                std::fabs(Dot(face.plane, p) + face.plane[3]) > 0.05f)
                continue;
            float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
            for (int32_t k = 0; k < face.vertexCount; ++k) {
                const float* v =
                    map.Vertices()[size_t(map.FaceVertices()[size_t(face.firstVertex + k)].vertex)]
                        .position;
                for (int c = 0; c < 3; ++c) {
                    lo[c] = std::min(lo[c], v[c]);
                    hi[c] = std::max(hi[c], v[c]);
                }
            }
            bool inside = true;
            for (int c = 0; c < 3; ++c)
                inside = inside && p[c] >= lo[c] - 0.05f && p[c] <= hi[c] + 0.05f;
            if (inside)
                return int32_t(f);
        }
        return -1;
    }

    // Colour of the map seen along dir from eye; magenta where no face is hit.
    void Shade(const float* eye, const float* dir, uint8_t* out, bool& hole) const {
        float move[3] = {dir[0] * 2000, dir[1] * 2000, dir[2] * 2000};
        float f = const_cast<ZWorldMap&>(map).TraceRay(eye, move);
        float p[3] = {eye[0] + move[0] * f, eye[1] + move[1] * f, eye[2] + move[2] * f};
        int32_t index = f < 1.0f ? FaceAt(p, dir) : -1;
        if (index < 0) {
            out[0] = 255, out[1] = 0, out[2] = 255;
            hole = true;
            return;
        }
        const ZMapFace& face = map.Faces()[size_t(index)];
        const ZMapFaceLight& light = map.FaceLights()[size_t(index)];
        const float s = Dot(face.s, p) + face.s[3], t = Dot(face.t, p) + face.t[3];
        float texel[3] = {128, 128, 128};
        if (const ZBitmap* image = images[size_t(face.texture)].get()) {
            int x = ((int(std::floor(s)) % image->Width()) + image->Width()) % image->Width();
            int y = ((int(std::floor(t)) % image->Height()) + image->Height()) % image->Height();
            const ZRgbQuad& q = image->Palette()[image->Row(y)[x]];
            texel[0] = q.red, texel[1] = q.green, texel[2] = q.blue;
        }
        float lux[3] = {255, 255, 255};
        if (const ZBitmap* page = map.LightmapPage(light.page)) {
            // Bilinear between luxel centres, as a drawing device would filter the page.
            float lx = std::clamp((s - face.lightS) / 16.0f, 0.0f, float(light.width - 1));
            float ly = std::clamp((t - face.lightT) / 16.0f, 0.0f, float(light.height - 1));
            int x0 = int(lx), y0 = int(ly);
            int x1 = std::min(x0 + 1, light.width - 1), y1 = std::min(y0 + 1, light.height - 1);
            float fx = lx - float(x0), fy = ly - float(y0);
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int x, int y) {
                    return float(page->Row(light.pageY + y)[3 * (light.pageX + x) + (2 - c)]);
                };
                float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
                float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
                lux[c] = top + (bottom - top) * fy;
            }
        }
        for (int c = 0; c < 3; ++c)
            out[c] = uint8_t(std::clamp(texel[c] * lux[c] / 128.0f, 0.0f, 255.0f));
    }

  private:
    ZWorldMap& map;
    std::vector<std::unique_ptr<ZBitmap>> images;
};

// A 90-degree view from eye (file coordinates) looking along yaw (degrees, 0 = +x, 90 = +y).
RgbPicture View(const Caster& caster, const float* fileEye, float yawDegrees, int& holes) {
    RgbPicture picture(320, 240);
    const float yaw = yawDegrees * 3.14159265f / 180.0f;
    // Engine axes: x, y up, z = file y.
    const float eye[3] = {fileEye[0], fileEye[2], fileEye[1]};
    const float forward[3] = {std::cos(yaw), 0, std::sin(yaw)};
    const float right[3] = {std::sin(yaw), 0, -std::cos(yaw)};
    holes = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            float px = (float(x) + 0.5f) / 160.0f - 1.0f;
            float py = 1.0f - (float(y) + 0.5f) / 120.0f;
            float dir[3];
            for (int c = 0; c < 3; ++c)
                dir[c] = forward[c] + right[c] * px + (c == 1 ? py * 0.75f : 0.0f);
            float len = std::sqrt(Dot(dir, dir));
            for (float& d : dir)
                d /= len;
            bool hole = false;
            caster.Shade(eye, dir, picture.At(x, y), hole);
            holes += hole;
        }
    return picture;
}

TEST(DemoMapPictureTest, ViewsFromInsideHitAFaceEverywhere) {
    FakeVideoDevice video;
    ZRenderer scene;
    scene.video = &video;
    scene.LoadArchive("data/map/texture/duskhall.wad");
    ZWorldMap map(nullptr);
    ASSERT_TRUE(map.LoadMap("data/map/school.bsp")) << map.Error();
    Caster caster(map, scene);
    struct Shot {
        const char* name;
        float eye[3];
        float yaw;
    } shots[] = {
        {"start", {48, 40, 32}, 0},          // the player's view down the corridor
        {"door_a", {300, 30, 32}, 120},      // back towards the door of classroom A
        {"classroom_a", {160, 120, 32}, 90}, // the blackboard under the lamp
        {"classroom_b", {480, 110, 36}, 80},
    };
    for (const Shot& shot : shots) {
        int holes = 0;
        RgbPicture picture = View(caster, shot.eye, shot.yaw, holes);
        EXPECT_EQ(holes, 0) << shot.name;
        EXPECT_TRUE(SaveRgbPng(PictureDir() + "/demo_map_" + shot.name + ".png", picture));
    }
}

TEST(DemoMapPictureTest, LightMapPagesAsPictures) {
    ZWorldMap map(nullptr);
    ASSERT_TRUE(map.LoadMap("data/map/school.bsp")) << map.Error();
    ASSERT_GE(map.LightmapPageCount(), 1);
    for (int32_t i = 0; i < map.LightmapPageCount(); ++i) {
        const ZBitmap* page = map.LightmapPage(i);
        // Twice the size, so that single luxels can be told apart.
        RgbPicture picture(page->Width() * 2, page->Height() * 2);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const uint8_t* bgr = page->Row(y / 2) + 3 * (x / 2);
                uint8_t* out = picture.At(x, y);
                out[0] = bgr[2], out[1] = bgr[1], out[2] = bgr[0];
            }
        EXPECT_TRUE(
            SaveRgbPng(PictureDir() + "/demo_map_lightmap" + std::to_string(i) + ".png", picture));
    }
}

} // namespace
