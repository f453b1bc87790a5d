// Pictures drawn by the GL devices, read back and checked as pictures.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <memory>

#include "foundation/ZList.h"
#include "platform/ZMessages.h"
#include "platform/ZSdlWindow.h"
#include "plugin/video/ZD3DDevice.h"
#include "plugin/video/ZD3DMultipassDevice.h"
#include "plugin/video/ZScreenshot.h"
#include "tests/support/TestSupport.h"
#include "tests/video/VideoPicture.h"

using namespace dusk::test;

namespace {

constexpr uint32_t kFan = ZDraw::Kind(ZDraw::KindFan);
constexpr uint32_t kAdd = ZDraw::Blend(ZDraw::BlendAdd);
constexpr uint32_t kMultiply = ZDraw::Blend(ZDraw::BlendMultiply);
// Lets overlapping quads draw over each other whatever depth the earlier ones left.
constexpr uint32_t kDepthAlways = ZDraw::Depth(ZDraw::DepthAlways);

// The light map's handle has its own field in the draw flags, above the texture's handle in the
// low bits, so the two can be joined with an or.
uint32_t LightMapFlag(int32_t handle) {
    return static_cast<uint32_t>(handle) << ZDraw::LightMapShift;
}

// Each test runs once on the single-pass device and once, with the parameter true, on the
// multipass one; both must give the same results.
class VideoGL : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        window = OpenTestWindow();
        ASSERT_NE(window, nullptr) << SDL_GetError();
        if (GetParam())
            descriptor = std::make_unique<ZD3DMultipassDevice>("test renderer");
        else
            descriptor = std::make_unique<ZD3DDevice>("test renderer");
        // The descriptor only serves to create the device that draws in the window.
        device.reset(
            static_cast<ZD3DDevice*>(descriptor->Create("WindowMode", ZWindowFromSdl(window))));
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override {
        // The device goes before the window it draws to is closed.
        device.reset();
        descriptor.reset();
        CloseTestWindow(window);
    }

    // Reads the device's current picture, three bytes a pixel. A given name also saves it, with a
    // suffix for the multipass run so the two runs do not overwrite each other.
    Picture Read(const char* name = nullptr) {
        Picture p;
        p.width = device->GetWidth();
        p.height = device->GetHeight();
        p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
        EXPECT_TRUE(device->ReadPicture(p.rgb.data()));
        if (name)
            SavePng(PictureDir() + "/" + name + (GetParam() ? "_multipass" : "") + ".png", p);
        return p;
    }

    SDL_Window* window = nullptr;
    std::unique_ptr<ZD3DDevice> descriptor;
    std::unique_ptr<ZD3DDevice> device;
};

TEST_P(VideoGL, QuadsCoverExactlyTheirPixels) {
    device->BeginFrame(0xFF000000, ZClear::All, 1.0f);
    Quad full(0, 0, 640, 480, 0xFF202020);
    full.Draw(device.get(), kFan);
    Quad small(10, 20, 30, 60, 0xFFFFFFFF, 0, 0, 1, 1, 0.25f);
    small.Draw(device.get(), kFan);
    // Half-pixel edges cover the pixels whose centres they enclose.
    Quad half(100.5f, 100.5f, 102.5f, 103.5f, 0xFF00FF00, 0, 0, 1, 1, 0.25f);
    half.Draw(device.get(), kFan);
    Picture p = Read("coverage");
    device->EndFrame();
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool inSmall = x >= 10 && x < 30 && y >= 20 && y < 60;
            // Pixel centres lie on whole coordinates: 100.5 to 102.5 holds 101 and 102, and 100.5
            // to 103.5 holds 101 to 103. An edge right on a centre counts at the left and top but
            // not at the right and bottom, so 10 to 30 covers 10 to 29.
            const bool inHalf = x >= 101 && x < 103 && y >= 101 && y < 104;
            const uint8_t* px = p.At(x, y);
            if (inSmall)
                ASSERT_TRUE(Near(px, 255, 255, 255, 0)) << x << "," << y;
            else if (inHalf)
                ASSERT_TRUE(Near(px, 0, 255, 0, 0)) << x << "," << y;
            else
                ASSERT_TRUE(Near(px, 0x20, 0x20, 0x20, 0)) << x << "," << y;
        }
}

