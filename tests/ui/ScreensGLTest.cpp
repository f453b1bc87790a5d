// The diary's and the phone's texts through the GL video device under Xvfb, compared with the
// same font drawing the expected text alone on the same device (within a small tolerance).
#include <SDL.h>

#include "platform/ZSdlWindow.h"
#include "plugin/video/ZD3DDevice.h"
#include "tests/ui/ScreensFixture.h"
#include "tests/video/VideoPicture.h"
#include "ui/ZObjHandphone.h"

namespace dusk::test {
namespace {

constexpr int32_t kTolerance = 8;

class ScreensGLTest : public ScreensTest {
  protected:
    bool OpenDevice() override {
        window = OpenTestWindow(W, H);
        if (!window)
            return false;
        descriptor = std::make_unique<ZD3DDevice>("test renderer");
        gl.reset(
            static_cast<ZD3DDevice*>(descriptor->Create("WindowMode", ZWindowFromSdl(window))));
        video = gl.get();
        return gl != nullptr;
    }
    void CloseDevice() override {
        video = nullptr;
        gl.reset();
        descriptor.reset();
        if (window)
            CloseTestWindow(window);
        window = nullptr;
    }
    std::vector<uint8_t> Grey() override {
        dusk::test::Picture p;
        p.width = gl->GetWidth();
        p.height = gl->GetHeight();
        p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
        EXPECT_TRUE(gl->ReadPicture(p.rgb.data()));
        last = p;
        std::vector<uint8_t> out(size_t(W) * H, 0);
        for (int32_t y = 0; y < std::min(H, p.height); ++y)
            for (int32_t x = 0; x < std::min(W, p.width); ++x)
                out[size_t(y) * W + x] = p.At(x, y)[1];
        return out;
    }
    void Keep(const char* name) { SavePng(PictureDir() + "/" + name, last); }

    SDL_Window* window = nullptr;
    std::unique_ptr<ZD3DDevice> descriptor, gl;
    dusk::test::Picture last;
};

TEST_F(ScreensGLTest, TheChosenPageAndItsRowAreDrawnAsTheFontDrawsThem) {
    PickUp("다이어리");
    PickUp("창고 열쇠");
    OpenDiary();
    ClickAt(150, RowY(1));
    ASSERT_NE(Diary()->Selected(), nullptr);
    MoveTo(150, 420);
    Run(30);
    const std::vector<uint8_t> shown = Picture();
    Keep("diary_gl_memo.png");
    // Seven lines start (10 - 7) / 2 - 1 = 0 rows down: dark text on the paper.
    const std::vector<uint8_t> first = FontAlone(320 + 36, 240 - 60, "창고 열쇠는 경비실 서");
    Compared c = Compare(shown, first, 320 + 36, 240 - 60, 140, 16, kTolerance, 255);
    EXPECT_GT(c.lit, 40);
    EXPECT_EQ(c.different, 0);
    // Not hovered: half grey.
    const std::vector<uint8_t> row = FontAlone(90, 120 + 4, "> 창고 열쇠", 0xFF808080);
    c = Compare(shown, row, 90, 124, 200, 16, kTolerance, 255);
    EXPECT_GT(c.lit, 20);
    EXPECT_EQ(c.different, 0) << "the chosen row";
}

TEST_F(ScreensGLTest, AFourLineMemoStartsTwoRowsDownAndLongTextsShowTheirPage) {
    Start(ManyPages());
    PickUp("다이어리");
    PickUp("네 줄");
    PickUp("긴 문서");
    OpenDiary();
    ClickAt(150, RowY(1));
    EXPECT_EQ(Diary()->LineCount(), 4);
    MoveTo(150, 420);
    Run(30);
    std::vector<uint8_t> shown = Picture();
    Keep("diary_gl_four_lines.png");
    const std::vector<uint8_t> first = FontAlone(320 + 36, 240 - 60 + 36, "하나");
    Compared c = Compare(shown, first, 320 + 36, 240 - 60 + 36, 30, 16, kTolerance, 255);
    EXPECT_GT(c.lit, 20);
    EXPECT_EQ(c.different, 0);
    ClickAt(140 + 28, 70); // the document tab
    ClickAt(150, RowY(1));
    ASSERT_EQ(Diary()->LineCount(), 25);
    ClickAt(510, 390); // the second text page
    MoveTo(150, 420);
    Run(30);
    shown = Picture();
    Keep("diary_gl_document.png");
    const std::vector<uint8_t> eleventh = FontAlone(320 + 36, 240 - 60, "줄 11");
    c = Compare(shown, eleventh, 320 + 36, 240 - 60, 60, 16, kTolerance, 255);
    EXPECT_GT(c.lit, 20);
    EXPECT_EQ(c.different, 0);
    const std::vector<uint8_t> indicator = FontAlone(320 + 125, 240 + 150, "02/03", 0xFF808080);
    c = Compare(shown, indicator, 320 + 125, 240 + 150, 40, 16, kTolerance, 255);
    EXPECT_GT(c.lit, 20);
    EXPECT_EQ(c.different, 0);
}

} // namespace
} // namespace dusk::test
