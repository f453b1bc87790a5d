#pragma once

#include <cstdint>
#include <memory>
#include <string>

class ZFile;

// A film read through the codec library, as the game sees it: the pictures of its first video
// stream as 24-bit rows (blue, green, red; top row first, each row padded to four bytes) at the
// size the film declares, and the sound of its first audio stream as interleaved 16-bit stereo
// samples at kSoundRate. Nothing of the library shows through this class.
class ZFilmReader {
  public:
    static constexpr int32_t kMaxSide = 4096;        // larger pictures are not films of ours
    static constexpr int32_t kSoundRate = 44100;     // samples per second of Sound()
    static constexpr int32_t kSoundChannels = 2;     // interleaved left, right
    static constexpr int32_t kMaxIdlePackets = 4096; // packets in a row that give nothing

    enum class Item { Picture, Sound, End, Failed };

    ~ZFilmReader();
    ZFilmReader(const ZFilmReader&) = delete;
    ZFilmReader& operator=(const ZFilmReader&) = delete;

    // Opens a film from a stream, which the reader keeps. Null when the stream is not a film
    // with pictures the library can decode; reason then says why in one line.
    static std::unique_ptr<ZFilmReader> Open(std::unique_ptr<ZFile> file, std::string& reason);

    // Decodes until one picture or one block of sound is ready. End after the last one; Failed
    // when the data breaks off before any picture came out (Failure() says why). A damaged
    // stretch later in the film ends it early instead.
    Item Next();

    int32_t Width() const { return width; }
    int32_t Height() const { return height; }
    // Pictures per second as the film declares it (25 when it does not), within 1..240.
    double FrameRate() const { return frameRate; }
    bool HasSound() const;
    int64_t PicturesDecoded() const { return pictures; }

    // The last picture of Next(): Height() rows of Stride() bytes, and its time from the start.
    const uint8_t* Picture() const;
    int32_t Stride() const { return stride; }
    double PictureTime() const { return pictureTime; }
    // The last block of sound of Next(): SoundFrames() frames of kSoundChannels samples.
    const int16_t* Sound() const;
    int32_t SoundFrames() const { return soundFrames; }

    const std::string& Failure() const { return failure; }

  private:
    struct State;
    explicit ZFilmReader(std::unique_ptr<State> state);
    bool TakeVideoFrame();
    bool TakeAudioFrame();

    std::unique_ptr<State> s;
    int32_t width = 0, height = 0, stride = 0;
    double frameRate = 25.0;
    double pictureTime = 0.0;
    int32_t soundFrames = 0;
    int64_t pictures = 0;
    std::string failure;
};
