// Pictures of the software rasteriser, checked pixel for pixel against images built from its
// drawing rules.
#include <gtest/gtest.h>

#include "plugin/software/ZSoftwareDevice.h"
#include "plugin/software/ZSpanWalker.h"
#include "tests/software/SoftwareTestUtil.h"
#include "tests/support/TestSupport.h"

using softtest::Coverage;
using softtest::Image;
using softtest::Lines;
using softtest::Polygon;
using softtest::Vertex;

namespace {

// Each suite only names a group of tests on the shared threaded fixture. GetParam() is handed to
// ZSoftwareDevice as its thread count, while the expected pictures never depend on it, so
// splitting the work over threads must not change a pixel.
class SoftwareBlending : public softtest::ThreadsTest {};
class SoftwareLines : public softtest::ThreadsTest {};
class SoftwareSpans : public softtest::ThreadsTest {};
class SoftwareTextures : public softtest::ThreadsTest {};

constexpr uint32_t Additive = ZDraw::Blend(ZDraw::BlendAdd);

// One polygon and the picture it must leave. The points stay in drawing order, since some cases
// differ only in winding or in the starting vertex.
struct CoverageCase {
    const char* name;
    std::vector<ZVertex> points;
    std::string expected;
};

// Draws one untextured polygon on a fresh device, so nothing from an earlier case can show, and
// returns its coverage as text. The points are taken by value because the device wants pointers to
// mutable vertices; they stay valid since the vector is not resized once the pointers are taken.
std::string Draw(int w, int h, std::vector<ZVertex> points, int threads) {
    ZSoftwareDevice device(w, h, ZPixelLayout(), threads);
    std::vector<ZVertex*> list;
    for (ZVertex& p : points)
        list.push_back(&p);
    // The list ends in a null pointer that the count leaves out. An empty polygon therefore
    // becomes a lone null with count 0.
    list.push_back(nullptr);
    device.DrawPolygon(list.data(), 0, static_cast<int32_t>(points.size()));
    return Coverage(device.Pixels(), w, h);
}

TEST_P(SoftwareSpans, FlatPolygonsCoverTheRowsAndColumnsTheWalkGives) {
    // The slanted side runs from (8,1) to (1,8), so row y covers columns 1 to 9 - y: eight pixels
    // on row 1, one on row 8. Three cases share this picture to show that neither winding nor the
    // first vertex matters.
    const std::string rightTriangle = Lines({
        "..........",
        ".########.",
        ".#######..",
        ".######...",
        ".#####....",
        ".####.....",
        ".###......",
        ".##.......",
        ".#........",
        "..........",
    });
    // The edge walk can be checked by hand. The two-vertex line moves half a column per row,
    // giving x = 1, 1.5, 2, 2.5 and so on, and halves round up to columns 1, 2, 2, 3. In the last
    // case the sloping edge gains two columns a row from (-4,-3), so it has reached x = 2 on row 0
    // and three pixels are lit there.
    const std::vector<CoverageCase> cases = {
        {"flat top", {Vertex(1, 1), Vertex(8, 1), Vertex(1, 8)}, rightTriangle},
        {"other winding", {Vertex(1, 8), Vertex(8, 1), Vertex(1, 1)}, rightTriangle},
        {"started elsewhere", {Vertex(8, 1), Vertex(1, 8), Vertex(1, 1)}, rightTriangle},
        // Vertex y rounds to its scan line (0.6 -> 1, 3.5 -> 4, 6.4 -> 6); x steps in 16.16
        // along each edge and rounds to the nearest column.
        {"fractional",
         {Vertex(2.4f, 0.6f), Vertex(7.6f, 3.5f), Vertex(0.5f, 6.4f)},
         Lines({
             "..........",
             "..#.......",
             "..###.....",
             "..#####...",
             ".########.",
             ".####.....",
             ".#........",
             "..........",
             "..........",
             "..........",
         })},
        {"quad, both ends of every span and row included",
         {Vertex(2, 2), Vertex(6, 2), Vertex(6, 4), Vertex(2, 4)},
         Lines({
             "..........",
             "..........",
             "..#####...",
             "..#####...",
             "..#####...",
             "..........",
             "..........",
             "..........",
             "..........",
             "..........",
         })},
        {"flat on one scan line",
         {Vertex(3, 5), Vertex(7, 5), Vertex(5, 5)},
         Lines({
             "..........",
             "..........",
             "..........",
             "..........",
             "..........",
             "...#####..",
             "..........",
             "..........",
             "..........",
             "..........",
         })},
        {"two vertices: one pixel a row",
         {Vertex(1, 1), Vertex(4, 7)},
         Lines({
             "..........",
             ".#........",
             "..#.......",
             "..#.......",
             "...#......",
             "...#......",
             "....#.....",
             "....#.....",
             "..........",
             "..........",
         })},
        {"cut at the buffer's edges",
         {Vertex(-4, -3), Vertex(12, 5), Vertex(-4, 13)},
         Lines({
             "###.......",
             "#####.....",
             "#######...",
             "#########.",
             "##########",
             "##########",
             "##########",
             "#########.",
             "#######...",
             "#####.....",
         })},
    };
    // The name is printed with a mismatch, and EXPECT lets the remaining cases run after one
    // fails.
    for (const CoverageCase& c : cases)
        EXPECT_EQ(Draw(10, 10, c.points, GetParam()), c.expected) << c.name;
}

TEST_P(SoftwareSpans, PolygonsEntirelyOutsideOrEmptyDrawNothing) {
    // A polygon without vertices supplies the reference picture, so this also covers the empty
    // list.
    const std::string blank = Draw(6, 6, {}, GetParam());
    // These lie in turn beyond the top-left corner, below the last row and right of the last
    // column. The third still crosses rows 0 to 5, so it has to be rejected by column rather than
    // by row.
    EXPECT_EQ(Draw(6, 6, {Vertex(-9, -9), Vertex(-2, -9), Vertex(-2, -1)}, GetParam()), blank);
    EXPECT_EQ(Draw(6, 6, {Vertex(1, 7), Vertex(5, 7), Vertex(3, 20)}, GetParam()), blank);
    EXPECT_EQ(Draw(6, 6, {Vertex(7, 0), Vertex(20, 0), Vertex(9, 5)}, GetParam()), blank);
    // Stray values neither crash nor draw outside.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // No picture is expected of these two calls. They put NaN, infinities and values far beyond
    // the range of a 32-bit integer through the conversion from float to rows and columns.
    Draw(6, 6, {Vertex(nan, 1), Vertex(5, nan), Vertex(inf, -inf)}, GetParam());
    Draw(6, 6, {Vertex(-1e30f, -1e30f), Vertex(1e30f, 2), Vertex(3, 1e30f)}, GetParam());
}

TEST_P(SoftwareSpans, UntexturedPolygonsInterpolateTheVertexColours) {
    ZSoftwareDevice device(9, 1, ZPixelLayout(), GetParam());
    // Red 0 -> 255 across one span of 9 pixels: 16.16 steps of 255/8.
    Polygon span{Vertex(0, 0, 0.5f, 0xFF000000), Vertex(8, 0, 0.5f, 0xFFFF0000)};
    // Two vertices on one scan line are enough for a span, with one colour at each end.
    device.DrawPolygon(span.List(), 0, span.Count());
    const ZPixelLayout& layout = device.Layout();
    // Nine pixels have eight steps between them because both end columns are drawn. The shift
    // below truncates: x = 4 gives 127.5, so 127, and x = 8 gives exactly 255.
    const int64_t step = (int64_t(255) << 16) / 8;
    for (int x = 0; x < 9; ++x) {
        uint32_t red = static_cast<uint32_t>((step * x) >> 16);
        EXPECT_EQ(device.Pixels()[x], layout.FromRgb(red, 0, 0)) << x;
    }
}

// A 128 x 128 image whose every texel differs from its neighbours.
Image PatternImage() {
    // Red and green alone would not tell neighbours apart once cut to 5 bits, as they change only
    // every fourth texel. Blue does: (x ^ y) * 8 keeps the low five bits of x ^ y, which change
    // with each step in x or y. The cast wraps it at 256, so texel (32, 0) has blue 0 again.
    Image image(128, 128, 24);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            image.SetRgb(x, y, static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 2),
                         static_cast<uint8_t>((x ^ y) * 8));
    return image;
}