TEST_P(VideoGL, HalfTexelOffsetsMapTexelsOneToOne) {
    // A 64 x 64 texture of 8 x 8 cells in two colours and a 1-texel frame of a third.
    TestImage image(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The frame and the cells put strongly different colours side by side, so a shift of
            // part of a texel shows as a mixed colour.
            bool frame = x == 0 || y == 0 || x == 63 || y == 63;
            bool cell = ((x / 8) + (y / 8)) % 2;
            if (frame)
                image.Set(x, y, 0, 0, 255);
            else if (cell)
                image.Set(x, y, 255, 255, 255);
            else
                image.Set(x, y, 0, 0, 0);
        }
    int32_t texture = MakeTexture(device.get(), image, 0);
    // Handles from 64 up are ordinary textures; 0 would mean that none was made.
    ASSERT_GE(texture, 64);
    device->BeginFrame(0xFF800000, ZClear::All, 1.0f);
    // With pixel centres on whole coordinates, pixel 200 would sample the edge of texel 0. Half a
    // texel more puts it on the texel's centre: pixel 200 + x samples (x + 0.5) / 64.
    const float h = 0.5f / 64;
    Quad q(200, 100, 264, 164, 0xFFFFFFFF, h, h, 1 + h, 1 + h);
    q.Draw(device.get(), static_cast<uint32_t>(texture));
    Picture p = Read("texels");
    device->EndFrame();
    // Every pixel is its texel, with no bleeding from neighbours under bilinear filtering.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool frame = x == 0 || y == 0 || x == 63 || y == 63;
            bool cell = ((x / 8) + (y / 8)) % 2;
            int r = frame ? 0 : cell ? 255 : 0, b = frame ? 255 : cell ? 255 : 0;
            ASSERT_TRUE(Near(p.At(200 + x, 100 + y), r, r, b, 2)) << x << "," << y;
        }
    // The neighbours just outside the quad keep the clear colour, so it covers exactly 64 columns.
    EXPECT_TRUE(Near(p.At(199, 100), 0x80, 0, 0, 0));
    EXPECT_TRUE(Near(p.At(264, 163), 0x80, 0, 0, 0));
}

TEST_P(VideoGL, AlphaAdditiveAndMultiplyBlending) {
    device->BeginFrame(0xFF000000, ZClear::All, 1.0f);
    Quad base(0, 0, 300, 100, 0xFFC80000);
    base.Draw(device.get(), kDepthAlways);
    Quad alpha(0, 0, 100, 100, 0x8000FF00);
    alpha.Draw(device.get(), kDepthAlways);
    Quad add(100, 0, 200, 100, 0xFF206450);
    add.Draw(device.get(), kDepthAlways | kAdd);
    Quad multiply(200, 0, 300, 100, 0xFF808080);
    multiply.Draw(device.get(), kDepthAlways | kMultiply);
    // Alpha 0 fails the alpha test and leaves the picture alone.
    Quad invisible(0, 100, 100, 200, 0x00FFFFFF);
    invisible.Draw(device.get(), kDepthAlways);
    Picture p = Read("blending");
    device->EndFrame();
    // Alpha 0x80 is 128 of 255: the red keeps 127 / 255 of 200, about 99, and the green comes in
    // with 128.
    EXPECT_TRUE(Near(p.At(50, 50), 200 * 127 / 255, 128, 0, 2));
    // 0xC8 + 0x20 = 0xE8 in red; the base has no green or blue, so those are the added quad's own.
    EXPECT_TRUE(Near(p.At(150, 50), 0xE8, 0x64, 0x50, 1));
    // 200 * 128 / 255 = 100.
    EXPECT_TRUE(Near(p.At(250, 50), 100, 0, 0, 1));
    EXPECT_TRUE(Near(p.At(50, 150), 0, 0, 0, 0));
}

TEST_P(VideoGL, DepthTestAndDepthWriteFlags) {
    device->BeginFrame(0xFF000000, ZClear::All, 1.0f);
    Quad nearQuad(0, 0, 100, 100, 0xFFFF0000, 0, 0, 1, 1, 0.2f);
    nearQuad.Draw(device.get(), 0);
    // Overlaps the near quad from 50 to 100 and is drawn second, so only the depth test keeps the
    // red there.
    Quad farQuad(50, 0, 150, 100, 0xFF00FF00, 0, 0, 1, 1, 0.6f);
    farQuad.Draw(device.get(), 0);
    // Nearer but without depth write: drawn, yet leaves the depth as it was.
    Quad ghost(200, 0, 300, 100, 0xFF0000FF, 0, 0, 1, 1, 0.1f);
    ghost.Draw(device.get(), ZDraw::NoDepthWrite);
    // Behind the ghost at 0.1 but in front of the cleared depth of 1, so it must cover the ghost.
    // Had the ghost written its depth, blue would stay.
    Quad behind(200, 0, 300, 100, 0xFFFFFF00, 0, 0, 1, 1, 0.5f);
    behind.Draw(device.get(), 0);
    Picture p = Read("depth");
    device->EndFrame();
    EXPECT_TRUE(Near(p.At(75, 50), 255, 0, 0, 0));
    EXPECT_TRUE(Near(p.At(125, 50), 0, 255, 0, 0));
    EXPECT_TRUE(Near(p.At(250, 50), 255, 255, 0, 0));
}

