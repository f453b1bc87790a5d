/*
 * Keeps a table of sound voices behind integer handles and plays them through one OpenAL context.
 * Calls of the game lock the slot they touch, make the context current on their thread and pass
 * the work to the voice. Meanwhile a feeder thread walks the table every few milliseconds and
 * pumps the playing voices, so their queues do not run dry. Creating, duplicating and releasing
 * take the table lock first and the slot lock second; the feeder takes one slot lock at a time.
 * Without a context no buffer is ever created, so the other calls find no voice.
 */
#include "plugin/audio/ZDirectSoundDevice.h"

#include "plugin/audio/ZVolume.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <chrono>

namespace {

// The output format of the original primary buffer.
constexpr ALCint kOutputRate = 44100;
// Short against the sound a voice has queued: four chunks of about 20 ms give some 80 ms, so
// several passes may come late before a gap is heard.
constexpr auto kFeedInterval = std::chrono::milliseconds(5);

// Accepts PCM (tag 1) in mono or stereo with 8 or 16 bits; 0 tells CreateBuffer to refuse the
// format.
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
    // On failure the output is closed and cleared here, so the destructor finds nothing to undo
    // and HasOutput stays false.
    context = alcCreateContext(output, attributes);
    if (!context) {
        alcCloseDevice(output);
        output = nullptr;
        return;
    }
    MakeCurrent();
    // The listener stays at the origin: callers give positions relative to it.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    // Started last, because the thread uses the context at once. When set-up fails there is no
    // thread, and the destructor's joinable test skips the join.
    feeder = std::thread([this] { FeedLoop(); });
}

