// fxpaint: paints the effect pictures the game's light and screen effects open, every one from
// a few shapes and a repeatable noise, so that every build makes the same files.
//   fxpaint MISC_FOLDER    writes below MISC_FOLDER (the build's data/misc)
//   fxpaint --list         prints the files it makes, one a line, as the game names them
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/ZReplaceFile.h"
#include "tools/picture/ToolBmp.h"

namespace {

struct Rgb {
    float r, g, b;
};

// A 24-bit picture, rows top first, channels 0..1.
struct Picture {
    int32_t width, height;
    std::vector<Rgb> pixels;
    Picture(int32_t w, int32_t h, Rgb fill) : width(w), height(h), pixels(size_t(w * h), fill) {}
    Rgb& At(int32_t x, int32_t y) { return pixels[size_t(y * width + x)]; }
};

// Repeatable noise in [0, 1).
float Noise(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65536.0f;
}

float Smooth(float edge0, float edge1, float v) {
    const float t = std::clamp((v - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Paints every pixel from its position in -1..1 (x right, y down).
void Paint(Picture& p, const std::function<Rgb(float, float, int32_t, int32_t)>& f) {
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            const float u = (float(x) + 0.5f) / float(p.width) * 2.0f - 1.0f;
            const float v = (float(y) + 0.5f) / float(p.height) * 2.0f - 1.0f;
            p.At(x, y) = f(u, v, x, y);
        }
}

std::vector<uint8_t> Bmp(const Picture& p) {
    auto byte = [](float c) { return uint8_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
    toolbmp::Picture out{p.width, p.height, 24, {}, {}};
    out.pixels.reserve(size_t(p.width) * size_t(p.height) * 3);
    for (const Rgb& c : p.pixels)
        out.pixels.insert(out.pixels.end(), {byte(c.b), byte(c.g), byte(c.r)});
    return toolbmp::EncodeBmp(out);
}

Picture FlashPatch() {
    // The flashlight's lit patch: a warm disc with a brighter core and a soft rim.
    Picture p(64, 64, {0, 0, 0});
    Paint(p, [](float u, float v, int32_t x, int32_t y) {
        const float r = std::sqrt(u * u + v * v);
        const float body = 1.0f - Smooth(0.55f, 1.0f, r);
        const float core = 1.0f - Smooth(0.0f, 0.45f, r);
        const float k = std::min(1.0f, 0.55f * body + 0.5f * core) *
                        (0.96f + 0.04f * Noise(uint32_t(x), uint32_t(y), 1));
        return Rgb{k, k * 0.95f, k * 0.82f};
    });
    return p;
}

Picture FlareGlow() {
    // The big glow at the lamp, with four soft rays.
    Picture p(64, 64, {0, 0, 0});
    Paint(p, [](float u, float v, int32_t, int32_t) {
        const float r = std::sqrt(u * u + v * v);
        const float glow = std::pow(std::max(0.0f, 1.0f - r), 2.5f);
        const float rays = std::max(0.0f, 1.0f - r) *
                           (std::exp(-std::fabs(u) * 24.0f) + std::exp(-std::fabs(v) * 24.0f));
        const float k = std::min(1.0f, glow + 0.5f * rays);
        return Rgb{k, k, k * 0.9f};
    });
    return p;
}

Picture FlareRing() {
    Picture p(64, 64, {0, 0, 0});
    Paint(p, [](float u, float v, int32_t, int32_t) {
        const float r = std::sqrt(u * u + v * v);
        const float ring = std::exp(-std::pow((r - 0.75f) * 9.0f, 2.0f));
        return Rgb{ring * 0.6f, ring * 0.8f, ring};
    });
    return p;
}

Picture FlareDisc() {
    // A six-sided disc, as a lens's iris makes.
    Picture p(64, 64, {0, 0, 0});
    Paint(p, [](float u, float v, int32_t, int32_t) {
        const float a = std::atan2(v, u), r = std::sqrt(u * u + v * v);
        const float sector = 3.14159265f / 3.0f;
        const float edge =
            std::cos(sector / 2) / std::cos(std::fmod(a + 4 * 3.14159265f, sector) - sector / 2);
        const float k = 0.6f * (1.0f - Smooth(0.8f * edge, 0.9f * edge, r));
        return Rgb{k, k * 0.7f, k * 0.5f};
    });
    return p;
}

Picture Shadow(bool rectangular) {
    // White everywhere but under the body: multiplied over the floor it darkens only there.
    Picture p(64, 64, {1, 1, 1});
    Paint(p, [rectangular](float u, float v, int32_t, int32_t) {
        float d;
        if (rectangular) {
            const float qx = std::max(0.0f, std::fabs(u) - 0.55f),
                        qy = std::max(0.0f, std::fabs(v) - 0.55f);
            d = std::sqrt(qx * qx + qy * qy) / 0.4f;
        } else {
            d = std::sqrt(u * u + v * v);
        }
        const float k = 0.35f + 0.65f * Smooth(0.3f, 0.95f, d);
        return Rgb{k, k, k};
    });
    return p;
}

Picture Puff() {
    // A soft cloud of breath or vapour, lighter in its middle.
    Picture p(64, 64, {0, 0, 0});
    Paint(p, [](float u, float v, int32_t x, int32_t y) {
        const float r = std::sqrt(u * u + v * v);
        const float cloud = 1.0f - Smooth(0.2f, 1.0f, r);
        const float grain = 0.75f + 0.25f * Noise(uint32_t(x / 4), uint32_t(y / 4), 7);
        const float k = cloud * grain;
        return Rgb{k, k, k};
    });
    return p;
}

Picture Spark() {
    Picture p(32, 32, {0, 0, 0});
    Paint(p, [](float u, float v, int32_t, int32_t) {
        const float r = std::sqrt(u * u + v * v);
        const float k = std::pow(std::max(0.0f, 1.0f - r), 3.0f);
        return Rgb{k, k * 0.8f, k * 0.4f};
    });
    return p;
}

Picture Drop() {
    Picture p(32, 32, {0, 0, 0});
    Paint(p, [](float u, float v, int32_t, int32_t) {
        const float r = std::sqrt(u * u * 4.0f + v * v);
        const float k = 1.0f - Smooth(0.5f, 1.0f, r);
        return Rgb{k * 0.6f, k * 0.75f, k};
    });
    return p;
}

Picture NightCard() {
    // The title card of the night: a dark blue sky over the school's roof line, a pale moon.
    Picture p(256, 256, {0, 0, 0});
    Paint(p, [](float u, float v, int32_t x, int32_t y) {
        const float sky = 0.5f * (1.0f - v);
        Rgb c{0.02f + 0.05f * sky, 0.03f + 0.07f * sky, 0.08f + 0.22f * sky};
        if (Noise(uint32_t(x), uint32_t(y), 3) > 0.996f && v < 0.2f)
            c = {0.8f, 0.8f, 0.9f}; // stars
        const float mu = u - 0.5f, mv = v + 0.55f;
        const float moon = 1.0f - Smooth(0.13f, 0.15f, std::sqrt(mu * mu + mv * mv));
        c.r += moon * 0.8f, c.g += moon * 0.8f, c.b += moon * 0.7f;
        // The roof line: a long building with a tower in the middle.
        const float roof = std::fabs(u) < 0.12f ? 0.1f : 0.35f;
        if (v > roof) {
            c = {0.01f, 0.01f, 0.02f};
            // A few lit windows.
            const int32_t wx = (x / 12) % 3, wy = (y / 14) % 3;
            if (v > roof + 0.1f && v < 0.9f && wx == 1 && wy == 1 &&
                Noise(uint32_t(x / 12), uint32_t(y / 14), 5) > 0.8f)
                c = {0.55f, 0.45f, 0.2f};
        }
        return c;
    });
    return p;
}

Picture Black() {
    return Picture(16, 16, {0, 0, 0});
}

struct Output {
    const char* name; // below the misc folder
    Picture (*paint)();
};

const Output kOutputs[] = {
    {"flash.bmp", &FlashPatch},
    {"lenz_flare/~lensflare00.bmp", &FlareGlow},
    {"lenz_flare/~lensflare01.bmp", &FlareRing},
    {"lenz_flare/~lensflare02.bmp", &FlareDisc},
    {"shadow.bmp", [] { return Shadow(false); }},
    {"shadow_rect.bmp", [] { return Shadow(true); }},
    {"입김.bmp", &Puff},
    {"particle/spark.bmp", &Spark},
    {"particle/drop.bmp", &Drop},
    {"particle/smoke.bmp", &Puff},
    {"wallpaper/night.bmp", &NightCard},
    {"wallpaper/black.bmp", &Black},
};

bool MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Output& o : kOutputs)
            std::printf("data/misc/%s\n", o.name);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: fxpaint MISC_FOLDER | --list\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (const Output& o : kOutputs) {
        // The names are compiled as CP949 bytes, the names the game opens.
        const std::string path = folder + "/" + o.name;
        const std::vector<uint8_t> bytes = Bmp(o.paint());
        std::string reason;
        if (!MakeFolders(path) || !ZReplaceFile(path, bytes.data(), bytes.size(), &reason)) {
            std::fprintf(stderr, "fxpaint: %s could not be written: %s\n", path.c_str(),
                         reason.c_str());
            return 1;
        }
    }
    return 0;
}
