/*
 * Defines the sound interface that a plug-in overrides, with defaults that do nothing and report
 * failure. A descriptor's Create yields a device; CreateBuffer then gives a handle, which Write
 * fills and Play, Stop and the setters act on until Release. The trailing numbers continue the
 * slots of ZDeviceBase, so inserting or reordering a virtual method breaks plug-ins already built.
 */
#pragma once

#include <cstdint>

#include "devices/ZDeviceBase.h"
#include "devices/ZWaveFormat.h"

// Audio device and audio descriptor. Buffers are addressed by handles 1..1025; 0 means none.
class ZAudioDevice : public ZDeviceBase {
public:
    // flags bit 0: a 3D buffer.
    virtual int32_t CreateBuffer(const ZWaveFormat* format, int32_t byteSize, int32_t flags) {
        // Zero is the "none" handle, so a device without an override reports that no buffer was
        // made.
        return 0;
    }                                                                                     // 4
    virtual int32_t Duplicate(int32_t handle) { return 0; }                               // 5
    virtual void Release(int32_t handle) {}                                               // 6
    virtual void SetValue(float value) {}                                                 // 7
    virtual void Write(int32_t handle, const void* source, int32_t byteCount,
                       int32_t byteOffset) {}                                             // 8
    virtual void Play(int32_t handle, int32_t loop) {}                                    // 9
    virtual void Stop(int32_t handle) {}                                                  // 10
    virtual void SetVolume(int32_t handle, float factor) {}                               // 11
    virtual void SetPosition(int32_t handle, float x, float y, float z) {}                // 12
    // Uses -1 because 0 is a valid position, the buffer's start.
    virtual int32_t GetPlayPosition(int32_t handle) { return -1; }                        // 13
    virtual ZAudioDevice* Create(const char* parameter, ZWindowHandle window) {
        return nullptr;
    }                                                                                     // 14
};
