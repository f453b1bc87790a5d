#pragma once

#include <cstdint>
#include <vector>

class ZAudioDevice;

// A film's sound track on its way to the audio device: one looping buffer of kRingSeconds of
// 16-bit stereo that is refilled behind the play cursor as the film decodes. Counts run in 64
// bits of frames across ring wraps; when the decoder falls behind, a short stretch of silence is
// written ahead of the cursor so that nothing old is heard twice.
class ZObjMovieSound {
  public:
    static constexpr int32_t kRate = 44100;
    static constexpr int32_t kChannels = 2;
    static constexpr int32_t kFrameBytes = 4;
    static constexpr int32_t kRingSeconds = 2;
    static constexpr int32_t kRingFrames = kRate * kRingSeconds;
    static constexpr int32_t kLowFrames = kRate / 4; // keep this much ahead of the cursor
    static constexpr int64_t kMaxPendingFrames = int64_t(kRate) * 8;

    explicit ZObjMovieSound(ZAudioDevice* device);
    ~ZObjMovieSound();
    ZObjMovieSound(const ZObjMovieSound&) = delete;
    ZObjMovieSound& operator=(const ZObjMovieSound&) = delete;

    bool Active() const { return handle != 0; }
    // Interleaved stereo frames in film order; beyond kMaxPendingFrames waiting, the oldest go.
    void Push(const int16_t* samples, int32_t frames);
    // Once per update: follows the cursor, writes what waits into the free part of the ring and
    // starts playing once something is there.
    void Pump();
    // Frames waiting to be written, and frames written but not yet played.
    int64_t Pending() const { return static_cast<int64_t>(pending.size()) / kChannels; }
    int64_t Buffered() const { return written - played; }

  private:
    void WriteFrames(const int16_t* samples, int32_t frames);
    void FollowCursor();

    ZAudioDevice* device;
    int32_t handle = 0;
    bool playing = false;
    int64_t written = 0;
    int64_t played = 0;
    int64_t wrapBase = 0;
    int32_t lastCursor = 0;
    std::vector<int16_t> pending;
};