TEST_P(SoftwareTextures, AOneToOneQuadReproducesItsTexels) {
    ZSoftwareDevice device(128, 128, ZPixelLayout(), GetParam());
    Image image = PatternImage();
    int32_t handle = device.CreateTexture(image.Header(), 0);
    // 64 is the first handle of the range for ordinary textures, and this device has given out
    // none yet.
    ASSERT_EQ(handle, 64);
    device.UploadTexture(handle, image.Header(), image.pixels.data(), 0);
    // The corners are at 127, not 128, because the end pixels are included. A coordinate of 1
    // means texel 127, so one pixel is exactly one texel.
    Polygon quad{Vertex(0, 0, 0.5f, 0, 0, 0), Vertex(127, 0, 0.5f, 0, 1, 0),
                 Vertex(127, 127, 0.5f, 0, 1, 1), Vertex(0, 127, 0.5f, 0, 0, 1)};
    device.DrawPolygon(quad.List(), static_cast<uint32_t>(handle), quad.Count());
    const ZPixelLayout& layout = device.Layout();
    // Mismatches are counted and checked once, so a broken picture gives one failure instead of
    // thousands. The mask on blue repeats the wrap of the byte cast in PatternImage.
    int wrong = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            if (device.Pixels()[y * 128 + x] != layout.FromRgb(x * 2, y * 2, ((x ^ y) * 8) & 255))
                ++wrong;
    EXPECT_EQ(wrong, 0);
    // The path does not contain the thread count, so each run of this test replaces the picture of
    // the run before.
    softtest::SavePng(dusk::test::PictureDir() + "/software_quad_1to1.png", device.Pixels(), 128,
                      128);
}

