/*
 * Builds a small hinged door as a model file with a script, places it in a doorway of the demo map
 * and checks clicking, opening, saving and loading. A click reaches the script, the script sends
 * the door its opening motion, and the motion leads on to one that holds it open. A sphere swept
 * through the doorway tells whether the collision shape followed the motion. For saving, the
 * written commands are run again after the door is deleted, so the text alone has to restore it. A
 * wall clock's saved line is checked at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "model/ZPetWriter.h"
#include "objects/ZObjStaticBody.h"
#include "objects/ZObjWallClock.h"
#include "script/ZScriptParser.h"
#include "tests/body/BodyFixture.h"
#include "world/ZCommands.h"
#include "world/ZSaveText.h"

namespace dusk::test {
namespace {

// A door of 40 x 60 x 4 hinged at its left edge: "열기" swings it a quarter turn about the
// hinge over one second and goes on into "열림", which holds it open.
std::string DoorModel() {
    ZPetData d;
    d.textures = {{"none.bmp"}};
    d.bones.resize(2);
    d.bones[0].name = "root";
    d.bones[1].name = "leaf";
    ZPetData::Vertex v;
    for (int c = 0; c < 4; ++c) {
        // Bit 0 of the counter picks the side and bit 1 the height, so corner 1 is (40, 0) and
        // corner 3 is (40, 60).
        v.p[0] = (c & 1) ? 40.0f : 0.0f;
        v.p[1] = (c & 2) ? 60.0f : 0.0f;
        v.p[2] = 0.0f;
        // The full weight goes to bone 1, the leaf, so the corners turn with it while the root
        // stays still.
        v.weights = {{255, 1}};
        d.vertices.push_back(v);
    }
    ZPetData::Triangle t;
    for (int k = 0; k < 3; ++k)
        t.c[k] = ZCorner{k, {0, 0, -1}, 0, 0};
    d.triangles = {t};
    ZPetData::Keys k;
    k.bone = 1;
    // The second rotation is a quarter turn about the vertical axis. It is repeated at time 2, so
    // the holding motion, which plays from 1 to 1.01, lies between equal keys and does not move.
    k.rotations = {{0, {0, 0, 0, 1}},
                   {1, {0, 0.7071068f, 0, 0.7071068f}},
                   {2, {0, 0.7071068f, 0, 0.7071068f}}};
    d.keys = {k};
    d.motions = {{"서있기", 0, 0, "", "blending", 0, ""},
                 {"열기", 0, 1, "열림", "loop", 0, ""},
                 {"열림", 1, 1.01f, "열림", "loop", 0, ""}};
    ZPetData::Node bound;
    bound.name = "bound0";
    bound.bone = "leaf";
    // The least corner and then the greatest, relative to the hinge: 40 wide, 60 high and 4 thick.
    // This box has to turn with the leaf for the doorway to become free.
    bound.box[0] = 0, bound.box[1] = 0, bound.box[2] = -2;
    bound.box[3] = 40, bound.box[4] = 60, bound.box[5] = 2;
    // The handle copies the leaf's whole box under another name, so a point on the leaf also lies
    // within the handle that carries the script.
    ZPetData::Node handle = bound;
    handle.name = "손잡이";
    d.nodes = {bound, handle};
    return ZWritePet(d);
}

// The script opens the door by a message to its world name and sets a global variable, which lets
// the test see that it ran even if the door did not move.
constexpr const char* kDoorScript = "click() {\n"
                                    "  SendMessage(\"문\", \"애니메이션\", \"열기\");\n"
                                    "  $Clicked = 1;\n"
                                    "}\n"
                                    "pick() {\n"
                                    "  return \"문손잡이\";\n"
                                    "}\n";

class DoorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mapPath = BinDir() + "/data/map/school.bsp";
        ASSERT_TRUE(WriteFile(dir.File("door.pet"), DoorModel()));
        ASSERT_TRUE(WriteFile(dir.File("door.scp"), kDoorScript));
        // The door's files are named without a directory, so the working directory must be the
        // temporary one before the create line runs. The map path was built from BinDir beforehand
        // and does not depend on it.
        here = std::make_unique<ScopedChdir>(dir.Path());
        w = std::make_unique<BodyWorld>(mapPath);
        ASSERT_NE(w->level, nullptr);
        // The create lines below, and the saved text run later, find their classes by these names,
        // so both must be registered first.
        w->world.RegisterClass(new ZObjStaticBody, "ZObjStaticBody");
        w->world.RegisterClass(new ZScriptParser, "ZScriptParser");
        RunCommands(&w->world, "create ZScriptParser \"\" as ScriptParser");
        parser = dynamic_cast<ZScriptParser*>(w->world.FindObject("ScriptParser"));
        ASSERT_NE(parser, nullptr);
        ASSERT_TRUE(parser->LoadText("$Clicked = 0;\n", "test"));
        // In the doorway of classroom A (x 200-240, z 80-96), hinged at its left post.
        RunCommands(&w->world,
                    "create ZObjStaticBody \"*pet door.pet *pos 200 0 88 *value0 kind STRING "
                    "door *value1 count INT 3\" as 문");
        door = dynamic_cast<ZObjStaticBody*>(w->world.FindObject("문"));
        ASSERT_NE(door, nullptr);
        door->Message("스크립트설정", "손잡이 door");
    }
    void TearDown() override {
        w.reset();
        // The working directory is restored before the temporary directory, which is destroyed
        // with the other members, is removed.
        here.reset();
    }
    // A sphere swept through the doorway from the corridor into the room.
    float ThroughTheDoor() {
        // Sweeps from z = 60 to 120 past the door at z = 88. The shut leaf's near face is at 86,
        // so a sphere of radius 8 meets it with its centre at 78, a fraction of 18 / 60 = 0.3.
        // Opened, the leaf stands along z near x = 200, clear of the sphere at 220, and the result
        // is 1.
        const float start[3] = {220.0f, 30.0f, 60.0f}, move[3] = {0.0f, 0.0f, 60.0f};
        ZHitPlane plane{};
        ZObjBase* hit = nullptr;
        return door->Trace(start, move, &plane, &hit, 8.0f);
    }
    // One update; no view is drawn here, so the door ticks whether or not its cell is seen.
    void Tick() {
        door->SetFlags(door->Flags() & ~kFlagUpdateWhenVisible, 0);
        w->Run(1);
    }
    int32_t Clicked() {
        ZScriptValue* v = parser->FindGlobal("$Clicked");
        // A missing variable gives -1, which keeps it apart from the 0 of a script that has not
        // run.
        return v ? v->intValue : -1;
    }

    TempDir dir;
    std::string mapPath;
    std::unique_ptr<ScopedChdir> here;
    std::unique_ptr<BodyWorld> w;
    ZScriptParser* parser = nullptr;
    ZObjStaticBody* door = nullptr;
};

TEST_F(DoorTest, ClickRunsTheScriptAndTheDoorOpens) {
    w->Run(2);
    EXPECT_LT(ThroughTheDoor(), 1.0f) << "a shut door blocks the doorway";
    // Thirty units from the hinge and thirty above the floor, so the point lies on the 40 by 60
    // leaf.
    const float point[3] = {230.0f, 30.0f, 88.0f};
    char text[96];
    std::snprintf(text, sizeof text, "%f %f %f null", point[0], point[1], point[2]);
    // The point is sent first and the selection after it, because the second message carries no
    // position of its own.
    door->Message("지시", text);
    door->Message("선택", "");
    EXPECT_EQ(Clicked(), 1);
    EXPECT_STREQ(door->MotionName(), "열기");
    // Long enough for the one-second swing to end and pass into the holding motion.
    for (int i = 0; i < 120; ++i) {
        Tick();
    }
    EXPECT_STREQ(door->MotionName(), "열림");
    EXPECT_EQ(ThroughTheDoor(), 1.0f) << "the open door leaves the doorway free";
}

TEST_F(DoorTest, SaveAndLoadKeepTheDoorOpenAndItsValues) {
    door->Message("애니메이션", "열기");
    for (int i = 0; i < 120; ++i) {
        Tick();
    }
    char buffer[1024];
    ZSaveText out(buffer, sizeof buffer);
    door->Save(out, "문");
    EXPECT_NE(std::strstr(out.Text(), "*value0 kind STRING door *value1 count INT 3"), nullptr)
        << out.Text();
    // The old door goes before the text is run, so the lookup by name can only find the loaded
    // one.
    w->world.DeleteObject(door, true);
    RunCommands(&w->world, out.Text());
    door = dynamic_cast<ZObjStaticBody*>(w->world.FindObject("문"));
    ASSERT_NE(door, nullptr) << out.Text();
    // Five updates are too few to play the swing again, so a door that is open after them was
    // restored open.
    for (int i = 0; i < 5; ++i) {
        Tick();
    }
    EXPECT_STREQ(door->MotionName(), "열림");
    EXPECT_EQ(ThroughTheDoor(), 1.0f) << out.Text();
    ZScriptValue* count = door->GetVariable("count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->intValue, 3);
}

TEST_F(DoorTest, AMovedBodyIsSavedWhereItStands) {
    // Moves the door away from the position in its create text. The save must keep both: 300 as
    // the present x and 200 as the x it was created at.
    door->Message("위치", "300 0 200");
    char buffer[1024];
    ZSaveText out(buffer, sizeof buffer);
    door->Save(out, "문");
    w->world.DeleteObject(door, true);
    RunCommands(&w->world, out.Text());
    door = dynamic_cast<ZObjStaticBody*>(w->world.FindObject("문"));
    ASSERT_NE(door, nullptr);
    EXPECT_NEAR(door->PhysicalPosition()[0], 300.0f, 0.01f);
    EXPECT_NEAR(door->PhysicalPosition()[2], 200.0f, 0.01f);
    EXPECT_NEAR(door->CreationPosition()[0], 200.0f, 0.01f);
}

TEST(WallClock, ItsCreateLineIsSaved) {
    ZObjWallClock prototype;
    // The clock never joins a world, so the test owns it and must free it itself.
    std::unique_ptr<ZObjBase> clock(prototype.Create("*pos 1 2 3 *type 1"));
    char buffer[512];
    ZSaveText out(buffer, sizeof buffer);
    clock->Save(out, "시계");
    EXPECT_NE(std::strstr(out.Text(), "Create ZObjWallClock \""), nullptr);
    EXPECT_NE(std::strstr(out.Text(), "*pos 1.000 2.000 3.000"), nullptr);
    // The create text gave no time, yet the saved line has one, so a value the clock holds by
    // itself is written out too.
    EXPECT_NE(std::strstr(out.Text(), "*type 1 *time 79192.00\" as 시계"), nullptr) << out.Text();
}

} // namespace
} // namespace dusk::test
