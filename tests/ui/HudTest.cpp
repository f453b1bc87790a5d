// The heads-up display, the bag, the compass and the colour flash in a game scene drawn by the
// software rasteriser: pictures compared exactly with what the icons should make, the
// switchboard of the screens, the bag's list, buttons and input owners.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/ZGameScene.h"
#include "app/ZGameState.h"
#include "body/ZItemHolder.h"
#include "plugin/software/ZPixelLayout.h"
#include "render/ZCurrentRenderer.h"
#include "tests/software/SoftwareTestUtil.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/PictureScene.h"
#include "tests/ui/TextObjectsFixture.h"
#include "tools/fontmake/FontRaster.h"
#include "ui/ZActionMap.h"
#include "ui/ZObjBag.h"
#include "ui/ZObjCompass.h"
#include "ui/ZObjHud.h"
#include "ui/ZObjPanel.h"
#include "world/ZCommands.h"
#include "world/ZScriptValue.h"

namespace dusk::test {
namespace {

// Builds a small game directory on disk (script, key set, colours, items, icons and one bitmap),
// starts a scene in it and checks what the interface objects draw and how they react. TestHolder
// plays the part of the player and TestScreen that of the other screens. A test sets the holder's
// fields or sends a message, runs updates, and then checks object state or compares the rasterised
// picture with one computed from kIcons and kBlocks. The action map and the current renderer are
// shared by the whole program, so SetUp attaches them and TearDown detaches them again.
constexpr int32_t W = 640, H = 480;
// These must equal the key numbers that SetUp writes for Bag and Daily in keyset.txt, because
// Press sets them directly in the fake input.
constexpr int32_t kKeyBag = 66, kKeyDaily = 74;

// The player's items as the interface sees them.
class TestHolder : public ZObjBase, public ZItemHolder {
  public:
    ZObjBase* Create(const char*) override { return new TestHolder(); }
    void AddItem(const char* name) override { items.emplace_back(name); }
    void AddDiaryPage(const char*) override {}
    // Null means that nothing is held. It is turned into an empty text first, since a std::string
    // must not be assigned a null pointer.
    void SelectItem(const char* name) override { held = name ? name : ""; }
    void SetPieceFlag(int32_t) override {}
    int32_t GetPieceFlag(int32_t) override { return 0; }
    float Heading() override { return heading; }
    // The class has two bases, so a caller that knows only the ZItemHolder side gets the scene
    // object through this call.
    ZObjBase* HolderObject() override { return this; }
    int32_t HealthValue() override { return health; }
    const std::vector<std::string>& ItemNames() override { return items; }
    // The pointer leads into held, so it is good only until held is next assigned.
    const char* HeldItem() override { return held.c_str(); }
    // No pointer icon is reported as null, not as an empty text; tests set the field to "" for
    // that case.
    const char* PointerIcon() override { return pointer.empty() ? nullptr : pointer.c_str(); }

    std::vector<std::string> items;
    std::string held, pointer;
    int32_t health = 100;
    float heading = 0.0f;
};

// A screen that only notes what it is told.
class TestScreen : public ZObjBase {
  public:
    ZObjBase* Create(const char*) override { return new TestScreen(); }
    // Keeps the verb and drops the argument, so a test sees the order of opening and closing
    // messages but not what came with them.
    int32_t Message(const char* verb, const char*) override {
        heard.emplace_back(verb);
        return 0;
    }
    // Nothing clears this list, so the expected lists in the tests grow from one step to the next.
    std::vector<std::string> heard;
};

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The test sheet: sixteen solid blocks of 24 x 24 on a 128 x 128 picture; each icon cuts the
// middle 16 x 16 of one, so that filtering never reaches another block.
const Rgb kBlocks[] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},     {255, 255, 0},
                       {0, 255, 255}, {255, 0, 255}, {255, 255, 255}, {255, 255, 255}};