TEST_P(SoftwareTextures, CuttingAtTheBufferEdgesKeepsEveryTexelInPlace) {
    // The same quad drawn whole into a large buffer and cut by the left and top edges of a
    // small one: the pixels that remain are the same.
    Image image = PatternImage();
    // The quad is skewed and its u goes up to 1.3, past the wrap, so the steps along its edges are
    // uneven. If cutting restarted the steps at the buffer's edge instead of advancing them, the
    // texels would shift.
    auto draw = [&](ZSoftwareDevice& device, float x0, float y0) {
        int32_t handle = device.CreateTexture(image.Header(), 0);
        device.UploadTexture(handle, image.Header(), image.pixels.data(), 0);
        Polygon quad{Vertex(x0, y0, 0.5f, 0, 0.1f, 0.2f),
                     Vertex(x0 + 117, y0 + 9, 0.5f, 0, 1.3f, 0.1f),
                     Vertex(x0 + 101, y0 + 90, 0.5f, 0, 1.1f, 0.9f),
                     Vertex(x0 - 3, y0 + 70, 0.5f, 0, 0.0f, 0.8f)};
        device.DrawPolygon(quad.List(), static_cast<uint32_t>(handle), quad.Count());
    };
    ZSoftwareDevice whole(200, 120, ZPixelLayout(), GetParam()),
        cut(60, 50, ZPixelLayout(), GetParam());
    draw(whole, 50, 20);
    draw(cut, -40, -10); // 90 columns left and 30 rows up of the whole one
    int wrong = 0;
    // Pixel (0, 0) of the small buffer is (90, 30) of the large one. The compared area, columns 90
    // to 149 and rows 30 to 79, lies wholly inside the quad, so textured pixels are compared
    // throughout, not background. The two buffers have row lengths of 60 and 200.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x)
            wrong += cut.Pixels()[y * 60 + x] != whole.Pixels()[(y + 30) * 200 + x + 90];
    EXPECT_EQ(wrong, 0);
}

TEST_P(SoftwareTextures, ALightMapAloneStepsItsOwnCoordinates) {
    // A face whose texture is missing keeps its light map: the light map takes the texture's
    // place with the light-map coordinates, whatever the texture coordinates say.
    ZSoftwareDevice device(128, 128, ZPixelLayout(), GetParam());
    Image image = PatternImage();
    int32_t handle = device.CreateTexture(image.Header(), ZTex::LightMap);
    device.UploadTexture(handle, image.Header(), image.pixels.data(), ZTex::LightMap);
    // The texture coordinates run from 5 to 9 and 3 to 7, four times too fast for a 1:1 picture,
    // while the light-map pair runs from 0 to 1. Stepping the wrong pair would therefore give a
    // different picture.
    Polygon quad{Vertex(0, 0, 0.5f, 0, 5, 3, 0, 0), Vertex(127, 0, 0.5f, 0, 9, 3, 1, 0),
                 Vertex(127, 127, 0.5f, 0, 9, 7, 1, 1), Vertex(0, 127, 0.5f, 0, 5, 7, 0, 1)};
    // The handle goes only into the light-map field. The low bits stay zero, which means no
    // texture.
    device.DrawPolygon(quad.List(), static_cast<uint32_t>(handle) << ZDraw::LightMapShift,
                       quad.Count());
    // The picture is compared with the stored texels, which leaves the colour conversion of the
    // upload out of this test. One index serves both, since buffer and texture are both 128 wide.
    const uint16_t* texels = device.Textures().Texels(handle);
    int wrong = 0;
    for (int i = 0; i < 128 * 128; ++i)
        wrong += device.Pixels()[i] != texels[i];
    EXPECT_EQ(wrong, 0);
}