TEST_P(VideoGL, LightMapModulatesTheTexture) {
    TestImage wall(16, 16);
    wall.Fill(200, 160, 100);
    TestImage light(4, 4);
    light.Fill(128, 255, 64);
    int32_t texture = MakeTexture(device.get(), wall, 0);
    int32_t lightMap = MakeTexture(device.get(), light, ZTex::LightMap);
    // Light maps and textures are numbered apart, from 1 and from 64, and each starts at its first
    // handle on a new device.
    ASSERT_EQ(lightMap, 1);
    ASSERT_EQ(texture, 64);
    device->BeginFrame(0xFF000000, ZClear::All, 1.0f);
    Quad q(0, 0, 200, 200, 0xFFFFFFFF);
    q.Draw(device.get(), static_cast<uint32_t>(texture) | LightMapFlag(lightMap));
    // Flushed before the read, so that anything put off is in the picture.
    device->Flush();
    Picture p = Read("lightmap");
    device->EndFrame();
    // 5-6-5 texels: 200 -> 206 (red 25 of 31), 160 -> 162, 100 -> 99; light 132, 255, 66.
    EXPECT_TRUE(Near(p.At(100, 100), 206 * 132 / 255, 162, 99 * 66 / 255, 3))
        << int(p.At(100, 100)[0]) << " " << int(p.At(100, 100)[1]) << " " << int(p.At(100, 100)[2]);
}

// The flags for texture and light map are the same for a queued quad and an indexed mesh, so both
// ways of drawing must give the same colour.
TEST_P(VideoGL, DeferredAndIndexedPrimitivesTakeTheirLightMaps) {
    TestImage wall(16, 16);
    wall.Fill(200, 200, 200);
    TestImage light(4, 4);
    light.Fill(128, 128, 128);
    const int32_t texture = MakeTexture(device.get(), wall, 0);
    const int32_t lightMap = MakeTexture(device.get(), light, ZTex::LightMap);
    const uint32_t flags = static_cast<uint32_t>(texture) | LightMapFlag(lightMap);
    device->BeginFrame(0xFF000000, ZClear::All, 1.0f);
    Quad deferred(0, 0, 100, 100, 0xFFFFFFFF);
    deferred.Draw(device.get(), flags | ZDraw::Deferred);
    Quad mesh(200, 0, 300, 100, 0xFFFFFFFF);
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    device->DrawIndexed(mesh.list, 4, indices, 6, flags);
    // The queue holds just the deferred quad; the indexed mesh does not count.
    EXPECT_EQ(device->Flush(), 1);
    Picture p = Read("lightmap_deferred");
    device->EndFrame();
    // 200 reads back as 206 (red, blue) and 202 (green); 128 as 132 and 130.
    EXPECT_TRUE(Near(p.At(50, 50), 206 * 132 / 255, 202 * 130 / 255, 206 * 132 / 255, 3));
    EXPECT_TRUE(Near(p.At(250, 50), 206 * 132 / 255, 202 * 130 / 255, 206 * 132 / 255, 3));
}

