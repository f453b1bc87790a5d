// Light groups switched by the level object, composed light maps, and the level saved as a
// command text and made again from it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "map/ZLightmapBlocks.h"
#include "map/ZWorldMap.h"
#include "objects/ZObjSchool.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/map/MapFixture.h"
#include "world/ZCommands.h"
#include "world/ZSaveText.h"
#include "world/ZWorld.h"

namespace {

using LightGroupOutsideData = dusk::test::OutsideData;

using dusk::test::LumpLength;
using dusk::test::LumpOffset;
using dusk::test::Poke32;
using dusk::test::ReadFile;
using dusk::test::RealMap;
using dusk::test::ScopedChdir;
using dusk::test::TempDir;
using dusk::test::WriteFile;

// hl_basic with its light made switchable ("hall", style 5) and its first face lit by style 5
// alone: the entity text is rewritten at the end of the file.
std::string SwitchableMap() {
    // The replaced entity text stays where it is in the file. Only the header entry is pointed
    // elsewhere, so no other lump moves and their offsets stay good.
    std::string bytes = ReadFile(RealMap("bsp30/hl_basic"));
    // The light's style 5 must match the style poked into the face below, and its targetname
    // "hall" is the name the tests switch the group by.
    std::string entities =
        "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"info_player_start\"\n"
        "\"origin\" \"32 16 52\"\n}\n{\n\"classname\" \"light\"\n\"origin\" \"32 16 120\"\n"
        "\"_light\" \"255 200 100 200\"\n\"style\" \"5\"\n\"targetname\" \"hall\"\n}\n";
    // Bytes 4 and 8 of the header hold the offset and length of lump 0, the entities. The offset
    // is the size before the append, so these pokes must come ahead of the line that adds the
    // text.
    Poke32(bytes, 4, int32_t(bytes.size()));
    Poke32(bytes, 8, int32_t(entities.size()));
    bytes += entities;
    // Lump 7 holds the faces. In a version 30 face record the plane, side, first edge, edge count
    // and texture info take 2 + 2 + 4 + 2 + 2 = 12 bytes, so the styles begin at byte 12.
    const size_t face0 = size_t(LumpOffset(bytes, 7));
    bytes[face0 + 12] = 5; // the face's one style
    return bytes;
}

TEST_F(LightGroupOutsideData, SwitchingAStyleChangesOnlyItsFaces) {
    TempDir dir;
    WriteFile(dir.File("hall.bsp"), SwitchableMap());
    // A real device, so that light-map pages and blocks get handles of their own.
    ZSoftwareDevice device(64, 64);
    // Device, renderer and map are declared in this order because each is handed a pointer to the
    // one before. Locals die in reverse, so the map goes first.
    ZRenderer renderer;
    renderer.video = &device;
    ZWorldMap map(&renderer);
    ASSERT_TRUE(map.LoadMap(dir.File("hall.bsp").c_str())) << map.Error();
    // The state has three answers: 1 for on, 0 for off and -1 when the map has no such group.
    EXPECT_EQ(map.LightGroupState("hall"), 0) << "switchable groups start off";
    EXPECT_EQ(map.LightGroupState("default"), -1) << "no light of style 0 here";
    EXPECT_EQ(map.LightGroupState("nothing"), -1);
    // Shows that the poked byte landed in the style field; the checks on face 0 below mean nothing
    // without it.
    ASSERT_EQ(map.FaceLights()[0].styles[0], 5);
    // The first frame applies every group: the style 5 face goes black with its group off; faces
    // of style 0, which no group switches here, keep their map.
    std::unique_ptr<ZView> view(renderer.CreateView("perspective"));
    map.Draw(view.get());
    const ZMapFaceLight& off = map.FaceLights()[0];
    const ZMapFaceLight& other = map.FaceLights()[1];
    EXPECT_EQ(off.activeStyles, 0) << "only style is off: the black block";
    EXPECT_NE(off.currentHandle, off.pageHandle);
    // A count of 0 is also what a face left alone reports, so it does not tell a black face from
    // an untouched one. The comparison of current and page coordinates does.
    EXPECT_EQ(other.activeStyles, 0);
    EXPECT_EQ(other.currentU, other.pageU);
    // Switching does not redo the face by itself in this test; the new state is looked for only
    // after the next Draw.
    map.SetLightGroup("hall", 1);
    map.Draw(view.get());
    EXPECT_EQ(map.FaceLights()[0].activeStyles, 1);
    EXPECT_EQ(map.FaceLights()[0].currentHandle, map.FaceLights()[0].pageHandle) << "its own map";
    EXPECT_EQ(map.FaceLights()[1].currentU, map.FaceLights()[1].pageU) << "untouched";
}

TEST_F(LightGroupOutsideData, DynamicLightsBrightenNearbyFacesForOneRound) {
    ZSoftwareDevice device(64, 64);
    ZRenderer renderer;
    renderer.video = &device;
    ZWorldMap map(&renderer);
    ASSERT_TRUE(map.LoadMap(RealMap("bsp29/lqdm2").c_str()));
    std::unique_ptr<ZView> view(renderer.CreateView("perspective"));
    map.Draw(view.get());
    const float* s = map.StartPosition();
    const float at[3] = {s[0], s[1] + 16, s[2]};
    EXPECT_EQ(map.AddDynamicLight(at, 0x00FFFFFF, 300), 1);
    map.UpdateDynamicLights();
    const int lit = map.DynamicallyLitFaces();
    EXPECT_GT(lit, 3);
    EXPECT_LE(lit, 127);
    // Faces without a light-map page are left out. Equality with the reported count works both
    // ways: no lit face lacks a block, and no unlit face is left on one.
    int onBlocks = 0;
    for (const ZMapFaceLight& l : map.FaceLights())
        onBlocks += l.page >= 0 && l.currentHandle != l.pageHandle;
    EXPECT_EQ(onBlocks, lit) << "every lit face shows a temporary block";
    // A round without lights gives every face its own map back.
    map.UpdateDynamicLights();
    EXPECT_EQ(map.DynamicallyLitFaces(), 0);
    for (const ZMapFaceLight& l : map.FaceLights())
        if (l.page >= 0)
            ASSERT_EQ(l.currentHandle, l.pageHandle);
    // No update runs between these calls, so all the lights fall into one round. The call returns
    // the number held so far: 1 for the first light above, and still 16 for the twenty-first here.
    for (int i = 0; i < 20; ++i)
        map.AddDynamicLight(at, 0x00FFFFFF, 300);
    EXPECT_EQ(map.AddDynamicLight(at, 0x00FFFFFF, 300), 16) << "at most 16 a round";
}

TEST_F(LightGroupOutsideData, WaypointGraphIsDrawnAsLines) {
    ZSoftwareDevice device(320, 240);
    ZRenderer renderer;
    renderer.video = &device;
    ZWorldMap map(&renderer);
    ASSERT_TRUE(map.LoadMap(RealMap("bsp29/lqdm2").c_str()));
    const float* s = map.StartPosition();
    // Three points as x, y, z: one 60 ahead of the start, and two 80 ahead and 40 to either side.
    // The eye is 20 above them, so the links are seen from above and not edge-on.
    const float points[9] = {s[0],      s[1],      s[2] + 60, s[0] + 40, s[1],
                             s[2] + 80, s[0] - 40, s[1],      s[2] + 80};
    map.SetWaypoints(points, 3, 0);
    std::unique_ptr<ZView> view(renderer.CreateView("perspective"));
    view->SetFov(60.0f * 364.0889f);
    view->SetDepthRange(3.2f, 2560.0f);
    float eye[3] = {s[0], s[1] + 20, s[2]};
    float forward[3] = {0, 0, 1}, right[3] = {1, 0, 0}, up[3] = {0, 1, 0};
    view->SetCamera(right, up, forward, eye);
    view->BeginFrame(0);
    map.DrawDebugPaths(view.get());
    // Draw is not called in this test, so the room cannot add to the count of pixels that are not
    // black.
    int lit = 0;
    for (int i = 0; i < 320 * 240; ++i)
        lit += device.Pixels()[i] != 0;
    EXPECT_GT(lit, 50) << "links and crosses show";
}

TEST_F(LightGroupOutsideData, FlaresFadeInFastAndOutSlowly) {
    ZSoftwareDevice device(160, 120);
    ZRenderer renderer;
    renderer.video = &device;
    ZWorldMap map(&renderer);
    ASSERT_TRUE(map.LoadMap(RealMap("bsp29/lqdm2").c_str()));
    std::unique_ptr<ZView> view(renderer.CreateView("perspective"));
    view->SetFov(60.0f * 364.0889f);
    view->SetDepthRange(3.2f, 2560.0f);
    // Look at a light from the middle of its own leaf.
    int32_t chosen = -1;
    // Stops at the first light that passes the tests below, with the camera already set for it.
    for (size_t i = 0; i < map.Lights().size() && chosen < 0; ++i) {
        const ZMapLight& l = map.Lights()[i];
        // Leaf 0 is the solid leaf shared by the whole map, so it has no room to look from.
        if (l.leaf <= 0)
            continue;
        const float* eye = map.Leaves()[size_t(l.leaf)].centre;
        const float at[3] = {l.position[0], l.position[1] + 6.4f, l.position[2]};
        float f[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
        const float len = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        // Passes over lights that are too near, hidden, or steeply above or below. With the height
        // at most 0.7 of the length, the level part of the unit direction is at least about 0.71,
        // so the division by rl further down cannot be by zero.
        if (len < 16 || !map.IsClear(eye, l.position) || std::fabs(f[1]) > 0.7f * len)
            continue;
        for (float& c : f)
            c /= len;
        float r[3] = {f[2], 0, -f[0]};
        const float rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
        r[0] /= rl;
        r[2] /= rl;
        const float u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2],
                            r[0] * f[1] - r[1] * f[0]};
        view->SetCamera(r, u, f, eye);
        chosen = int32_t(i);
    }
    // Without a chosen light the camera was never set and the index would be -1.
    ASSERT_GE(chosen, 0);
    view->BeginFrame(0);
    map.Draw(view.get());
    // UpdateFlares decides from a position which lights are seen; DrawFlares then moves each fade
    // by the seconds passed to it. Both are needed, in this order, for a change to show.
    map.UpdateFlares(view->position);
    map.DrawFlares(view.get(), 0.01f);
    EXPECT_FLOAT_EQ(map.FlareFade(chosen), 1.0f) << "in within a hundredth of a second";
    // From inside solid nothing is seen: out at 2.5 a second.
    const float solid[3] = {30000, 30000, 30000};
    map.UpdateFlares(solid);
    map.DrawFlares(view.get(), 0.2f);
    // 0.2 s at 2.5 a second takes off 0.5, so 1 falls to 0.5, and a second equal step brings it to
    // 0.
    EXPECT_NEAR(map.FlareFade(chosen), 0.5f, 1e-5);
    map.DrawFlares(view.get(), 0.2f);
    EXPECT_FLOAT_EQ(map.FlareFade(chosen), 0.0f);
}