TEST_P(SoftwareTextures, LightMapPagesKeepTheirOwnSize) {
    // A 128 x 256 page of light maps, every row its own colour: it stays 128 x 256, texel for
    // luxel, and a face whose light starts on an odd row (here row 1, under a textured face
    // and alone) takes exactly that row, never the row above it.
    ZSoftwareDevice device(128, 2, ZPixelLayout(), GetParam());
    const ZPixelLayout& layout = device.Layout();
    Image page(128, 256, 24);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 128; ++x)
            page.SetRgb(x, y, static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y),
                        static_cast<uint8_t>(255 - y));
    const int32_t light = device.CreateTexture(page.Header(), ZTex::LightMap);
    device.UploadTexture(light, page.Header(), page.pixels.data(), ZTex::LightMap);
    // This block is read again at the end of the test, after a second texture has been created and
    // uploaded. The light map's texels must therefore stay where they are when other textures are
    // added.
    const ZTexelBlock block = device.Textures().Block(light);
    // The size is asserted before the loop, which reads texels up to index 255 * 128 + 127; a
    // smaller block would be read past its end.
    ASSERT_EQ(block.Width(), 128);
    ASSERT_EQ(block.Height(), 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 128; ++x)
            ASSERT_EQ(block.texels[y * 128 + x], layout.FromRgb(x * 2, y, 255 - y));
    // Textures stay 128 x 128 whatever the image.
    Image white(64, 256, 24);
    // An all-white image makes the texels white however it is resampled, so under the texture the
    // light map alone decides the picture.
    std::fill(white.pixels.begin(), white.pixels.end(), 0xFF);
    const int32_t texture = device.CreateTexture(white.Header(), 0);
    device.UploadTexture(texture, white.Header(), white.pixels.data(), 0);
    EXPECT_EQ(device.Textures().Block(texture).Width(), 128);
    EXPECT_EQ(device.Textures().Block(texture).Height(), 128);

    // Light-map coordinates are scaled by the page's size less one: rows 1 and 2.
    const float v1 = 1.0f / 255.0f, v2 = 2.0f / 255.0f;
    for (bool alone : {false, true}) {
        SCOPED_TRACE(alone ? "light map alone" : "under a texture");
        // Both passes draw at depth 0.5 into the same device, so each begins a frame of its own.
        device.BeginFrame(0, 3, 1.0f);
        Polygon quad{Vertex(0, 0, 0.5f, 0, 0, 0, 0, v1), Vertex(127, 0, 0.5f, 0, 1, 0, 1, v1),
                     Vertex(127, 1, 0.5f, 0, 1, 1, 1, v2), Vertex(0, 1, 0.5f, 0, 0, 1, 0, v2)};
        // The texture handle sits in the low bits and the light-map handle above them. Leaving the
        // low bits at zero selects the light map alone.
        const uint32_t flags = (static_cast<uint32_t>(light) << ZDraw::LightMapShift) |
                               (alone ? 0u : static_cast<uint32_t>(texture));
        device.DrawPolygon(quad.List(), flags, quad.Count());
        const uint16_t white16 = layout.FromRgb(255, 255, 255);
        const ZSpanWalker products(layout);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 128; ++x) {
                // v1 * 255 is 1 and v2 * 255 is 2, so picture row 0 shows page row 1 and picture
                // row 1 shows page row 2.
                const uint16_t luxel = block.texels[(y + 1) * 128 + x];
                // Multiplying by white does not return the luxel unchanged, so the expected value
                // has to go through Modulate. A channel of 1 widens to 8, 8 * 255 / 256 is 7, and
                // cutting that back to 5 bits leaves 0.
                const uint16_t expected = alone ? luxel : products.Modulate(white16, luxel);
                ASSERT_EQ(device.Pixels()[y * 128 + x], expected) << x << "," << y;
            }
    }
}

