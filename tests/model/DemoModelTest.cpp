// The demo's own models as mkpet builds them into the build's data folder: each loads, the
// model tool lists what the game objects look for, motions move, and a figure is drawn.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZTables.h"
#include "model/ZModel.h"
#include "model/ZMotionEvents.h"
#include "model/ZPose.h"
#include "model/ZRootMotion.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/content/RgbPicture.h"
#include "tests/model/ModelFixture.h"
#include "tests/software/SoftwareTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace dusk::test;

// Literals are compiled as CP949, as the files store names.
std::string Cp949(const char* text) {
    return text;
}

// The name serves as both folder and file, so "guard" gives data/model/guard/guard.pet under the
// build folder.
std::string ModelPath(const std::string& name) {
    return BinDir() + "/data/model/" + name + "/" + name + ".pet";
}

// Builds the shared tables before the model is loaded. Load returns 0 for success, and anything
// else becomes a null pointer here, so callers must check the result before using it. The scene
// may be left out by tests that draw nothing; when given, it has to outlive the model.
std::unique_ptr<ZModel> Load(const std::string& name, ZRenderer* scene = nullptr) {
    ZBuildSharedTables();
    auto m = std::make_unique<ZModel>(scene);
    if (m->Load(ModelPath(name).c_str()) != 0)
        return nullptr;
    return m;
}

// The names a model must have at the least. More bones, motions or nodes than these do not fail a
// test.
struct Expected {
    const char* model;
    std::vector<const char*> bones, motions, nodes;
};

const std::vector<Expected>& Table() {
    // Built on the first call and kept for the rest of the run, so the reference stays valid in
    // the loops that use it.
    static const std::vector<Expected> table = {
        {"student",
         {"Bip01", "Head", "Jaw01", "LHand", "RHand"},
         {"서있기", "걷기", "달리기", "뒷걸음", "앉기", "앉아걷기", "앉아뒷걸음", "공격"},
         {"center", "head", "hand", "brush0", "brush1", "brush2"}},
        {"guard",
         {"Bip01", "Head", "Jaw01", "LHand", "RHand", "attack"},
         {"서있기", "걷기", "달리기", "뒷걸음", "앉기", "앉아걷기", "공격", "공격1", "공격2",
          "호루라기불기"},
         {"center", "head", "hand", "brush0", "brush1", "brush2"}},
        {"door",
         {"root", "door"},
         {"서있기", "열기", "열림", "닫기"},
         {"center", "bound0", "손잡이"}},
        {"locker",
         {"root", "locker_door"},
         {"서있기", "열기", "열림", "닫기"},
         {"center", "bound0", "bound1", "문", "shadow"}},
        {"desk", {"root", "lamp"}, {"서있기"}, {"center", "bulb", "bound0", "책상", "shadow"}},
        {"clock", {"root", "spit1", "spit2", "bob"}, {"서있기"}, {"center", "bound0"}},
        {"flashlight", {"root"}, {"서있기"}, {"center", "hold"}},
    };
    return table;
}

TEST(DemoModels, EachLoadsWithWhatTheGameLooksFor) {
    for (const Expected& e : Table()) {
        SCOPED_TRACE(e.model);
        auto m = Load(e.model);
        // Stops the test here because m is used below. The name checks that follow go on after a
        // failure, so one run reports every missing name.
        ASSERT_TRUE(m) << ModelPath(e.model);
        for (const char* b : e.bones)
            EXPECT_TRUE(m->FindBone(Cp949(b).c_str())) << b;
        for (const char* mo : e.motions)
            EXPECT_TRUE(m->FindMotion(Cp949(mo).c_str())) << mo;
        for (const char* n : e.nodes)
            EXPECT_TRUE(m->FindNode(Cp949(n).c_str())) << n;
        EXPECT_GT(m->fileTriangles, 50);
    }
}

TEST(DemoModels, PettoolListsBonesMotionsAndNodes) {
    for (const Expected& e : Table()) {
        SCOPED_TRACE(e.model);
        int status = 0;
        const std::string out = RunTool(BinDir() + "/pettool info " + ModelPath(e.model), status);
        EXPECT_EQ(status, 0);
        // The line break in front ties the match to the start of a line, and the space behind ends
        // the name. Without that space, "공격" would be found in the line for "공격1" even if it were
        // missing itself. Node lines end right after the name, so a line break closes them
        // instead.
        for (const char* b : e.bones)
            EXPECT_NE(out.find("\nbone " + Cp949(b) + " "), std::string::npos) << b;
        for (const char* mo : e.motions)
            EXPECT_NE(out.find("\nmotion " + Cp949(mo) + " "), std::string::npos) << mo;
        for (const char* n : e.nodes)
            EXPECT_NE(out.find("\nnode " + Cp949(n) + "\n"), std::string::npos) << n;
    }
}

