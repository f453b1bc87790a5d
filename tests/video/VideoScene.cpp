/*
 * Builds screen-space quads and small bitmap images, turns the images into device textures and
 * draws a fixed scene with them. MakeVertex supplies the corners for Quad and TestScene alike,
 * while TestImage collects the pixels that MakeTexture hands to the device. The TestScene
 * constructor has to make its textures before its polygons, because the handles are packed into
 * the polygon flags. Drawing and releasing both go through the stored device pointer, so the
 * device must outlive the scene.
 */
#include "tests/video/VideoScene.h"

namespace dusk::test {

ZVertex MakeVertex(float x, float y, float z, uint32_t colour, float u, float v, float lu, float lv,
                   float rhw) {
    ZVertex vertex{};
    vertex.sx = x;
    vertex.sy = y;
    vertex.sz = z;
    vertex.rhw = rhw;
    vertex.colour = colour;
    vertex.u = u;
    vertex.v = v;
    vertex.lu = lu;
    vertex.lv = lv;
    return vertex;
}

Quad::Quad(float x0, float y0, float x1, float y1, uint32_t colour, float u0, float v0, float u1,
           float v1, float z) {
    v[0] = MakeVertex(x0, y0, z, colour, u0, v0, u0, v0);
    v[1] = MakeVertex(x1, y0, z, colour, u1, v0, u1, v0);
    v[2] = MakeVertex(x1, y1, z, colour, u1, v1, u1, v1);
    v[3] = MakeVertex(x0, y1, z, colour, u0, v1, u0, v1);
    // The list points into this object's own corners, so a copied quad would still refer to the
    // corners of the first one.
    for (int i = 0; i < 4; ++i)
        list[i] = &v[i];
    list[4] = nullptr;
}

TestImage::TestImage(int32_t width, int32_t height, uint16_t bits) {
    header.width = width;
    header.height = height;
    header.bitCount = bits;
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes and get 16. Set
    // computes the same length, and the two must agree or pixels land in the wrong row.
    size_t row = (static_cast<size_t>(width) * bits / 8 + 3) & ~static_cast<size_t>(3);
    pixels.assign(row * height, 0);
}

void TestImage::Set(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const int bytes = header.bitCount / 8;
    size_t row = (static_cast<size_t>(header.width) * bytes + 3) & ~static_cast<size_t>(3);
    // x and y are not checked and must lie inside the image. In a 24-bit image 64 pixels wide,
    // pixel (2, 1) starts at byte 192 + 6 = 198.
    uint8_t* p = pixels.data() + row * y + static_cast<size_t>(x) * bytes;
    p[0] = b;
    p[1] = g;
    p[2] = r;
    if (bytes == 4)
        p[3] = a;
}

void TestImage::Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    for (int32_t y = 0; y < header.height; ++y)
        for (int32_t x = 0; x < header.width; ++x)
            Set(x, y, r, g, b, a);
}

int32_t MakeTexture(ZVideoDevice* device, const TestImage& image, uint32_t flags) {
    int32_t handle = device->CreateTexture(&image.header, flags);
    if (handle)
        device->UploadTexture(handle, &image.header, image.pixels.data(), flags);
    return handle;
}

TestScene::TestScene(ZVideoDevice* target, int32_t width, int32_t height) : device(target) {
    for (int t = 0; t < 8; ++t) {
        TestImage image(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // A course is 8 lines high with its last line as mortar, and a 16-pixel brick ends
                // in 2 pixels of mortar. Odd courses shift by 4, so the joint at x = 14 moves to x
                // = 10.
                const bool brick = ((y / 8) % 2 ? x + 4 : x) % 16 < 14 && y % 8 < 7;
                const uint8_t shade = static_cast<uint8_t>(brick ? 150 + (t * 13) % 100 : 60);
                image.Set(x, y, shade, static_cast<uint8_t>(shade * (t + 2) / 10),
                          static_cast<uint8_t>(255 - shade / 2));
            }
        textures.push_back(MakeTexture(device, image, ZTex::Mipmaps));
    }
    for (int l = 0; l < 4; ++l) {
        TestImage image(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int dx = x - 16, dy = y - 16;
                // At the corner (0, 0) the squared distance is 512: map 0 gets 255 - 170 = 85, map
                // 3 gets 255 - 682, which has to be raised to 40 before the cast to a byte would
                // wrap it.
                const int light = 255 - (dx * dx + dy * dy) * (l + 1) / 3;
                const uint8_t v = static_cast<uint8_t>(light < 40 ? 40 : light > 255 ? 255 : light);
                image.Set(x, y, v, v, static_cast<uint8_t>(v * 3 / 4));
            }
        lightMaps.push_back(MakeTexture(device, image, ZTex::LightMap));
    }
    const int columns = 40, rows = 30;
    const float cw = static_cast<float>(width) / columns, ch = static_cast<float>(height) / rows;
    const float depths[3] = {0.9f, 0.6f, 0.3f};
    for (int layer = 0; layer < 3; ++layer)
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                Polygon p;
                const float x0 = column * cw, y0 = row * ch, x1 = x0 + cw, y1 = y0 + ch;
                const float z = depths[layer];
                // Depth falls off across the screen so that perspective correction has work.
                const float rhw0 = 1.0f / (100.0f + column * 10.0f);
                // The right edge of a column equals the left edge of the next, 1/110 between
                // columns 0 and 1, so neighbouring quads agree on depth.
                const float rhw1 = 1.0f / (110.0f + column * 10.0f);
                const float u0 = column * 0.25f, v0 = row * 0.25f;
                // One light map stretches over 10 by 10 quads. The map index below also changes
                // every 10 columns, so the coordinates restart where the map does.
                const float lu0 = (column % 10) / 10.0f, lv0 = (row % 10) / 10.0f;
                p.v[0] = MakeVertex(x0, y0, z, 0xFFFFFFFF, u0, v0, lu0, lv0, rhw0);
                p.v[1] = MakeVertex(x1, y0, z, 0xFFFFFFFF, u0 + 0.25f, v0, lu0 + 0.1f, lv0, rhw1);
                p.v[2] = MakeVertex(x1, y1, z, 0xFFFFFFFF, u0 + 0.25f, v0 + 0.25f, lu0 + 0.1f,
                                    lv0 + 0.1f, rhw1);
                p.v[3] = MakeVertex(x0, y1, z, 0xFFFFFFFF, u0, v0 + 0.25f, lu0, lv0 + 0.1f, rhw0);
                const int32_t texture =
                    textures[static_cast<size_t>((row / 4 + column / 8 + layer) % 8)];
                const int32_t lightMap = lightMaps[static_cast<size_t>((column / 10 + layer) % 4)];
                // Both handles share one word, so a texture handle must stay below the bit where
                // the light map starts.
                p.flags = static_cast<uint32_t>(texture) |
                          (static_cast<uint32_t>(lightMap) << ZDraw::LightMapShift);
                polygons.push_back(p);
            }
}

TestScene::~TestScene() {
    for (int32_t t : textures)
        device->ReleaseTexture(t);
    for (int32_t l : lightMaps)
        device->ReleaseTexture(l);
}

void TestScene::Draw() {
    for (Polygon& p : polygons) {
        // The pointers are made afresh for each draw; stored in the polygon, they would have
        // dangled once the vector grew and moved its elements.
        ZVertex* list[5] = {&p.v[0], &p.v[1], &p.v[2], &p.v[3], nullptr};
        device->DrawPolygon(list, p.flags, 4);
    }
}

} // namespace dusk::test
