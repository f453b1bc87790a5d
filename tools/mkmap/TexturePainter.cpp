/*
 * Paints 8-bit images procedurally. PaintTexture picks four colour ramps and a painter function by
 * pattern name, while PaintSkyFace does the same for one side of the sky cube. Both build a
 * Canvas, which turns the ramps into a palette, let the painter fill the pixels through
 * Canvas::Set, and move the finished image out. The noise depends only on coordinates and fixed
 * seeds, so no state passes from one call to the next.
 */
#include "tools/mkmap/TexturePainter.h"

#include <algorithm>
#include <cmath>

namespace mkmap {

namespace {

// The palette is four ramps of 64 entries, each from a dark to a light colour; a pixel is a ramp
// and a level from 0 to 1.
struct Ramp {
    float dark[3], light[3];
};

class Canvas {
  public:
    // The ramps are read only here, so a temporary table will do. Four ramps of 64 entries at
    // three bytes each make the 768 palette bytes.
    Canvas(int w, int h, const Ramp (&ramps)[4]) : width(w), height(h) {
        image.width = w;
        image.height = h;
        image.pixels.assign(size_t(w) * size_t(h), 0);
        image.palette.resize(768);
        for (int r = 0; r < 4; ++r)
            for (int i = 0; i < 64; ++i) {
                // Dividing by 63 rather than 64 lets the last entry reach the light colour
                // exactly: from 60 to 215, entry 0 is 60 and entry 63 is 215.
                float f = float(i) / 63.0f;
                for (int c = 0; c < 3; ++c)
                    image.palette[size_t(3 * (r * 64 + i) + c)] = uint8_t(
                        std::lround(ramps[r].dark[c] + (ramps[r].light[c] - ramps[r].dark[c]) * f));
            }
    }
    // Level may stray outside 0 to 1 and is clamped, which keeps a pixel inside its own ramp;
    // level 0.5 on ramp 1 gives 64 + 32 = 96. The coordinates and the ramp are not checked, so
    // callers must keep them in range.
    void Set(int x, int y, int ramp, float level) {
        int i = std::clamp(int(std::lround(level * 63.0f)), 0, 63);
        image.pixels[size_t(y) * size_t(width) + size_t(x)] = uint8_t(ramp * 64 + i);
    }
    const int width, height;
    PaletteImage image;
};

// Repeatable value noise in [0, 1): the same texture every build.
float Hash(int x, int y, int seed) {
    // Unsigned arithmetic wraps by definition, so large products and negative coordinates still
    // give the same result everywhere.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFFu) / 65536.0f;
}

// Smooth noise that tiles with the given period.
float Smooth(float x, float y, int period, int seed) {
    // Floor, unlike a plain cast, rounds down for negative input too, which keeps fx and fy from 0
    // to 1.
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - float(x0), fy = y - float(y0);
    // The double modulo wraps corners on both sides: with period 8, corner 8 becomes 0 and corner
    // -1 becomes 7. The period must not be zero.
    auto at = [&](int a, int b) {
        return Hash(((a % period) + period) % period, ((b % period) + period) % period, seed);
    };
    // The easing curve is flat at both ends, so no creases show along the lattice lines; 0.25
    // becomes about 0.16.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

void Tiles(Canvas& c) {
    const int tile = c.width / 4;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            int tx = x / tile, ty = y / tile;
            bool grout = x % tile == 0 || y % tile == 0;
            // The noise adds at most 0.22, so the brightest tile pixel stays below 0.55 + 0.22 +
            // 0.15 = 0.92 and is never clamped.
            float n = Hash(x, y, 1) * 0.12f + Smooth(x / 8.0f, y / 8.0f, c.width / 8, 2) * 0.1f;
            if (grout)
                c.Set(x, y, 3, 0.3f + n);
            else
                c.Set(x, y, (tx + ty) % 2, 0.55f + n + Hash(tx, ty, 3) * 0.15f);
        }
}

void Plaster(Canvas& c) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // The fallback to 1 keeps Smooth from taking a remainder by zero when the image is
            // narrower than 6 pixels.
            float n = Smooth(x / 6.0f, y / 6.0f, c.width / 6 > 0 ? c.width / 6 : 1, 4);
            float level = 0.55f + (n - 0.5f) * 0.25f + (Hash(x, y, 5) - 0.5f) * 0.1f;
            c.Set(x, y, 0, level);
        }
}

void Ceiling(Canvas& c) {
    const int panel = c.width / 2;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            int px = x % panel, py = y % panel;
            // The first two pixels of each panel form its joint: the outer one is dark at 0.3, the
            // inner one lighter at 0.7.
            if (px < 2 || py < 2) {
                c.Set(x, y, 1, 0.3f + (px == 0 || py == 0 ? 0.0f : 0.4f));
                continue;
            }
            float speck = Hash(x, y, 6) > 0.93f ? -0.3f : 0.0f;
            c.Set(x, y, 0, 0.75f + speck + (Hash(x, y, 7) - 0.5f) * 0.08f);
        }
}

