// Korean typed into the chat box through the IME device: SDL's text-editing and text-input
// events (what an input method sends) go through SDL's own queue into the device; the syllable
// being composed is drawn at the cursor and the finished line is CP949 bytes through the echo
// command and a saved game.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

#include "platform/ZSdlWindow.h"
#include "app/ZGameScene.h"
#include "app/ZGameState.h"
#include "platform/ZMessages.h"
#include "plugin/input/ZImeDevice.h"
#include "render/ZCurrentRenderer.h"
#include "tests/input/InputTestSupport.h"
#include "tests/software/SoftwareTestUtil.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/PictureScene.h"
#include "ui/ZActionMap.h"
#include "ui/ZGlyphIndex.h"
#include "ui/ZObjChatBox.h"
#include "world/ZCommands.h"

namespace dusk::test {
namespace {

constexpr int32_t W = 640, H = 480; // design units are pixels here

std::string DemoFont() {
    return BinDir() + "/data/misc/돋음12.fnt"; // the CP949 name fontmake wrote
}

bool Exists(const std::string& path) {
    struct stat s;
    return ::stat(path.c_str(), &s) == 0;
}

// What the chat box must show, built from the font's own glyph cells: each character's cell at
// the pen, the pen moving on by the cell's width as the proportional glyph font does.
struct Reference {
    const ZGlyphFont& font;
    std::vector<uint8_t> lit = std::vector<uint8_t>(size_t(W) * H, 0);

    float Text(float x, float y, const char* text) {
        const float start = x;
        for (const char* p = text; *p;) {
            const ZCharacter c = ZNextCharacter(p);
            p += c.length;
            int32_t width = ZGlyphFont::SpaceWidth;
            if (c.code != ' ') {
                uint8_t cell[16][16];
                font.RenderGlyph(ZGlyphIndex(c.code, false), cell);
                int32_t right = 1;
                for (int32_t r = 0; r < 16; ++r)
                    for (int32_t col = 0; col < 16; ++col)
                        if (cell[r][col]) {
                            right = std::max(right, col);
                            // The cells' texture coordinates carry half a texel of the
                            // 64-texel page; the rasteriser's point sampling shows each
                            // cell one row higher.
                            const int32_t px = int32_t(x) + col, py = int32_t(y) + r - 1;
                            if (px >= 0 && px < W && py >= 0 && py < H)
                                lit[size_t(py) * W + px] = 1;
                        }
                width = right + 4;
            }
            x += float(width - 3);
        }
        return x - start;
    }
};

class ChatImeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Exists(DemoFont()))
            GTEST_SKIP() << "the demo font is not built (" << BinDir() << "/data/misc)";
        dir = std::make_unique<TempDir>();
        ASSERT_TRUE(WriteFile(dir->File("data/script/_duskhall.scp"), "ScriptMain() { }\n"));
        chdir = std::make_unique<ScopedChdir>(dir->Path());
        ime.reset(static_cast<ZImeDevice*>(prototype.Create("", ZWindowFromSdl(window.Get()))));
        ZTheActionMap().SetIme(ime.get());
        ZSetCurrentRenderer(&picture.renderer);
        scene = std::make_unique<ZGameScene>(&picture.renderer);
        scene->Message("게임시작", "시작");
        RunCommands(scene.get(), "create ZObjChatBox \"\" as 채팅");
        chat = dynamic_cast<ZObjChatBox*>(scene->FindObject("채팅"));
        ASSERT_NE(chat, nullptr);
        ASSERT_TRUE(chat->Font()->Load(DemoFont().c_str()));
        scene->SendMessage("채팅", "turn", "on");
        Run(1);
    }
    void TearDown() override {
        scene.reset();
        ZSetCurrentRenderer(nullptr);
        ZTheActionMap().SetIme(nullptr);
        while (ZTheActionMap().Depth() > 0)
            ZTheActionMap().PopInputOwner();
        ime.reset();
        chdir.reset();
        dir.reset();
    }
    void Run(int updates) {
        for (int i = 0; i < updates; ++i)
            scene->Update(1.0f / 60.0f);
    }
    // Plain characters reach the device as the window's character messages.
    void TypeAscii(const char* text) {
        for (const char* p = text; *p; ++p)
            ime->OnMessage(ZMsg::Char, uint8_t(*p), 1);
    }
    std::vector<uint8_t> Picture(const char* name) {
        picture.view->BeginFrame(0);
        chat->Draw(picture.view.get());
        std::vector<uint8_t> grey = picture.Grey();
        ZPixelLayout layout;
        softtest::SavePng(PicturePath(name), picture.device.Pixels(), W, H, layout);
        std::vector<uint8_t> lit(grey.size());
        for (size_t i = 0; i < grey.size(); ++i)
            lit[i] = grey[i] > 100;
        return lit;
    }
    static std::string PicturePath(const char* name) {
        const std::string d = BinDir() + "/test-pictures";
        ::mkdir(d.c_str(), 0755);
        return d + "/" + name;
    }
    // The chat box's picture: its lines newest lowest, then the input line and what follows it.
    std::vector<uint8_t> Expected(const char* input, const char* atCursor) {
        Reference ref{*chat->Font()};
        for (int32_t k = 0; k < ZObjChatBox::ShownLines; ++k)
            if (const char* line = chat->Lines().Newest(k))
                ref.Text(20, 400 - 20.0f * k, line);
        const float advance = ref.Text(119, 443, input);
        ref.Text(119 + advance, 443, atCursor);
        return ref.lit;
    }

    InputWindow window;
    ZImeDevice prototype;
    std::unique_ptr<ZImeDevice> ime;
    PictureScene picture{W, H};
    std::unique_ptr<TempDir> dir;
    std::unique_ptr<ScopedChdir> chdir;
    std::unique_ptr<ZGameScene> scene;
    ZObjChatBox* chat = nullptr;
};