TEST_F(LightGroupOutsideData, SavedLevelSwitchesItsGroupsOnAgain) {
    TempDir dir;
    // The level names its map by a relative path, so both worlds must load it from this directory,
    // and the expected text can be written without a temporary path.
    ScopedChdir here(dir.Path());
    WriteFile("hall.bsp", SwitchableMap());
    std::string saved;
    {
        // This world ends with the block, before the second is made. The text is copied into a
        // string because the buffer goes with it.
        ZWorld world;
        world.RegisterClass(new ZObjSchool(), "ZObjSchool");
        RunCommands(&world, "create ZObjSchool \"*map hall.bsp\" as 학교");
        auto* level = static_cast<ZObjSchool*>(world.FindObject("학교"));
        ASSERT_NE(level, nullptr);
        world.SendMessage("학교", "켜기", "hall");
        // The map has no light in a "default" group, yet the name is kept and saved: the list
        // records what was asked for, not what the map could switch.
        world.SendMessage("학교", "켜기", "default");
        EXPECT_EQ(level->Map()->LightGroupState("hall"), 1);
        char buffer[4096];
        ZSaveText out(buffer, sizeof buffer);
        level->Save(out, "학교");
        saved = out.Text();
    }
    // The messages come out in the order the groups were switched on, each with its verb and
    // argument joined in one quoted string.
    EXPECT_EQ(saved, "Create ZObjSchool \"*map hall.bsp\" as 학교\n"
                     "Message 학교 \"켜기 hall\"\nMessage 학교 \"켜기 default\"\n");
    ZWorld world;
    world.RegisterClass(new ZObjSchool(), "ZObjSchool");
    RunCommands(&world, saved.c_str());
    auto* level = static_cast<ZObjSchool*>(world.FindObject("학교"));
    ASSERT_NE(level, nullptr);
    // A freshly loaded map has this group off, so 1 here can only come from the replayed message.
    EXPECT_EQ(level->Map()->LightGroupState("hall"), 1);
    EXPECT_EQ(level->SwitchedOn().size(), 2u);
    world.SendMessage("학교", "끄기", "hall");
    EXPECT_EQ(level->Map()->LightGroupState("hall"), 0);
    world.SendMessage("학교", "끄기", "hall"); // no longer on the list: nothing happens
    // The one name left is "default"; the repeated message took nothing more away.
    EXPECT_EQ(level->SwitchedOn().size(), 1u);
}

} // namespace