// The feeder must be gone before the voices are, since it reads the slots. The voices go before
// the context, because deleting their sources and buffers needs it current.
ZDirectSoundDevice::~ZDirectSoundDevice() {
    if (feeder.joinable()) {
        {
            // Setting the flag under the lock means the feeder either sees it before it waits or
            // is woken by the notify.
            std::lock_guard<std::mutex> guard(feederLock);
            stopping = true;
        }
        wake.notify_all();
        feeder.join();
    }
    if (context) {
        MakeCurrent();
        for (auto& slot : slots)
            slot.reset();
        // A context must not be current when it is destroyed. With the thread's own setting
        // cleared, the next query reports the process-wide context.
        alcSetThreadContext(nullptr);
        if (alcGetCurrentContext() == context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    if (output)
        alcCloseDevice(output);
}

void ZDirectSoundDevice::MakeCurrent() {
    // The context is set for the calling thread only: the process-wide one would be shared with
    // the feeder of every other device, each switching it under the others' feet.
    if (context && alcGetThreadContext() != context)
        alcSetThreadContext(context);
}

// Slot 0 is left out because 0 is the failure value of the create calls. An early wake-up only
// causes an extra pass, which does no harm.
void ZDirectSoundDevice::FeedLoop() {
    MakeCurrent(); // this thread's context for good
    std::unique_lock<std::mutex> guard(feederLock);
    while (!stopping) {
        wake.wait_for(guard, kFeedInterval);
        if (stopping)
            break;
        // Released during the pass, so the destructor can set the flag without waiting for every
        // voice to be pumped.
        guard.unlock();
        for (int32_t i = 1; i < kSlotCount; ++i) {
            std::lock_guard<std::mutex> voiceGuard(slotLocks[i]);
            if (slots[i] && slots[i]->IsPlaying())
                slots[i]->Pump();
        }
        guard.lock();
    }
    alcSetThreadContext(nullptr);
}

// Searches round-robin from the slot after the last one given out, so a released handle is not
// reused at once. After handle 1025 the counter becomes 0, which is skipped, and the search goes
// on at 1. The slot is only found, not reserved: the caller holds the table lock until it has
// filled it. Returns 0 when the table is full.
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

// The caller keeps the returned lock for as long as it uses the voice. For a handle out of range
// it holds nothing, and Voice then returns null as well.
std::unique_lock<std::mutex> ZDirectSoundDevice::LockSlot(int32_t handle) {
    if (handle < 1 || handle >= kSlotCount)
        return {};
    return std::unique_lock<std::mutex>(slotLocks[handle]);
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
    std::lock_guard<std::mutex> table(tableLock);
    int32_t handle = TakeSlot();
    if (!handle)
        return 0;
    auto memory = std::make_shared<ZSampleMemory>();
    memory->format = *format;
    memory->alFormat = alFormat;
    // A buffer holds whole sample frames.
    size_t size = static_cast<size_t>(byteSize);
    // With a block of 4 bytes, a request for 1001 bytes gives 1000, and a request for 3 is
    // refused.
    size -= size % format->blockAlign;
    if (size == 0)
        return 0;
    // Starts as silence: 8-bit PCM is unsigned and rests at 0x80, 16-bit PCM is signed and rests
    // at 0.
    memory->bytes.assign(size, format->bitsPerSample == 8 ? 0x80 : 0x00);
    // Bit 0 of the flags asks for a 3D buffer. Building a voice makes no OpenAL call, so no
    // context has to be current yet.
    auto voice = std::make_unique<ZSoundVoice>(std::move(memory), (flags & 1) != 0);
    std::lock_guard<std::mutex> guard(slotLocks[handle]);
    slots[handle] = std::move(voice);
    return handle;
}

// The copy shares the sample memory, so a later write through either handle is heard in both. It
// takes over the 3D setting but starts stopped, at full volume and at the origin.
int32_t ZDirectSoundDevice::Duplicate(int32_t handle) {
    std::lock_guard<std::mutex> table(tableLock);
    // The table is the game's own: the feeder never fills or empties a slot, so the original
    // stays while it is read here.
    ZSoundVoice* original = Voice(handle);
    if (!original)
        return 0;
    int32_t copy = TakeSlot();
    if (!copy)
        return 0;
    auto voice = std::make_unique<ZSoundVoice>(original->Memory(), original->Is3D());
    voice->SetGain(ZGainFromVolume(ZVolumeFromFactor(1.0f)));
    std::lock_guard<std::mutex> guard(slotLocks[copy]);
    slots[copy] = std::move(voice);
    return copy;
}

void ZDirectSoundDevice::Release(int32_t handle) {
    if (handle < 1 || handle >= kSlotCount)
        return;
    std::lock_guard<std::mutex> table(tableLock);
    std::lock_guard<std::mutex> guard(slotLocks[handle]);
    if (slots[handle]) {
        // Destroying the voice may delete its source and buffers, which needs the context on this
        // thread.
        MakeCurrent();
        slots[handle].reset();
    }
}

// Only copies into sample memory, so unlike its neighbours it needs no current context.
void ZDirectSoundDevice::Write(int32_t handle, const void* source, int32_t byteCount,
                               int32_t byteOffset) {
    auto guard = LockSlot(handle);
    if (ZSoundVoice* v = Voice(handle))
        v->Write(static_cast<const uint8_t*>(source), byteCount, byteOffset);
}

void ZDirectSoundDevice::Play(int32_t handle, int32_t loop) {
    auto guard = LockSlot(handle);
    if (ZSoundVoice* v = Voice(handle)) {
        MakeCurrent();
        v->Play(loop != 0);
    }
}

void ZDirectSoundDevice::Stop(int32_t handle) {
    auto guard = LockSlot(handle);
    if (ZSoundVoice* v = Voice(handle)) {
        MakeCurrent();
        v->Stop();
    }
}

void ZDirectSoundDevice::SetVolume(int32_t handle, float factor) {
    auto guard = LockSlot(handle);
    if (ZSoundVoice* v = Voice(handle)) {
        MakeCurrent();
        // The factor goes through the hundredth-of-a-decibel scale: 0.5 becomes -3011 and then a
        // gain of about 0.031, while factors below 0.1 are silent.
        v->SetGain(ZGainFromVolume(ZVolumeFromFactor(factor)));
    }
}

void ZDirectSoundDevice::SetPosition(int32_t handle, float x, float y, float z) {
    auto guard = LockSlot(handle);
    if (ZSoundVoice* v = Voice(handle)) {
        MakeCurrent();
        v->SetPosition(x, y, z);
    }
}

int32_t ZDirectSoundDevice::GetPlayPosition(int32_t handle) {
    auto guard = LockSlot(handle);
    ZSoundVoice* v = Voice(handle);
    if (!v)
        return -1;
    // Needed even for a query, because PlayPosition pumps the voice and may end it.
    MakeCurrent();
    return v->PlayPosition();
}

ZAudioDevice* ZDirectSoundDevice::Create(const char*, ZWindowHandle window) {
    return new ZDirectSoundDevice(window);
}

ZAudioDevice* ZDirectSoundDescriptor::Create(const char*, ZWindowHandle window) {
    return new ZDirectSoundDevice(window);
}
