#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/ZGameClasses.h"
#include "objects/ZObjSchool.h"
#include "render/ZView.h"
#include "script/ZScriptParser.h"
#include "tests/game/GameFixture.h"
#include "world/ZCommands.h"

using namespace dusk::test;

namespace {

using GameSceneOutsideData = GameSceneTest;

TEST_F(GameSceneTest, StartUpRunsTheStartScriptAndNamesTheWorld) {
    EXPECT_EQ(scene->FindObject("main"), static_cast<ZObjBase*>(scene.get()));
    auto* parser = dynamic_cast<ZScriptParser*>(scene->FindObject("ScriptParser"));
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(ZTheGame().scriptParser, parser);
    EXPECT_EQ(ZTheGame().world, static_cast<ZWorld*>(scene.get()));
    // ScriptMain started the game; Process runs once per update.
    EXPECT_EQ(ZTheGame().gameRunning, 1);
    Run(3);
    EXPECT_EQ(parser->FindGlobal("$Counter")->intValue, 10);
    EXPECT_EQ(scene->next, static_cast<ZScene*>(scene.get()));
    EXPECT_NE(scene->FindClass("ZScriptParser"), nullptr);
    EXPECT_FLOAT_EQ(scene->View()->fov, 60.0f * 364.0889f);
    EXPECT_FLOAT_EQ(scene->View()->nearZ, 3.2f);
    EXPECT_FLOAT_EQ(scene->View()->farZ, 2560.0f);
}

TEST_F(GameSceneTest, RestartFromAScriptLeavesOneInterpreter) {
    StartIn("$Runs = 0;\n"
            "ScriptMain() { SendMessage(\"main\", \"게임시작\", \"시작\"); }\n"
            "Process() { $Runs = $Runs + 1; if ($Runs == 2) { Restart(); } }\n");
    ZObjBase* first = scene->FindObject("ScriptParser");
    Run(2); // the second update restarts
    ZObjBase* second = scene->FindObject("ScriptParser");
    EXPECT_NE(second, first);
    // The old interpreter goes at the start of the next frame (one that updates nothing here,
    // as this script would restart again).
    scene->Frame(0.0f, kFlagUpdateWhenPaused);
    int parsers = 0;
    for (void* v = scene->Objects().First(); v; v = scene->Objects().Next())
        parsers += dynamic_cast<ZScriptParser*>(static_cast<ZObjBase*>(v)) != nullptr;
    EXPECT_EQ(parsers, 1);
    EXPECT_EQ(ZTheGame().scriptParser, second);
    // The new interpreter ran in the frame that made it.
    EXPECT_EQ(static_cast<ZScriptParser*>(second)->FindGlobal("$Runs")->intValue, 1);
}

TEST_F(GameSceneTest, MissingStartScriptEndsTheGame) {
    StartIn("");
    std::filesystem::remove("data/script/_duskhall.scp");
    scene.reset();
    testing::internal::CaptureStderr();
    scene = std::make_unique<ZGameScene>(&renderer, settings);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("start script not found"),
              std::string::npos);
    EXPECT_EQ(scene->next, nullptr);
}

TEST_F(GameSceneTest, ExitVerbEndsTheSceneChain) {
    scene->SendMessage("main", "exit", "");
    EXPECT_EQ(scene->next, nullptr);
    scene->SendMessage("main", "no-such-verb", "1");
}

TEST_F(GameSceneTest, PauseStopsTheGameClockButNotTheRealClock) {
    auto* plain = new Marker(1);
    auto* always = new Marker(2, kFlagUpdateWhenPaused);
    scene->AddObject(plain, true);
    scene->AddObject(always, true);
    Run(60);
    EXPECT_NEAR(ZTheGame().gameClock, 1.0f, 1e-3f);
    EXPECT_NEAR(ZTheGame().realClock, 1.0f, 1e-3f);
    EXPECT_NEAR(ZGameTimeOfDay(), 79193.0f, 0.01f);
    EXPECT_EQ(plain->updates, 60);

    scene->SendMessage("main", "게임시작", "멈춤");
    Run(60);
    EXPECT_NEAR(ZTheGame().gameClock, 1.0f, 1e-3f);
    EXPECT_NEAR(ZTheGame().realClock, 2.0f, 1e-3f);
    EXPECT_EQ(plain->updates, 60);
    EXPECT_EQ(always->updates, 120);

    scene->SendMessage("main", "게임시작", "계속");
    Run(30);
    EXPECT_NEAR(ZTheGame().gameClock, 1.5f, 1e-3f);
    scene->SendMessage("main", "게임시작", "시작");
    EXPECT_EQ(ZTheGame().gameClock, 0.0f);
    scene->SendMessage("main", "setgametime", "3600.5");
    EXPECT_FLOAT_EQ(ZTheGame().gameClock, 3600.5f);
}

