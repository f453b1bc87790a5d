#include "plugin/audio/ZDirectSoundDevice.h"

#include "plugin/audio/ZVolume.h"

#include <AL/al.h>

#include <chrono>

namespace {

// The output format of the original primary buffer.
constexpr ALCint kOutputRate = 44100;
constexpr auto kFeedInterval = std::chrono::milliseconds(5);

ALenum AlFormatOf(const ZWaveFormat& f) {
    if (f.formatTag != 1 || f.samplesPerSec == 0)
        return 0;
    if (f.channels == 1 && f.bitsPerSample == 8)
        return AL_FORMAT_MONO8;
    if (f.channels == 1 && f.bitsPerSample == 16)
        return AL_FORMAT_MONO16;
    if (f.channels == 2 && f.bitsPerSample == 8)
        return AL_FORMAT_STEREO8;
    if (f.channels == 2 && f.bitsPerSample == 16)
        return AL_FORMAT_STEREO16;
    return 0;
}

} // namespace

ZDirectSoundDevice::ZDirectSoundDevice(ZWindowHandle) {
    output = alcOpenDevice(nullptr);
    if (!output)
        return;
    // Every buffer of the table may play at once, mono or stereo; the mixer keeps up with far
    // more than that on one core.
    const ALCint attributes[] = {ALC_FREQUENCY,
                                 kOutputRate,
                                 ALC_MONO_SOURCES,
                                 kSlotCount,
                                 ALC_STEREO_SOURCES,
                                 kSlotCount,
                                 0};
    context = alcCreateContext(output, attributes);
    if (!context) {
        alcCloseDevice(output);
        output = nullptr;
        return;
    }
    MakeCurrent();
    // The listener stays at the origin: callers give positions relative to it.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    feeder = std::thread([this] { FeedLoop(); });
}

ZDirectSoundDevice::~ZDirectSoundDevice() {
    if (feeder.joinable()) {
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
        }
        wake.notify_all();
        feeder.join();
    }
    if (context) {
        MakeCurrent();
        for (auto& slot : slots)
            slot.reset();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    if (output)
        alcCloseDevice(output);
}

void ZDirectSoundDevice::MakeCurrent() {
    // The context is process-wide; a second device would otherwise play on the first one's.
    if (context && alcGetCurrentContext() != context)
        alcMakeContextCurrent(context);
}

void ZDirectSoundDevice::FeedLoop() {
    std::unique_lock<std::mutex> guard(lock);
    while (!stopping) {
        wake.wait_for(guard, kFeedInterval);
        if (stopping)
            break;
        MakeCurrent();
        for (auto& slot : slots)
            if (slot && slot->IsPlaying())
                slot->Pump();
    }
}

int32_t ZDirectSoundDevice::TakeSlot() {
    for (int32_t tried = 0; tried < kSlotCount; ++tried) {
        int32_t i = (searchCounter + tried) % kSlotCount;
        if (i != 0 && !slots[i]) {
            searchCounter = (i + 1) % kSlotCount;
            return i;
        }
    }
    return 0;
}

ZSoundVoice* ZDirectSoundDevice::Voice(int32_t handle) {
    if (handle < 1 || handle >= kSlotCount)
        return nullptr;
    return slots[handle].get();
}

int32_t ZDirectSoundDevice::CreateBuffer(const ZWaveFormat* format, int32_t byteSize,
                                         int32_t flags) {
    if (!context || !format || byteSize <= 0)
        return 0;
    ALenum alFormat = AlFormatOf(*format);
    if (!alFormat || format->blockAlign == 0 || format->avgBytesPerSec == 0)
        return 0;
    std::lock_guard<std::mutex> guard(lock);
    int32_t handle = TakeSlot();
    if (!handle)
        return 0;
    auto memory = std::make_shared<ZSampleMemory>();
    memory->format = *format;
    memory->alFormat = alFormat;
    // A buffer holds whole sample frames.
    size_t size = static_cast<size_t>(byteSize);
    size -= size % format->blockAlign;
    if (size == 0)
        return 0;
    memory->bytes.assign(size, format->bitsPerSample == 8 ? 0x80 : 0x00);
    slots[handle] = std::make_unique<ZSoundVoice>(std::move(memory), (flags & 1) != 0);
    return handle;
}

int32_t ZDirectSoundDevice::Duplicate(int32_t handle) {
    std::lock_guard<std::mutex> guard(lock);
    ZSoundVoice* original = Voice(handle);
    if (!original)
        return 0;
    int32_t copy = TakeSlot();
    if (!copy)
        return 0;
    slots[copy] = std::make_unique<ZSoundVoice>(original->Memory(), original->Is3D());
    slots[copy]->SetGain(ZGainFromVolume(ZVolumeFromFactor(1.0f)));
    return copy;
}

void ZDirectSoundDevice::Release(int32_t handle) {
    std::lock_guard<std::mutex> guard(lock);
    if (Voice(handle)) {
        MakeCurrent();
        slots[handle].reset();
    }
}

void ZDirectSoundDevice::Write(int32_t handle, const void* source, int32_t byteCount,
                               int32_t byteOffset) {
    std::lock_guard<std::mutex> guard(lock);
    if (ZSoundVoice* v = Voice(handle))
        v->Write(static_cast<const uint8_t*>(source), byteCount, byteOffset);
}

void ZDirectSoundDevice::Play(int32_t handle, int32_t loop) {
    std::lock_guard<std::mutex> guard(lock);
    if (ZSoundVoice* v = Voice(handle)) {
        MakeCurrent();
        v->Play(loop != 0);
    }
}

void ZDirectSoundDevice::Stop(int32_t handle) {
    std::lock_guard<std::mutex> guard(lock);
    if (ZSoundVoice* v = Voice(handle)) {
        MakeCurrent();
        v->Stop();
    }
}

void ZDirectSoundDevice::SetVolume(int32_t handle, float factor) {
    std::lock_guard<std::mutex> guard(lock);
    if (ZSoundVoice* v = Voice(handle)) {
        MakeCurrent();
        v->SetGain(ZGainFromVolume(ZVolumeFromFactor(factor)));
    }
}

void ZDirectSoundDevice::SetPosition(int32_t handle, float x, float y, float z) {
    std::lock_guard<std::mutex> guard(lock);
    if (ZSoundVoice* v = Voice(handle)) {
        MakeCurrent();
        v->SetPosition(x, y, z);
    }
}

int32_t ZDirectSoundDevice::GetPlayPosition(int32_t handle) {
    std::lock_guard<std::mutex> guard(lock);
    ZSoundVoice* v = Voice(handle);
    if (!v)
        return -1;
    MakeCurrent();
    return v->PlayPosition();
}

ZAudioDevice* ZDirectSoundDevice::Create(const char*, ZWindowHandle window) {
    return new ZDirectSoundDevice(window);
}

ZAudioDevice* ZDirectSoundDescriptor::Create(const char*, ZWindowHandle window) {
    return new ZDirectSoundDevice(window);
}
