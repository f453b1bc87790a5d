#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ZFilmWriter.h"

namespace dusk::test {

struct Rgb {
    uint8_t r, g, b;
};

// Colour of picture i at pixel (x, y).
using FilmPainter = std::function<Rgb(int i, int x, int y)>;

// Writes a film of painted pictures and, when the sound rate is set, a sine tone under it.
// Returns an empty text on success, else the writer's reason.
inline std::string MakeFilm(const std::string& path, const ZFilmWriter::Settings& settings,
                            int pictures, const FilmPainter& paint, double toneHz = 440.0,
                            double amplitude = 8000.0) {
    std::string reason;
    auto writer = ZFilmWriter::Create(path, settings, reason);
    if (!writer)
        return reason;
    const int32_t stride = (settings.width * 3 + 3) & ~3;
    std::vector<uint8_t> rows(static_cast<size_t>(stride) * settings.height);
    int64_t samples = 0;
    for (int i = 0; i < pictures; ++i) {
        for (int y = 0; y < settings.height; ++y)
            for (int x = 0; x < settings.width; ++x) {
                const Rgb c = paint(i, x, y);
                uint8_t* p = rows.data() + static_cast<size_t>(y) * stride + x * 3;
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
            }
        if (!writer->AddPicture(rows.data(), stride))
            return writer->Failure();
        if (settings.soundRate > 0) {
            const int64_t until = int64_t(i + 1) * settings.soundRate / settings.frameRate;
            std::vector<int16_t> tone;
            for (; samples < until; ++samples)
                tone.push_back(static_cast<int16_t>(
                    amplitude *
                    std::sin(2.0 * M_PI * toneHz * double(samples) / settings.soundRate)));
            if (!writer->AddSound(tone.data(), static_cast<int32_t>(tone.size())))
                return writer->Failure();
        }
    }
    return writer->Finish(reason) ? std::string() : reason;
}

// The same with solid pictures (colour of picture i).
inline std::string MakeFilm(const std::string& path, const ZFilmWriter::Settings& settings,
                            int pictures, const std::function<Rgb(int)>& colour,
                            double toneHz = 440.0, double amplitude = 8000.0) {
    return MakeFilm(
        path, settings, pictures, [&](int i, int, int) { return colour(i); }, toneHz, amplitude);
}

} // namespace dusk::test
