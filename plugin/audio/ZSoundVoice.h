#pragma once

#include <AL/al.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "devices/ZWaveFormat.h"

// Sample memory of one sound buffer; duplicates share it.
struct ZSampleMemory {
    ZWaveFormat format;
    ALenum alFormat = 0;
    std::vector<uint8_t> bytes;
};

// One slot of the audio device: a sound buffer as the game sees it (memory it writes into, a play
// cursor, volume and 3D position) played through an OpenAL source.
//
// The game writes into buffers while they play (music streams through a ring), which a static
// OpenAL buffer does not allow. So the buffer's memory stays ours, and a playing voice feeds it
// to its source as a queue of short chunks that the device's feeder keeps topped up; a write
// reaches the output once the chunks queued before it have played (a few tens of milliseconds).
class ZSoundVoice {
  public:
    ZSoundVoice(std::shared_ptr<ZSampleMemory> memory, bool is3D);
    ~ZSoundVoice();

    ZSoundVoice(const ZSoundVoice&) = delete;
    ZSoundVoice& operator=(const ZSoundVoice&) = delete;

    const std::shared_ptr<ZSampleMemory>& Memory() const { return memory; }
    bool Is3D() const { return is3D; }

    // Copies count bytes at offset, wrapping past the end to the start like a ring.
    void Write(const uint8_t* source, int32_t count, int32_t offset);
    // Starts from the beginning; a voice already playing restarts without stopping.
    void Play(bool loop);
    void Stop();
    // Gain as an amplitude factor (already converted from the device's volume scale).
    void SetGain(float gain);
    void SetPosition(float x, float y, float z);
    bool IsPlaying() const { return playing; }
    // Byte position of the play cursor in the buffer, or -1 when not playing.
    int32_t PlayPosition();
    // Called regularly by the feeder: takes back played chunks and queues new ones.
    void Pump();

  private:
    struct Chunk {
        ALuint buffer;
        uint32_t start;
        uint32_t length;
    };

    bool AcquireSource();
    void ReleaseSource();
    void DropQueue();
    void QueueChunks();
    void ApplySourceState();
    uint32_t ChunkBytes() const;

    std::shared_ptr<ZSampleMemory> memory;
    bool is3D;
    ALuint source = 0;
    std::vector<ALuint> freeBuffers;
    std::vector<ALuint> allBuffers;
    std::deque<Chunk> queue;
    uint32_t feedCursor = 0;
    bool playing = false;
    bool looping = false;
    bool exhausted = false;
    float gain = 1.0f;
    float position[3] = {0.0f, 0.0f, 0.0f};
};