TEST_P(VideoGL, ColourKeyedTexelsAreTransparent) {
    // The key is given in five-bit channels, so 255 in red and blue is 31.
    const uint32_t key = ZTex::ColourKey | (31u << ZTex::KeyRedShift) | (31u << ZTex::KeyBlueShift);
    TestImage image(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (x < 4)
                image.Set(x, y, 255, 0, 255);
            else
                image.Set(x, y, 255, 255, 0);
    int32_t texture = MakeTexture(device.get(), image, key);
    ASSERT_GE(texture, 64);
    device->BeginFrame(0xFF0000FF, ZClear::All, 1.0f);
    const float h = 0.5f / 8;
    Quad q(0, 0, 80, 80, 0xFFFFFFFF, h, h, 1 + h, 1 + h);
    // Point sampling keeps the border sharp; a filter would mix keyed and yellow texels there.
    q.Draw(device.get(), static_cast<uint32_t>(texture) | ZDraw::PointSample);
    Picture p = Read("colourkey");
    device->EndFrame();
    // Point sampling at a half-texel offset: pixel x takes texel floor(x / 10 + 0.5), so the keyed
    // half covers pixels 0-34, the yellow one 35-74, and the last pixels wrap to keyed texels.
    EXPECT_TRUE(Near(p.At(10, 40), 0, 0, 255, 0)); // keyed: background shows
    // Pixel 34 takes texel floor(3.9) = 3, the last keyed one, and pixel 35 texel floor(4.0) = 4.
    // Pixel 76 takes floor(8.1) = 8, which wraps to texel 0.
    EXPECT_TRUE(Near(p.At(34, 40), 0, 0, 255, 0));
    EXPECT_TRUE(Near(p.At(35, 40), 255, 255, 0, 0));
    EXPECT_TRUE(Near(p.At(74, 40), 255, 255, 0, 0));
    EXPECT_TRUE(Near(p.At(76, 40), 0, 0, 255, 0));
}

TEST_P(VideoGL, PerspectiveCorrectUnlessTheFlagSaysOtherwise) {
    // A ramp of 256 texels in red; left edge at depth 1, right edge at depth 4.
    TestImage ramp(256, 1, 24);
    for (int x = 0; x < 256; ++x)
        ramp.Set(x, 0, static_cast<uint8_t>(x), 0, 0);
    // DeepRgb keeps eight bits a channel. In five bits the ramp would move in steps of about 8,
    // coarser than the tolerance of 4 below.
    int32_t texture = MakeTexture(device.get(), ramp, ZTex::DeepRgb);
    ASSERT_GE(texture, 64);
    // Draws the ramp 400 pixels wide and 50 high at the given height, with extra flags. The last
    // argument of each vertex is one over its depth: 1 at the left, 0.25 at the right.
    auto draw = [&](uint32_t extra, float y0) {
        ZVertex v[4] = {MakeVertex(0, y0, 0.5f, 0xFFFFFFFF, 0, 0.5f, 0, 0, 1.0f),
                        MakeVertex(400, y0, 0.5f, 0xFFFFFFFF, 1, 0.5f, 0, 0, 0.25f),
                        MakeVertex(400, y0 + 50, 0.5f, 0xFFFFFFFF, 1, 0.5f, 0, 0, 0.25f),
                        MakeVertex(0, y0 + 50, 0.5f, 0xFFFFFFFF, 0, 0.5f, 0, 0, 1.0f)};
        // The vertex list is closed by a null pointer, besides the count given to the call.
        ZVertex* list[5] = {&v[0], &v[1], &v[2], &v[3], nullptr};
        device->DrawPolygon(list, static_cast<uint32_t>(texture) | extra, 4);
    };
    device->BeginFrame(0xFF000000, ZClear::All, 1.0f);
    draw(0, 0);
    draw(ZDraw::NoPerspective, 100);
    Picture p = Read("perspective");
    device->EndFrame();
    // Halfway across the screen: u = (0.5 * 0.25) / (0.5 + 0.5 * 0.25) = 0.2 with perspective.
    EXPECT_NEAR(p.At(200, 25)[0], 0.2 * 256, 4);
    // Without perspective u runs evenly across the screen, so halfway is 0.5, or red 128 in place
    // of about 51.
    EXPECT_NEAR(p.At(200, 125)[0], 0.5 * 256, 4);
}

TEST_P(VideoGL, DeferredPrimitivesWaitForTheFlush) {
    device->BeginFrame(0xFF000000, ZClear::All, 1.0f);
    Quad q(0, 0, 50, 50, 0xFFFFFFFF);
    q.Draw(device.get(), ZDraw::Deferred);
    // The quad is only queued, so the picture is still the clear colour.
    EXPECT_TRUE(Near(Read().At(25, 25), 0, 0, 0, 0));
    // The flush command answers with the number of primitives it drew, as Flush itself does.
    EXPECT_EQ(device->Command(ZVideoCommand::Flush, 0, 0), 1);
    EXPECT_TRUE(Near(Read().At(25, 25), 255, 255, 255, 0));
    // The 1024th queued primitive flushes the queue by itself.
    for (int i = 0; i < 1023; ++i)
        q.Draw(device.get(), ZDraw::Deferred);
    // One short of the limit, all 1023 still wait for the flush.
    EXPECT_EQ(device->Flush(), 1023);
    for (int i = 0; i < 1024; ++i)
        q.Draw(device.get(), ZDraw::Deferred);
    // The last of the 1024 emptied the queue, so nothing is left to draw.
    EXPECT_EQ(device->Flush(), 0);
    device->EndFrame();
}

TEST_P(VideoGL, IndexedTrianglesAndLines) {
    ZVertex v[4] = {MakeVertex(10, 10, 0.5f, 0xFFFF0000), MakeVertex(110, 10, 0.5f, 0xFFFF0000),
                    MakeVertex(110, 110, 0.5f, 0xFFFF0000), MakeVertex(10, 110, 0.5f, 0xFFFF0000)};
    ZVertex* list[5] = {&v[0], &v[1], &v[2], &v[3], nullptr};
    // Index 9 lies outside the four vertices. Only its triangle is dropped; the two before it
    // still make the square.
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3, 0, 9, 2}; // the last triangle is refused
    device->BeginFrame(0xFF000000, ZClear::All, 1.0f);
    device->DrawIndexed(list, 4, indices, 9, 0);
    ZVertex a = MakeVertex(200, 50.0f, 0.5f, 0xFF00FF00),
            b = MakeVertex(300, 50.0f, 0.5f, 0xFF00FF00);
    ZVertex* line[3] = {&a, &b, nullptr};
    // A strip of two vertices is a line.
    device->DrawPolygon(line, ZDraw::Kind(ZDraw::KindStrip), 2);
    Picture p = Read("indexed");
    device->EndFrame();
    EXPECT_TRUE(Near(p.At(60, 60), 255, 0, 0, 0));
    // The last pixel inside the square's corner at 110, which the second edge pair does not cover
    // itself.
    EXPECT_TRUE(Near(p.At(109, 109), 255, 0, 0, 0));
    EXPECT_TRUE(Near(p.At(250, 50), 0, 255, 0, 0));
    // Ten rows below the line nothing is drawn.
    EXPECT_TRUE(Near(p.At(250, 60), 0, 0, 0, 0));
}

