#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/ZImaAdpcm.h"
#include "audio/ZSound.h"
#include "foundation/ZFile.h"

// Long ADPCM files (music) played through a ring of seven one-second blocks that is refilled as
// it plays. Every count runs in 64 bits across ring wraps, so a looping stream can play for as
// long as the game runs; ring offsets are taken modulo the ring.
class ZStreamSound : public ZSound {
  public:
    explicit ZStreamSound(ZAudioDevice* device);
    ~ZStreamSound() override;

    // Opens the file and decodes the first seven blocks into the ring. 0 on success.
    int32_t Load(const char* name) override;
    // Plays the ring (it always loops); loop says whether the file itself repeats.
    void Play(int32_t loop) override;
    // Once per frame while playing: follows the play cursor and keeps the ring ahead of it.
    void Update();

    int64_t Written() const { return written; }
    int64_t End() const { return end; }
    int32_t BlockBytes() const { return block; }
    int32_t RingBytes() const { return ring; }

  private:
    void DecodeBlocks(int32_t count);
    void WriteSilence(int32_t count);
    void RestartFile();
    int32_t RingOffset(int64_t position) const { return static_cast<int32_t>(position % ring); }

    std::unique_ptr<ZFile> file;
    int64_t total = 0;   // decoded bytes of the whole file
    int64_t end = 0;     // end of the data, in written bytes (grows by total on each repeat)
    int64_t written = 0; // bytes written into the ring so far
    int64_t cursor = 0;  // the play cursor in the same counting
    int64_t wrapBase = 0;
    int32_t block = 0; // one second of samples
    int32_t ring = 0;  // seven blocks
    bool loop = false;
    int32_t channels = 1;
    ZImaStreamDecoder decoder;
    std::vector<int16_t> scratch;
};