TEST_P(SoftwareTextures, CoordinatesWrapAt128Texels) {
    ZSoftwareDevice device(128, 1, ZPixelLayout(), GetParam());
    Image image = PatternImage();
    int32_t handle = device.CreateTexture(image.Header(), 0);
    device.UploadTexture(handle, image.Header(), image.pixels.data(), 0);
    // u runs 0 -> 2 across 128 pixels: texel column 2x mod 128; v = -1 is 127 texels up, row 1.
    Polygon span{Vertex(0, 0, 0.5f, 0, 0, -1.0f), Vertex(127, 0, 0.5f, 0, 2, -1.0f)};
    device.DrawPolygon(span.List(), static_cast<uint32_t>(handle), span.Count());
    const uint16_t* texels = device.Textures().Texels(handle);
    // Column 63 reads texel 126 and column 64 starts again at texel 0, as 128 & 127 is 0. The row
    // follows from v = -1 being -127, and -127 & 127 is 1.
    for (int x = 0; x < 128; ++x)
        ASSERT_EQ(device.Pixels()[x], texels[1 * 128 + ((2 * x) & 127)]) << x;
}

TEST_P(SoftwareTextures, UploadSamplesTheNearestImagePixel) {
    const ZPixelLayout layout;
    // Nothing is drawn here, so the buffer can be tiny; only the stored texels are examined.
    ZSoftwareDevice device(4, 4, layout, GetParam());

    // 24-bit, 256 x 64: texel (i, j) from row i * 64 / 128, column j * 256 / 128.
    Image wide(256, 64, 24);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x)
            wide.SetRgb(x, y, static_cast<uint8_t>(x), static_cast<uint8_t>(y * 4), 7 << 3);
    int32_t a = device.CreateTexture(wide.Header(), 0);
    device.UploadTexture(a, wide.Header(), wide.pixels.data(), 0);
    const uint16_t* ta = device.Textures().Texels(a);
    // Across, every second image column is taken; down, each image row is used twice. Texel (5, 5)
    // comes from row 2, column 10, giving red 10 and green 8. The division truncates, so it never
    // reaches past the last row or column.
    for (int i = 0; i < 128; ++i)
        for (int j = 0; j < 128; ++j)
            ASSERT_EQ(ta[i * 128 + j], layout.FromRgb(j * 256 / 128, (i * 64 / 128) * 4, 56));

    // 8-bit, 3 x 5 (rows padded to 4 bytes): through the palette; the padding is never read.
    Image small(3, 5, 8);
    // The palette entry is filled in the order blue, green, red, which is why the expected colour
    // below names the same values in reverse.
    for (int k = 0; k < 256; ++k)
        small.Palette()[k] = ZRgbQuad{static_cast<uint8_t>(k), static_cast<uint8_t>(255 - k),
                                      static_cast<uint8_t>(k / 2), 0};
    // The indices run from 0 to 14 without repeating, so a texel taken from the wrong row or
    // column gets a different palette entry. Row(y) steps over the padding.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            small.Row(y)[x] = static_cast<uint8_t>(y * 3 + x);
    int32_t b = device.CreateTexture(small.Header(), 0);
    device.UploadTexture(b, small.Header(), small.pixels.data(), 0);
    const uint16_t* tb = device.Textures().Texels(b);
    for (int i = 0; i < 128; ++i) {
        for (int j = 0; j < 128; ++j) {
            // For i = 127 and j = 127 this is row 635 / 128 = 4 and column 381 / 128 = 2, so index
            // 14, the last pixel.
            int index = (i * 5 / 128) * 3 + j * 3 / 128;
            ASSERT_EQ(tb[i * 128 + j], layout.FromRgb(index / 2, 255 - index, index));
        }
    }

    // 32-bit images are taken but come out black.
    Image deep(8, 8, 32);
    int32_t c = device.CreateTexture(deep.Header(), 0);
    // The handle must be real: 32 bits is an accepted depth, unlike the 4-bit and 16-bit headers
    // that CreateTexture answers with 0.
    ASSERT_NE(c, 0);
    device.UploadTexture(c, deep.Header(), deep.pixels.data(), 0);
    for (int k = 0; k < 128 * 128; ++k)
        ASSERT_EQ(device.Textures().Texels(c)[k], 0);
}