// The largest difference of any bone's world frame (rows and translation) between two poses.
float Moved(ZModel& m, ZPose* a, ZPose* b) {
    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    // The first pose's frames are copied out because both poses go through the same model, and the
    // second UpdateFrames overwrites bone->world.
    std::vector<float> first;
    m.SetTransform(a, identity);
    m.UpdateFrames(nullptr);
    for (const auto& bone : m.bones)
        first.insert(first.end(), bone->world, bone->world + 12);
    m.SetTransform(b, identity);
    m.UpdateFrames(nullptr);
    // Bones are matched by position: bone i begins at i x 12 in the copy. The result is a single
    // number over axes and translation together, so a turn in place counts as movement too.
    float most = 0;
    for (size_t i = 0; i < m.bones.size(); ++i)
        for (int k = 0; k < 12; ++k)
            most = std::fmax(most, std::fabs(m.bones[i]->world[k] - first[i * 12 + size_t(k)]));
    return most;
}

TEST(DemoModels, MotionsPoseAndMoveBetweenTwoTimes) {
    for (const Expected& e : Table()) {
        auto m = Load(e.model);
        ASSERT_TRUE(m) << e.model;
        for (const auto& mo : m->Timeline().motions) {
            const float length = mo->end - mo->start;
            if (length <= 0)
                continue; // a held pose
            SCOPED_TRACE(std::string(e.model) + " motion at " + std::to_string(mo->start));
            // The time given here counts from the start of the motion, not of the whole timeline.
            // A motion of length 2 is compared at 0 and 0.8. Both poses are in use at once in the
            // comparison.
            ZPose* a = m->EvaluateMotion(mo->name, 0.0f);
            ZPose* b = m->EvaluateMotion(mo->name, length * 0.4f);
            if (Moved(*m, a, b) > 0.1f)
                continue;
            // A held pose (crouching) is held away from standing.
            EXPECT_GT(Moved(*m, a, m->EvaluateMotion("서있기", 0.0f)), 0.1f);
        }
    }
}

TEST(DemoModels, TheGuardWalksByRootMotionAndStrikesThroughItsFrames) {
    auto m = Load("guard");
    ASSERT_TRUE(m);
    const ZMotion* walk = m->FindMotion(Cp949("걷기").c_str());
    ASSERT_TRUE(walk);
    // Unlike EvaluateMotion, this takes times on the model's whole timeline, hence start and end
    // instead of 0 and length. One walk cycle carries the guard 38 units forward along z with no
    // drift to the side.
    const ZRootDelta d = ZRootMotionBetween(*m, *walk, walk->start, walk->end);
    EXPECT_NEAR(d.translation[2], 38.0f, 0.01f);
    EXPECT_NEAR(d.translation[0], 0.0f, 0.01f);

    // "공격1" switches attacking on, then off, between its start and end; the attack bone has
    // its box.
    struct Contacts : ZFrameEventSink {
        // Values are kept in the order they arrive, because the test needs "on" (1) to come before
        // "off" (2), not just both to occur.
        std::vector<int32_t> values;
        int sounds = 0, steps = 0;
        void OnContact(int32_t, int32_t v) override { values.push_back(v); }
        void OnMessage(int32_t, const ZEventMessage& msg) override {
            sounds += msg.tag == ZEventTag::Sfx;
            steps += msg.tag == ZEventTag::Floor;
        }
    } c;
    const ZMotion* strike = m->FindMotion(Cp949("공격1").c_str());
    ASSERT_TRUE(strike);
    ZPassFrameEvents(*m, strike->start, strike->end, c);
    // 1 switches the attack on and 2 switches it off. A list of any other length would mean a
    // switch missing or passed twice.
    EXPECT_EQ(c.values, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(c.sounds, 1);
    EXPECT_TRUE(m->FindBone("attack")->hasBox);
    // A walk cycle carries two footsteps.
    ZPassFrameEvents(*m, walk->start, walk->end, c);
    // The same sink has already taken the strike's events and is not reset, so 2 is the total of
    // both passes and the strike must add no footsteps.
    EXPECT_EQ(c.steps, 2);
}

// Gives the same light for any position, so the shading does not depend on where a model stands.
// The pointer leads into this object, which therefore has to live as long as the light is in use.
class FrontLight : public ZLightQuery {
  public:
    const ZModelLight* LightAt(const float*) override { return &light; }
    ZModelLight light{{40, 80, 120}, 0x303030, 0xFFFFFF};
};

// Draws one frame of the guard's walk, saves it as a PNG and returns the pixels. The device, scene
// and model are made afresh on each call, so nothing carries over between pictures. An empty
// result means the model did not load.
std::vector<uint16_t> DrawGuard(float time, const std::string& png, bool close = false) {
    ZSoftwareDevice device(320, 240);
    ZRenderer scene;
    scene.video = &device;
    auto m = Load("guard", &scene);
    EXPECT_TRUE(m);
    if (!m)
        return {};
    std::unique_ptr<ZView> view(scene.CreateView(nullptr));
    // In front of the figure, looking back at it (it faces +z).
    const float right[3] = {-1, 0, 0}, up[3] = {0, 1, 0}, forward[3] = {0, 0, -1};
    // The close view stands 25 units away at a height of 48, and the full view 62 units away at
    // 30.
    const float eye[3] = {0, close ? 48.0f : 30.0f, close ? 25.0f : 62.0f};
    view->SetCamera(right, up, forward, eye);
    view->BeginFrame(0);
    const ZMotion* walk = m->FindMotion(Cp949("걷기").c_str());
    ZPose* pose = m->EvaluateMotion(walk->name, time);
    // The pose has to be pinned before SetTransform hands it to the model, because UpdateFrames
    // then works out the bone frames from it.
    ZPinRoot(*m, *walk, pose);
    // Three rows of axes, then the translation. The full view turns the figure 45 degrees about
    // the upright axis (cosine and sine 0.7071), while the close view leaves it unturned, facing
    // the camera.
    const float root[12] = {close ? 1 : 0.7071f,  0, close ? 0 : 0.7071f, 0, 1, 0,
                            close ? 0 : -0.7071f, 0, close ? 1 : 0.7071f, 0, 0, 0};
    m->SetTransform(pose, root);
    m->UpdateFrames(view.get());
    FrontLight light;
    m->Light(&light);
    m->Render(view.get(), 0);
    view->EndFrame();
    softtest::SavePng(png, device.Pixels(), device.BufferWidth(), device.BufferHeight());
    // Copied out because the device that owns the pixels is gone when the function returns.
    std::vector<uint16_t> pixels(device.Pixels(),
                                 device.Pixels() + device.BufferWidth() * device.BufferHeight());
    // The model goes first, while the scene it was loaded into still exists, and the textures are
    // released while the device is still there.
    m.reset();
    scene.ReleaseAllTextures();
    return pixels;
}

TEST(DemoModels, TheGuardDrawnWalkingOnTheSoftwareDevice) {
    const std::string dir = ContentPictureDir();
    const auto a = DrawGuard(0.0f, dir + "/demo_guard_walk_0.png");
    const auto b = DrawGuard(0.25f, dir + "/demo_guard_walk_1.png");
    // These stop the test when a drawing came back empty. The loop and the corner checks below
    // index both pictures without looking at their sizes again.
    ASSERT_EQ(a.size(), 320u * 240u);
    ASSERT_EQ(b.size(), a.size());
    int covered = 0, changed = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // A pixel of 0 is background. The 4000 asked for below is about 5 percent of the 76800 in
        // the picture.
        covered += a[i] != 0;
        changed += a[i] != b[i];
    }
    EXPECT_GT(covered, 4000); // the figure fills a good part of the picture
    EXPECT_EQ(a[0], 0);       // the corners stay clear
    EXPECT_EQ(a[a.size() - 1], 0);
    EXPECT_GT(changed, 500); // legs and arms moved
    // Only the picture file matters in this call, so the returned pixels are dropped.
    DrawGuard(0.0f, dir + "/demo_guard_head.png", true);
    // Drawn again, the same picture exactly.
    EXPECT_EQ(a, DrawGuard(0.0f, dir + "/demo_guard_walk_0_again.png"));
}

} // namespace