int32_t Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int32_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

TEST_F(ChatImeTest, CompositionIsDrawnAtTheCursorAndReplacedAsKeysArrive) {
    TypeAscii("hi ");
    PushTextEditing(Utf8(u8"ㅇ"));
    PushTextEditing(Utf8(u8"아"));
    PushTextEditing(Utf8(u8"안"));
    PushTextInput(Utf8(u8"안"));
    PushTextEditing(Utf8(u8"ㄴ"));
    PushTextEditing(Utf8(u8"녀"));
    PushTextEditing(Utf8(u8"녕"));
    Run(1);
    EXPECT_STREQ(chat->Input(), "] hi 안");
    char composing[3];
    chat->Composition(composing);
    EXPECT_STREQ(composing, "녕");
    const auto first = Picture("chat_composing_1.png");
    int32_t litCount = 0;
    for (uint8_t v : first)
        litCount += v;
    EXPECT_GT(litCount, 100);
    EXPECT_EQ(Differences(first, Expected("] hi 안", "녕")), 0);

    // A backspace inside the syllable: the input method sends the shorter composition.
    PushTextEditing(Utf8(u8"녀"));
    Run(1);
    const auto second = Picture("chat_composing_2.png");
    EXPECT_EQ(Differences(second, Expected("] hi 안", "녀")), 0);
    EXPECT_GT(Differences(first, second), 0) << "the half-made syllable was replaced";
}

TEST_F(ChatImeTest, TypedKoreanEndsAsCp949BytesThroughEchoAndSave) {
    const char* typed = "안녕 켂!"; // CP949 in this build; 켂 is the extended code 0xB141
    ASSERT_EQ(std::strlen(typed), 8u);
    EXPECT_EQ(uint8_t(typed[5]), 0xB1);
    EXPECT_EQ(uint8_t(typed[6]), 0x41);
    PushTextEditing(Utf8(u8"안"));
    PushTextInput(Utf8(u8"안"));
    PushTextEditing(Utf8(u8"녕"));
    PushTextInput(Utf8(u8"녕"));
    TypeAscii(" ");
    PushTextEditing(Utf8(u8"켂"));
    PushTextInput(Utf8(u8"켂"));
    PushTextEditing("");
    TypeAscii("!");
    Run(1);
    EXPECT_EQ(std::string(chat->Input()), std::string("] ") + typed);
    // The extended syllable has no cell of its own: it takes glyph 0.
    EXPECT_EQ(ZGlyphIndex(0xB141, false), 0);
    // The cursor has not blinked yet, so nothing follows the text.
    EXPECT_EQ(Differences(Picture("chat_extended.png"),
                          Expected((std::string("] ") + typed).c_str(), "")),
              0);

    // Backspace takes the whole extended syllable, though its trail byte is a letter.
    TypeAscii("\b");
    Run(1);
    TypeAscii("\b");
    Run(1);
    EXPECT_EQ(std::string(chat->Input()), "] 안녕 ");
    PushTextInput(Utf8(u8"켂"));
    TypeAscii("!\r");
    Run(1);
    EXPECT_EQ(std::string(chat->Lines().Newest(0)), std::string("[나야] ") + typed);
    EXPECT_STREQ(chat->Input(), "] ");

    ASSERT_TRUE(scene->SaveScene(1));
    const std::string saved = ReadFile(dir->File("save/zsav1.sav"));
    EXPECT_NE(saved.find(std::string("문자출력 [나야] ") + typed), std::string::npos);
    ASSERT_TRUE(scene->LoadScene(1));
    Run(1);
    auto* loaded = dynamic_cast<ZObjChatBox*>(scene->FindObject("채팅"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::string(loaded->Lines().Newest(0)), std::string("[나야] ") + typed);
}

TEST_F(ChatImeTest, EscapeClosesAndTheInputLineIsNoLongerDrawn) {
    TypeAscii("\x1B");
    Run(1);
    EXPECT_EQ(ZTheActionMap().Depth(), 0);
    Reference lines{*chat->Font()};
    lines.Text(20, 400, "어서오세요");
    EXPECT_EQ(Differences(Picture("chat_closed.png"), lines.lit), 0);
}

} // namespace
} // namespace dusk::test
