// guipaint: paints the pictures the interface tables of the diary, the phone and the board of
// labyrinth pieces cut their icons from, as 24-bit BMP files:
//
//     guipaint OUTPUT_FOLDER
//
// "daily.bmp" (256 x 256): the paper of the diary's pages, the tabs, the close button, the page
// arrows and the two cursors with their shadows. "puzzle.bmp" (256 x 256): the nine pieces of a
// labyrinth, 64 x 64 each, the board's close button and cursors. "phone.bmp" (128 x 64): the
// phone's receiver and transmitter grilles and its pointer. Shapes drawn with additive or
// darkening blends are white on black.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "render/ZBitmap.h"
#include "tools/pettool/ModelBmp.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
};

class Canvas {
  public:
    Canvas(int32_t w, int32_t h) : image(ZBitmap::Create(w, h, 24)), width(w), height(h) {
        Fill(0, 0, w, h, {0, 0, 0});
    }
    void Set(int32_t x, int32_t y, Rgb c) {
        if (!image || x < 0 || y < 0 || x >= width || y >= height)
            return;
        uint8_t* p = image->Row(y) + x * 3; // rows are kept top row first
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
    }
    void Fill(int32_t x0, int32_t y0, int32_t w, int32_t h, Rgb c) {
        for (int32_t y = y0; y < y0 + h; ++y)
            for (int32_t x = x0; x < x0 + w; ++x)
                Set(x, y, c);
    }
    bool Save(const std::string& path) const { return image && ZWriteModelBmp(path, *image); }

  private:
    std::unique_ptr<ZBitmap> image;
    int32_t width, height;
};

constexpr Rgb kWhite{255, 255, 255};

// An arrow cursor of 16 x 16 with its point at the top left.
void Arrow(Canvas& c, int32_t x0, int32_t y0) {
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x <= y / 2 + y / 4 && x < 8; ++x)
            c.Set(x0 + x, y0 + y, kWhite);
    for (int32_t y = 10; y < 15; ++y)
        c.Set(x0 + 3 + (y - 10) / 2, y0 + y, kWhite);
}

// A pointing hand of 16 x 16: a finger up and a palm.
void Hand(Canvas& c, int32_t x0, int32_t y0) {
    c.Fill(x0 + 5, y0 + 1, 3, 7, kWhite);
    c.Fill(x0 + 3, y0 + 7, 10, 7, kWhite);
}

// A close cross in a 24 x 24 box.
void Cross(Canvas& c, int32_t x0, int32_t y0, Rgb ground, Rgb ink) {
    c.Fill(x0, y0, 24, 24, ground);
    for (int32_t i = 5; i < 19; ++i)
        for (int32_t d = -1; d <= 1; ++d) {
            c.Set(x0 + i + d, y0 + i, ink);
            c.Set(x0 + 23 - i + d, y0 + i, ink);
        }
}

// A page arrow in a 24 x 24 box, pointing right or left; "pressed" draws it smaller.
void PageArrow(Canvas& c, int32_t x0, int32_t y0, bool right, bool pressed) {
    const int32_t inset = pressed ? 3 : 0;
    for (int32_t y = 4 + inset; y < 20 - inset; ++y) {
        const int32_t reach = 8 - (y < 12 ? 12 - y : y - 11);
        for (int32_t x = 0; x < reach + 8 - inset; ++x)
            c.Set(right ? x0 + 6 + x : x0 + 18 - x, y0 + y, kWhite);
    }
}

bool Diary(const std::string& path) {
    Canvas c(256, 256);
    // Paper: cream with faint blue rules every 18 pixels and a red margin.
    c.Fill(0, 0, 128, 128, {236, 228, 206});
    for (int32_t y = 10; y < 128; y += 18)
        c.Fill(0, y, 128, 1, {200, 208, 222});
    c.Fill(10, 0, 1, 128, {214, 160, 150});
    // Tabs: the active one dark leather, the inactive one lighter.
    c.Fill(128, 0, 64, 24, {92, 60, 40});
    c.Fill(130, 2, 60, 20, {122, 84, 58});
    c.Fill(128, 32, 64, 24, {168, 140, 112});
    Cross(c, 192, 0, {92, 60, 40}, {236, 228, 206});
    Cross(c, 216, 0, {236, 228, 206}, {92, 60, 40});
    PageArrow(c, 128, 64, false, false);
    PageArrow(c, 152, 64, false, true);
    PageArrow(c, 176, 64, true, false);
    PageArrow(c, 200, 64, true, true);
    Arrow(c, 128, 96);
    Arrow(c, 144, 96);
    Hand(c, 160, 96);
    Hand(c, 176, 96);
    return c.Save(path);
}

// The walls of a small labyrinth over the nine pieces: each 64 x 64 piece holds its part of a
// 12 x 12 grid of passages.
bool Puzzle(const std::string& path) {
    Canvas c(256, 256);
    c.Fill(0, 0, 192, 192, {58, 52, 70});
    // A fixed labyrinth: walls as bits of each grid row (1 = wall), drawn 16 pixels a cell.
    static const char* const kRows[12] = {"111111111111", "100010000001", "101010111101",
                                          "101000100001", "101111101111", "100000001001",
                                          "111011101011", "100010000001", "101110111101",
                                          "101000100101", "100010001001", "111111111111"};
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x)
            if (kRows[y][x] == '1')
                c.Fill(x * 16, y * 16, 16, 16, {196, 182, 140});
    // A thin gap between the pieces.
    for (int32_t k = 1; k < 3; ++k) {
        c.Fill(k * 64, 0, 1, 192, {0, 0, 0});
        c.Fill(0, k * 64, 192, 1, {0, 0, 0});
    }
    Cross(c, 192, 0, {58, 52, 70}, {196, 182, 140});
    Cross(c, 216, 0, {196, 182, 140}, {58, 52, 70});
    Arrow(c, 192, 64);
    Arrow(c, 208, 64);
    Hand(c, 224, 64);
    Hand(c, 240, 64);
    return c.Save(path);
}

bool Phone(const std::string& path) {
    Canvas c(128, 64);
    // The grilles: rows of holes in a dark silver band.
    for (int32_t band = 0; band < 2; ++band) {
        c.Fill(0, band * 16, 128, 16, {70, 74, 82});
        for (int32_t x = 8; x < 120; x += 8)
            c.Fill(x, band * 16 + 6, 4, 4, {20, 20, 24});
    }
    Arrow(c, 0, 32);
    Arrow(c, 16, 32);
    return c.Save(path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: guipaint OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    for (const auto& [name, paint] :
         {std::pair{"daily.bmp", &Diary}, std::pair{"puzzle.bmp", &Puzzle},
          std::pair{"phone.bmp", &Phone}})
        if (!paint(folder + name)) {
            std::fprintf(stderr, "guipaint: %s%s: cannot write\n", folder.c_str(), name);
            return 1;
        }
    return 0;
}