TEST_P(VideoGL, ClosedOutlinesAndTheirLimit) {
    std::vector<ZVertex> ring;
    // A circle of radius 50 around (400, 300) whose first vertex is at (450, 300), the pixel
    // looked at below.
    for (int i = 0; i < 64; ++i) {
        const double a = i * 6.283185307 / 64;
        ring.push_back(MakeVertex(static_cast<float>(400 + 50 * std::cos(a)),
                                  static_cast<float>(300 + 50 * std::sin(a)), 0.5f, 0xFFFFFF00));
    }
    std::vector<ZVertex*> list;
    for (ZVertex& v : ring)
        list.push_back(&v);
    list.push_back(nullptr);
    ZVertex square[4] = {MakeVertex(10, 10, 0.5f, 0xFF00FFFF), MakeVertex(60, 10, 0.5f, 0xFF00FFFF),
                         MakeVertex(60, 60, 0.5f, 0xFF00FFFF),
                         MakeVertex(10, 60, 0.5f, 0xFF00FFFF)};
    ZVertex* squareList[5] = {&square[0], &square[1], &square[2], &square[3], nullptr};
    const uint32_t outline = ZDraw::Kind(ZDraw::KindOutline);
    device->BeginFrame(0xFF000000, ZClear::All, 1.0f);
    // Four vertices give four edges; the one from the last vertex back to the first is added by
    // the device.
    device->DrawPolygon(squareList, outline, 4);
    // More vertices than an outline may have: refused, nothing drawn.
    device->DrawPolygon(list.data(), outline, 64);
    Picture p = Read("outline");
    device->EndFrame();
    EXPECT_TRUE(Near(p.At(35, 10), 0, 255, 255, 0));
    EXPECT_TRUE(Near(p.At(10, 35), 0, 255, 255, 0)); // the closing edge
    // An outline leaves its inside empty.
    EXPECT_TRUE(Near(p.At(35, 35), 0, 0, 0, 0));
    EXPECT_TRUE(Near(p.At(450, 300), 0, 0, 0, 0));
}

TEST_P(VideoGL, FogMixesTowardsItsColourWithDepth) {
    // Makes a white vertex in the top row. Fog goes by depth, which is one over the last argument,
    // not by the 0.5 used for the depth test.
    auto at = [](float x, float rhw) {
        return MakeVertex(x, 0, 0.5f, 0xFFFFFFFF, 0, 0, 0, 0, rhw);
    };
    device->SetFog(0.0f, 200.0f, 0xFFFF0000);
    device->BeginFrame(0xFF000000, ZClear::All, 1.0f);
    ZVertex v[4] = {at(0, 0.01f), at(100, 0.01f), at(100, 0.01f), at(0, 0.01f)};
    // The helper puts all four vertices at y 0, so the lower two are moved down here to give the
    // polygon its height.
    v[2].sy = v[3].sy = 50;
    ZVertex* list[5] = {&v[0], &v[1], &v[2], &v[3], nullptr};
    device->DrawPolygon(list, 0, 4);
    // Set within the frame, it must hold only for what is drawn afterwards; the polygon before it
    // keeps its fog.
    device->SetFog(5.0f, 5.0f, 0); // equal ends: fog off
    Quad clear(200, 0, 300, 50, 0xFFFFFFFF);
    clear.Draw(device.get(), 0);
    Picture p = Read("fog");
    device->EndFrame();
    // At depth 100 of a 0-200 fog the colour is half way to red.
    EXPECT_TRUE(Near(p.At(50, 25), 255, 128, 128, 2));
    EXPECT_TRUE(Near(p.At(250, 25), 255, 255, 255, 0));
}

TEST_P(VideoGL, TextureHandleRanges) {
    TestImage image(4, 4);
    std::vector<int32_t> lightMaps;
    // Handles 1 to 63 are all the light maps there can be at one time.
    for (int i = 0; i < 63; ++i)
        lightMaps.push_back(device->CreateTexture(&image.header, ZTex::LightMap));
    EXPECT_EQ(lightMaps.front(), 1);
    EXPECT_EQ(lightMaps.back(), 63);
    // A full range gives 0 and does not spill over into the ordinary handles, which still start at
    // 64 in the next line.
    EXPECT_EQ(device->CreateTexture(&image.header, ZTex::LightMap), 0); // range full
    EXPECT_EQ(device->CreateTexture(&image.header, 0), 64);
    device->ReleaseTexture(5);
    // The released handle is the only free one in the range, so it is given out again.
    EXPECT_EQ(device->CreateTexture(&image.header, ZTex::LightMap), 5);
    TestImage bad(0, 4);
    // An image without width, or no image at all, gives no handle.
    EXPECT_EQ(device->CreateTexture(&bad.header, 0), 0);
    EXPECT_EQ(device->CreateTexture(nullptr, 0), 0);
    // Neither a handle that was never made nor a negative one may do harm: both calls just return.
    device->UploadTexture(3000, &image.header, image.pixels.data(), 0); // ignored
    device->ReleaseTexture(-1);
}

