// Text drawn by the game's fonts through the software rasteriser, compared with FreeType's own
// rendering of the same string at the same size from the same font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "tests/software/SoftwareTestUtil.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/NanumFont.h"
#include "tests/ui/PictureScene.h"
#include "tests/ui/UiFixture.h"
#include "tools/fontmake/FontRaster.h"
#include "ui/ZGlyphFont.h"
#include "ui/ZTextFont.h"

namespace {

constexpr uint32_t AddPointSample = (1u << ZDraw::BlendShift) | ZDraw::PointSample;
constexpr int32_t W = 640, H = 480; // design units are pixels here

// The same line in the game's CP949 and in UTF-8 for FreeType.
const char* const LineCp949 = "오늘 밤, 학교에 혼자 남았다.";
const char* const LineUtf8 = reinterpret_cast<const char*>(u8"오늘 밤, 학교에 혼자 남았다.");

// Draws FreeType's glyphs of a text into a grey picture, cut to cells of the given size.
struct Expected {
    std::vector<uint8_t> grey = std::vector<uint8_t>(size_t(W) * H, 0);
    void Glyph(const fontmake::Glyph& g, int32_t cellX, int32_t cellY, int32_t penInCell,
               int32_t baseline, int32_t cellW, int32_t cellH, int32_t firstColumn) {
        for (int32_t y = 0; y < g.rows; ++y)
            for (int32_t x = 0; x < g.width; ++x) {
                const int32_t cx = penInCell + g.left + x, cy = baseline - g.top + y;
                if (cx < firstColumn || cx >= cellW || cy < 0 || cy >= cellH)
                    continue;
                const int32_t px = cellX + cx, py = cellY + cy;
                if (px >= 0 && px < W && py >= 0 && py < H) {
                    uint8_t& p = grey[size_t(py) * W + px];
                    p = std::max(p, g.At(x, y));
                }
            }
    }
};

std::string PicturePath(const char* name) {
    const std::string dir = dusk::test::BinDir() + "/test-pictures";
    ::mkdir(dir.c_str(), 0755);
    return dir + "/" + name;
}

void SaveGrey(const std::string& path, const std::vector<uint8_t>& grey) {
    ZPixelLayout layout;
    std::vector<uint16_t> pixels(grey.size());
    for (size_t i = 0; i < grey.size(); ++i)
        pixels[i] = layout.FromRgb(grey[i], grey[i], grey[i]);
    softtest::SavePng(path, pixels.data(), W, H, layout);
}

// Pixels where one picture is lit (above half) and the other is not.
int32_t LitDifferences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int32_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += (a[i] > 127) != (b[i] > 127);
    return n;
}

TEST(FontPictures, GlyphFontLineIsFreeTypesOneBitRendering) {
    NANUM_OR_SKIP();
    fontmake::Face face;
    ASSERT_TRUE(face.Open(nanum::Font("NanumGothic.ttf")));
    PictureScene scene(W, H);
    ZGlyphFont font(&scene.renderer);
    font.glyphs = fontmake::MakeFnt(face, fontmake::DefaultFntPixels);
    font.drawFlags = AddPointSample;
    const float advance = font.DrawText(scene.view.get(), 20, 30, LineCp949);

    Expected expected;
    const fontmake::CellPlacement at = fontmake::FntPlacement(face);
    int32_t pen = 20;
    for (uint32_t c : nanum::Decode(LineUtf8)) {
        fontmake::Glyph g;
        if (c != ' ' && face.Render(c, true, g))
            expected.Glyph(g, pen, 30, at.left, at.baseline, 16, 16, 1);
        pen += c < 128 ? 6 : 12;
    }
    EXPECT_FLOAT_EQ(advance, float(pen - 20));
    const auto picture = scene.Grey();
    SaveGrey(PicturePath("glyphfont_line.png"), picture);
    SaveGrey(PicturePath("glyphfont_line_freetype.png"), expected.grey);
    EXPECT_EQ(LitDifferences(picture, expected.grey), 0);
}

