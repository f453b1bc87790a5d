#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Encodes a film through the codec library: MPEG-4 pictures and 16-bit mono sound in an AVI
// file. The tools that make the demo's films use it; the game only reads films.
class ZFilmWriter {
  public:
    struct Settings {
        int32_t width = 320, height = 240; // even, 16..4096
        int32_t frameRate = 15;            // 1..60
        int32_t soundRate = 22050;         // 0: no sound track
        int32_t quality = 4;               // 2 (best) .. 31
    };

    ~ZFilmWriter();
    ZFilmWriter(const ZFilmWriter&) = delete;
    ZFilmWriter& operator=(const ZFilmWriter&) = delete;

    // Starts "<path>.tmp"; Finish renames it over path, so a broken run leaves no half film.
    static std::unique_ptr<ZFilmWriter> Create(const std::string& path, const Settings& settings,
                                               std::string& reason);
    // One picture of 24-bit rows (blue, green, red), top row first, stride bytes apart.
    bool AddPicture(const uint8_t* rows, int32_t stride);
    // Mono samples at the sound rate, in order; any count.
    bool AddSound(const int16_t* samples, int32_t count);
    bool Finish(std::string& reason);
    const std::string& Failure() const { return failure; }

  private:
    struct State;
    explicit ZFilmWriter(std::unique_ptr<State> state);
    bool Drain(int which);

    std::unique_ptr<State> s;
    std::string failure;
};
