/*
 * Draws small 24-bit textures in code from a pattern name, a size and two colours.
 * PaintModelTexture checks the size, creates the bitmap and wraps it in a Canvas; the pattern's
 * branch then paints through Canvas::Set, which clips and clamps what it writes. Shapes are placed
 * in fractions of the width and height, so a face or a clock keeps its layout at other sizes.
 * Painting order matters, since a later shape overwrites an earlier one.
 */
#include "tools/mkpet/ModelPainter.h"

#include <algorithm>
#include <cmath>

#include "render/ZBitmap.h"
#include "tools/mkmap/TexturePainter.h"

namespace mkpet {

namespace {

constexpr int MinSide = 8, MaxSide = 256;

// Repeatable noise in [0, 1): the same texture every build.
float Hash(int x, int y, int seed) {
    // Unsigned arithmetic wraps on overflow by definition, which the mixing relies on. The result
    // keeps 16 bits, so the largest value is 65535/65536, just below 1.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFFu) / 65536.0f;
}

class Canvas {
  public:
    explicit Canvas(ZBitmap& b) : bitmap(b), w(b.Width()), h(b.Height()) {}
    void Set(int x, int y, Colour c, float shade = 1.0f) {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        // Pixels are three bytes in blue, green, red order.
        uint8_t* p = bitmap.Row(y) + x * 3;
        p[0] = Clamp(float(c.b) * shade);
        p[1] = Clamp(float(c.g) * shade);
        p[2] = Clamp(float(c.r) * shade);
    }
    // Fills with a colour and a little grain.
    void Fill(Colour c, float grain, int seed) {
        // The shade spreads evenly around 1: a grain of 0.06 gives factors from 0.97 to just under
        // 1.03.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Set(x, y, c, 1.0f + (Hash(x, y, seed) - 0.5f) * grain);
    }
    // An ellipse centred at (cx, cy) in parts of the width and height.
    void Ellipse(float cx, float cy, float rx, float ry, Colour c) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float dx = (float(x) + 0.5f - cx * float(w)) / (rx * float(w));
                const float dy = (float(y) + 0.5f - cy * float(h)) / (ry * float(h));
                if (dx * dx + dy * dy <= 1.0f)
                    Set(x, y, c);
            }
    }
    void Rect(float x0, float y0, float x1, float y1, Colour c) {
        // Partly covered pixels are painted whole: at width 64, 0.18 to 0.42 is 11.52 to 26.88,
        // which fills columns 11 to 26.
        for (int y = int(y0 * float(h)); y < int(std::ceil(y1 * float(h))); ++y)
            for (int x = int(x0 * float(w)); x < int(std::ceil(x1 * float(w))); ++x)
                Set(x, y, c);
    }
    ZBitmap& bitmap;
    const int w, h;

  private:
    // Rounds before limiting, so 250 brightened by 1.04 becomes 260 and is stored as 255 instead
    // of wrapping to 4.
    static uint8_t Clamp(float v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }
};

Colour Darker(Colour c, float f) {
    return {int(float(c.r) * f), int(float(c.g) * f), int(float(c.b) * f)};
}

void Face(Canvas& c, Colour skin, Colour eyes, bool mouthOpen, bool eyesShut) {
    // The fixed seed gives the plain, open and shut faces the same skin grain at the same size and
    // colour, so they differ just in the eyes or mouth.
    c.Fill(skin, 0.06f, 7);
    const Colour white{240, 240, 235}, brow = Darker(eyes, 0.8f), lips{150, 60, 60};
    for (float x : {0.3f, 0.7f}) {
        c.Rect(x - 0.12f, 0.26f, x + 0.12f, 0.30f, brow);
        if (eyesShut) {
            c.Rect(x - 0.1f, 0.40f, x + 0.1f, 0.43f, Darker(skin, 0.6f));
        } else {
            c.Ellipse(x, 0.41f, 0.1f, 0.06f, white);
            c.Ellipse(x, 0.41f, 0.045f, 0.055f, eyes);
        }
    }
    c.Rect(0.47f, 0.45f, 0.53f, 0.62f, Darker(skin, 0.88f)); // the nose's shade
    if (mouthOpen) {
        c.Ellipse(0.5f, 0.76f, 0.14f, 0.08f, lips);
        c.Ellipse(0.5f, 0.76f, 0.1f, 0.05f, Colour{50, 20, 20});
    } else {
        c.Rect(0.38f, 0.75f, 0.62f, 0.78f, lips);
    }
}