// Makes one line of icon.ini. Block 5, for example, is column 1, row 1: its cut runs from 32 + 8 =
// 40 to 56 both ways, while the block itself covers 36 to 59, which leaves 4 texels of the same
// colour on every side.
std::string IconLine(const char* name, int32_t block, int32_t x, int32_t y) {
    const int32_t sx = 32 * (block % 4) + 8, sy = 32 * (block / 4) + 8;
    return std::string(name) + " 0 " + std::to_string(sx) + " " + std::to_string(sy) + " " +
           std::to_string(sx + 16) + " " + std::to_string(sy + 16) + " " + std::to_string(x) + " " +
           std::to_string(y) + " 16 16 color_hud\n";
}

// The position is used twice, as the place in the icon table and as the pixel where Expected
// paints. The two agree only because the picture is 640 x 480, the size at which design positions
// are not scaled.
struct Placed {
    const char* name;
    int32_t block, x, y;
};
// Where each icon of the test table is drawn and with which block.
const Placed kIcons[] = {
    {"상태_1", 0, 10, 400},   {"상태_2", 1, 10, 400},     {"상태_3", 2, 10, 400},
    {"상태_1a", 3, 10, 400},  {"상태_2a", 4, 10, 400},    {"상태_3a", 5, 10, 400},
    {"틀", 6, 600, 440},      {"key", 7, 620, 440},       {"hud가방2", 6, 560, 440},
    {"hud가방", 6, 100, 440}, {"hud가방_g", 6, 120, 440}, {"hud다이어리", 6, 140, 440},
    {"손_g", 6, 312, 232},
};

