#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/ZGameScene.h"
#include "app/ZGameState.h"
#include "characters/ZObjPlayer.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/render/ImageFixtures.h"
#include "tests/software/SoftwareTestUtil.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/TextObjectsFixture.h"
#include "ui/ZActionMap.h"
#include "ui/ZGlyphFont.h"
#include "ui/ZImage.h"
#include "ui/ZLayout.h"
#include "ui/ZObjDaily.h"
#include "world/ZCommands.h"

namespace dusk::test {

// Stands in for the heads-up display as the switchboard of the full-screen interfaces: "켜기"
// with a screen's name opens it, or closes it when it is the open one.
class Switchboard : public ZObjBase {
  public:
    int32_t Message(const char* verb, const char* args) override {
        if (std::strcmp(verb, "켜기") != 0 || !world)
            return 0;
        const std::string asked = args ? args : "";
        if (!current.empty())
            world->SendMessage(current.c_str(), "끄기", "");
        if (current == asked) {
            current.clear();
            return 0;
        }
        current = asked;
        world->SendMessage(asked.c_str(), "켜기", "");
        return 0;
    }
    std::string current;
};

constexpr int32_t kScreenW = 640, kScreenH = 480;

// Pixels that differ by more than a tolerance between two grey pictures within a rectangle, and
// the pixels of the first that stand out from the ground (drawn text: light on black, dark on
// the white paper).
struct Compared {
    int32_t different = 0, lit = 0;
};
inline Compared Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int32_t x0,
                        int32_t y0, int32_t w, int32_t h, int32_t tolerance = 0,
                        int32_t ground = 0) {
    Compared c;
    for (int32_t y = std::max(0, y0); y < std::min(kScreenH, y0 + h); ++y)
        for (int32_t x = std::max(0, x0); x < std::min(kScreenW, x0 + w); ++x) {
            const size_t i = size_t(y) * kScreenW + x;
            c.different += std::abs(int32_t(a[i]) - int32_t(b[i])) > tolerance;
            c.lit += std::abs(int32_t(a[i]) - ground) > 64;
        }
    return c;
}

// A diary of 13 short memos, a document of 25 lines and a memo of four.
inline std::string ManyPages() {
    std::string text = "15\n";
    for (int i = 1; i <= 13; ++i)
        text += "0 쪽지 " + std::to_string(i) + ",짧은 메모\n";
    std::string long25;
    for (int i = 1; i <= 25; ++i)
        long25 += "줄 " + std::to_string(i) + "\\n";
    text += "1 긴 문서," + long25 + "\n";
    text += "0 네 줄,하나\\n둘\\n셋\\n넷\n";
    return text;
}

// Key codes of the test keyset.
constexpr int32_t kKeyDaily = 74, kKeyPhone = 80, kKeyMap = 77, kKeyBag = 66;

// A game scene in a scratch folder drawing through the software rasteriser, with the player,
// the switchboard, small tables of the diary, phone and pieces board and the demo's glyph font;
// input comes from a fake keyboard and mouse.
class ScreensTest : public ::testing::Test {
  protected:
    static constexpr int32_t W = kScreenW, H = kScreenH;
    static constexpr const char* kKeyset =
        "6\nClick {mouse button 0} \nDaily {key keystate 74} \nHandphone {key keystate 80} \n"
        "Map {key keystate 77} \nBag {key keystate 66} \nForward {key keystate 87} \n";

    void SetUp() override { Start(""); }

    // The diary's table text; tests that need other pages call Start again with theirs.
    static std::string DefaultDaily() {
        return "4\n"
               "0 창고 열쇠,창고 열쇠는 경비실 서랍에 있다.\\n서랍은 늘 잠겨 있다.\\n열쇠는 "
               "경비 아저씨가 가지고 다닌다.\\n오늘 밤에는 놓고 가셨다.\n"
               "1 교무 일지,삼월 십삼일 야간 자율학습 감독 없음\n"
               "2 복도 사진,data/photo/corridor.bmp,불 꺼진 복도\n"
               "2 잃어버린 사진,data/photo/none.bmp,없는 사진\n";
    }