TEST_P(VideoGL, TexturesOfOneKindShareStorage) {
    TestImage a(64, 64), b(32, 64);
    std::vector<int32_t> handles;
    for (int i = 0; i < 10; ++i)
        handles.push_back(MakeTexture(device.get(), a, 0));
    // Ten textures alike in size and flags fit into one block.
    EXPECT_EQ(device->TextureBlocks(), 1);
    handles.push_back(MakeTexture(device.get(), b, 0));
    handles.push_back(MakeTexture(device.get(), a, ZTex::Mipmaps));
    handles.push_back(MakeTexture(device.get(), a, ZTex::DeepRgb));
    // Another size, mipmaps or another texel format each needs a block of its own: 1 + 3 = 4.
    EXPECT_EQ(device->TextureBlocks(), 4);
    // Two textures of one array drawn side by side stay one draw call.
    TestImage red(64, 64), green(64, 64);
    red.Fill(255, 0, 0);
    green.Fill(0, 255, 0);
    // An upload to an existing handle replaces its texels; the handle stays the same.
    device->UploadTexture(handles[0], &red.header, red.pixels.data(), 0);
    device->UploadTexture(handles[1], &green.header, green.pixels.data(), 0);
    device->BeginFrame(0xFF000000, ZClear::All, 1.0f);
    const uint64_t before = device->DrawCalls();
    Quad left(0, 0, 50, 50, 0xFFFFFFFF), right(50, 0, 100, 50, 0xFFFFFFFF);
    left.Draw(device.get(), static_cast<uint32_t>(handles[0]));
    right.Draw(device.get(), static_cast<uint32_t>(handles[1]));
    // The read comes before the count: quads are gathered first, and reading the picture makes the
    // device draw them.
    Picture p = Read();
    EXPECT_EQ(device->DrawCalls() - before, 1u);
    EXPECT_TRUE(Near(p.At(25, 25), 255, 0, 0, 0));
    EXPECT_TRUE(Near(p.At(75, 25), 0, 255, 0, 0));
    device->EndFrame();
    for (int32_t h : handles)
        device->ReleaseTexture(h);
    // A block goes when its last texture is released.
    EXPECT_EQ(device->TextureBlocks(), 0);
}

TEST_P(VideoGL, CommandsAnswerAsTheInterfaceSays) {
    EXPECT_EQ(device->Command(ZVideoCommand::BackBuffer, 0, 0), 0); // no back-buffer object on GL
    // An unknown command is answered with 1 like the known ones.
    EXPECT_EQ(device->Command(99, 0, 0), 1);
    EXPECT_EQ(device->Command(ZVideoCommand::NewClipper, 0, 0), 1);
    EXPECT_EQ(device->Command(ZVideoCommand::Screenshot, 0, 0), 1); // no file name: nothing written
    device->BeginFrame(0xFF000000, ZClear::All, 1.0f);
    ZRect rect{10, 10, 20, 30};
    // The rectangle is passed by address in the first argument and the colour in the second.
    EXPECT_EQ(
        device->Command(ZVideoCommand::ClearRect, reinterpret_cast<intptr_t>(&rect), 0xFF00FF00),
        1);
    // No rectangle: answered as usual, and the picture checked below still shows only the first
    // clear.
    EXPECT_EQ(device->Command(ZVideoCommand::ClearRect, 0, 0), 1);
    Picture p = Read();
    EXPECT_TRUE(Near(p.At(15, 20), 0, 255, 0, 0));
    // The right and bottom edges, 20 and 30, are not part of the rectangle.
    EXPECT_TRUE(Near(p.At(20, 20), 0, 0, 0, 0));
    EXPECT_TRUE(Near(p.At(15, 30), 0, 0, 0, 0));
    device->EndFrame();
    EXPECT_EQ(device->Command(ZVideoCommand::BeforeOverlay, 0, 0), 1);
}

TEST_P(VideoGL, PresentRectanglesSetTheShownPicture) {
    device->BeginFrame(0xFF000000, ZClear::All, 1.0f);
    Quad left(0, 0, 320, 480, 0xFFFFFFFF);
    left.Draw(device.get(), 0);
    device->EndFrame();
    int x = 0, y = 0;
    // The target rectangle is in screen coordinates, so the window's position is added to it.
    SDL_GetWindowPosition(window, &x, &y);
    // Show the left half of the picture in a 160 x 240 part of the window.
    ZRect dest{x, y, x + 160, y + 240}, source{0, 0, 320, 480};
    EXPECT_EQ(device->Command(ZVideoCommand::PresentRects, reinterpret_cast<intptr_t>(&dest),
                              reinterpret_cast<intptr_t>(&source)),
              1);
    // From here on the device's size is that of the target rectangle, and Read takes its picture
    // in that size.
    EXPECT_EQ(device->GetWidth(), 160);
    EXPECT_EQ(device->GetHeight(), 240);
    Picture p = Read("present_rectangles");
    EXPECT_TRUE(Near(p.At(80, 120), 255, 255, 255, 0));
    // White up to the last corner shows that only the left half was taken and scaled; the whole
    // picture would be black on the right.
    EXPECT_TRUE(Near(p.At(159, 239), 255, 255, 255, 0));
    device->EndFrame();
    // Missing or empty rectangles change nothing.
    ZRect empty{0, 0, 0, 0};
    EXPECT_EQ(device->Command(ZVideoCommand::PresentRects, 0, reinterpret_cast<intptr_t>(&source)),
              1);
    EXPECT_EQ(device->Command(ZVideoCommand::PresentRects, reinterpret_cast<intptr_t>(&empty),
                              reinterpret_cast<intptr_t>(&source)),
              1);
    // Still the earlier rectangle's width, after a call without a target and one with an empty
    // target.
    EXPECT_EQ(device->GetWidth(), 160);
    // Setting the window it already has.
    EXPECT_EQ(device->Command(ZVideoCommand::SetWindow, reinterpret_cast<intptr_t>(window), 0), 1);
}