void Board(Canvas& c) {
    const int frame = std::max(3, c.height / 16);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            bool edge = x < frame || y < frame || x >= c.width - frame || y >= c.height - frame;
            if (edge) {
                // The noise runs six times faster across than down, which draws it out into
                // upright wood grain.
                c.Set(x, y, 1, 0.45f + Smooth(x / 2.0f, y / 12.0f, 64, 8) * 0.3f);
                continue;
            }
            float smudge = Smooth(x / 10.0f, y / 10.0f, 64, 9) * 0.15f;
            c.Set(x, y, 2, 0.25f + smudge + Hash(x, y, 10) * 0.05f);
        }
    // Chalk: a few lines of "writing" and an underline.
    for (int line = 0; line < 3; ++line) {
        // For a 64 pixel high board the frame is 4, so the three lines start at rows 12, 26 and
        // 41.
        int base = frame + 8 + line * (c.height - 2 * frame - 12) / 3;
        // Each line is a quarter of the width shorter than the one before: 40, 24 and 8 pixels on
        // a 64 by 64 board.
        int length = c.width * (3 - line) / 4 - frame * 2;
        for (int x = frame + 6; x < frame + 6 + length && x < c.width - frame - 2; ++x) {
            float wave =
                std::sin(float(x) * 0.9f + float(line)) * 2.5f + std::sin(float(x) * 0.23f) * 1.5f;
            int y = base + int(std::lround(wave));
            // Hashing x / 5 drops whole runs of five pixels, about one in five. The row test keeps
            // the wave, which swings up to 4 pixels, off the frame and inside the image.
            if (Hash(x / 5, line, 11) < 0.2f || y < frame || y >= c.height - frame)
                continue; // gaps between words
            c.Set(x, y, 3, 0.85f + Hash(x, y, 12) * 0.15f);
        }
    }
}

void Wood(Canvas& c) {
    const int plank = c.width / 4;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            if (x % plank == 0) {
                c.Set(x, y, 0, 0.1f);
                continue;
            }
            // The noise shifts the sine sideways by up to 6 pixels, and it changes slowly down the
            // image, so the grain lines waver instead of running straight.
            float grain = std::sin((float(x) + Smooth(x / 4.0f, y / 16.0f, 64, 13) * 6.0f) * 1.3f);
            // The hash of x / plank is constant within a plank, giving each its own shade.
            float level = 0.45f + grain * 0.12f + Hash(x / plank, 0, 14) * 0.15f +
                          (Hash(x, y, 15) - 0.5f) * 0.05f;
            c.Set(x, y, 0, level);
        }
}

// The night sky: ramp 0 the sky from the zenith (0) to the glow above the town at the horizon (1),
// ramp 1 stars, ramp 2 the moon, ramp 3 the dark ground. elevation(y) gives the sky's height at
// a row, from 1 (zenith) to 0 (horizon); below 0 is ground.
const Ramp kNightRamps[4] = {{{4, 6, 18}, {40, 44, 70}},
                             {{60, 60, 80}, {255, 250, 230}},
                             {{120, 118, 100}, {250, 246, 220}},
                             {{4, 5, 6}, {24, 26, 24}}};

// The first pass sets every pixel, and the optional moon pass then paints over it, so their order
// matters. Seeds from seed to seed + 3 are used.
template <typename Elevation> void NightSky(Canvas& c, int seed, Elevation elevation, bool moon) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const float e = elevation(x, y);
            if (e < 0.0f) {
                c.Set(x, y, 3, 0.3f + Hash(x, y, seed + 1) * 0.2f);
                continue;
            }
            float level = 1.0f - e;
            // Squaring gathers the glow near the horizon: elevation 0.5 gives only 0.225 before
            // noise, elevation 0 gives 0.9.
            level = level * level * 0.9f + Smooth(x / 16.0f, y / 16.0f, 8, seed) * 0.1f;
            const float star = Hash(x, y, seed + 2);
            // About one pixel in 250 is a star, its level spread from 0.4 up to 1. Below elevation
            // 0.08 the glow stays free of stars.
            if (star > 0.996f && e > 0.08f)
                c.Set(x, y, 1, 0.4f + (star - 0.996f) * 150.0f);
            else
                c.Set(x, y, 0, level);
        }
    if (!moon)
        return;
    // This pass does not test for ground. On a square face the halo ends about 0.41 of the way
    // down, above the highest roof line at 0.45.
    const float cx = c.width * 0.7f, cy = c.height * 0.3f, r = c.width * 0.07f;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const float dx = float(x) - cx, dy = float(y) - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            // The halo falls from 0.85 at the disc's edge to 0.3 at 1.6 radii, replacing any stars
            // there.
            if (d < r)
                c.Set(x, y, 2, 0.85f - Smooth(x / 3.0f, y / 3.0f, 64, seed + 3) * 0.25f);
            else if (d < r * 1.6f)
                c.Set(x, y, 0, 0.55f * (1.0f - (d - r) / (r * 0.6f)) + 0.3f);
        }
}