// The quads a recording device was given, composed exactly onto a black grey picture: each
// pixel takes the texel under its centre from the last picture sent to the quad's texture, and
// lit pixels add up to the brightest. The software rasteriser keeps textures at 128 x 128, so
// the text cache's 256 x 256 pages are checked this way, texel for pixel.
std::vector<uint8_t> Compose(const FakeVideoDevice& device) {
    std::vector<uint8_t> out(size_t(W) * H, 0);
    for (const auto& polygon : device.polygons) {
        const int32_t handle = int32_t(polygon.drawFlags & ZDraw::TextureMask);
        const FakeVideoDevice::Upload* page = nullptr;
        for (const auto& u : device.uploads)
            if (u.handle == handle)
                page = &u;
        if (!page || polygon.count != 4)
            continue;
        const ZVertex &a = polygon.vertices[0], &b = polygon.vertices[2];
        const int32_t tw = page->header.width, th = page->header.height;
        const int32_t stride = (tw + 3) & ~3;
        for (int32_t py = int32_t(a.sy); py < int32_t(b.sy); ++py)
            for (int32_t px = int32_t(a.sx); px < int32_t(b.sx); ++px) {
                const float u = a.u + (px - a.sx + 0.5f) / (b.sx - a.sx) * (b.u - a.u);
                const float v = a.v + (py - a.sy + 0.5f) / (b.sy - a.sy) * (b.v - a.v);
                const int32_t tx = int32_t(u * tw), ty = int32_t(v * th);
                if (px < 0 || px >= W || py < 0 || py >= H || tx < 0 || tx >= tw || ty < 0 ||
                    ty >= th)
                    continue;
                uint8_t& p = out[size_t(py) * W + px];
                p = std::max(p, page->pixels[size_t(ty) * stride + tx]);
            }
    }
    return out;
}

// A ".zft" line drawn by the game and by FreeType with the advances the font file records.
void CompareTextFont(int32_t depth, std::vector<uint8_t>& picture, std::vector<uint8_t>& want) {
    fontmake::Face face;
    ASSERT_TRUE(face.Open(nanum::Font("NanumGothicBold.ttf")));
    constexpr int32_t Cell = 18;
    RecordingScene scene(W, H);
    ZTextFont font(&scene.renderer);
    ASSERT_TRUE(font.LoadBytes(fontmake::MakeZft(face, Cell, depth)));
    ASSERT_NE(font.Queue(20, 60, LineCp949, AddPointSample, 0xFFFFFFFF), nullptr);
    ASSERT_LT(font.records[0]->width, ZTextFont::RowLimit); // one piece
    font.Upload();
    font.DrawAll(scene.view.get());

    Expected expected;
    fontmake::PixelsForCell(face, Cell);
    const fontmake::CellPlacement at = fontmake::CellTopPlacement(face);
    int32_t pen = 20;
    for (uint32_t c : nanum::Decode(LineUtf8)) {
        if (c == ' ') {
            pen += ZTextFont::SpaceAdvance;
            continue;
        }
        fontmake::Glyph g;
        ASSERT_TRUE(face.Render(c, depth == 1, g));
        expected.Glyph(g, pen, 60, at.left, at.baseline, Cell, Cell, 0);
        pen += std::max(1, g.advance);
    }
    EXPECT_EQ(font.records[0]->width, pen - 20);
    picture = Compose(scene.device);
    want = expected.grey;
}

TEST(FontPictures, OneBitTextFontLineIsFreeTypesRendering) {
    NANUM_OR_SKIP();
    std::vector<uint8_t> picture, want;
    CompareTextFont(1, picture, want);
    SaveGrey(PicturePath("textfont1_line.png"), picture);
    EXPECT_EQ(LitDifferences(picture, want), 0);
}

TEST(FontPictures, FourBitTextFontLineIsFreeTypesRenderingWithinTolerance) {
    NANUM_OR_SKIP();
    std::vector<uint8_t> picture, want;
    CompareTextFont(4, picture, want);
    SaveGrey(PicturePath("textfont4_line.png"), picture);
    SaveGrey(PicturePath("textfont4_line_freetype.png"), want);
    // Four bits keep 16 levels; glyph boxes that overlap may lose a
    // neighbour's faint edge pixel, since every non-zero byte writes both of its pixels.
    int64_t total = 0;
    int32_t far = 0, lit = 0;
    for (size_t i = 0; i < picture.size(); ++i) {
        const int32_t d = std::abs(int32_t(picture[i]) - int32_t(want[i]));
        total += d;
        far += d > 16;
        lit += want[i] > 0;
    }
    ASSERT_GT(lit, 500);
    EXPECT_LT(double(total) / lit, 10.0);
    EXPECT_LE(far, lit / 100);
}

} // namespace