    void Start(const std::string& daily, const std::string& script = "") {
        scene.reset();
        chdir.reset();
        dir = std::make_unique<TempDir>();
        const std::string font = ReadFile(BinDir() + "/data/misc/돋음12.fnt");
        ASSERT_FALSE(font.empty()) << "the demo's glyph font is built into bin/data/misc";
        ASSERT_TRUE(WriteFile(dir->File("data/misc/돋음12.fnt"), font));
        ASSERT_TRUE(WriteFile(dir->File("data/script/_duskhall.scp"),
                              script.empty() ? "ScriptMain() { }\nProcess() { }\n" : script));
        ASSERT_TRUE(WriteFile(dir->File("data/misc/keyset.txt"), kKeyset));
        ASSERT_TRUE(
            WriteFile(dir->File("data/misc/daily.txt"), daily.empty() ? DefaultDaily() : daily));
        WriteTables();
        chdir = std::make_unique<ScopedChdir>(dir->Path());
        ASSERT_TRUE(OpenDevice());
        renderer = std::make_unique<ZRenderer>();
        renderer->video = video;
        view.reset(renderer->CreateView(nullptr));
        ZSetCurrentRenderer(renderer.get());
        ZActionMap& map = ZTheActionMap();
        map.SetDevices(&input, &input);
        map.LoadActionMap("data/misc/keyset.txt");
        while (map.Depth() > 0)
            map.PopInputOwner();
        scene = std::make_unique<ZGameScene>(renderer.get());
        scene->Message("게임시작", "시작");
        Run(1);
        RunCommands(scene.get(), "Create ZObjPlayer \"*clickScript \" as 유저");
        board = new Switchboard;
        scene->AddObject(board, true);
        scene->NameObject(board, "허드");
        Run(1);
        player = dynamic_cast<ZObjPlayer*>(scene->FindObject("유저"));
        ASSERT_NE(player, nullptr);
        baseDepth = ZTheActionMap().Depth();
    }

    void TearDown() override {
        scene.reset();
        view.reset();
        if (renderer)
            renderer->ReleaseAllTextures();
        ZTheActionMap().SetDevices(nullptr, nullptr);
        ZTheActionMap().LoadActionMap("");
        ZSetCurrentRenderer(nullptr);
        if (renderer)
            renderer->video = nullptr;
        renderer.reset();
        CloseDevice();
        chdir.reset();
        dir.reset();
    }