class HudTest : public ::testing::Test {
  protected:
    // The order matters: the files are written first, then the working directory changes so that
    // the relative paths find them, then the action map is loaded, and only then are the scene and
    // its objects made. The holder comes before the display because the display is given the
    // holder's object number.
    void SetUp() override {
        dir = std::make_unique<TempDir>();
        ASSERT_TRUE(
            WriteFile(dir->File("data/script/_duskhall.scp"), "ScriptMain() { }\nProcess() { }\n"));
        // The count on the first line covers the three actions that follow. The numbers 66 and 74
        // are the ones kKeyBag and kKeyDaily press, and button 0 is the one Click presses.
        ASSERT_TRUE(WriteFile(dir->File("data/misc/keyset.txt"),
                              "3\nBag {key keystate 66} \nDaily {key keystate 74} \n"
                              "Click {mouse button 0} \n"));
        // color_hud is full in all channels, so an icon keeps the plain colour of its block, and
        // Expected relies on that.
        ASSERT_TRUE(WriteFile(dir->File("data/misc/gui/color.ini"),
                              "4\ncolor_hud 255 255 255 255\ncolor_hud50% 255 0 0 255\n"
                              "color_inventory 255 255 255 255\nwhite 255 255 255 255\n"));
        // The key has key.use in the column where the torch has "null"; the use button test
        // depends on this difference. The torch's icon name "flash" is missing from kIcons on
        // purpose, to cover an item without a picture.
        std::string items = "25\n열쇠\t1 key null key.use null key.pet 교무실 열쇠.\n"
                            "손전등\t2 flash null null null flash.pet 작은 손전등.\n";
        // Adds items 3 to 25, which are 23 lines, so that with the two above the table holds the
        // 25 its first line promises.
        for (int i = 3; i <= 25; ++i)
            items += "물건" + std::to_string(i) + "\t" + std::to_string(i) +
                     " thing null null null thing.pet 물건.\n";
        ASSERT_TRUE(WriteFile(dir->File("data/misc/item.ini"), items));
        // The header states one image and the number of icons, and the image's own line repeats
        // that number. Both come from kIcons, so a new entry there needs no change here.
        std::string icons = "1\n" + std::to_string(std::size(kIcons)) + "\nt1.bmp 128 128 " +
                            std::to_string(std::size(kIcons)) + "\n";
        for (const Placed& p : kIcons)
            icons += IconLine(p.name, p.block, p.x, p.y);
        ASSERT_TRUE(WriteFile(dir->File("data/misc/gui/icon.ini"), icons));
        // The four buttons are 20 x 20 squares at the left edge, 40 pixels apart: DownPos covers y
        // from 40 to 60, so the tests point at (10, 50). The first item box begins at (300, 300)
        // and is hit at (310, 310). Moving a rectangle means moving the points in the tests too.
        ASSERT_TRUE(WriteFile(dir->File("data/misc/gui/rect.ini"),
                              "6\nUpPos 0 0 0 20 20\nDownPos 0 0 40 20 20\nCancel 0 0 80 20 20\n"
                              "UsePos 0 0 120 20 20\nItemPos01 4 300 300 20 20\n"
                              "ItemPos02 4 330 300 20 20\n"));
        // The sheet starts black. The eight blocks fill only its upper two rows, so an icon cut
        // from a wrong place would tend to show as missing pixels.
        fontmake::Picture sheet{128, 128, 24, std::vector<uint8_t>(128 * 128 * 3, 0)};
        for (int32_t b = 0; b < int32_t(std::size(kBlocks)); ++b)
            for (int32_t y = 0; y < 24; ++y)
                for (int32_t x = 0; x < 24; ++x) {
                    uint8_t* p =
                        &sheet.pixels[(size_t(32 * (b / 4) + 4 + y) * 128 + 32 * (b % 4) + 4 + x) *
                                      3];
                    // The picture keeps its bytes in the order of a BMP file, blue first.
                    p[0] = uint8_t(kBlocks[b].b);
                    p[1] = uint8_t(kBlocks[b].g);
                    p[2] = uint8_t(kBlocks[b].r);
                }
        ASSERT_TRUE(fontmake::WriteBmp(dir->File("data/misc/gui/t1.bmp"), sheet));

        chdir = std::make_unique<ScopedChdir>(dir->Path());
        ZSetCurrentRenderer(&picture.renderer);
        ZActionMap& map = ZTheActionMap();
        // One fake serves as both devices, so keys, buttons and mouse movement are all set on the
        // same object.
        map.SetDevices(&input, &input);
        map.LoadActionMap("data/misc/keyset.txt");
        // Owners left on the stack by earlier code would upset the Depth and TopOwner checks, so
        // the stack is emptied first.
        while (map.Depth() > 0)
            map.PopInputOwner();
        scene = std::make_unique<ZGameScene>(nullptr);
        // The classes must be registered before a Create command names them.
        scene->RegisterClass(new TestHolder(), "TestHolder");
        scene->RegisterClass(new TestScreen(), "TestScreen");
        scene->Message("게임시작", "시작");
        RunCommands(scene.get(), "Create TestHolder \"\" as 유저");
        holder = dynamic_cast<TestHolder*>(scene->FindObject("유저"));
        // The cast gives null both when the object was not made and when it has another class, so
        // this stops the test before the pointer is used.
        ASSERT_NE(holder, nullptr);
        RunCommands(scene.get(),
                    FormatText("Create ZObjHud \"*holder %u\" as 허드", holder->ObjectId()));
        hud = dynamic_cast<ZObjHud*>(scene->FindObject("허드"));
        ASSERT_NE(hud, nullptr);
        // With its own name as argument this message turns on the display itself; with the name of
        // a screen, as the tests send it later, it opens or closes that screen.
        scene->SendMessage("허드", "켜기", "허드");
    }
    // The scene goes first, while the renderer, the input and the files its objects may use are
    // still there; holder and hud must not be used after that. The old working directory is
    // restored before the temporary one is removed.
    void TearDown() override {
        scene.reset();
        ZActionMap& map = ZTheActionMap();
        map.SetDevices(nullptr, nullptr);
        map.LoadActionMap("");
        while (map.Depth() > 0)
            map.PopInputOwner();
        ZSetCurrentRenderer(nullptr);
        chdir.reset();
        dir.reset();
    }
    // Time moves only in these fixed steps, so 60 updates are one second and timed checks do not
    // depend on the speed of the machine.
    void Run(int updates, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < updates; ++i)
            scene->Update(dt);
    }
    // The key is down for one update and up for the next, so a second Press counts as a new one.
    void Press(int32_t key) {
        input.keys[key] = 1;
        Run(1);
        input.keys[key] = 0;
        Run(1);
    }
    // Draws the scene's passes and returns the picture as RGB, saving it to be looked at.
    std::vector<Rgb> Draw(const char* name) {
        // Drawing does not advance the scene's clock, but it can change state: a blinking notice
        // switches in the draw that follows its interval.
        picture.view->BeginFrame(0);
        scene->DrawAll(picture.view.get());
        picture.view->EndFrame();
        ZPixelLayout layout;
        softtest::SavePng(PictureDir() + "/" + name, picture.device.Pixels(), W, H, layout);
        std::vector<Rgb> out(size_t(W) * H);
        for (size_t i = 0; i < out.size(); ++i) {
            const uint16_t p = picture.device.Pixels()[i];
            // Each channel of the 16-bit pixel is widened before comparing, which is why Expected
            // uses 247 and not 255 for a full one.
            out[i] = {int(layout.Wide(p, ZPixelLayout::Red)),
                      int(layout.Wide(p, ZPixelLayout::Green)),
                      int(layout.Wide(p, ZPixelLayout::Blue))};
        }
        return out;
    }
    // The picture the named icons make on black, each a block of its colour. The rasteriser
    // covers a quad's right and bottom edges as well (17 x 17 pixels for 16 x 16), and a full
    // texel lit by a full colour comes out of its 16-bit pixels as 247.
    static std::vector<Rgb> Expected(const std::vector<std::string>& names) {
        // Must match the widened value of a full channel in the rasteriser's pixel format.
        constexpr int kFull = 247;
        std::vector<Rgb> out(size_t(W) * H, Rgb{0, 0, 0});
        // A name that is not in kIcons paints nothing, so a misspelt name here gives a picture
        // with that icon missing.
        for (const std::string& n : names)
            for (const Placed& p : kIcons)
                if (n == p.name) {
                    const Rgb& c = kBlocks[p.block];
                    // Each channel is either off or full, which holds because the blocks use only
                    // 0 and 255.
                    const Rgb lit{c.r ? kFull : 0, c.g ? kFull : 0, c.b ? kFull : 0};
                    // The upper bounds are included on purpose and give the 17 x 17 pixels; an
                    // icon must therefore stay at least 17 pixels away from the right and bottom
                    // edges.
                    for (int32_t y = p.y; y <= p.y + 16; ++y)
                        for (int32_t x = p.x; x <= p.x + 16; ++x)
                            out[size_t(y) * W + x] = lit;
                }
        return out;
    }
    // Counts differing pixels. The loop runs over the first picture's size, so both must be
    // equally large; Draw and Expected both return W x H.
    static int Differences(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i)
            n += !(a[i] == b[i]);
        return n;
    }

    PictureScene picture{W, H};
    FakeInput input;
    std::unique_ptr<TempDir> dir;
    std::unique_ptr<ScopedChdir> chdir;
    std::unique_ptr<ZGameScene> scene;
    TestHolder* holder = nullptr;
    ZObjHud* hud = nullptr;
};