TEST_P(VideoGL, ResizeRemakesTheTargetOnlyWhenTheSizeChanges) {
    ZMessageHook* hook = device->GetMessageHook();
    ASSERT_NE(hook, nullptr);
    // The descriptor draws in no window and has no messages to take.
    EXPECT_EQ(descriptor->GetMessageHook(), nullptr);
    device->BeginFrame(0xFF00FF00, ZClear::All, 1.0f);
    device->EndFrame();
    // The hook answers 1 for messages it takes and 0 for others, such as the key press below.
    EXPECT_EQ(hook->OnMessage(ZMsg::Size, ZMsg::SizeRestored, ZMsg::PackXY(640, 480)), 1);
    // A new target would have lost the green of the last frame.
    EXPECT_TRUE(Near(Read().At(5, 5), 0, 255, 0, 0)); // same size: nothing made again
    EXPECT_EQ(hook->OnMessage(ZMsg::ActivateApp, 1, 0), 1);
    EXPECT_EQ(hook->OnMessage(ZMsg::KeyDown, 0, 0), 0);
    SDL_SetWindowSize(window, 320, 200);
    // Lets SDL take up the new size before the device is told of it.
    SDL_PumpEvents();
    EXPECT_EQ(hook->OnMessage(ZMsg::Size, ZMsg::SizeMinimized, ZMsg::PackXY(320, 200)), 1);
    // A minimised window keeps the old target, though the message carries another size.
    EXPECT_EQ(device->GetWidth(), 640);
    EXPECT_EQ(hook->OnMessage(ZMsg::Size, ZMsg::SizeRestored, ZMsg::PackXY(320, 200)), 1);
    int w = 0, h = 0;
    // The window system may grant another size than the one asked for, so the device is compared
    // with the window's real size.
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(device->GetWidth(), w);
    EXPECT_EQ(device->GetHeight(), h);
    device->BeginFrame(0xFF000000, ZClear::All, 1.0f);
    Quad q(0, 0, static_cast<float>(w), static_cast<float>(h), 0xFFFFFFFF);
    q.Draw(device.get(), 0);
    Picture p = Read("resized");
    device->EndFrame();
    // The far corner is drawn only if the new target and its coordinates both have the new size.
    EXPECT_TRUE(Near(p.At(w - 1, h - 1), 255, 255, 255, 0));
    EXPECT_EQ(hook->OnMessage(ZMsg::Move, 0, ZMsg::PackXY(20, 30)), 1);
}

TEST_P(VideoGL, DestroyedDeviceLeavesTheHookList) {
    ZList hooks(32, 64);
    ZMessageHook* hook = device->GetMessageHook();
    ASSERT_NE(hook, nullptr);
    // Puts a record in the list that points to the device's hook.
    hook->RegisterIn(&hooks, ZWindowFromSdl(window));
    ASSERT_FALSE(hooks.IsEmpty());
    EXPECT_EQ(static_cast<ZHookRecord*>(hooks.First())->hook, hook);
    device.reset();
    // The device takes its record out when it is destroyed; otherwise the list would keep a
    // pointer to a hook that is gone.
    EXPECT_TRUE(hooks.IsEmpty());
}

TEST_P(VideoGL, ScreenshotIsTheGammaCorrectedPicture) {
    TempDir dir;
    device->BeginFrame(0xFF000000, ZClear::All, 1.0f);
    // One row at the top and one at the bottom in different colours, so a picture stored upside
    // down would be noticed.
    Quad top(0, 0, 640, 1, 0xFFFF0000);
    top.Draw(device.get(), 0);
    Quad bottom(0, 479, 640, 480, 0xFF000064);
    bottom.Draw(device.get(), 0);
    Quad grey(0, 100, 640, 200, 0xFF646464);
    grey.Draw(device.get(), 0);
    device->EndFrame();
    const std::string path = dir.File("dusk000.bmp");
    // The file name goes in the second argument. The frame has ended by now, and its picture must
    // still be there to save.
    EXPECT_EQ(
        device->Command(ZVideoCommand::Screenshot, 0, reinterpret_cast<intptr_t>(path.c_str())), 1);
    std::string file = ReadFile(path);
    // A row is 640 * 3 = 1920 bytes, already a multiple of four, so there is no padding.
    ASSERT_EQ(file.size(), 54u + 480 * 1920);
    uint8_t gamma[256];
    ZBuildGammaTable(kScreenshotGamma, gamma);
    // Bottom row first, blue green red.
    EXPECT_EQ(static_cast<uint8_t>(file[54]), gamma[100]);
    EXPECT_EQ(static_cast<uint8_t>(file[56]), 0);
    // The last stored row is the top of the picture; red is the third byte of its first pixel.
    EXPECT_EQ(static_cast<uint8_t>(file[54 + 479 * 1920 + 2]), 255);
    Picture p;
    ASSERT_TRUE(LoadBmp(path, p));
    SavePng(PictureDir() + std::string("/screenshot") + (GetParam() ? "_multipass" : "") + ".png",
            p);
    EXPECT_TRUE(Near(p.At(320, 150), gamma[100], gamma[100], gamma[100], 0));
    EXPECT_GT(gamma[100], 100);
}