TEST_F(GameSceneTest, FieldOfViewEasesToItsTargetInOneSecond) {
    const float dt = 1.0f / 60.0f;
    scene->SendMessage("main", "fov", "90");
    for (int k = 1; k <= 30; ++k)
        scene->Update(dt);
    // The 30th update used the time left before it: 1 - 29 steps.
    const float r = 1.0f - 29.0f * dt;
    EXPECT_NEAR(scene->Fov(), 60.0f + 30.0f * (1.0f - r * r * r * r), 1e-3f);
    EXPECT_NEAR(scene->View()->fov, scene->Fov() * 364.0889f, 0.05f);
    Run(31);
    EXPECT_FLOAT_EQ(scene->Fov(), 90.0f);
    EXPECT_EQ(scene->FovRemaining(), 0.0f);
    EXPECT_FLOAT_EQ(scene->View()->fov, 90.0f * 364.0889f);
    // A new change starts from where the last one ended.
    scene->SendMessage("main", "fov", "45");
    Run(61);
    EXPECT_FLOAT_EQ(scene->Fov(), 45.0f);
}

TEST_F(GameSceneTest, ScreenshotsAreNumberedFromTheFirstFreeName) {
    scene->SendMessage("main", "screencapture", "");
    scene->SendMessage("main", "screencapture", "");
    ASSERT_EQ(video.shots.size(), 2u);
    EXPECT_EQ(video.shots[0], "capture/dusk000.bmp");
    EXPECT_EQ(video.shots[1], "capture/dusk001.bmp");
    // A gap is filled first.
    std::filesystem::remove("capture/dusk000.bmp");
    EXPECT_EQ(scene->ScreenCapture(), "capture/dusk000.bmp");
    EXPECT_EQ(scene->ScreenCapture(), "capture/dusk002.bmp");
}

bool FakeCapture(const char* path, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(path);
    return WriteFile(path, "BM");
}

TEST_F(GameSceneTest, DeviceWithoutScreenshotsFallsBackToTheWindowPicture) {
    std::vector<std::string> taken;
    settings.capture = &FakeCapture;
    settings.captureContext = &taken;
    settings.shots = {2, 4};
    StartIn(kScript);
    video.saves = false;
    for (int i = 0; i < 5; ++i) {
        scene->Update(1.0f / 60.0f);
        scene->Draw();
    }
    EXPECT_EQ(taken, (std::vector<std::string>{"capture/dusk000.bmp", "capture/dusk001.bmp"}));
    // Without a fallback the failure is reported, not passed off as a picture.
    settings.capture = nullptr;
    StartIn(kScript);
    video.saves = false;
    EXPECT_EQ(scene->ScreenCapture(), "");
}

TEST_F(GameSceneTest, FrameLimitEndsTheGame) {
    settings.frames = 5;
    StartIn(kScript);
    Run(4);
    EXPECT_NE(scene->next, nullptr);
    Run(1);
    EXPECT_EQ(scene->next, nullptr);
}

TEST_F(GameSceneTest, StartScriptFromTheCommandLine) {
    ASSERT_TRUE(WriteFile("other.scp", "$Other = 42;\nScriptMain() { SendMessage(\"main\", "
                                       "\"게임시작\", \"시작\"); }\n"));
    settings.startScript = "other.scp";
    scene.reset();
    scene = std::make_unique<ZGameScene>(&renderer, settings);
    auto* parser = dynamic_cast<ZScriptParser*>(scene->FindObject("ScriptParser"));
    ASSERT_NE(parser, nullptr);
    ASSERT_NE(parser->FindGlobal("$Other"), nullptr);
    EXPECT_EQ(parser->FindGlobal("$Other")->intValue, 42);
    EXPECT_EQ(parser->FindGlobal("$Counter"), nullptr);
    EXPECT_EQ(ZTheGame().gameRunning, 1);

    settings.startScript = "missing.scp";
    scene.reset();
    scene = std::make_unique<ZGameScene>(&renderer, settings);
    EXPECT_EQ(scene->next, nullptr);
}

TEST_F(GameSceneTest, DemoStartScriptNamesItsLevelBackground) {
    // The level messages of the game go to "배경", so that is the name the demo gives its level.
    StartIn(ReadFile(SourceDir() + "/data/script/_duskhall.scp"));
    ASSERT_TRUE(WriteFile("data/map/school.bsp", ReadFile(BinDir() + "/data/map/school.bsp")));
    scene.reset();
    scene = std::make_unique<ZGameScene>(&renderer, settings);
    // The script opens on the title, which hands over at once without its menu files here.
    Run(3);
    EXPECT_NE(dynamic_cast<ZObjSchool*>(scene->FindObject("배경")), nullptr);
    EXPECT_EQ(scene->FindObject("레벨"), nullptr);
}