// Light maps get handles 1 to 63 and ordinary textures start at 64. Zero is kept free because it
// reports a refusal here and means no texture in the draw flags.
TEST_P(SoftwareTextures, HandlesComeFromTheRangeTheFlagsAskFor) {
    ZSoftwareDevice device(4, 4, ZPixelLayout(), GetParam());
    Image image(16, 16, 24);
    EXPECT_EQ(device.CreateTexture(image.Header(), ZTex::LightMap), 1);
    EXPECT_EQ(device.CreateTexture(image.Header(), ZTex::LightMap), 2);
    EXPECT_EQ(device.CreateTexture(image.Header(), 0), 64);
    // Flags other than LightMap do not change the range, so this takes the next number after 64.
    EXPECT_EQ(device.CreateTexture(image.Header(), ZTex::ColourKey | ZTex::Mipmaps), 65);
    device.ReleaseTexture(1);
    // A released handle is given out again before a higher unused one, so a caller must not go on
    // using it after the release.
    EXPECT_EQ(device.CreateTexture(image.Header(), ZTex::LightMap), 1);
    for (int k = 3; k <= 63; ++k)
        ASSERT_EQ(device.CreateTexture(image.Header(), ZTex::LightMap), k);
    // A full light-map range refuses rather than spilling into the other range.
    EXPECT_EQ(device.CreateTexture(image.Header(), ZTex::LightMap), 0);
    // Releasing zero, a negative number or one far too large has to be harmless, and so does
    // uploading to 5000 or to 952, neither of which was handed out here.
    device.ReleaseTexture(0);
    device.ReleaseTexture(-5);
    device.ReleaseTexture(5000);
    device.UploadTexture(5000, image.Header(), image.pixels.data(), 0);
    device.UploadTexture(3000 - 2048, image.Header(), image.pixels.data(), 0);
}

TEST_P(SoftwareTextures, HeadersOfImagesItCannotTakeAreRefused) {
    ZSoftwareDevice device(4, 4, ZPixelLayout(), GetParam());
    struct Case {
        const char* name;
        int width, height, bits;
        uint32_t compression;
    };
    const Case cases[] = {
        {"no width", 0, 8, 24, 0},      {"negative height", 8, -8, 24, 0},
        {"16 bits", 8, 8, 16, 0},       {"4 bits", 8, 8, 4, 0},
        {"compressed", 8, 8, 8, 1},     {"huge", 100000, 8, 24, 0},
        {"huge rows", 8, 100000, 8, 0},
    };
    // Each header starts from its default values and changes only the four fields listed, so the
    // named field is what gets it refused.
    for (const Case& c : cases) {
        ZBitmapInfoHeader h;
        h.width = c.width;
        h.height = c.height;
        h.bitCount = static_cast<uint16_t>(c.bits);
        h.compression = c.compression;
        EXPECT_EQ(device.CreateTexture(&h, 0), 0) << c.name;
    }
    EXPECT_EQ(device.CreateTexture(nullptr, 0), 0);
    // A refusal must not use up a slot.
    EXPECT_EQ(device.Textures().Count(), 0);

    // A later upload with a bad header leaves the texels alone.
    Image image(2, 2, 24);
    // White makes the first texel non-zero, so an upload that blanked the texture would be noticed
    // too.
    image.SetRgb(0, 0, 255, 255, 255);
    int32_t handle = device.CreateTexture(image.Header(), 0);
    device.UploadTexture(handle, image.Header(), image.pixels.data(), 0);
    uint16_t before = device.Textures().Texels(handle)[0];
    ZBitmapInfoHeader bad;
    // The header claims 1048576 pixels in a row, but the buffer passed with it holds a 2 x 2
    // image. It has to be rejected before any pixel is read.
    bad.width = 1 << 20;
    bad.height = 1;
    bad.bitCount = 24;
    device.UploadTexture(handle, &bad, image.pixels.data(), 0);
    EXPECT_EQ(device.Textures().Texels(handle)[0], before);
}

// Fills a w x h device with one uniform-coloured texture and light map.
struct TwoTextures {
    ZSoftwareDevice device;
    int32_t texture = 0, lightMap = 0;

    TwoTextures(int threads, uint8_t tr, uint8_t tg, uint8_t tb, uint8_t lr, uint8_t lg, uint8_t lb)
        : device(2, 2, ZPixelLayout(), threads) {
        // A single pixel fills the whole texture when it is resampled, so the result does not
        // depend on texture coordinates or on which pixel is read.
        Image t(1, 1, 24), l(1, 1, 24);
        t.SetRgb(0, 0, tr, tg, tb);
        l.SetRgb(0, 0, lr, lg, lb);
        texture = device.CreateTexture(t.Header(), 0);
        device.UploadTexture(texture, t.Header(), t.pixels.data(), 0);
        lightMap = device.CreateTexture(l.Header(), ZTex::LightMap);
        device.UploadTexture(lightMap, l.Header(), l.pixels.data(), ZTex::LightMap);
    }
    // Draws over the whole buffer and returns the first pixel. Nothing is cleared between calls,
    // so a caller drawing twice relies on a quad at equal depth replacing the earlier one.
    uint16_t DrawWith(uint32_t flags) {
        Polygon quad{Vertex(0, 0), Vertex(1, 0), Vertex(1, 1), Vertex(0, 1)};
        device.DrawPolygon(quad.List(), flags, quad.Count());
        return device.Pixels()[0];
    }
};

