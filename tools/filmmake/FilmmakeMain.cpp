// filmmake: turns pictures the game saved (BMP) into an AVI film with a quiet sound track.
//
//   filmmake OUT.avi [--rate N] [--crop WxH] [--nightfall] [--tone HZ] FRAME.bmp...
//
// --crop keeps the top-left W x H of every picture (the software device draws at half the
// window's size into the corner of its screenshots); --nightfall darkens the pictures from dusk
// to night and fades in and out; --tone lays a soft chord on that root under the film (0: a
// silent track).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZFile.h"
#include "platform/ZFilmWriter.h"
#include "render/ZBitmap.h"
#include "render/ZImageDecoders.h"

namespace {

constexpr int32_t kSoundRate = 22050;
constexpr size_t kMaxPictureBytes = size_t(64) << 20;
constexpr int kFadePictures = 5;

struct Options {
    std::string out;
    int rate = 10;
    int cropW = 0, cropH = 0;
    bool nightfall = false;
    double tone = 110.0;
    std::vector<std::string> frames;
};

int Usage(const char* why) {
    std::fprintf(stderr,
                 "filmmake: %s\nusage: filmmake OUT.avi [--rate N] [--crop WxH] [--nightfall] "
                 "[--tone HZ] FRAME.bmp...\n",
                 why);
    return 2;
}

bool ParseSize(const char* text, int& w, int& h) {
    return std::sscanf(text, "%dx%d", &w, &h) == 2 && w >= 16 && h >= 16 && w <= 4096 && h <= 4096;
}

// How dark picture i of n is and how blue: dusk's warm light at the start, night at the end.
void Grade(int i, int n, float& light, float& warmth) {
    const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 1.0f;
    light = 1.0f - 0.6f * t;
    warmth = 1.0f - 2.0f * t; // 1 warm ... -1 cold
    const int fromEdge = std::min(i, n - 1 - i);
    if (fromEdge < kFadePictures)
        light *= static_cast<float>(fromEdge + 1) / static_cast<float>(kFadePictures + 1);
}

uint8_t Channel(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

// A quiet chord on the root, fading in and out over the film.
std::vector<int16_t> Chord(double root, int64_t samples) {
    std::vector<int16_t> out(static_cast<size_t>(samples), 0);
    if (root <= 0.0)
        return out;
    const double fade = 0.5 * kSoundRate;
    for (int64_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        const double edge = std::min({1.0, i / fade, (samples - 1 - i) / fade});
        const double v = std::sin(2 * M_PI * root * t) + 0.5 * std::sin(2 * M_PI * root * 1.5 * t) +
                         0.25 * std::sin(2 * M_PI * root * 2.0 * t);
        out[static_cast<size_t>(i)] = static_cast<int16_t>(1200.0 * edge * v);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    Options o;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--rate") && i + 1 < argc) {
            o.rate = std::atoi(argv[++i]);
            if (o.rate < 1 || o.rate > 60)
                return Usage("--rate needs a number from 1 to 60");
        } else if (!std::strcmp(a, "--crop") && i + 1 < argc) {
            if (!ParseSize(argv[++i], o.cropW, o.cropH) || o.cropW % 2 || o.cropH % 2)
                return Usage("--crop needs an even size WxH, 16x16 or more");
        } else if (!std::strcmp(a, "--nightfall")) {
            o.nightfall = true;
        } else if (!std::strcmp(a, "--tone") && i + 1 < argc) {
            o.tone = std::atof(argv[++i]);
            if (!(o.tone >= 0.0 && o.tone <= 4000.0))
                return Usage("--tone needs a frequency from 0 to 4000 Hz");
        } else if (a[0] == '-') {
            return Usage((std::string("unknown option ") + a).c_str());
        } else if (o.out.empty()) {
            o.out = a;
        } else {
            o.frames.push_back(a);
        }
    }
    if (o.out.empty() || o.frames.empty())
        return Usage("an output file and at least one picture are needed");

    std::unique_ptr<ZFilmWriter> writer;
    ZFilmWriter::Settings settings;
    settings.frameRate = o.rate;
    settings.soundRate = kSoundRate;
    const int n = static_cast<int>(o.frames.size());
    // The sound goes in beside each picture, so the film is interleaved as it is written.
    const std::vector<int16_t> sound = Chord(o.tone, int64_t(n) * kSoundRate / o.rate);
    size_t soundAt = 0;
    std::vector<uint8_t> rows;
    int32_t stride = 0;
    for (int f = 0; f < n; ++f) {
        const std::string& path = o.frames[static_cast<size_t>(f)];
        std::vector<uint8_t> bytes;
        if (ZReadWholeFile(path.c_str(), kMaxPictureBytes, bytes) != ZWholeFile::Read) {
            std::fprintf(stderr, "filmmake: %s: cannot be read\n", path.c_str());
            return 1;
        }
        std::unique_ptr<ZBitmap> picture(ZDecodeBmp(bytes.data(), bytes.size()));
        if (!picture || picture->BitCount() < 24) {
            std::fprintf(stderr, "filmmake: %s: not a 24- or 32-bit BMP picture\n", path.c_str());
            return 1;
        }
        const int w = o.cropW ? o.cropW : picture->Width() & ~1;
        const int h = o.cropH ? o.cropH : picture->Height() & ~1;
        if (w > picture->Width() || h > picture->Height() || w < 16 || h < 16) {
            std::fprintf(stderr, "filmmake: %s: %d x %d is smaller than the film\n", path.c_str(),
                         picture->Width(), picture->Height());
            return 1;
        }
        if (!writer) {
            settings.width = w;
            settings.height = h;
            std::string reason;
            writer = ZFilmWriter::Create(o.out, settings, reason);
            if (!writer) {
                std::fprintf(stderr, "filmmake: %s: %s\n", o.out.c_str(), reason.c_str());
                return 1;
            }
            stride = (w * 3 + 3) & ~3;
            rows.assign(static_cast<size_t>(stride) * h, 0);
        } else if (w != settings.width || h != settings.height) {
            std::fprintf(stderr, "filmmake: %s: its size differs from the first picture's\n",
                         path.c_str());
            return 1;
        }
        float light = 1.0f, warmth = 0.0f;
        if (o.nightfall)
            Grade(f, n, light, warmth);
        const int bpp = picture->BitCount() / 8;
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = picture->Row(y);
            uint8_t* out = rows.data() + static_cast<size_t>(y) * stride;
            for (int x = 0; x < w; ++x, in += bpp, out += 3) {
                const float b = in[0], g = in[1], r = in[2];
                if (!o.nightfall) {
                    out[0] = in[0], out[1] = in[1], out[2] = in[2];
                    continue;
                }
                // Warm light lifts red and lowers blue; the night's cold light the other way.
                out[0] = Channel(light * b * (1.0f - 0.25f * warmth));
                out[1] = Channel(light * g * (1.0f - 0.05f * std::fabs(warmth)));
                out[2] = Channel(light * r * (1.0f + 0.2f * warmth));
            }
        }
        const size_t soundTo = static_cast<size_t>(int64_t(f + 1) * kSoundRate / o.rate);
        if (!writer->AddPicture(rows.data(), stride) ||
            !writer->AddSound(sound.data() + soundAt, static_cast<int32_t>(soundTo - soundAt))) {
            std::fprintf(stderr, "filmmake: %s: %s\n", o.out.c_str(), writer->Failure().c_str());
            return 1;
        }
        soundAt = soundTo;
    }
    std::string reason;
    if (!writer->Finish(reason)) {
        std::fprintf(stderr, "filmmake: %s: %s\n", o.out.c_str(), reason.c_str());
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("filmmake: %s: %d pictures of %d x %d at %d a second (%.1f s of film) in %.2f s\n",
                o.out.c_str(), n, settings.width, settings.height, o.rate,
                static_cast<double>(n) / o.rate, seconds);
    return 0;
}
