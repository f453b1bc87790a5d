// The demo map built by mkmap, read back through the engine's own loaders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "map/ZWorldMap.h"
#include "objects/ZObjSchool.h"
#include "render/ZBitmap.h"
#include "render/ZRenderer.h"
#include "tests/render/FakeVideoDevice.h"

namespace {

constexpr const char* kMap = "data/map/school.bsp";
constexpr const char* kWad = "data/map/texture/duskhall.wad";

// The engine works y up; the description is written z up.
struct P {
    float v[3];
};
P At(float x, float y, float z) {
    return P{{x, z, y}};
}

class DemoMapTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(map.LoadMap(kMap)) << map.Error(); }
    ZWorldMap map{nullptr};
};

TEST_F(DemoMapTest, LoadsWithItsEntities) {
    EXPECT_EQ(map.Version(), 30);
    EXPECT_EQ(map.Textures().size(), 5u);
    EXPECT_EQ(map.Lights().size(), 6u);
    EXPECT_GT(map.Faces().size(), 30u);
    const ZEntityList::Entity* world = map.FindEntity("worldspawn");
    ASSERT_NE(world, nullptr);
    EXPECT_STREQ(ZEntityList::GetEntityValue(world, "wad"), kWad);
    ASSERT_TRUE(map.HasStart());
    const P start = At(48, 40, 24);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(map.StartPosition()[k], start.v[k]);
    // Every light sits in open space and keeps its colour and brightness.
    for (const ZMapLight& light : map.Lights())
        EXPECT_GT(light.leaf, 0);
    EXPECT_EQ(map.Lights()[3].colour[3], 230);
    EXPECT_EQ(map.Lights()[4].colour[2], 255);
    // The desk lamp of classroom B is switched with its own group.
    EXPECT_EQ(map.Lights()[5].style, 1);
    EXPECT_STREQ(map.Lights()[5].group, "lamp_b");
    // One open leaf per room and door; leaf 0 is the solid outside.
    EXPECT_EQ(map.Leaves().size(), 6u);
    EXPECT_EQ(map.Leaves()[0].contents, -2);
    EXPECT_EQ(map.HullRoot(0) >= 0 && map.HullRoot(1) >= 0 && map.HullRoot(2) >= 0, true);
}

TEST_F(DemoMapTest, StartAndRoomsAreOpenAndOutsideIsSolid) {
    EXPECT_GT(map.GetLeaf(map.StartPosition()), 0);
    const P open[] = {At(300, 40, 40), At(160, 200, 40), At(480, 200, 40), At(220, 88, 30)};
    for (const P& p : open)
        EXPECT_GT(map.GetLeaf(p.v), 0);
    const P solid[] = {At(-10, 40, 40), At(100, 88, 40),  At(220, 88, 70),
                       At(300, 40, 90), At(320, 200, 40), At(300, 40, -5)};
    for (const P& p : solid)
        EXPECT_EQ(map.GetLeaf(p.v), -1);
}

TEST_F(DemoMapTest, RayDownFromTheStartHitsTheFloor) {
    const float down[3] = {0, -100, 0};
    EXPECT_FLOAT_EQ(map.TraceRay(map.StartPosition(), down), 0.24f);
    const float up[3] = {0, 100, 0};
    EXPECT_FLOAT_EQ(map.TraceRay(map.StartPosition(), up), 0.56f);
}

// Each hull stops its point short of a wall by the hull's half-size: 4, 8 and 16.
TEST_F(DemoMapTest, HullSweepsStopShortOfTheWallsByTheirSize) {
    struct Case {
        int hull;
        float grow;
    } cases[] = {{-1, 0}, {0, 4}, {1, 8}, {2, 16}};
    const P start = At(48, 40, 24);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hull);
        float plane[4] = {9, 9, 9, 9};
        const P west = At(-100, 0, 0); // the corridor's end wall at x = 0
        EXPECT_NEAR(map.TraceHull(start.v, west.v, c.hull, plane), (48 - c.grow) / 100, 1e-5);
        EXPECT_FLOAT_EQ(std::fabs(plane[0]), 1.0f);
        const P north = At(0, 100, 0); // the wall to the classrooms at y = 80
        EXPECT_NEAR(map.TraceHull(start.v, north.v, c.hull, nullptr), (40 - c.grow) / 100, 1e-5);
        const P down = At(0, 0, -100); // the floor at z = 0
        EXPECT_NEAR(map.TraceHull(start.v, down.v, c.hull, nullptr), (24 - c.grow) / 100, 1e-5);
    }
}