// The cases sit on both sides of the limits: 70 still gives the first condition icon and 69 the
// second, 40 still the second and 39 the third, and a negative health stays with the third.
// Without a compass in the scene the variant ending in "a" is drawn. An item missing from the
// table, or one whose icon is missing, leaves only the frame.
TEST_F(HudTest, ConditionFrameItemAndPointerArePictures) {
    struct Case {
        int32_t health;
        bool compass;
        const char* held;
        const char* pointer;
        std::vector<std::string> icons;
    } cases[] = {
        {100, false, "", "", {"상태_1a", "틀"}},
        {70, true, "", "", {"상태_1", "틀"}},
        {69, true, "열쇠", "", {"상태_2", "틀", "key"}},
        {40, false, "손전등", "손_g", {"상태_2a", "틀", "손_g"}}, // its icon "flash" is not there
        {39, true, "없는것", "", {"상태_3", "틀"}},
        {-5, false, "열쇠", "", {"상태_3a", "틀", "key"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        holder->health = c.health;
        holder->held = c.held;
        holder->pointer = c.pointer;
        // The display looks only for an object of this name, so a TestScreen will do as the
        // compass. Objects stay from case to case, hence the check before making or deleting one.
        if (c.compass && !scene->FindObject("나침반"))
            RunCommands(scene.get(), "Create TestScreen \"\" as 나침반");
        if (!c.compass)
            if (ZObjBase* compass = scene->FindObject("나침반"))
                scene->DeleteObject(compass, true);
        // The counter gives each case a picture of its own, so a failed one can still be looked at
        // afterwards.
        const std::string name = "hud_condition_" + std::to_string(n++) + ".png";
        EXPECT_EQ(Differences(Draw(name.c_str()), Expected(c.icons)), 0)
            << c.health << " " << c.held << " " << name;
    }
}

// The display asks for updates only while a notice runs. The timer starts at 2.4 s, and the three
// runs add up to 15 + 15 + 150 = 180 updates or 3 s, so the notice is over at the end and the
// update flag is gone again.
TEST_F(HudTest, ANoticeBlinksForItsTimeThenTheDisplayStopsTicking) {
    EXPECT_FALSE(hud->Flags() & kFlagUpdate);
    scene->SendMessage("허드", "아이콘", "가방");
    EXPECT_FLOAT_EQ(hud->NoticeTimer(ZObjHud::BagNotice), 2.4f);
    EXPECT_TRUE(hud->Flags() & kFlagUpdate);
    EXPECT_EQ(Differences(Draw("hud_notice_on.png"), Expected({"상태_1a", "hud가방2", "틀"})), 0);
    Run(15); // 0.25 s: the blink clock passed 0.2, the next draw turns the notice off
    EXPECT_EQ(Differences(Draw("hud_notice_off.png"), Expected({"상태_1a", "틀"})), 0);
    Run(15);
    EXPECT_EQ(Differences(Draw("hud_notice_on2.png"), Expected({"상태_1a", "hud가방2", "틀"})), 0);
    Run(150); // 2.5 s after the start
    EXPECT_LE(hud->NoticeTimer(ZObjHud::BagNotice), 0.0f);
    EXPECT_FALSE(hud->Flags() & kFlagUpdate);
    EXPECT_EQ(Differences(Draw("hud_notice_gone.png"), Expected({"상태_1a", "틀"})), 0);
    // Unknown notices start nothing.
    scene->SendMessage("허드", "아이콘", "무엇");
    EXPECT_FALSE(hud->Flags() & kFlagUpdate);
}

// Naming the open screen closes it, naming another closes the open one before opening the new one,
// and naming a screen that does not exist changes nothing. The expected lists are cumulative.
TEST_F(HudTest, TheSwitchboardOpensOneScreenAtATime) {
    RunCommands(scene.get(), "Create TestScreen \"\" as 가방");
    RunCommands(scene.get(), "Create TestScreen \"\" as 다이어리");
    auto* bag = dynamic_cast<TestScreen*>(scene->FindObject("가방"));
    auto* diary = dynamic_cast<TestScreen*>(scene->FindObject("다이어리"));
    struct Step {
        const char* screen;
        const char* open;
        int32_t mode;
        std::vector<std::string> bagHeard, diaryHeard;
    } steps[] = {
        {"가방", "가방", 1, {"켜기"}, {}},
        {"가방", "", 0, {"켜기", "끄기"}, {}},
        {"가방", "가방", 1, {"켜기", "끄기", "켜기"}, {}},
        {"다이어리", "다이어리", 1, {"켜기", "끄기", "켜기", "끄기"}, {"켜기"}},
        {"핸드폰", "다이어리", 1, {"켜기", "끄기", "켜기", "끄기"}, {"켜기"}}, // not made
        {"다이어리", "", 0, {"켜기", "끄기", "켜기", "끄기"}, {"켜기", "끄기"}},
    };
    for (const Step& s : steps) {
        scene->SendMessage("허드", "켜기", s.screen);
        EXPECT_STREQ(hud->OpenInterface(), s.open) << s.screen;
        EXPECT_EQ(hud->InventoryMode(), s.mode) << s.screen;
        EXPECT_EQ(bag->heard, s.bagHeard) << s.screen;
        EXPECT_EQ(diary->heard, s.diaryHeard) << s.screen;
    }
    // In inventory mode the menu icons show, the open screen's glowing.
    scene->SendMessage("허드", "켜기", "가방");
    // The frame is not among the expected icons: with a screen open, its place on the picture must
    // stay black.
    EXPECT_EQ(
        Differences(Draw("hud_inventory.png"), Expected({"상태_1a", "hud가방_g", "hud다이어리"})),
        0);
}

// The real bag over the test tables, opened with its hot key through the display.
class BagTest : public HudTest {
  protected:
    // The base fixture must run first, since it makes the scene and writes the two tables named
    // here. No font files of the given names are written, so the bag has to work without them. The
    // same argument text is looked for in the saved game.
    void SetUp() override {
        HudTest::SetUp();
        RunCommands(scene.get(), "Create ZObjBag \"data/misc/gui/icon.ini data/misc/gui/rect.ini "
                                 "no.fnt no.zft\" as 가방");
        bag = dynamic_cast<ZObjBag*>(scene->FindObject("가방"));
        ASSERT_NE(bag, nullptr);
    }
    // The cursor moved to a point of the screen (pixels) through the mouse.
    void PointAt(float x, float y) {
        // The mouse reports movement, not position, and the cursor is measured from the centre of
        // the screen. From the centre to (10, 50) the movement is 10 - 320 = -310 and 50 - 240 =
        // -190.
        input.dx = int32_t(x - (W / 2 + bag->CursorX()));
        input.dy = int32_t(y - (H / 2 + bag->CursorY()));
        Run(1);
        // Without this the next update would move the cursor by the same amount again.
        input.dx = input.dy = 0;
        // A frame is drawn as in a running game, so hover and click checks see a state that has
        // passed through both update and draw.
        Draw("bag_frame.png");
    }
    // Press and release each get their own update and frame, so the bag sees the button change
    // both ways.
    void Click() {
        input.buttons[0] = 1;
        Run(1);
        Draw("bag_frame.png");
        input.buttons[0] = 0;
        Run(1);
        Draw("bag_frame.png");
    }
    // The player's hot key: it sends the display the bag's name.
    void OpenByHotKey() {
        // No key is pressed here because TestHolder does not read the keys; the display gets the
        // message directly.
        scene->SendMessage("허드", "켜기", "가방");
        Run(1);
    }
    ZObjBag* bag = nullptr;
};

TEST_F(BagTest, HotKeyOpensAndClosesAndTheInputReturns) {
    holder->items = {"열쇠", "모르는것", "손전등"};
    holder->held = "손전등";
    OpenByHotKey();
    ASSERT_TRUE(bag->IsOpen());
    EXPECT_EQ(ZTheActionMap().TopOwner(), bag);
    EXPECT_EQ(bag->List(), (std::vector<std::string>{"열쇠", "손전등"})); // only table items
    // The index counts in the bag's own list. The torch is third with the holder but second here,
    // as the unknown item was left out.
    EXPECT_EQ(bag->Selected(), 1);
    EXPECT_TRUE(bag->Flags() & kFlagDrawAfter);
    // The bag owns the input: its own update sends the hot key on, and the display closes it.
    Press(kKeyBag);
    EXPECT_FALSE(bag->IsOpen());
    EXPECT_EQ(ZTheActionMap().Depth(), 0);
    EXPECT_STREQ(hud->OpenInterface(), "");
    EXPECT_FALSE(bag->Flags() & (kFlagDrawAfter | kFlagUpdate));
    // Closing pops only when the bag is the top owner.
    OpenByHotKey();
    ASSERT_TRUE(bag->IsOpen());
    RunCommands(scene.get(), "Create TestScreen \"\" as 위쪽");
    ZObjBase* above = scene->FindObject("위쪽");
    ZTheActionMap().PushInputOwner(above);
    // This message goes to the bag directly and not through the display, while another object is
    // on top of it. Both entries stay on the stack, so the depth remains 2.
    scene->SendMessage("가방", "끄기", "");
    EXPECT_EQ(ZTheActionMap().TopOwner(), above);
    EXPECT_EQ(ZTheActionMap().Depth(), 2);
}

TEST_F(BagTest, ScrollsTenAtATimeAndTheDownButtonEndsAtTheLastItems) {
    for (int i = 3; i <= 25; ++i)
        holder->items.push_back("물건" + std::to_string(i));
    // The two named items go to the front to make 25 in all, enough for two pages of ten and a
    // rest. The holder holds nothing, so the selection is -1.
    holder->items.insert(holder->items.begin(), {"열쇠", "손전등"});
    OpenByHotKey();
    ASSERT_EQ(bag->List().size(), 25u);
    EXPECT_EQ(bag->Selected(), -1);
    Run(60);         // the zipper opens in 0.7 s
    PointAt(10, 50); // DownPos
    // At offset 0 the button is active, since 0 + 20 is less than 25.
    EXPECT_EQ(bag->HoverState(), ZObjBag::OverDown);
    Click();
    EXPECT_EQ(bag->ScrollOffset(), 10);
    // One pixel lower is still inside DownPos, so only the scroll offset can have made the button
    // inactive.
    PointAt(10, 51);
    EXPECT_NE(bag->HoverState(), ZObjBag::OverDown); // 10 + 20 >= 25: inactive
    Click();
    EXPECT_EQ(bag->ScrollOffset(), 10);
    PointAt(10, 10); // UpPos
    EXPECT_EQ(bag->HoverState(), ZObjBag::OverUp);
    Click();
    EXPECT_EQ(bag->ScrollOffset(), 0);
    PointAt(10, 90); // Cancel closes the bag through the display
    Click();
    EXPECT_FALSE(bag->IsOpen());
    EXPECT_EQ(ZTheActionMap().Depth(), 0);
}

TEST_F(BagTest, OnlyAnItemWithAUseScriptHasAUseButtonAndUsingItClosesTheBag) {
    holder->items = {"열쇠", "손전등"};
    holder->held = "손전등";
    ZScriptValue held;
    held.SetString("손전등");
    holder->SetVariable("UserItem", held);
    OpenByHotKey();
    Run(60);
    ASSERT_EQ(bag->Selected(), 1);
    PointAt(10, 130); // UsePos, but the torch's use script is "null"
    EXPECT_EQ(bag->HoverState(), ZObjBag::OverNothing);
    Click();
    EXPECT_TRUE(bag->IsOpen());
    PointAt(310, 310); // the first item box: the key
    EXPECT_EQ(bag->HoverState(), ZObjBag::OverItem);
    Click();
    EXPECT_EQ(bag->Selected(), 0);
    EXPECT_EQ(holder->held, "열쇠");
    EXPECT_EQ(bag->Fade(), 0.0f); // the new item's information fades in again
    // Clicking an item changes only held in the test holder, not its UserItem variable, so the
    // test sets the variable itself before using the item.
    held.SetString("열쇠");
    holder->SetVariable("UserItem", held);
    PointAt(10, 130);
    EXPECT_EQ(bag->HoverState(), ZObjBag::OverUse);
    Click();
    EXPECT_FALSE(bag->IsOpen());
    EXPECT_STREQ(hud->OpenInterface(), "");
    // Using the item copied the variable from the holder to the bag, and it carries the newly
    // selected key, not the torch set at the start.
    ZScriptValue* copied = bag->GetVariable("UserItem");
    ASSERT_NE(copied, nullptr);
    EXPECT_STREQ(copied->Text(), "열쇠");
}

TEST_F(BagTest, TheDiaryKeyInTheOpenBagSwitchesToTheDiary) {
    RunCommands(scene.get(), "Create TestScreen \"\" as 다이어리");
    auto* diary = dynamic_cast<TestScreen*>(scene->FindObject("다이어리"));
    OpenByHotKey();
    ASSERT_TRUE(bag->IsOpen());
    // The bag owns the input at this point, so the key reaches it and it passes the request on.
    // The display then closes the bag and opens the diary; the depth falls to 0 because a
    // TestScreen never takes the input.
    Press(kKeyDaily);
    EXPECT_FALSE(bag->IsOpen());
    EXPECT_STREQ(hud->OpenInterface(), "다이어리");
    EXPECT_EQ(hud->InventoryMode(), 1);
    EXPECT_EQ(diary->heard, (std::vector<std::string>{"켜기"}));
    EXPECT_EQ(ZTheActionMap().Depth(), 0);
}

TEST_F(BagTest, TheBagAndTheCompassAreSavedAndComeBackAlike) {
    RunCommands(scene.get(), "Create ZObjCompass \"\" as 나침반");
    OpenByHotKey(); // an open bag is saved as the bag; a loaded game starts with it closed
    // The saved text, its lines ended as the file ends them.
    auto saved = [&] {
        // Each call writes slot 1 again, so the first text is kept in memory for the comparison at
        // the end.
        EXPECT_TRUE(scene->SaveScene(1));
        std::string text = ReadFile(dir->File("save/zsav1.sav"));
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return text;
    };
    const std::string first = saved();
    EXPECT_NE(first.find("Create ZObjBag \"data/misc/gui/icon.ini data/misc/gui/rect.ini no.fnt "
                         "no.zft\" as 가방\n"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("Create ZObjCompass \"\" as 나침반\n"), std::string::npos) << first;
    EXPECT_EQ(first.find("ZObjHud"), std::string::npos) << "the player makes the display";
    ASSERT_TRUE(scene->LoadScene(1));
    scene->Message("게임시작", "멈춤");
    Run(1);
    // The bag is looked up again by name, since the fixture's pointer was taken before loading.
    auto* loaded = dynamic_cast<ZObjBag*>(scene->FindObject("가방"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->IsOpen());
    EXPECT_EQ(ZTheActionMap().Depth(), 0);
    // Saving the loaded scene must give the same text, so nothing is lost or added on the way
    // through the file.
    EXPECT_EQ(saved(), first);
}

// The cases fit eight sectors of 45 degrees centred on the directions, with the heading first
// brought into one turn. 22.5 is already north-east, so a sector includes its lower limit; -100
// becomes 260, which is west.
TEST(CompassTest, DirectionLabels) {
    struct Case {
        float heading;
        const char* icon;
    } cases[] = {
        {0, "방향_북"},     {-10, "방향_북"},    {10, "방향_북"},  {22.5f, "방향_북동"},
        {100, "방향_동"},   {-100, "방향_서"},   {180, "방향_남"}, {-180, "방향_남"},
        {359, "방향_북"},   {-359, "방향_북"},   {720, "방향_북"}, {135, "방향_남동"},
        {-45, "방향_북서"}, {-135, "방향_남서"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ZObjCompass::DirectionIcon(c.heading), c.icon) << c.heading;
}

TEST_F(HudTest, APanelFlashesAndDeletesItself) {
    RunCommands(scene.get(), "Create ZObjPanel \"*diffuse ff0000 *delay 0.3 *type 1\" as 번쩍");
    auto* flash = dynamic_cast<ZObjPanel*>(scene->FindObject("번쩍"));
    ASSERT_NE(flash, nullptr);
    // No update runs between making the panels and these checks, so this clock value is also their
    // starting time.
    const float now = ZTheActionMap().RealClock();
    EXPECT_EQ(flash->AlphaAt(now), 255); // type 1 starts at full strength
    // Halfway through 0.3 s the strength is 255 x 0.5 = 127.5, cut down to 127.
    EXPECT_EQ(flash->AlphaAt(now + 0.15f), 127);
    EXPECT_EQ(flash->AlphaAt(now + 0.31f), 0);
    EXPECT_EQ(flash->Colour(), 0xFF0000u);
    RunCommands(scene.get(), "Create ZObjPanel \"\" as 천천히");
    auto* slow = dynamic_cast<ZObjPanel*>(scene->FindObject("천천히"));
    ASSERT_NE(slow, nullptr);
    EXPECT_EQ(slow->AlphaAt(now), 0); // type 0 rises from nothing over 2 s, then falls
    EXPECT_EQ(slow->AlphaAt(now + 1.0f), 255);
    EXPECT_EQ(slow->AlphaAt(now + 1.5f), 127);
    // Half a second is longer than the first panel's 0.3 s and shorter than the second's 2 s. The
    // first has deleted itself, so it is looked up by name and its old pointer is not touched.
    Run(30);
    EXPECT_EQ(scene->FindObject("번쩍"), nullptr);
    EXPECT_NE(scene->FindObject("천천히"), nullptr);
}

} // namespace
} // namespace dusk::test
