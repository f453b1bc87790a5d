// The display and the bag over the demo's own data: the start script, the painted icons, the
// fonts and the tables the build makes. The player walks to the key, points at it, picks it up
// and opens the bag; the display and the bag are drawn by the software rasteriser and looked at.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ZGameScene.h"
#include "characters/ZObjPlayer.h"
#include "devices/ZInputDevice.h"
#include "model/ZModel.h"
#include "plugin/software/ZPixelLayout.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZView.h"
#include "tests/software/SoftwareTestUtil.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/PictureScene.h"
#include "ui/ZActionMap.h"
#include "ui/ZObjBag.h"
#include "ui/ZObjHud.h"
#include "world/ZColorTable.h"

namespace dusk::test {
namespace {

constexpr int32_t W = 640, H = 480;
constexpr int32_t kKeyForward = 87, kKeyBag = 66;

class Devices : public ZInputDevice {
  public:
    int32_t Query(int32_t kind, int32_t index) override {
        if (kind == 2)
            return index >= 0 && index < 256 ? keys[index] : 0;
        if (kind == 0)
            return index == 1 ? dx : index == 2 ? dy : 0;
        return kind == 1 && index == 0 ? button : 0;
    }
    int32_t keys[256] = {};
    int32_t dx = 0, dy = 0, button = 0;
};

class DemoHud : public ::testing::Test {
  protected:
    void SetUp() override {
        cd = std::make_unique<ScopedChdir>(BinDir());
        if (!std::filesystem::exists("data/misc/gui/icon.ini"))
            GTEST_SKIP() << "the icons are not painted (" << BinDir() << "/data/misc/gui)";
        // The props load their models through the render scene, as in the game.
        picture.renderer.modelOps = &ZEngineModelOps;
        ZSetCurrentRenderer(&picture.renderer);
        ZTheActionMap().SetDevices(&input, &input);
        ZGameSceneSettings newGame;
        newGame.newGame = true; // past the film and the title
        scene = std::make_unique<ZGameScene>(&picture.renderer, newGame);
        // The school at once, without the opening film that holds the input.
        scene->SendMessage("영화", "정지", "");
        ASSERT_EQ(ZTheActionMap().LoadActionMap("data/misc/keyset.txt"), 0);
        Step(3);
        player = dynamic_cast<ZObjPlayer*>(scene->FindObject("유저"));
        hud = dynamic_cast<ZObjHud*>(scene->FindObject("허드"));
        bag = dynamic_cast<ZObjBag*>(scene->FindObject("가방"));
        ASSERT_NE(player, nullptr);
        ASSERT_NE(hud, nullptr) << "the player makes the display";
        ASSERT_NE(bag, nullptr) << "the start script gives the player the bag";
        ASSERT_NE(scene->FindObject("나침반"), nullptr);
    }
    void TearDown() override {
        scene.reset();
        ZTheActionMap().SetDevices(nullptr, nullptr);
        ZTheActionMap().LoadActionMap("");
        ZSetCurrentRenderer(nullptr);
        cd.reset();
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            scene->Update(1.0f / 60.0f);
            input.dx = input.dy = 0;
        }
    }
    void Press(int32_t key) {
        input.keys[key] = 1;
        Step();
        input.keys[key] = 0;
        Step();
    }
    void Click() {
        input.button = 1;
        Step();
        input.button = 0;
        Step();
    }
    // Draws one object on black and returns the green channel, saving the picture.
    std::vector<int> Draw(ZObjBase* object, const char* name) {
        picture.view->BeginFrame(0);
        object->Draw(picture.view.get());
        picture.view->EndFrame();
        ZPixelLayout layout;
        softtest::SavePng(PictureDir() + "/" + name, picture.device.Pixels(), W, H, layout);
        std::vector<int> green(size_t(W) * H);
        for (size_t i = 0; i < green.size(); ++i)
            green[i] = int(layout.Wide(picture.device.Pixels()[i], ZPixelLayout::Green));
        return green;
    }
    static int Lit(const std::vector<int>& g, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += g[size_t(y) * W + x] > 60;
        return n;
    }