void Clock(Canvas& c, Colour dial, Colour marks) {
    c.Fill(Darker(dial, 0.5f), 0.1f, 11);
    c.Ellipse(0.5f, 0.5f, 0.48f, 0.48f, dial);
    const float pi = 3.14159265f;
    for (int i = 0; i < 12; ++i) {
        // Mark 0 is at the top and the rest go clockwise, because x uses the sine and y, growing
        // downwards, subtracts the cosine.
        const float a = float(i) * pi / 6.0f;
        const float len = i % 3 == 0 ? 0.1f : 0.05f;
        for (float r = 0.4f - len; r <= 0.42f; r += 0.005f)
            c.Ellipse(0.5f + r * std::sin(a), 0.5f - r * std::cos(a), 0.012f, 0.012f, marks);
    }
    c.Ellipse(0.5f, 0.5f, 0.03f, 0.03f, marks);
}

void Wood(Canvas& c, Colour tint) {
    mkmap::PaletteImage planks;
    if (!mkmap::PaintTexture("wood", c.w, c.h, planks))
        return;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            // A tint of 200, Colour's default, leaves the plank as it is; 100 halves it, so 120
            // becomes 60.
            const uint8_t* p = &planks.palette[size_t(planks.pixels[size_t(y * c.w + x)]) * 3];
            c.Set(x, y, Colour{p[0] * tint.r / 200, p[1] * tint.g / 200, p[2] * tint.b / 200});
        }
}

} // namespace

const char* KnownModelPatterns() {
    return "solid, cloth, skin, hair, face, face-open, face-shut, wood, metal, clock";
}

std::unique_ptr<ZBitmap> PaintModelTexture(const std::string& pattern, int width, int height,
                                           Colour colour, Colour second) {
    if (width < MinSide || height < MinSide || width > MaxSide || height > MaxSide)
        return nullptr;
    std::unique_ptr<ZBitmap> image(ZBitmap::Create(width, height, 24));
    if (!image)
        return nullptr;
    Canvas c(*image);
    if (pattern == "solid") {
        c.Fill(colour, 0.0f, 0);
    } else if (pattern == "cloth") {
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const float weave = ((x + y) % 4 < 2 ? 1.04f : 0.96f);
                const bool stripe = second.r != colour.r && (y % 32) < 2;
                c.Set(x, y, stripe ? second : colour, weave + (Hash(x, y, 3) - 0.5f) * 0.08f);
            }
    } else if (pattern == "skin") {
        c.Fill(colour, 0.05f, 5);
    } else if (pattern == "hair") {
        // Dividing y by 6 repeats one noise value down six rows, which draws vertical strands.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                c.Set(x, y, colour, 0.8f + Hash(x, y / 6, 9) * 0.4f);
    } else if (pattern == "face" || pattern == "face-open" || pattern == "face-shut") {
        Face(c, colour, second, pattern == "face-open", pattern == "face-shut");
    } else if (pattern == "wood") {
        Wood(c, colour);
    } else if (pattern == "metal") {
        // Brightness climbs from 0.85 at the top by nearly 0.3 to the bottom, and x / 8 stretches
        // the noise into streaks eight pixels wide.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                c.Set(x, y, colour,
                      0.85f + 0.3f * float(y) / float(c.h) + Hash(x / 8, y, 13) * 0.1f);
    } else if (pattern == "clock") {
        Clock(c, colour, second);
    } else {
        return nullptr;
    }
    return image;
}

} // namespace mkpet