TEST_F(GameSceneOutsideData, MapOptionCreatesTheLevelAndHoldsTheViewAtItsStart) {
    if (!HasTestData())
        GTEST_SKIP() << MissingTestDataLine();
    settings.map = TestData("maps/bsp29/lqdm2.bsp");
    StartIn(kScript);
    // The map's textures need the palette of its folder's data.
    ASSERT_TRUE(WriteFile("data/test/quake.pal", ReadFile(TestData("maps/quake.pal"))));
    scene.reset();
    scene = std::make_unique<ZGameScene>(&renderer, settings);
    auto* level = dynamic_cast<ZObjSchool*>(scene->FindObject("배경"));
    ASSERT_NE(level, nullptr);
    const float* start = level->StartPosition();
    Run(2);
    // At eye height above the start.
    EXPECT_FLOAT_EQ(scene->View()->position[0], start[0]);
    EXPECT_FLOAT_EQ(scene->View()->position[1], start[1] + 20.0f);
    EXPECT_FLOAT_EQ(scene->View()->position[2], start[2]);
    // Once a camera exists, it places the view.
    auto* camera = new Marker(0);
    scene->AddObject(camera, true);
    scene->NameObject(camera, "카메라");
    const float elsewhere[3] = {1, 2, 3};
    const float r[3] = {1, 0, 0}, u[3] = {0, 1, 0}, f[3] = {0, 0, 1};
    scene->View()->SetCamera(r, u, f, elsewhere);
    Run(1);
    EXPECT_FLOAT_EQ(scene->View()->position[0], 1.0f);
    // The level saves itself with its map.
    ASSERT_TRUE(scene->SaveScene(1));
    EXPECT_NE(ReadFile("save/zsav1.sav").find("lqdm2.bsp"), std::string::npos);
}

} // namespace

namespace dusk::test {
namespace {

int32_t CountLevels(ZGameScene& scene) {
    int32_t levels = 0;
    for (void* v = scene.Objects().First(); v; v = scene.Objects().Next())
        if (dynamic_cast<ZObjSchool*>(static_cast<ZObjBase*>(v)))
            ++levels;
    return levels;
}

} // namespace

// With a map named, a run holds one level with that map, whether the start script makes its
// own level (the demo's does) or none; a restart keeps it so.
TEST_F(GameSceneOutsideData, MapOptionLoadsOneMap) {
    if (!HasTestData())
        GTEST_SKIP() << MissingTestDataLine();
    const std::string option = TestData("maps/bsp29/b_bh100.bsp");
    const std::string own = TestData("maps/bsp29/slope.bsp");
    struct Case {
        const char* what;
        std::string script;
    } cases[] = {
        {"script makes its level", "ScriptMain() { LoadObject(\"ZObjSchool\", \"배경\", \"*map " +
                                       own +
                                       "\"); SendMessage(\"main\", \"게임시작\", \"시작\"); }\n"},
        {"script makes none", kScript},
    };
    settings.map = option;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartIn(c.script);
        Run(1);
        EXPECT_EQ(CountLevels(*scene), 1);
        auto* level = dynamic_cast<ZObjSchool*>(scene->FindObject("배경"));
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->MapFile(), option);
        // A restart runs the start script again, with the same one level after the frame.
        scene->GameStart("재시작");
        Run(1);
        EXPECT_GE(CountLevels(*scene), 1);
        level = dynamic_cast<ZObjSchool*>(scene->FindObject("배경"));
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->MapFile(), option);
    }
    // Without the option the start script's own map is loaded.
    settings.map.clear();
    StartIn(cases[0].script);
    Run(1);
    EXPECT_EQ(CountLevels(*scene), 1);
    auto* level = dynamic_cast<ZObjSchool*>(scene->FindObject("배경"));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->MapFile(), own);
}

} // namespace dusk::test

namespace {

// The classes are registered in their fixed order; the display the player makes comes after.
TEST(GameClassTable, ClassesInTheirFixedOrder) {
    const char* const order[] = {
        "ZScriptParser", "ZTune",          "ZObjPlayer",    "ZObjSchool",      "ZObjWallPaper",
        "ZObjConsole",   "ZObjChatBox",    "ZObjNetParser", "ZObjGuard",       "ZObjSoundManager",
        "ZObjParticle",  "ZObjStaticBody", "ZObjTitle",     "ZObjCaption",     "ZObjLara",
        "ZObjFlash",     "ZObjCamera",     "ZObjMultiUser", "ZObjScriptTimer", "ZObjMovie",
        "ZObjLumStick",  "ZObjEventArea",  "ZObjDaily",     "ZObjWallClock",   "ZObjNPC",
        "ZObjGas",       "ZObjPanel",      "ZObjBag",       "ZObjCompass",     "ZObjHandphone",
        "ZObjPuzzle",    "ZObjHud"};
    ASSERT_EQ(sizeof order / sizeof order[0], static_cast<size_t>(kGameClassCount));
    for (int32_t i = 0; i < kGameClassCount; ++i)
        EXPECT_STREQ(kGameClasses[i].name, order[i]) << "slot " << i + 1;
}

} // namespace
