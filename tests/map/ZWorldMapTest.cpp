/*
 * Loads real maps and compares their counts, start points, textures and traces with known figures,
 * then gives the loader damaged copies that it has to refuse. Traces take a start and a
 * displacement, not an end point, and return the fraction of the displacement that is free. The
 * damage tests change a copy of the file's bytes, finding the place through the lump table in its
 * header, and load the result from a temporary folder. The light-map allocator and the entity
 * parser are also tested alone, on input made up in the code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "map/ZBspFile.h"
#include "map/ZLightmapAllocator.h"
#include "map/ZWorldMap.h"
#include "tests/map/MapFixture.h"

namespace {

using ZWorldMapOutsideData = dusk::test::OutsideData;

using dusk::test::LumpLength;
using dusk::test::LumpOffset;
using dusk::test::Poke16;
using dusk::test::Poke32;
using dusk::test::ReadFile;
using dusk::test::RealMap;
using dusk::test::TempDir;
using dusk::test::WriteFile;

// Lump numbers of the map format, as the loader names them.
constexpr int Planes = ZBspFile::Planes, Textures = ZBspFile::Textures, Nodes = ZBspFile::Nodes,
              TexInfo = ZBspFile::TexInfo, Faces = ZBspFile::Faces, Lighting = ZBspFile::Lighting,
              Leaves = ZBspFile::Leaves, MarkSurfaces = ZBspFile::MarkSurfaces,
              Edges = ZBspFile::Edges, SurfEdges = ZBspFile::SurfEdges, Models = ZBspFile::Models;

// One row of expected values for a map. The start is compared only when hasStart is set, so the
// zeros in a row without one are mere filler.
struct Figures {
    const char* name;
    int32_t version, faces, leaves, nodes, vertices, textures, lights;
    bool hasStart;
    float start[3]; // file coordinates, z up
};

// From the maps' own README (lights: entities of class "light" only).
const Figures kMaps[] = {
    {"bsp29/b_bh100", 29, 109, 31, 57, 113, 10, 0, false, {0, 0, 0}},
    {"bsp29/lqdm2", 29, 3644, 863, 1516, 4023, 20, 47, true, {-96, 784, 376}},
    {"bsp29/slope", 29, 3282, 173, 295, 3756, 20, 0, true, {-128, -448, 72}},
    {"bsp30/hl_basic", 30, 24, 2, 6, 28, 2, 1, true, {32, 16, 52}},
    {"bsp30/hl_liquids", 30, 73, 7, 11, 80, 3, 1, true, {32, 16, 52}},
    {"bsp30/lqdm2_hl", 30, 3617, 856, 1498, 3990, 20, 47, true, {-96, 784, 376}},
};

// The start is the one figure that changes on loading, because the axes are swapped: lqdm2 stores
// (-96, 784, 376) and must report (-96, 376, 784).
TEST_F(ZWorldMapOutsideData, RealMapsLoadWithTheirFigures) {
    for (const Figures& f : kMaps) {
        ZWorldMap map(nullptr);
        ASSERT_TRUE(map.LoadMap(RealMap(f.name).c_str())) << f.name << ": " << map.Error();
        EXPECT_EQ(map.Version(), f.version) << f.name;
        EXPECT_EQ(int32_t(map.Faces().size()), f.faces) << f.name;
        EXPECT_EQ(int32_t(map.Leaves().size()), f.leaves) << f.name;
        EXPECT_EQ(int32_t(map.Nodes().size()), f.nodes) << f.name;
        EXPECT_EQ(int32_t(map.Vertices().size()), f.vertices) << f.name;
        EXPECT_EQ(int32_t(map.Textures().size()), f.textures) << f.name;
        EXPECT_EQ(int32_t(map.Lights().size()), f.lights) << f.name;
        EXPECT_EQ(map.HasStart(), f.hasStart) << f.name;
        if (f.hasStart) {
            // y up: file (x, y, z) is engine (x, z, y).
            EXPECT_FLOAT_EQ(map.StartPosition()[0], f.start[0]) << f.name;
            EXPECT_FLOAT_EQ(map.StartPosition()[1], f.start[2]) << f.name;
            EXPECT_FLOAT_EQ(map.StartPosition()[2], f.start[1]) << f.name;
        }
        // Every drawn face kept at least a triangle and its light map inside a page.
        for (size_t i = 0; i < map.Faces().size(); ++i) {
            const ZMapFace& face = map.Faces()[i];
            // A count of 0 marks a face that isn't drawn. A count of 1 or 2 would be a face with
            // no area, which the loader must not leave behind.
            ASSERT_TRUE(face.vertexCount == 0 || face.vertexCount >= 3);
            const ZMapFaceLight& light = map.FaceLights()[i];
            // A negative page means the face has no light map, so its position and size are not
            // looked at.
            if (light.page >= 0) {
                EXPECT_LE(light.pageX + light.width, ZLightmapAllocator::PageWidth);
                EXPECT_LE(light.pageY + light.height, ZLightmapAllocator::PageHeight);
                EXPECT_LE(light.width, 16);
            }
        }
    }
}

TEST_F(ZWorldMapOutsideData, TextureKindsFollowTheirNames) {
    ZWorldMap map(nullptr);
    ASSERT_TRUE(map.LoadMap(RealMap("bsp29/lqdm2").c_str()));
    for (const ZMapTexture& t : map.Textures()) {
        std::string name = t.name;
        // The order matters for a name that has both marks: "sky" is looked for first and wins
        // over the tilde.
        uint8_t kind = name.find("sky") != std::string::npos ? kTextureSky
                       : name.find('~') != std::string::npos ? kTextureTranslucent
                                                             : kTextureOrdinary;
        EXPECT_EQ(t.kind, kind) << name;
    }
}

TEST_F(ZWorldMapOutsideData, RayDownFromTheStartHitsTheFloor) {
    for (const char* name : {"bsp29/lqdm2", "bsp30/lqdm2_hl", "bsp30/hl_basic"}) {
        ZWorldMap map(nullptr);
        ASSERT_TRUE(map.LoadMap(RealMap(name).c_str()));
        const float* s = map.StartPosition();
        // GetLeaf gives -1 for a point in solid and leaf 0 is the solid leaf, so an open place is
        // 1 or more.
        EXPECT_GE(map.GetLeaf(s), 1) << name << ": the start lies in an open leaf";
        const float down[3] = {0, -1000, 0};
        // The fraction is of the 1000 units straight down. A result of 0.024 would put the floor
        // 24 units below the start, which is inside the 20 to 40 allowed below.
        float f = map.TraceRay(s, down);
        ASSERT_LT(f, 1.0f) << name;
        float floorY = s[1] - 1000 * f;
        // The player's origin stands half a player above the floor (24 or 36 units).
        EXPECT_GE(s[1] - floorY, 20.0f) << name;
        EXPECT_LE(s[1] - floorY, 40.0f) << name;
        // Filled with a value no unit normal can have, so the check on plane[1] passes only if the
        // trace really wrote the plane.
        float plane[4] = {9, 9, 9, 9};
        // Hull -1 is the point hull, so it must stop at the same fraction as TraceRay.
        float fh = map.TraceHull(s, down, -1, plane);
        EXPECT_FLOAT_EQ(fh, f);
        EXPECT_NEAR(plane[1], 1.0f, 1e-4) << name << ": a floor faces up";
    }
}

TEST_F(ZWorldMapOutsideData, SweepIntoAWallStopsOnTheWallPlane) {
    ZWorldMap map(nullptr);
    ASSERT_TRUE(map.LoadMap(RealMap("bsp29/lqdm2").c_str()));
    // The start touches the grown floor of the collision hulls; lift it clear.
    const float s[3] = {map.StartPosition()[0], map.StartPosition()[1] + 2, map.StartPosition()[2]};
    int walls = 0;
    for (int dir = 0; dir < 8; ++dir) {
        // Eight headings 45 degrees apart. They lie in the x-z plane because y is up, so the sweep
        // meets walls rather than the floor.
        float a = float(dir) * 3.14159265f / 4;
        float d[3] = {4000 * std::cos(a), 0, 4000 * std::sin(a)};
        for (int hull = -1; hull <= 1; ++hull) {
            float plane[4] = {0, 0, 0, 0};
            float f = map.TraceHull(s, d, hull, plane);
            // At 0 or 1 the plane is not written, and checking the zeros in it would say nothing.
            if (f <= 0 || f >= 1)
                continue;
            // The stopping point is the start plus the free part of the displacement. Put into the
            // plane equation, normal times point plus plane[3], it must come out near zero.
            float p[3] = {s[0] + d[0] * f, s[1] + d[1] * f, s[2] + d[2] * f};
            EXPECT_NEAR(plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3], 0.0f,
                        0.05f);
            // The dot product would be near zero for a mover sliding along the plane. Its sign is
            // dropped, so the test does not depend on which way the normal faces.
            EXPECT_GT(std::fabs(plane[0] * d[0] + plane[1] * d[1] + plane[2] * d[2]), 1.0f)
                << "the mover crosses the plane";
            ++walls;
        }
    }
    // Eight headings times three hulls. The total guards the loop above, where a sweep that hits
    // nothing is silently skipped.
    EXPECT_EQ(walls, 24) << "every direction meets a wall in every hull";
    // A fatter hull stops earlier than the point hull in the same direction.
    const float d[3] = {4000, 0, 0};
    // The plane argument may be null when only the fraction is wanted.
    EXPECT_LE(map.TraceHull(s, d, 0, nullptr), map.TraceRay(s, d));
}

TEST_F(ZWorldMapOutsideData, TraceEdgeCases) {
    ZWorldMap map(nullptr);
    ASSERT_TRUE(map.LoadMap(RealMap("bsp29/lqdm2").c_str()));
    const float* s = map.StartPosition();
    const float none[3] = {0, 0, 0};
    EXPECT_EQ(map.TraceRay(s, none), 1.0f) << "a segment in empty space is free";
    const float outside[3] = {30000, 30000, 30000};
    const float d[3] = {10, 0, 0};
    EXPECT_EQ(map.GetLeaf(outside), -1);
    EXPECT_EQ(map.TraceRay(outside, d), 0.0f) << "a segment starting in solid";
    // The sevens are a marker: they survive only if the trace leaves the caller's array untouched,
    // so a caller must not read the plane without first looking at the fraction.
    float plane[4] = {7, 7, 7, 7};
    map.TraceHull(outside, d, 0, plane);
    EXPECT_EQ(plane[0], 7.0f) << "a fraction of 0 leaves the plane alone";
    map.TraceHull(s, none, 0, plane);
    EXPECT_EQ(plane[0], 7.0f) << "a fraction of 1 leaves the plane alone";
    // A segment ending exactly on the floor is free.
    const float down[3] = {0, -1000, 0};
    // The second trace ends just where the first one stopped. It must return 1, because touching a
    // surface at the very end is not a hit; otherwise a mover resting on a floor would count as
    // blocked.
    float f = map.TraceRay(s, down);
    const float toFloor[3] = {0, -1000 * f, 0};
    EXPECT_EQ(map.TraceRay(s, toFloor), 1.0f);
}

TEST_F(ZWorldMapOutsideData, EntitiesAndLightGroups) {
    ZWorldMap map(nullptr);
    ASSERT_TRUE(map.LoadMap(RealMap("bsp29/lqdm2").c_str()));
    int lights = 0;
    // The map remembers where the search stands. The first call names the class, and the calls in
    // the loop header go on from the last match until null.
    for (auto* e = map.FindEntity("light"); e; e = map.FindEntity(""))
        ++lights;
    EXPECT_EQ(lights, 47);
    // The search has just run off the end, so worldspawn can be found only if a named search
    // begins again from the top.
    EXPECT_NE(map.FindEntity("worldspawn"), nullptr) << "a name restarts the search";
    // The flag stays set until it is cleared, so it is cleared before a step whose effect on it is
    // to be seen alone.
    map.ClearRelight();
    // Groups are on after loading. Asking for the state a group already has must not ask for new
    // light maps, while switching it off below must.
    map.SetLightGroup("default", 1);
    EXPECT_FALSE(map.NeedsRelight()) << "already on";
    map.SetLightGroup("default", 0);
    EXPECT_TRUE(map.NeedsRelight());
    map.ClearRelight();
    map.SetLightGroup("no such group", 1);
    EXPECT_FALSE(map.NeedsRelight());
}

TEST(ZWorldMapTest, LightmapBlocksShareAPage) {
    // The allocator keeps its pages between calls, so where a block lands depends on those placed
    // before it.
    ZLightmapAllocator a;
    ZLightmapAllocator::Placement p1{}, p2{}, p3{};
    ASSERT_TRUE(a.Place(16, 16, p1));
    ASSERT_TRUE(a.Place(16, 16, p2));
    EXPECT_EQ(p1.page, 0);
    EXPECT_EQ(p2.page, 0);
    EXPECT_EQ(p2.x, 16) << "side by side";
    EXPECT_EQ(p2.y, 0);
    // Fill the page with 64 x 64 blocks (eight fit), the next opens a second page.
    ZLightmapAllocator b;
    // Two blocks across and four down take up 128 x 256, which fills the page. The ninth has no
    // room left and must go to page 1.
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(b.Place(64, 64, p3));
        EXPECT_EQ(p3.page, 0) << i;
    }
    ASSERT_TRUE(b.Place(64, 64, p3));
    EXPECT_EQ(p3.page, 1);
    // A block that fits no page is refused outright, since a fresh page would not help either.
    EXPECT_FALSE(b.Place(129, 4, p3)) << "wider than a page";
}

// Damaged copies of a real map are refused with a reason, never read outside the data.
TEST_F(ZWorldMapOutsideData, DamagedMapsAreRefused) {
    // The header is a 4-byte version followed by 8 bytes for each lump, offset first and then
    // length. So 4 + 8 x lump addresses an offset and 8 + 8 x lump a length in the cases below.
    const std::string good = ReadFile(RealMap("bsp29/lqdm2"));
    ASSERT_GT(good.size(), 1000u);
    // Each case breaks one rule the loader must check before it uses the value. For the tree loop,
    // child 0 of node 0 becomes node 0 itself, so a walk would never end. The surface edge is the
    // lowest 32-bit integer, which has no positive counterpart, so turning its sign round would
    // overflow. The leaf case skips the 28 bytes of leaf 0 and changes the visibility offset of
    // leaf 1.
    struct Case {
        const char* what;
        // Changes the bytes in place. The lump offsets are read from the same bytes, so a case
        // must fetch what it needs before overwriting it.
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"cut after the header", [](std::string& b) { b.resize(200); }},
        {"cut in half", [](std::string& b) { b.resize(b.size() / 2); }},
        {"version 31", [](std::string& b) { Poke32(b, 0, 31); }},
        {"planes of a broken length",
         [](std::string& b) { Poke32(b, 8 + 8 * Planes, LumpLength(b, Planes) - 3); }},
        {"lump past the end", [](std::string& b) { Poke32(b, 4 + 8 * Faces, int32_t(b.size())); }},
        {"negative lump length", [](std::string& b) { Poke32(b, 8 + 8 * Edges, -4); }},
        {"node with a missing plane",
         [](std::string& b) { Poke32(b, size_t(LumpOffset(b, Nodes)), 999999); }},
        {"node with a missing child",
         [](std::string& b) { Poke16(b, size_t(LumpOffset(b, Nodes)) + 4, 32000); }},
        {"node tree loop", [](std::string& b) { Poke16(b, size_t(LumpOffset(b, Nodes)) + 4, 0); }},
        {"face with missing edges",
         [](std::string& b) { Poke32(b, size_t(LumpOffset(b, Faces)) + 4, 0x7FFFFFF0); }},
        {"surface edge past the edges",
         [](std::string& b) { Poke32(b, size_t(LumpOffset(b, SurfEdges)), -0x7FFFFFFF - 1); }},
        {"edge with a missing vertex",
         [](std::string& b) {
             // An edge is two 16-bit vertex numbers, 4 bytes in all. The first number of every
             // edge is set to 0xFFFF, so whichever edge a face uses is a bad one.
             int32_t edges = LumpLength(b, Edges) / 4;
             for (int32_t i = 0; i < edges; ++i)
                 Poke16(b, size_t(LumpOffset(b, Edges)) + 4 * size_t(i), int16_t(-1));
         }},
        {"mark surface past the faces",
         [](std::string& b) { Poke16(b, size_t(LumpOffset(b, MarkSurfaces)), int16_t(-1)); }},
        {"texture axes naming a missing texture",
         [](std::string& b) { Poke32(b, size_t(LumpOffset(b, TexInfo)) + 32, 5000); }},
        {"leaf visibility past its lump",
         [](std::string& b) { Poke32(b, size_t(LumpOffset(b, Leaves)) + 28 + 4, 0x7FFFFF00); }},
        {"light map past its lump",
         [](std::string& b) {
             // Face records of this version are 20 bytes with the light offset at byte 16.
             // Pointing it at the last byte of the lump leaves room for one sample, so a face that
             // needs more runs over.
             int32_t faces = LumpLength(b, Faces) / 20;
             for (int32_t i = 0; i < faces; ++i)
                 Poke32(b, size_t(LumpOffset(b, Faces)) + 20 * size_t(i) + 16,
                        LumpLength(b, Lighting) - 1);
         }},
        {"huge texture count",
         [](std::string& b) { Poke32(b, size_t(LumpOffset(b, Textures)), 0x40000000); }},
        {"texture record past its lump",
         [](std::string& b) { Poke32(b, size_t(LumpOffset(b, Textures)) + 4, 0x7FFFFF00); }},
        {"world root past the nodes",
         [](std::string& b) { Poke32(b, size_t(LumpOffset(b, Models)) + 36, 99999); }},
        {"model with missing faces",
         [](std::string& b) { Poke32(b, size_t(LumpOffset(b, Models)) + 64 + 60, 0x7FFFFFFF); }},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the damage from adding up, so a refusal belongs to the
        // one change named in c.what.
        std::string bytes = good;
        c.damage(bytes);
        WriteFile(dir.File("bad.bsp"), bytes);
        ZWorldMap map(nullptr);
        EXPECT_FALSE(map.LoadMap(dir.File("bad.bsp").c_str())) << c.what;
        EXPECT_FALSE(map.Error().empty()) << c.what;
    }
    ZWorldMap missing(nullptr);
    EXPECT_FALSE(missing.LoadMap(dir.File("none.bsp").c_str()));
    ZWorldMap zbsp(nullptr);
    EXPECT_FALSE(zbsp.LoadMap("level.zbsp"));
}

// Texture axes of absurd scale give light-map extents no integer holds: the extents are cut to
// the largest light map, which then asks for more samples than the face has, so the map is
// refused (and nothing overflows on the way).
TEST_F(ZWorldMapOutsideData, HugeTextureAxesAreCutNotOverflowed) {
    std::string bytes = ReadFile(RealMap("bsp30/hl_basic"));
    // A texture axes record is 40 bytes: eight floats for the two axes with their offsets, then
    // two integers. The loop replaces the first float of each record.
    const int32_t texInfos = LumpLength(bytes, TexInfo) / 40;
    for (int32_t i = 0; i < texInfos; ++i) {
        const size_t at = size_t(LumpOffset(bytes, TexInfo)) + 40 * size_t(i);
        const float huge = 1e30f;
        std::memcpy(bytes.data() + at, &huge, 4);
    }
    TempDir dir;
    WriteFile(dir.File("axes.bsp"), bytes);
    ZWorldMap map(nullptr);
    EXPECT_FALSE(map.LoadMap(dir.File("axes.bsp").c_str()));
    // The text of the error is checked as well, so that a refusal for some other reason does not
    // pass.
    EXPECT_NE(map.Error().find("light map"), std::string::npos) << map.Error();
}

TEST(ZWorldMapTest, EntityTextWithoutClosingBraceKeepsWhatCameBefore) {
    ZEntityList list;
    const char text[] =
        "{ \"classname\" \"worldspawn\" \"wad\" \"a.wad\" }\n"
        "// a comment\n{ classname light \"origin\" \"1 2 3\" \"origin\" \"4 5 6\" }\n"
        "{ \"classname\" \"info_player_start\" \"origin\" \"7 8 9\"";
    // The length is passed without the closing zero, so the parser has to stop by count. The third
    // entity never closes and is dropped, leaving two. Words without quotes and a comment line are
    // accepted on the way.
    list.Parse(text, sizeof text - 1);
    ASSERT_EQ(list.Count(), 2);
    int32_t o[3] = {};
    // The first word of the format is the key to look up, and the rest reads its value in the
    // manner of scanf. Entity 1 is the light.
    EXPECT_TRUE(ZEntityList::ScanEntity(list.At(1), "origin %d %d %d", &o[0], &o[1], &o[2]));
    EXPECT_EQ(o[0], 4) << "the last value of a repeated key is found first";
    EXPECT_FALSE(ZEntityList::ScanEntity(list.At(1), "angle %d", &o[0]));
    // A key of 31 characters is too long and costs the whole entity. The count falls from 2 to 0,
    // which also shows that Parse starts a new list and doesn't add to the old one.
    std::string longKey = "{ \"" + std::string(31, 'k') + "\" \"v\" }";
    list.Parse(longKey.c_str(), longKey.size());
    EXPECT_EQ(list.Count(), 0);
    // The same for values: 1023 characters are refused, not cut short.
    std::string longValue = "{ \"k\" \"" + std::string(1023, 'v') + "\" }";
    list.Parse(longValue.c_str(), longValue.size());
    EXPECT_EQ(list.Count(), 0);
    // The open quote takes in the closing brace as part of the value, so the entity is never
    // finished and is not kept.
    const char quote[] = "{ \"classname\" \"unterminated }";
    list.Parse(quote, sizeof quote - 1);
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