namespace {

TEST(Mkpet, BadDescriptionsAreRefusedWithTheirLine) {
    // A description with one mistake and a part of the message it must cause.
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"[texture a]\npaint = solid\n", "no bone"},
        {"[bone r]\n[bone c]\nparent = nobody\n", "desc.txt:2: parent 'nobody'"},
        {"[bone r]\nat = 1 2\n", "wants 3 numbers"},
        {"[bone r]\n[texture t]\npaint = plaid\n", "cannot paint"},
        {"[bone r]\n[box]\nbone = r\ntexture = t\nfrom = 0 0 0\nto = 1 1 1\n", "no texture 't'"},
        {"[bone r]\n[motion m]\nlength = 1\nrot = r 2 0 0 0\n", "outside 0..length"},
        {"[bone r]\n[motion m]\nswing = r w 10 0\n", "x, y or z"},
        {"[bone r]\n[node r]\nbox = 0 0 0 1 1 1\n", "named like a bone"},
        {"[bone r]\nkey without section value\n", "desc.txt:2"},
        {"[bone r]\n[gizmo]\n", "unknown section"},
        {"include missing.txt\n", "cannot read"},
        {"[bone r]\nat = $(nothing) 0 0\n", "nothing is set"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so an out.pet found at the end could come only from this
        // run.
        dusk::test::TempDir dir;
        ASSERT_TRUE(dusk::test::WriteFile(dir.File("desc.txt"), c.text));
        int status = 0;
        // The 2>&1 joins the tool's error output to the text that RunTool returns, so the message
        // is found whichever stream it was written to.
        const std::string out = RunTool(BinDir() + "/mkpet " + dir.File("desc.txt") + " " +
                                            dir.File("out.pet") + " 2>&1",
                                        status);
        EXPECT_EQ(status, 1) << c.text;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.text << " -> " << out;
        // A refused description must leave no model behind, not even a partial one that a later
        // build step could pick up.
        EXPECT_NE(access(dir.File("out.pet").c_str(), F_OK), 0);
    }
}

} // namespace