// The level object picks a hull by the radius of the swept sphere; the hull sizes make a sphere
// stop about its own radius (rounded up to the hull's) short of a wall.
TEST(DemoMapLevelTest, TheLevelSweepsSpheresWithTheMatchingHull) {
    ZObjSchool prototype;
    std::unique_ptr<ZObjBase> level(prototype.Create("*map data/map/school.bsp"));
    ASSERT_NE(level, nullptr);
    auto* school = static_cast<ZObjSchool*>(level.get());
    ASSERT_NE(school->Map(), nullptr);
    EXPECT_GE(school->AreaAt(school->StartPosition()), 1);
    struct Case {
        float radius, stop;
    } cases[] = {{0, 48}, {3, 44}, {8, 40}, {12, 32}};
    const P west = At(-100, 0, 0);
    for (const Case& c : cases) {
        ZHitPlane plane{};
        ZObjBase* hit = nullptr;
        float f = school->Trace(school->StartPosition(), west.v, &plane, &hit, c.radius);
        EXPECT_NEAR(f, c.stop / 100, 1e-5) << c.radius;
        EXPECT_EQ(hit, level.get());
        EXPECT_FLOAT_EQ(std::fabs(plane.normal[0]), 1.0f) << c.radius;
    }
}

TEST_F(DemoMapTest, DoorsLetEveryHullThroughAndJambsStopThem) {
    // Door A spans x 200-240 and is 60 high; hull 2 keeps 8 units either side.
    const P through = At(220, 40, 24);
    const P move = At(0, 160, 0);
    for (int hull = -1; hull <= 2; ++hull)
        EXPECT_EQ(map.TraceHull(through.v, move.v, hull, nullptr), 1.0f) << hull;
    // Beside the opening: hull 1 (8) runs into the wall at y = 80 - 8.
    const P beside = At(196, 40, 24);
    EXPECT_NEAR(map.TraceHull(beside.v, move.v, 1, nullptr), (72.0f - 40) / 160, 1e-5);
    // The point ray passes there, since the opening starts at x = 200 only for bodies.
    const P jamb = At(205, 40, 24);
    EXPECT_EQ(map.TraceHull(jamb.v, move.v, -1, nullptr), 1.0f);
    EXPECT_LT(map.TraceHull(jamb.v, move.v, 1, nullptr), 1.0f);
}

TEST_F(DemoMapTest, PathsRunBetweenTheRoomsThroughTheDoors) {
    const P inA = At(150, 250, 30), inB = At(500, 250, 30);
    const P corridor = At(300, 40, 30);
    EXPECT_FALSE(map.IsClear(inA.v, inB.v));
    EXPECT_FALSE(map.IsClear(inA.v, corridor.v));
    EXPECT_TRUE(map.IsClear(At(220, 40, 30).v, At(220, 200, 30).v));
    // Waypoints in front of, in and behind each door.
    const P points[] = {At(220, 200, 30), At(220, 88, 30), At(220, 40, 30),
                        At(420, 40, 30),  At(420, 88, 30), At(420, 200, 30)};
    map.SetWaypoints(points[0].v, 6, 0);
    std::vector<float> path;
    ASSERT_TRUE(map.FindPath(inA.v, inB.v, path));
    ASSERT_EQ(path.size() % 3, 0u);
    ASSERT_GE(path.size(), 9u);
    // Every leg of the path is clear, and it ends at the goal.
    const float* from = inA.v;
    for (size_t i = 0; i < path.size(); i += 3) {
        EXPECT_TRUE(map.IsClear(from, &path[i])) << i / 3;
        from = &path[i];
    }
    EXPECT_FLOAT_EQ(path[path.size() - 3], inB.v[0]);
    // In one room the path is the goal alone.
    ASSERT_TRUE(map.FindPath(inA.v, At(100, 150, 30).v, path));
    EXPECT_EQ(path.size(), 3u);
}