void Sky(Canvas& c) {
    NightSky(
        c, 20, [](int, int) { return 1.0f; }, false);
}

} // namespace

// This list is written by hand, so a pattern added to PaintTexture has to be added here too.
const char* KnownPatterns() {
    return "tiles, plaster, ceiling, board, wood, sky";
}

// The extern declaration in the header gives this const array external linkage, so other source
// files can use it. Its index is the face number PaintSkyFace takes.
const char* const kSkyFaces[6] = {"ft", "bk", "lf", "rt", "dn", "up"};

bool PaintSkyFace(int face, int size, PaletteImage& out) {
    if (face < 0 || face > 5 || size < 16 || size > 1024)
        return false;
    Canvas c(size, size, kNightRamps);
    const float half = float(size) / 2.0f;
    if (face == 5) {
        NightSky(
            c, 30, [](int, int) { return 1.0f; }, false);
    } else if (face == 4) {
        NightSky(
            c, 31, [](int, int) { return -1.0f; }, false);
    } else {
        // A side face: the elevation of a row is the angle above the cube's middle line, with a
        // low line of dark rooftops just above it.
        NightSky(
            c, 32 + face,
            [&](int x, int y) {
                // Half a pixel is taken off to measure at the row's centre: with size 256, row 0
                // gives 0.996 and row 127 gives 0.004.
                const float up = (half - float(y) - 0.5f) / half;
                const float roof = 0.04f + 0.06f * Smooth(x / 24.0f, 0, size / 24 + 1, 40 + face);
                // Dividing by a quarter of pi, the angle at the cube's edge, brings the top row to
                // nearly 1, the constant elevation of the "up" face, so the base shade meets at
                // the seam.
                return up < roof ? -1.0f : std::atan(up) / 0.7853982f;
            },
            face == 0);
    }
    out = std::move(c.image);
    return true;
}

// The order of the ramps must match the numbers each painter passes to Set; ramps a painter does
// not use are filled with black to white. An unknown pattern leaves out untouched.
bool PaintTexture(const std::string& pattern, int width, int height, PaletteImage& out) {
    // Ramps per pattern: colours of a school at night, lit later by the light maps.
    if (pattern == "tiles") {
        Canvas c(width, height,
                 {{{60, 58, 52}, {215, 208, 190}},
                  {{40, 48, 44}, {150, 170, 160}},
                  {{0, 0, 0}, {255, 255, 255}},
                  {{20, 20, 20}, {120, 118, 110}}});
        Tiles(c);
        out = std::move(c.image);
    } else if (pattern == "plaster") {
        Canvas c(width, height,
                 {{{70, 80, 66}, {226, 228, 200}},
                  {{0, 0, 0}, {255, 255, 255}},
                  {{0, 0, 0}, {255, 255, 255}},
                  {{0, 0, 0}, {255, 255, 255}}});
        Plaster(c);
        out = std::move(c.image);
    } else if (pattern == "ceiling") {
        Canvas c(width, height,
                 {{{90, 90, 88}, {245, 245, 240}},
                  {{30, 30, 32}, {170, 170, 175}},
                  {{0, 0, 0}, {255, 255, 255}},
                  {{0, 0, 0}, {255, 255, 255}}});
        Ceiling(c);
        out = std::move(c.image);
    } else if (pattern == "board") {
        Canvas c(width, height,
                 {{{0, 0, 0}, {255, 255, 255}},
                  {{50, 28, 12}, {170, 110, 60}},
                  {{8, 30, 18}, {70, 120, 90}},
                  {{150, 150, 150}, {250, 250, 245}}});
        Board(c);
        out = std::move(c.image);
    } else if (pattern == "sky") {
        Canvas c(width, height, kNightRamps);
        Sky(c);
        out = std::move(c.image);
    } else if (pattern == "wood") {
        Canvas c(width, height,
                 {{{45, 24, 10}, {190, 125, 70}},
                  {{0, 0, 0}, {255, 255, 255}},
                  {{0, 0, 0}, {255, 255, 255}},
                  {{0, 0, 0}, {255, 255, 255}}});
        Wood(c);
        out = std::move(c.image);
    } else {
        return false;
    }
    return true;
}

} // namespace mkmap