    void WriteTables() {
        const std::string white(fixtures::MakeBmp(8, 8, 8, 1));
        std::string whiteBmp = white;
        whiteBmp[54] = whiteBmp[55] = whiteBmp[56] = char(0xFF); // the one palette entry white
        for (size_t i = 58; i < whiteBmp.size(); ++i)
            whiteBmp[i] = 0;
        ASSERT_TRUE(WriteFile(dir->File("data/misc/gui/white.bmp"), whiteBmp));
        ASSERT_TRUE(WriteFile(dir->File("data/photo/corridor.bmp"), fixtures::MakeBmp(32, 32, 24)));
        std::string icons = "1\n20\nwhite.bmp 8 8 20\n";
        // The diary's paper: four pieces, the pages left and right of the fold.
        icons +=
            "다이어리조각0 0 0 0 8 8 80 66 230 174 x\n다이어리조각1 0 0 0 8 8 80 240 230 174 x\n"
            "다이어리조각2 0 0 0 8 8 330 66 230 174 x\n다이어리조각3 0 0 0 8 8 330 240 230 174 x\n";
        const char* tabs[] = {"메모탭", "도큐먼트탭", "포토탭"};
        for (int t = 0; t < 3; ++t) {
            const std::string x = std::to_string(80 + 60 * t);
            icons += std::string(tabs[t]) + "활성 0 0 0 8 8 " + x + " 60 56 20 color_daily\n";
            icons += std::string(tabs[t]) + "비활성 0 0 0 8 8 " + x + " 64 56 12 color_daily\n";
        }
        icons += "다이어리종료 0 0 0 8 8 520 60 20 20 x\n다이어리종료_g 0 0 0 8 8 520 60 20 10 x\n"
                 "왼쪽넘기기 0 0 0 8 8 100 380 20 20 x\n왼쪽넘기기2 0 0 0 8 8 100 380 20 10 x\n"
                 "오른쪽넘기기 0 0 0 8 8 500 380 20 20 x\n오른쪽넘기기2 0 0 0 8 8 500 380 20 10 x\n"
                 "기본커서 4 0 0 8 8 320 240 6 6 x\n기본커서s 4 0 0 8 8 320 240 6 6 black\n"
                 "손커서 4 0 0 8 8 320 240 8 8 x\n손커서s 4 0 0 8 8 320 240 8 8 black\n";
        ASSERT_TRUE(WriteFile(dir->File("data/misc/gui/iconDaily.ini"), icons));
        std::string rects = "18\n";
        for (int t = 0; t < 3; ++t)
            rects += std::string(tabs[t]) + " 0 " + std::to_string(80 + 60 * t) + " 60 56 20\n";
        rects += "다이어리종료 0 520 60 20 20\n왼쪽넘기기 0 100 380 20 20\n"
                 "오른쪽넘기기 0 500 380 20 20\n";
        for (int r = 1; r <= 12; ++r) {
            char line[64];
            std::snprintf(line, sizeof line, "다이어리목록%02d 0 90 %d 200 18\n", r, 100 + 20 * r);
            rects += line;
        }
        ASSERT_TRUE(WriteFile(dir->File("data/misc/gui/rectDaily.ini"), rects));
        std::string puzzle = "1\n13\nwhite.bmp 8 8 13\n";
        for (int l = 0; l < 9; ++l) {
            char line[96];
            std::snprintf(line, sizeof line, "미궁조각%d 0 0 0 8 8 %d %d 64 64 color_puzzle\n", l,
                          128 + 32 + 128 * (l % 3), 48 + 32 + 128 * (l / 3));
            puzzle += line;
        }
        puzzle += "미궁종료 0 0 0 8 8 500 20 20 20 x\n미궁종료_g 0 0 0 8 8 500 20 20 10 x\n"
                  "기본커서 4 0 0 8 8 320 240 6 6 x\n손커서 4 0 0 8 8 320 240 8 8 x\n";
        ASSERT_TRUE(WriteFile(dir->File("data/misc/gui/iconPuzzle.ini"), puzzle));
        ASSERT_TRUE(
            WriteFile(dir->File("data/misc/gui/rectPuzzle.ini"), "1\n미궁종료 0 500 20 20 20\n"));
        ASSERT_TRUE(
            WriteFile(dir->File("data/misc/gui/iconPhone.ini"),
                      "1\n4\nwhite.bmp 8 8 4\n수화기 0 0 0 8 8 240 100 160 8 x\n"
                      "송화기 0 0 0 8 8 240 340 160 8 x\n"
                      "cpoint 4 0 0 8 8 320 240 6 6 x\ncpointshadow 4 0 0 8 8 320 240 6 6 x\n"));
        ASSERT_TRUE(WriteFile(dir->File("data/misc/gui/rectPhone.ini"),
                              "1\n핸드폰화면 0 250 120 140 200\n"));
    }