    std::unique_ptr<ScopedChdir> cd;
    PictureScene picture{W, H};
    Devices input;
    std::unique_ptr<ZGameScene> scene;
    ZObjPlayer* player = nullptr;
    ZObjHud* hud = nullptr;
    ZObjBag* bag = nullptr;
};

TEST_F(DemoHud, PointingAtTheKeyPickingItUpAndSeeingItInTheBag) {
    Step(30);
    // The display at the start: condition, frame and the pointer's dot, nothing else.
    std::vector<int> start = Draw(hud, "demo_hud_start.png");
    EXPECT_GT(Lit(start, 16, 416, 64, 464), 150);   // condition
    EXPECT_GT(Lit(start, 568, 408, 624, 464), 150); // frame
    EXPECT_GT(Lit(start, 317, 237, 323, 243), 10);  // the dot
    EXPECT_EQ(Lit(start, 306, 226, 316, 236), 0);   // no hand
    EXPECT_EQ(Lit(start, 524, 420, 560, 456), 0);   // no notice

    input.keys[kKeyForward] = 1;
    for (int i = 0; i < 900 && player->PhysicalPosition()[0] < 126.0f; ++i)
        Step();
    input.keys[kKeyForward] = 0;
    Step(3);
    input.dy = 583; // look down at the key on the floor
    Step(2);
    EXPECT_STREQ(player->Cursor(), "손_g");
    std::vector<int> pointed = Draw(hud, "demo_hud_key_pointed.png");
    EXPECT_GT(Lit(pointed, 306, 226, 334, 254), 150) << "the key's hand";

    Click();
    ASSERT_EQ(player->Items(), (std::vector<std::string>{"열쇠"}));
    EXPECT_GT(hud->NoticeTimer(ZObjHud::BagNotice), 2.0f);
    std::vector<int> notice = Draw(hud, "demo_hud_key_notice.png");
    EXPECT_GT(Lit(notice, 524, 420, 560, 456), 100) << "the bag's notice blinks";

    const int32_t depth = ZTheActionMap().Depth();
    Press(kKeyBag);
    ASSERT_TRUE(bag->IsOpen());
    EXPECT_EQ(ZTheActionMap().TopOwner(), bag);
    EXPECT_EQ(hud->InventoryMode(), 1);
    EXPECT_EQ(bag->List(), (std::vector<std::string>{"열쇠"}));
    Step(60); // the zipper opens in 0.7 s
    // The cursor onto the first item box and a click selects the key.
    input.dx = 192 - W / 2;
    input.dy = 286 - H / 2;
    Step();
    Draw(bag, "demo_bag_pointing.png");
    Click();
    Draw(bag, "demo_bag_frame.png");
    EXPECT_EQ(bag->Selected(), 0);
    EXPECT_STREQ(player->HeldItem(), "열쇠");
    Step(30); // the information fades in
    std::vector<int> open = Draw(bag, "demo_bag_key.png");
    EXPECT_GT(Lit(open, 176, 270, 208, 302), 60) << "the key in the first box";
    EXPECT_GT(Lit(open, 240, 170, 528, 240), 100) << "its name and description";
    EXPECT_GT(Lit(open, 544, 306, 600, 328), 30) << "the key can be used";
    // In a perspective view the key's model is shown turning at the panel's left.
    std::unique_ptr<ZView> eye(picture.renderer.CreateView("perspective"));
    ASSERT_NE(eye, nullptr);
    eye->SetDepthRange(3.2f, 2560.0f);
    const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0}, forward[3] = {0, 0, 1}, at[3] = {0, 0, 0};
    eye->SetCamera(right, up, forward, at);
    eye->BeginFrame(0);
    bag->Draw(eye.get());
    eye->EndFrame();
    // (This device has no alpha: the panel, drawn blended after the solid model, hides it.)
    EXPECT_EQ(bag->CachedModels(), 1) << "the key's model is loaded once and kept";
    bag->Draw(eye.get());
    EXPECT_EQ(bag->CachedModels(), 1);

    Press(kKeyBag);
    EXPECT_FALSE(bag->IsOpen());
    EXPECT_EQ(ZTheActionMap().Depth(), depth);
    EXPECT_EQ(hud->InventoryMode(), 0);
    // The held key shows in the display's frame.
    std::vector<int> held = Draw(hud, "demo_hud_key_held.png");
    EXPECT_GT(Lit(held, 574, 414, 618, 458), 60);
}

// Every icon and rectangle the display, the compass and the bag ask for is in the demo's tables
// (a name that is not there would silently draw nothing), and the painted table reads whole.
TEST_F(DemoHud, TheTablesHoldEveryNameTheScreensDraw) {
    const ZIconSet* icons = hud->Icons();
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->Count(), 66);
    EXPECT_EQ(icons->ImageCount(), 7);
    for (int32_t i = 0; i < icons->ImageCount(); ++i)
        EXPECT_TRUE(icons->ImageLoaded(i)) << i;
    std::vector<std::string> names = {
        "틀",       "hud가방2",   "hud다이어리2", "hud콜렉트2", "포인터",   "손",     "손_g",
        "나침판틀", "나침판바늘", "닫힌지퍼",     "지퍼잠금",   "열린지퍼", "c포커스"};
    for (const char* n : {"1", "2", "3", "1a", "2a", "3a"})
        names.push_back(std::string("상태_") + n);
    for (const char* m : {"다이어리", "콜렉트", "핸드폰", "가방"}) {
        names.push_back(std::string("hud") + m);
        names.push_back(std::string("hud") + m + "_g");
    }
    for (const char* d : {"북", "북동", "동", "남동", "남", "남서", "서", "북서"})
        names.push_back(std::string("방향_") + d);
    for (const char* b : {"ItemButtonUp", "ItemButtonDown", "ItemCancel", "UseButton"}) {
        names.push_back(std::string(b) + "On");
        names.push_back(std::string(b) + "Off");
    }
    for (int k = 1; k <= 8; ++k)
        names.push_back("ItemBox" + std::to_string(k));
    for (const char* c : {"기본커서", "손커서", "이동커서"}) {
        names.push_back(c);
        names.push_back(std::string(c) + "s");
    }
    for (const char* word : {"key", "flash"}) {
        names.push_back(word);
        names.push_back(std::string("i") + word);
        names.push_back(std::string("i") + word + "_g");
    }
    for (const std::string& n : names)
        EXPECT_NE(icons->Find(n.c_str()), nullptr) << n;
    EXPECT_EQ(ZGlobalColorTable().Lookup("color_hud50%"), 0xFF646E80u);
    const ZRectSet& rects = bag->Rects();
    EXPECT_EQ(rects.Count(), 25);
    for (const char* r : {"UpPos", "DownPos", "Cancel", "UsePos", "RotateIconPos"})
        EXPECT_NE(rects.Find(r), nullptr) << r;
    for (int k = 1; k <= ZObjBag::Slots; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "ItemPos%02d", k);
        EXPECT_NE(rects.Find(name), nullptr) << name;
    }
}

} // namespace
} // namespace dusk::test