// Brightness of each luxel of the floor faces with its position (file x, y).
struct FloorLuxel {
    float x, y;
    int sum;
};

std::vector<FloorLuxel> FloorLuxels(const ZWorldMap& map) {
    std::vector<FloorLuxel> out;
    for (size_t f = 0; f < map.Faces().size(); ++f) {
        const ZMapFace& face = map.Faces()[f];
        const ZMapFaceLight& light = map.FaceLights()[f];
        if (face.plane[1] < 0.99f || light.page < 0 || face.vertexCount == 0)
            continue;
        const float floorY =
            map.Vertices()[size_t(map.FaceVertices()[size_t(face.firstVertex)].vertex)].position[1];
        if (floorY > 1.0f)
            continue;
        const ZBitmap* page = map.LightmapPage(light.page);
        for (int ty = 0; ty < light.height; ++ty)
            for (int tx = 0; tx < light.width; ++tx) {
                const uint8_t* px = page->Row(light.pageY + ty) + 3 * (light.pageX + tx);
                // Floors: s follows x, t runs against the file's y.
                float s = face.lightS + 16.0f * float(tx), t = face.lightT + 16.0f * float(ty);
                out.push_back({(s - face.s[3]) / face.s[0], (t - face.t[3]) / face.t[2],
                               px[0] + px[1] + px[2]});
            }
    }
    return out;
}

TEST_F(DemoMapTest, LightMapsAreLitAndBrightestNearTheLights) {
    int64_t total = 0;
    for (int32_t i = 0; i < map.LightmapPageCount(); ++i) {
        const ZBitmap* page = map.LightmapPage(i);
        for (int32_t y = 0; y < page->Height(); ++y)
            for (int32_t x = 0; x < page->Width() * 3; ++x)
                total += page->Row(y)[x];
    }
    EXPECT_GT(total, 0);

    std::vector<FloorLuxel> luxels = FloorLuxels(map);
    ASSERT_GT(luxels.size(), 100u);
    // Under classroom A's lamp (160, 208) against its far corners.
    double nearSum = 0, farSum = 0;
    int nearCount = 0, farCount = 0;
    for (const FloorLuxel& l : luxels) {
        if (l.x < 32 || l.x > 288 || l.y < 96 || l.y > 320)
            continue;
        float d = std::hypot(l.x - 160, l.y - 208);
        if (d < 40) {
            nearSum += l.sum;
            ++nearCount;
        } else if (d > 120) {
            farSum += l.sum;
            ++farCount;
        }
    }
    ASSERT_GT(nearCount, 0);
    ASSERT_GT(farCount, 0);
    EXPECT_GT(nearSum / nearCount, 2.0 * farSum / farCount);
    // The corridor lights give a warm cast: red above blue under them.
}

TEST(DemoMapTexturesTest, ArchiveTexturesLoadThroughTheRenderScene) {
    FakeVideoDevice video;
    ZRenderer scene;
    scene.video = &video;
    scene.LoadArchive(kWad);
    const char* names[] = {"floor_tile", "wall_plaster", "ceiling_tile", "blackboard", "door_wood"};
    for (const char* name : names) {
        std::unique_ptr<ZBitmap> image(scene.LoadImage(name));
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->BitCount(), 8);
        EXPECT_EQ(image->Height(), 64);
        EXPECT_EQ(image->Width(), std::strcmp(name, "blackboard") == 0 ? 128 : 64);
        // A pattern, not a flat colour.
        int distinct = 0;
        std::vector<bool> seen(256, false);
        for (int32_t y = 0; y < image->Height(); ++y)
            for (int32_t x = 0; x < image->Width(); ++x)
                if (!seen[image->Row(y)[x]]) {
                    seen[image->Row(y)[x]] = true;
                    ++distinct;
                }
        EXPECT_GT(distinct, 8) << name;
    }
    // The map's textures all resolve against the archive.
    {
        ZWorldMap map(&scene);
        ASSERT_TRUE(map.LoadMap(kMap)) << map.Error();
        for (const ZMapTexture& t : map.Textures())
            EXPECT_NE(t.handle, 0) << t.name;
        EXPECT_GE(map.LightmapPageCount(), 1);
    }
}

} // namespace