TEST_P(SoftwareTextures, LightMapsMultiplyTheTexelChannelByChannel) {
    struct Case {
        uint8_t t[3], l[3];
        uint32_t expected[3]; // 5-bit results
    };
    // Channels are widened to 8 bits by repeating their top bits (31 -> 255, 16 -> 132,
    // 8 -> 66), multiplied, divided by 256, and cut back to 5 bits.
    const Case cases[] = {
        {{255, 128, 64}, {128, 128, 255}, {131 >> 3, 68 >> 3, 65 >> 3}},
        {{255, 255, 255}, {255, 255, 255}, {31, 31, 31}},
        {{200, 100, 50}, {0, 0, 0}, {0, 0, 0}},
    };
    // In the first case red is 255 * 132 / 256 = 131, which cuts to 16, and green is 132 * 132 /
    // 256 = 68, which cuts to 8. White on white gives 65025 / 256 = 254, which still cuts to 31,
    // so full light does not darken a white texel.
    for (const Case& c : cases) {
        TwoTextures scene(GetParam(), c.t[0], c.t[1], c.t[2], c.l[0], c.l[1], c.l[2]);
        uint32_t flags = static_cast<uint32_t>(scene.texture) |
                         (static_cast<uint32_t>(scene.lightMap) << ZDraw::LightMapShift);
        uint16_t pixel = scene.DrawWith(flags);
        // The pixel holds red in bits 10 to 14, green in bits 5 to 9 and blue in bits 0 to 4.
        EXPECT_EQ(pixel, (c.expected[0] << 10) | (c.expected[1] << 5) | c.expected[2]);
    }
    // A light map alone is used as the texture; a released handle draws untextured.
    TwoTextures scene(GetParam(), 255, 0, 0, 0, 255, 0);
    // 0x03E0 is full green, the light map's own colour; the red texture is not named in the flags
    // and must leave no trace.
    EXPECT_EQ(scene.DrawWith(static_cast<uint32_t>(scene.lightMap) << ZDraw::LightMapShift),
              0x03E0);
    scene.device.ReleaseTexture(scene.texture);
    EXPECT_EQ(scene.DrawWith(static_cast<uint32_t>(scene.texture)), 0x7FFF);
}

TEST_P(SoftwareBlending, AdditiveDropsEachLowestBitAndSaturates) {
    const ZPixelLayout layout;
    // The mask 30 clears the lowest bit of each 5-bit channel before adding, so even adding black
    // turns 31 into 30. Two channels of 16 add up to 32, and the limit of 31 stops that from
    // carrying into the next channel.
    auto expected = [](uint16_t a, uint16_t b) {
        uint32_t out = 0;
        for (int shift : {10, 5, 0}) {
            uint32_t sum = ((a >> shift) & 30) + ((b >> shift) & 30);
            out |= std::min<uint32_t>(sum, 31) << shift;
        }
        return static_cast<uint16_t>(out);
    };
    const uint32_t pairs[][2] = {
        {0xFFC8641E, 0xFF646464}, {0xFF000000, 0xFFFFFFFF}, {0xFF808080, 0xFF808080},
        {0xFF0F0F0F, 0xFF101010}, {0xFFF8F8F8, 0xFF080808}, {0xFF123456, 0xFF654321},
    };
    for (const auto& pair : pairs) {
        ZSoftwareDevice device(3, 2, ZPixelLayout(), GetParam());
        Polygon base{Vertex(0, 0, 0.5f, pair[0]), Vertex(2, 0, 0.5f, pair[0]),
                     Vertex(2, 1, 0.5f, pair[0]), Vertex(0, 1, 0.5f, pair[0])};
        // The second quad is nearer, 0.4 against 0.5, so the depth test cannot hide it and only
        // the blend decides the result.
        Polygon add{Vertex(0, 0, 0.4f, pair[1]), Vertex(2, 0, 0.4f, pair[1]),
                    Vertex(2, 1, 0.4f, pair[1]), Vertex(0, 1, 0.4f, pair[1])};
        device.DrawPolygon(base.List(), 0, base.Count());
        device.DrawPolygon(add.List(), Additive, add.Count());
        const uint16_t a = layout.FromArgb(pair[0]), b = layout.FromArgb(pair[1]);
        for (int k = 0; k < 6; ++k)
            ASSERT_EQ(device.Pixels()[k], expected(a, b)) << std::hex << pair[0] << " " << pair[1];
    }
}