    void Run(int updates, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < updates; ++i)
            scene->Update(dt);
    }
    // One key press and release.
    void Press(int32_t key) {
        input.keys[key] = 1;
        Run(1);
        input.keys[key] = 0;
        Run(1);
    }
    // Moves the cursor to a point of the screen (pixels) in one update.
    void MoveTo(float x, float y) {
        input.dx = int32_t(x - (W / 2 + cursorX));
        input.dy = int32_t(y - (H / 2 + cursorY));
        cursorX += float(input.dx);
        cursorY += float(input.dy);
        Run(1);
        input.dx = input.dy = 0;
    }
    // A click of the left button at a point: pressed in one update, released in the next.
    void ClickAt(float x, float y) {
        MoveTo(x, y);
        input.buttons[0] = 1;
        Run(1);
        input.buttons[0] = 0;
        Run(1);
    }
    // A screen was opened again: its cursor starts at the centre.
    void CursorHome() { cursorX = cursorY = 0.0f; }

    // One frame of every drawn object on a black screen, as grey levels (green channel).
    std::vector<uint8_t> Picture() {
        view->BeginFrame(0);
        scene->DrawAll(view.get());
        return Grey();
    }
    // The device's picture as grey levels (green channel), top row first.
    virtual std::vector<uint8_t> Grey() {
        std::vector<uint8_t> out(size_t(W) * H);
        ZPixelLayout layout;
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = uint8_t(layout.Wide(software->Pixels()[i], ZPixelLayout::Green));
        return out;
    }
    // The video device the scene draws through; the software rasteriser unless overridden.
    virtual bool OpenDevice() {
        software = std::make_unique<ZSoftwareDevice>(W, H);
        video = software.get();
        return true;
    }
    virtual void CloseDevice() {
        video = nullptr;
        software.reset();
    }
    // Keeps the last picture beside the programs for looking at (the software device's pixels).
    virtual void SaveShot(const std::string& name) {
        if (!software)
            return;
        softtest::SavePng(PictureDir() + "/" + name, software->Pixels(), W, H, ZPixelLayout());
    }
    // The saved text of slot 1, and a load of it with one frame for the old objects to go.
    std::string SavedText() {
        EXPECT_TRUE(scene->SaveScene(1));
        return ReadFile(dir->File("save/zsav1.sav"));
    }
    void Reload() {
        ASSERT_TRUE(scene->LoadScene(1));
        scene->Message("게임시작", "멈춤");
        Run(1);
    }

    // The diary's helpers.
    ZObjDaily* Diary() { return dynamic_cast<ZObjDaily*>(scene->FindObject("다이어리")); }
    void PickUp(const char* name) { scene->SendMessage("유저", "획득", name); }
    void OpenDiary() {
        Press(kKeyDaily);
        CursorHome();
    }
    // The centre of a row's rectangle (rows 1-12 of the test table).
    static float RowY(int32_t row) { return 100.0f + 20.0f * float(row) + 9.0f; }

    // What the diary's font draws for a text alone at a place on white paper (colour: full grey
    // of a finished fade unless given).
    std::vector<uint8_t> FontAlone(float x, float y, const char* text,
                                   uint32_t colour = 0xFFFFFFFF) {
        ZImage paper(renderer.get());
        paper.layout = ZLayout::Left | ZLayout::Top | ZLayout::PixelPos | ZLayout::PixelSize;
        ZGlyphFont font(renderer.get());
        EXPECT_TRUE(font.Load("data/misc/돋음12.fnt"));
        font.fixedPitch = 1;
        font.drawFlags = 0x21B00000;
        font.layout = 0x292;
        font.colour = colour;
        view->BeginFrame(0);
        paper.DrawRect(view.get(), ZRectF{0, 0, float(W), float(H)}, 0x20300000, 0xFFFFFFFF);
        font.DrawText(view.get(), x, y, text);
        return Grey();
    }

    FakeInput input;
    std::unique_ptr<TempDir> dir;
    std::unique_ptr<ScopedChdir> chdir;
    std::unique_ptr<ZSoftwareDevice> software;
    ZVideoDevice* video = nullptr;
    std::unique_ptr<ZRenderer> renderer;
    std::unique_ptr<ZView> view;
    std::unique_ptr<ZGameScene> scene;
    Switchboard* board = nullptr;
    ZObjPlayer* player = nullptr;
    float cursorX = 0.0f, cursorY = 0.0f;
    int32_t baseDepth = 0; // the owners below the screens (the player)
};

} // namespace dusk::test
