#include <gtest/gtest.h>

#include <cstring>

#include "devices/ZInputDevice.h"
#include "net/ZNetDevice.h"
#include "net/ZObjNetParser.h"
#include "render/ZCurrentRenderer.h"
#include "tests/software/SoftwareTestUtil.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/PictureScene.h"
#include "ui/ZGlyphFont.h"
#include "world/ZWorld.h"

namespace {

constexpr int32_t W = 640, H = 480;

// Saved beside the programs for looking at (a test's own temporary folder is gone afterwards).
void SavePicture(const char* name, const std::vector<uint8_t>& grey) {
    ZPixelLayout layout;
    std::vector<uint16_t> pixels(grey.size());
    for (size_t i = 0; i < grey.size(); ++i)
        pixels[i] = layout.FromRgb(grey[i], grey[i], grey[i]);
    softtest::SavePng(dusk::test::BinDir() + "/" + name, pixels.data(), W, H, layout);
}

// Rows [top, top + 16) of two pictures are the same, and something is lit there.
void ExpectSameRows(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int32_t top) {
    int32_t lit = 0, different = 0;
    for (int32_t y = top; y < top + 16; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const size_t i = size_t(y) * W + x;
            lit += a[i] > 0;
            different += a[i] != b[i];
        }
    EXPECT_GT(lit, 20) << "row " << top;
    EXPECT_EQ(different, 0) << "row " << top;
}

} // namespace

// In the game the parser lists the players with their latencies at the right and, while the
// input line is open, the chat list and the line being typed with its cursor.
TEST(NetParserDraw, PlayersChatAndTheInputLineInTheirPlaces) {
    // The parser reads the demo's font from the data folder of the build.
    dusk::test::ScopedChdir inBin(dusk::test::BinDir());
    PictureScene scene(W, H);
    ZSetCurrentRenderer(&scene.renderer);
    ZWorld world;
    ZNetDevice device;
    auto* parser = static_cast<ZObjNetParser*>(ZObjNetParser().Create(""));
    parser->SetDevices(&device, nullptr);
    world.AddObject(parser, true);
    world.NameObject(parser, "네트워크");
    world.SendMessage("네트워크", "네트워크", "켬");
    world.SendMessage("네트워크", "게임시작", "");
    ZNetPlayer me;
    me.kind = znet::kPlayerInSession;
    std::strcpy(me.name, "철수");
    device.PushPlayer(me);
    world.Frame(0.01f, 0);
    // Enter opens the input line, then a line is typed; the cursor follows it in the blink's
    // lit half.
    struct Typing : ZInputDevice {
        std::vector<int32_t> codes{13, 0, 'a', 'b', 0xA1B0 /* 가: lead byte low */};
        size_t next = 0;
        int32_t Query(int32_t kind, int32_t index) override {
            if (kind != 3 || index != 0 || next >= codes.size())
                return 0;
            return codes[next++];
        }
    } enter;
    parser->SetDevices(&device, &enter);
    while (parser->Clock() < 0.5f) // 1.2 x clock has a fraction above 0.5
        world.Frame(0.01f, 0);
    ASSERT_TRUE(parser->InputOpen());
    ASSERT_STREQ(parser->InputLine(), "ab가");
    parser->Draw(scene.view.get());
    const auto picture = scene.Grey();
    SavePicture("netparser.png", picture);

    PictureScene expected(W, H);
    ZGlyphFont font(&expected.renderer);
    ASSERT_TRUE(font.Load("data/misc/돋음12.fnt"));
    font.drawFlags = ZObjNetParser::kFontFlags;
    font.colour = ZObjNetParser::kListColour;
    font.DrawText(expected.view.get(), 440, 10, "< 철수 > Latency : 0");
    font.colour = ZObjNetParser::kInputColour;
    font.DrawText(expected.view.get(), 20, 310, "ab가_");
    const auto reference = expected.Grey();
    ExpectSameRows(picture, reference, 10);
    ExpectSameRows(picture, reference, 310);
    ZSetCurrentRenderer(nullptr);
}