TEST_P(SoftwareBlending, MultiplyBlendsDrawNothing) {
    for (uint32_t blend : {2u, 3u}) {
        ZSoftwareDevice device(3, 3, ZPixelLayout(), GetParam());
        Polygon quad{Vertex(0, 0), Vertex(2, 0), Vertex(2, 2), Vertex(0, 2)};
        device.DrawPolygon(quad.List(), ZDraw::Blend(blend), quad.Count());
        EXPECT_EQ(Coverage(device.Pixels(), 3, 3), Lines({"...", "...", "..."}));
        // Depth must be untouched as well as colour; otherwise an invisible quad would hide what
        // is drawn behind it later.
        EXPECT_EQ(device.Depth().HalfData(0)[4], 0xFFFF);
    }
}

TEST_P(SoftwareLines, WhiteOnePixelPerStepWithoutDepth) {
    ZSoftwareDevice device(8, 5, ZPixelLayout(), GetParam());
    // A near polygon first: the line ignores depth, and leaves it as it was.
    Polygon quad{Vertex(0, 0, 0.0f, 0xFF000080), Vertex(7, 0, 0.0f, 0xFF000080),
                 Vertex(7, 4, 0.0f, 0xFF000080), Vertex(0, 4, 0.0f, 0xFF000080)};
    device.DrawPolygon(quad.List(), 0, quad.Count());
    // A copy is needed because the device writes to this buffer in place. It has 8 * 5 = 40
    // values, one per pixel.
    std::vector<uint16_t> depthBefore(device.Depth().HalfData(0), device.Depth().HalfData(0) + 40);
    // At 0.9 the line is behind the polygon at 0.0, so a depth test would hide it completely.
    ZVertex a = Vertex(1, 1, 0.9f), b = Vertex(6, 3, 0.9f);
    ZVertex* line[3] = {&a, &b, nullptr};
    device.DrawLine(line, 0);
    std::string picture;
    for (int y = 0; y < 5; ++y) {
        // Only pure white counts as a line pixel, so the dark blue polygon underneath shows as
        // dots.
        for (int x = 0; x < 8; ++x)
            picture += device.Pixels()[y * 8 + x] == 0x7FFF ? '#' : '.';
        picture += '\n';
    }
    // The line takes one pixel per column and y rises by 0.4 each time: 1, 1.4, 1.8, 2.2, 2.6, 3.
    // Rounded, that puts two pixels on each of rows 1, 2 and 3.
    EXPECT_EQ(picture, Lines({"........", ".##.....", "...##...", ".....##.", "........"}));
    EXPECT_EQ(std::vector<uint16_t>(device.Depth().HalfData(0), device.Depth().HalfData(0) + 40),
              depthBefore);
    // Off the buffer, reversed, a single point: nothing outside is touched.
    ZVertex c = Vertex(-20, -3), d = Vertex(30, 9);
    // The far end comes first, so this line runs right to left and has to be cut on both sides as
    // it crosses the buffer.
    ZVertex* offLine[3] = {&d, &c, nullptr};
    device.DrawLine(offLine, 0);
    // With both ends on the same vertex the line has no length, so there is no step count to
    // divide by.
    ZVertex* point[3] = {&a, &a, nullptr};
    device.DrawLine(point, 0);
}

// Each suite needs its own instantiation, because googletest does not pass one on to other suites
// of the same fixture, and a parameterised test without one does not run its body.
INSTANTIATE_TEST_SUITE_P(Threads, SoftwareBlending, softtest::ThreadCounts(), softtest::ThreadName);
INSTANTIATE_TEST_SUITE_P(Threads, SoftwareLines, softtest::ThreadCounts(), softtest::ThreadName);
INSTANTIATE_TEST_SUITE_P(Threads, SoftwareSpans, softtest::ThreadCounts(), softtest::ThreadName);
INSTANTIATE_TEST_SUITE_P(Threads, SoftwareTextures, softtest::ThreadCounts(), softtest::ThreadName);

} // namespace