INSTANTIATE_TEST_SUITE_P(Devices, VideoGL, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The name is added to each test's, so a failure tells which device
                             // it came from.
                             return info.param ? "Multipass" : "SinglePass";
                         });

} // namespace

namespace {

// Draws one scene with both devices, one after the other over the same window, and compares the
// pictures. Each device is destroyed at the end of its turn, before the next one is made.
TEST(VideoGLMultipass, SceneMatchesTheSinglePassDevice) {
    SDL_Window* window = OpenTestWindow();
    ASSERT_NE(window, nullptr);
    Picture pictures[2];
    uint64_t calls[2] = {};
    for (int multipass = 0; multipass < 2; ++multipass) {
        std::unique_ptr<ZD3DDevice> descriptor;
        if (multipass)
            descriptor = std::make_unique<ZD3DMultipassDevice>("test renderer");
        else
            descriptor = std::make_unique<ZD3DDevice>("test renderer");
        std::unique_ptr<ZD3DDevice> device(
            static_cast<ZD3DDevice*>(descriptor->Create("WindowMode", ZWindowFromSdl(window))));
        ASSERT_NE(device, nullptr);
        {
            // The inner block ends the scene before the device it was made with.
            TestScene scene(device.get(), device->GetWidth(), device->GetHeight());
            device->BeginFrame(0xFF000000, ZClear::All, 1.0f);
            scene.Draw();
            device->EndFrame();
            Picture& p = pictures[multipass];
            p.width = device->GetWidth();
            p.height = device->GetHeight();
            p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
            ASSERT_TRUE(device->ReadPicture(p.rgb.data()));
            SavePng(PictureDir() + (multipass ? "/scene_multipass.png" : "/scene.png"), p);
            // The device is new, so its count is that of this scene alone.
            calls[multipass] = device->DrawCalls();
        }
    }
    // The light maps multiplied in afterwards give the picture of the one-pass blend, up to the
    // rounding of the intermediate picture.
    EXPECT_LE(MaxDifference(pictures[0], pictures[1]), 3);
    // Textures of one size share an array texture, so the whole scene is a few draw calls.
    EXPECT_LE(calls[0], 4u);
    CloseTestWindow(window);
}

} // namespace

namespace {

TEST(VideoGLFullScreen, DrawsAtTheModeSizeAndGivesTheWindowBack) {
    SDL_Window* window = OpenTestWindow();
    ASSERT_NE(window, nullptr);
    ZD3DDevice descriptor("test renderer");
    // A mode text with size and depth, not the window text, makes the device full screen.
    std::unique_ptr<ZD3DDevice> device(
        static_cast<ZD3DDevice*>(descriptor.Create("w640 h480 b16", ZWindowFromSdl(window))));
    ASSERT_NE(device, nullptr) << SDL_GetError();
    EXPECT_TRUE(device->IsFullScreen());
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
    EXPECT_EQ(device->GetWidth(), 640);
    EXPECT_EQ(device->GetHeight(), 480);
    // Window messages change nothing in full screen.
    EXPECT_EQ(device->OnMessage(ZMsg::Size, ZMsg::SizeRestored, ZMsg::PackXY(100, 100)), 1);
    // The message asked for 100 x 100, but in full screen the mode alone sets the size.
    EXPECT_EQ(device->GetWidth(), 640);
    device->BeginFrame(0xFF000000, ZClear::All, 1.0f);
    Quad q(0, 0, 320, 480, 0xFFFF8040);
    q.Draw(device.get(), 0);
    device->EndFrame();
    Picture p;
    p.width = 640;
    p.height = 480;
    p.rgb.resize(640 * 480 * 3);
    ASSERT_TRUE(device->ReadPicture(p.rgb.data()));
    SavePng(PictureDir() + "/fullscreen16.png", p);
    // A 16-bit target: channels keep 5, 6 and 5 bits, widened by shifting.
    EXPECT_TRUE(Near(p.At(100, 100), 0xF8, 0x80, 0x40, 0)) << int(p.At(100, 100)[1]);
    EXPECT_TRUE(Near(p.At(500, 100), 0, 0, 0, 0));
    // Destroying the device ends full screen, so the window's flags are read only after this and
    // before the window is closed.
    device.reset();
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
    CloseTestWindow(window);
}

} // namespace
