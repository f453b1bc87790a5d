/*
 * Checks that what a map computes can be stored in side files beside it and is taken back only
 * while those files still match. A test that writes files first makes a MapCopy, so they land in a
 * temporary folder. The usual course is to compute with no file present, write to the name
 * SideFilePath gives, then repeat the load or the call and look at SideFilesUsed. A file that
 * doesn't fit, or a later change of input, must bring the computed result back. Two further tests
 * use the waypoint calls alone, for link pruning and path finding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "map/ZWorldMap.h"
#include "tests/map/MapFixture.h"

namespace {

using ZSideFilesOutsideData = dusk::test::OutsideData;

using dusk::test::ReadFile;
using dusk::test::RealMap;
using dusk::test::TempDir;
using dusk::test::WriteFile;

// A copy of a real map in a temporary folder, so side files can be written beside it.
struct MapCopy {
    // Each copy has its own folder, so the side files of one copy are not beside another. Keep the
    // copy in scope for as long as its path is used.
    TempDir dir;
    std::string path;
    explicit MapCopy(const char* name, const char* as = "level.bsp") {
        path = dir.File(as);
        WriteFile(path, ReadFile(RealMap(name)));
    }
};

// Compares with no tolerance, because values read back from a file must be the very ones that were
// written. The sizes are compared first so that one index is valid in both lists.
bool SameLights(const ZWorldMap& a, const ZWorldMap& b) {
    if (a.LeafLights().size() != b.LeafLights().size())
        return false;
    for (size_t i = 0; i < a.LeafLights().size(); ++i) {
        const auto& x = a.LeafLights()[i];
        const auto& y = b.LeafLights()[i];
        if (x.style != y.style || x.light != y.light || x.colour[0] != y.colour[0] ||
            x.colour[1] != y.colour[1] || x.colour[2] != y.colour[2] ||
            x.position[0] != y.position[0])
            return false;
    }
    return true;
}

TEST_F(ZSideFilesOutsideData, ComputedThenWrittenThenReadBackIdentical) {
    MapCopy copy("bsp29/lqdm2");
    ZWorldMap computed(nullptr);
    ASSERT_TRUE(computed.LoadMap(copy.path.c_str()));
    EXPECT_FALSE(computed.SideFilesUsed().neighbours);
    EXPECT_FALSE(computed.SideFilesUsed().lights);
    int lit = 0;
    // An entry with style 255 counts as unlit here. The check on the total stops two empty results
    // from passing as identical further down.
    for (const auto& e : computed.LeafLights())
        lit += e.style != 255;
    EXPECT_GT(lit, 100) << "lights reach many leaves";
    // SideFilePath derives the name from the loaded map, which is how the second load of the same
    // path finds both files.
    ASSERT_TRUE(computed.WriteNeighbourFile(computed.SideFilePath(".nlf")));
    ASSERT_TRUE(computed.WriteLightFile(computed.SideFilePath(".lts")));

    ZWorldMap loaded(nullptr);
    ASSERT_TRUE(loaded.LoadMap(copy.path.c_str()));
    EXPECT_TRUE(loaded.SideFilesUsed().neighbours);
    EXPECT_TRUE(loaded.SideFilesUsed().lights);
    EXPECT_EQ(loaded.Neighbours(), computed.Neighbours());
    EXPECT_TRUE(SameLights(loaded, computed));
}

TEST_F(ZSideFilesOutsideData, FilesOfAnotherMapOrShortFilesAreIgnored) {
    MapCopy other("bsp30/hl_liquids");
    ZWorldMap small(nullptr);
    ASSERT_TRUE(small.LoadMap(other.path.c_str()));
    MapCopy copy("bsp29/lqdm2");
    // The copy is named level.bsp, so these names make the small map's files look like its own.
    // Only the content can give them away: hl_liquids has 7 leaves and lqdm2 has 863.
    ASSERT_TRUE(small.WriteNeighbourFile(copy.dir.File("level.nlf")));
    ASSERT_TRUE(small.WriteLightFile(copy.dir.File("level.lts")));
    ZWorldMap map(nullptr);
    ASSERT_TRUE(map.LoadMap(copy.path.c_str()));
    EXPECT_FALSE(map.SideFilesUsed().neighbours) << "leaf count differs";
    EXPECT_FALSE(map.SideFilesUsed().lights);
    // Right leaf count, then nothing: computed as well.
    std::string stub(4, '\0');
    int32_t leaves = int32_t(map.Leaves().size());
    std::memcpy(stub.data(), &leaves, 4);
    // The light file has the right leaf count and then three stray bytes. The neighbour file below
    // has the right count and then the little-endian value 0x7FFFFFFF with nothing behind it, so a
    // reader that relied on the first four bytes would run off the end.
    WriteFile(copy.dir.File("level.lts"), stub + std::string(3, '\x01'));
    WriteFile(copy.dir.File("level.nlf"), stub + std::string("\xff\xff\xff\x7f", 4));
    ZWorldMap again(nullptr);
    ASSERT_TRUE(again.LoadMap(copy.path.c_str()));
    EXPECT_FALSE(again.SideFilesUsed().neighbours);
    EXPECT_FALSE(again.SideFilesUsed().lights);
    EXPECT_EQ(again.Neighbours(), map.Neighbours());
}

// Points spaced along x around the start of a map, in the open.
std::vector<float> Around(const float* s, std::initializer_list<std::pair<float, float>> offsets) {
    // The result is flat, three floats a point, as SetWaypoints takes it. Height (y) stays that of
    // the start. With the start at (-96, 376, 784), the offset {16, 0} gives (-80, 376, 784).
    std::vector<float> out;
    for (auto [dx, dz] : offsets) {
        out.push_back(s[0] + dx);
        out.push_back(s[1]);
        out.push_back(s[2] + dz);
    }
    return out;
}

// A link between two points is stored once for each end, so this is twice the number of connected
// pairs.
size_t LinkCount(const ZWorldMap& map) {
    return map.WaypointLinks().size();
}

TEST_F(ZSideFilesOutsideData, WaypointLinksThatADetourBarelyLengthensArePruned) {
    ZWorldMap map(nullptr);
    ASSERT_TRUE(map.LoadMap(RealMap("bsp29/lqdm2").c_str()));
    const float* s = map.StartPosition();
    std::vector<float> line = Around(s, {{0, 0}, {16, 0}, {32, 0}});
    // A direct link stays only if 0.8 times the detour is longer than it. Here A-C is 32 and the
    // detour through B is also 32, and 0.8 x 32 = 25.6 is less than 32, so A-C goes.
    map.SetWaypoints(line.data(), 3, 0);
    EXPECT_EQ(LinkCount(map), 4u) << "A-B and B-C, each in both lists; A-C pruned";
    EXPECT_EQ(map.Waypoints()[0].linkCount, 1);
    EXPECT_EQ(map.Waypoints()[1].linkCount, 2);
    // Height of an equilateral triangle with side 32, about 27.7. Each detour is then 64 long, and
    // 0.8 x 64 = 51.2 exceeds 32.
    float h = 16 * std::sqrt(3.0f);
    std::vector<float> triangle = Around(s, {{0, 0}, {32, 0}, {16, h}});
    map.SetWaypoints(triangle.data(), 3, 0);
    EXPECT_EQ(LinkCount(map), 6u) << "0.8 x 2 > 1: all three links stay";
}

TEST_F(ZSideFilesOutsideData, WaypointFileIsTakenOnlyWhenItMatches) {
    MapCopy copy("bsp29/lqdm2");
    ZWorldMap map(nullptr);
    ASSERT_TRUE(map.LoadMap(copy.path.c_str()));
    std::vector<float> points = Around(map.StartPosition(), {{0, 0}, {40, 0}, {0, 40}, {40, 40}});
    // Bit 0 of the last argument allows the waypoint file to be opened. No file exists yet, so
    // this call computes the links and the leaf table that the later calls are compared with.
    map.SetWaypoints(points.data(), 4, 1);
    EXPECT_FALSE(map.SideFilesUsed().waypoints);
    auto links = map.WaypointLinks();
    auto table = map.LeafWaypoints();
    ASSERT_TRUE(map.WriteWaypointFile(map.SideFilePath(".wyp")));
    map.SetWaypoints(points.data(), 4, 1);
    EXPECT_TRUE(map.SideFilesUsed().waypoints);
    EXPECT_EQ(map.LeafWaypoints(), table);
    ASSERT_EQ(map.WaypointLinks().size(), links.size());
    map.SetWaypoints(points.data(), 4, 0);
    EXPECT_FALSE(map.SideFilesUsed().waypoints) << "flags bit 0 clear: not opened";
    // Index 4 is the y of the second point. The file is still there and the flag is set again, so
    // only the changed coordinate can cause the rebuild.
    points[4] += 1.0f;
    map.SetWaypoints(points.data(), 4, 1);
    EXPECT_FALSE(map.SideFilesUsed().waypoints) << "one coordinate differs: rebuilt";
}

TEST_F(ZSideFilesOutsideData, PathsRunBetweenRoomsThroughClearSteps) {
    ZWorldMap map(nullptr);
    ASSERT_TRUE(map.LoadMap(RealMap("bsp29/lqdm2").c_str()));
    // Waypoints at the centres of the open leaves (a dense graph standing in for walk nodes).
    std::vector<float> nodes;
    // Leaf 0 is the shared solid leaf of the BSP format, so the loop begins at 1. A leaf's centre
    // can lie in another leaf or in solid, which is why GetLeaf has to lead back to the same
    // index.
    for (size_t i = 1; i < map.Leaves().size(); ++i) {
        const ZMapLeaf& l = map.Leaves()[i];
        if (map.GetLeaf(l.centre) == int32_t(i) && l.contents == -1)
            nodes.insert(nodes.end(), l.centre, l.centre + 3);
    }
    ASSERT_GT(nodes.size() / 3, 100u);
    map.SetWaypoints(nodes.data(), int32_t(nodes.size() / 3), 0);
    const float* s = map.StartPosition();
    std::vector<float> path;
    // Same room: the end point alone.
    float near[3] = {s[0] + 8, s[1], s[2]};
    ASSERT_TRUE(map.FindPath(s, near, path));
    EXPECT_EQ(path.size(), 3u);
    // A waypoint far away and out of sight of the start.
    int found = 0;
    // Goals in plain view are passed over, since they would not need a waypoint between. Goals
    // without a path are passed over too, and the final count makes sure that three real routes
    // were examined.
    for (size_t k = 0; k < nodes.size() / 3 && found < 3; ++k) {
        const float* goal = &nodes[k * 3];
        if (map.IsClear(s, goal))
            continue;
        if (!map.FindPath(s, goal, path))
            continue;
        ++found;
        ASSERT_GE(path.size(), 6u);
        const float* from = s;
        // The path leaves out the start and ends with the goal, so the first leg is checked from s
        // and each later one from the point before it.
        for (size_t p = 0; p < path.size(); p += 3) {
            EXPECT_TRUE(map.IsClear(from, &path[p])) << "step " << p / 3;
            from = &path[p];
        }
        EXPECT_EQ(path[path.size() - 3], goal[0]);
    }
    EXPECT_EQ(found, 3);
}

TEST_F(ZSideFilesOutsideData, FloorMaterialsComputedOrTakenFromAMatchingFile) {
    MapCopy copy("bsp29/lqdm2");
    ZWorldMap map(nullptr);
    ASSERT_TRUE(map.LoadMap(copy.path.c_str()));
    std::vector<std::string> names;
    std::vector<uint8_t> materials;
    // The material is the size after the push, so the first texture gets 1 and none gets 0. That
    // leaves 0 to mean a leaf without a known floor.
    for (const ZMapTexture& t : map.Textures()) {
        names.push_back(t.name);
        materials.push_back(uint8_t(names.size()));
    }
    names.push_back("not_in_this_map");
    materials.push_back(0);
    // Pointers are collected only once names is complete, because a growing vector may move its
    // strings and leave earlier c_str results dangling.
    std::vector<const char*> pointers;
    for (const std::string& n : names)
        pointers.push_back(n.c_str());
    map.ApplyFloorTable(pointers.data(), materials.data(), int32_t(names.size()));
    EXPECT_FALSE(map.SideFilesUsed().floors);
    const int32_t start = map.GetLeaf(map.StartPosition());
    EXPECT_NE(map.LeafMaterial(start), 0) << "the start stands on a textured floor";
    int withFloor = 0;
    for (size_t i = 0; i < map.Leaves().size(); ++i)
        withFloor += map.LeafMaterial(int32_t(i)) != 0;
    EXPECT_GT(withFloor, 100);
    // Kept aside because the next ApplyFloorTable sets the leaf materials anew, this time from the
    // file.
    std::vector<uint8_t> computed;
    for (size_t i = 0; i < map.Leaves().size(); ++i)
        computed.push_back(map.LeafMaterial(int32_t(i)));
    ASSERT_TRUE(map.WriteFloorFile(map.SideFilePath(".lsf"), pointers.data(), materials.data(),
                                   int32_t(names.size())));
    map.ApplyFloorTable(pointers.data(), materials.data(), int32_t(names.size()));
    EXPECT_TRUE(map.SideFilesUsed().floors);
    for (size_t i = 0; i < map.Leaves().size(); ++i)
        ASSERT_EQ(map.LeafMaterial(int32_t(i)), computed[i]);
    materials[0] = 99; // the level's table changed: the file no longer matches
    map.ApplyFloorTable(pointers.data(), materials.data(), int32_t(names.size()));
    EXPECT_FALSE(map.SideFilesUsed().floors);
}

} // namespace
