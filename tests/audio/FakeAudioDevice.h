/*
 * Nothing is heard here, and the play cursor moves only when a test sets a buffer's position by
 * hand. Play puts the position at 0 and marks the buffer as playing; the test then advances the
 * position and compares the bytes under it with what should sound there. Sample memory belongs to
 * the device's own list, not to the buffers, so duplicates can share it and it lasts until the
 * device is destroyed.
 */
#pragma once

#include <cstring>
#include <map>
#include <vector>

#include "devices/ZAudioDevice.h"

namespace dusk::test {

// An audio device that keeps buffers in memory and lets the test move the play cursor.
class FakeAudioDevice : public ZAudioDevice {
  public:
    struct Buffer {
        ZWaveFormat format;
        std::vector<uint8_t>* bytes;
        int32_t flags;
        bool playing = false;
        bool loop = false;
        int32_t position = 0;
        float volume = 1.0f;
        float at[3] = {0, 0, 0};
    };

    ~FakeAudioDevice() override {
        for (auto* m : memories)
            delete m;
    }

    int32_t CreateBuffer(const ZWaveFormat* format, int32_t size, int32_t flags) override {
        auto* memory = new std::vector<uint8_t>(static_cast<size_t>(size), 0);
        memories.push_back(memory);
        buffers[next] = Buffer{*format, memory, flags};
        return next++;
    }
    int32_t Duplicate(int32_t h) override {
        if (!buffers.count(h))
            return 0;
        // Copies the pointer, not the samples, so a Write through either handle shows in both,
        // while volume and place can then change separately.
        Buffer copy = buffers[h];
        copy.playing = false;
        copy.position = 0;
        buffers[next] = copy;
        return next++;
    }
    void Release(int32_t h) override {
        buffers.erase(h);
        ++released;
    }
    void Write(int32_t h, const void* src, int32_t count, int32_t offset) override {
        auto& m = *buffers.at(h).bytes;
        const auto* s = static_cast<const uint8_t*>(src);
        // Wraps like a ring: in an 8-byte buffer, 6 bytes written at offset 6 fill bytes 6 and 7,
        // then 0 to 3.
        for (int32_t i = 0; i < count; ++i)
            m[(static_cast<size_t>(offset) + static_cast<size_t>(i)) % m.size()] = s[i];
    }
    void Play(int32_t h, int32_t loop) override {
        Buffer& b = buffers.at(h);
        b.playing = true;
        b.loop = loop != 0;
        b.position = 0;
    }
    void Stop(int32_t h) override {
        buffers.at(h).playing = false;
        buffers.at(h).position = 0;
    }
    void SetVolume(int32_t h, float v) override { buffers.at(h).volume = v; }
    void SetPosition(int32_t h, float x, float y, float z) override {
        Buffer& b = buffers.at(h);
        b.at[0] = x;
        b.at[1] = y;
        b.at[2] = z;
    }
    int32_t GetPlayPosition(int32_t h) override {
        auto it = buffers.find(h);
        if (it == buffers.end() || !it->second.playing)
            return -1;
        return it->second.position;
    }

    std::map<int32_t, Buffer> buffers;
    std::vector<std::vector<uint8_t>*> memories;
    // Starts at 1 because 0 means failure; a released handle is not given out again.
    int32_t next = 1;
    int32_t released = 0;
};

} // namespace dusk::test
