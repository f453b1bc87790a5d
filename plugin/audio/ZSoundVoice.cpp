/*
 * Plays sample memory that may be rewritten at any time by copying it, chunk by chunk, into a
 * small set of OpenAL buffers queued on a source. Play takes a source and fills the queue; Pump,
 * called by the feeder and by PlayPosition, recycles played buffers and refills them from the feed
 * cursor. A source is held only from Play until Stop or the end of a one-shot, so gain and
 * position are kept in fields and applied again to the next source. The caller must hold the
 * slot's lock and have the context current for whatever reaches OpenAL.
 */
#include "plugin/audio/ZSoundVoice.h"

#include <algorithm>
#include <cstring>

namespace {

// Chunks are queued this many at a time: enough to ride over a late feeder pass, few enough that
// a write into a playing buffer is heard soon.
constexpr size_t kQueueDepth = 4;
// About 20 ms of sound per chunk.
constexpr uint32_t kChunksPerSecond = 50;

// DirectSound's listener space is left-handed (z forward), OpenAL's is right-handed (-z forward).
constexpr float kZFlip = -1.0f;

// The game's 3D buffers hear full volume within 64 units and stop falling off at 3200.
constexpr float kMinDistance = 64.0f;
constexpr float kMaxDistance = 3200.0f;

} // namespace

ZSoundVoice::ZSoundVoice(std::shared_ptr<ZSampleMemory> memory_, bool is3D_)
    : memory(std::move(memory_)), is3D(is3D_) {}

ZSoundVoice::~ZSoundVoice() {
    ReleaseSource();
}

// Rounds down to whole sample frames: 44100 bytes per second give 882, which becomes 880 for
// 4-byte frames. At very low rates the result is still one frame, so the feed cursor keeps moving.
uint32_t ZSoundVoice::ChunkBytes() const {
    uint32_t align = std::max<uint32_t>(1, memory->format.blockAlign);
    uint32_t bytes = memory->format.avgBytesPerSec / kChunksPerSecond;
    bytes -= bytes % align;
    return std::max(bytes, align);
}

void ZSoundVoice::Write(const uint8_t* source_, int32_t count, int32_t offset) {
    std::vector<uint8_t>& bytes = memory->bytes;
    if (!source_ || count <= 0 || offset < 0 || bytes.empty())
        return;
    size_t size = bytes.size();
    size_t at = static_cast<size_t>(offset);
    if (at >= size)
        return;
    // At most one full buffer is copied, so the wrapped part cannot run over the first. With 1000
    // bytes, offset 900 and count 300, 100 bytes go to the end and 200 to the start.
    size_t n = std::min<size_t>(static_cast<size_t>(count), size);
    size_t first = std::min(n, size - at);
    std::memcpy(bytes.data() + at, source_, first);
    if (n > first)
        std::memcpy(bytes.data(), source_ + first, n - first);
}

// All or nothing: if the buffers cannot be made, the source is given back, and a non-zero source
// therefore means a complete set.
bool ZSoundVoice::AcquireSource() {
    if (source)
        return true;
    // Clears an older error, which would otherwise be taken for a failure of the next call.
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        source = 0;
        return false;
    }
    allBuffers.resize(kQueueDepth);
    alGenBuffers(static_cast<ALsizei>(kQueueDepth), allBuffers.data());
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &source);
        source = 0;
        allBuffers.clear();
        return false;
    }
    freeBuffers = allBuffers;
    ApplySourceState();
    return true;
}

void ZSoundVoice::ReleaseSource() {
    if (!source)
        return;
    // OpenAL refuses to delete a buffer that is still attached to a source, so the source is
    // stopped, emptied and deleted first.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
    alDeleteBuffers(static_cast<ALsizei>(allBuffers.size()), allBuffers.data());
    source = 0;
    allBuffers.clear();
    freeBuffers.clear();
    queue.clear();
}

void ZSoundVoice::ApplySourceState() {
    if (!source)
        return;
    alSourcef(source, AL_GAIN, gain);
    if (is3D) {
        alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
        // Under the device's inverse clamped distance model the gain is 1 up to 64 units, 0.5 at
        // 128 and 0.02 from 3200 on.
        alSourcef(source, AL_REFERENCE_DISTANCE, kMinDistance);
        alSourcef(source, AL_MAX_DISTANCE, kMaxDistance);
        alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
        alSource3f(source, AL_POSITION, position[0], position[1], position[2] * kZFlip);
    } else {
        // Pinned to the listener without rolloff, so a plain buffer's loudness depends on its gain
        // alone.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    }
}

void ZSoundVoice::DropQueue() {
    if (!source)
        return;
    // Buffers can be detached only from a source that is not playing.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0); // detaches every queued buffer at once
    for (const Chunk& c : queue)
        freeBuffers.push_back(c.buffer);
    queue.clear();
}

// Fills every free buffer until the sound runs out. A chunk never crosses the end of the memory:
// 9000 bytes in chunks of 3528 go out as 3528, 3528 and 1944, after which a looping voice starts
// again at 0.
void ZSoundVoice::QueueChunks() {
    const uint32_t size = static_cast<uint32_t>(memory->bytes.size());
    const uint32_t chunk = ChunkBytes();
    while (!freeBuffers.empty() && !exhausted) {
        if (feedCursor >= size) {
            if (!looping) {
                // Marks that everything is queued, not that it has been heard; Pump stops the
                // voice once the queue has drained.
                exhausted = true;
                break;
            }
            feedCursor = 0;
        }
        uint32_t length = std::min(chunk, size - feedCursor);
        ALuint buffer = freeBuffers.back();
        freeBuffers.pop_back();
        // OpenAL copies the bytes here, so a later Write changes only what has not been queued
        // yet.
        alBufferData(buffer, memory->alFormat, memory->bytes.data() + feedCursor,
                     static_cast<ALsizei>(length),
                     static_cast<ALsizei>(memory->format.samplesPerSec));
        alSourceQueueBuffers(source, 1, &buffer);
        queue.push_back(Chunk{buffer, feedCursor, length});
        feedCursor += length;
    }
}

// Without a free source the call gives up and leaves the voice silent; a later Play tries again.
void ZSoundVoice::Play(bool loop) {
    if (memory->bytes.empty())
        return;
    if (!AcquireSource())
        return;
    DropQueue();
    looping = loop;
    exhausted = false;
    feedCursor = 0;
    playing = true;
    QueueChunks();
    alSourcePlay(source);
}

void ZSoundVoice::Stop() {
    playing = false;
    feedCursor = 0;
    // Sources are few and buffers many: a stopped buffer gives its source back.
    ReleaseSource();
}

void ZSoundVoice::SetGain(float gain_) {
    gain = gain_;
    if (source)
        alSourcef(source, AL_GAIN, gain);
}

// Kept in the game's left-handed axes; z is flipped only on the way to OpenAL.
void ZSoundVoice::SetPosition(float x, float y, float z) {
    if (!is3D)
        return;
    position[0] = x;
    position[1] = y;
    position[2] = z;
    if (source)
        alSource3f(source, AL_POSITION, x, y, z * kZFlip);
}

int32_t ZSoundVoice::PlayPosition() {
    if (!playing || !source)
        return -1;
    // Played chunks must leave the queue first, so that the source's offset and our list start at
    // the same chunk. This may also stop a finished one-shot.
    Pump();
    if (!playing)
        return -1;
    if (queue.empty())
        return static_cast<int32_t>(feedCursor % std::max<size_t>(1, memory->bytes.size()));
    ALint offset = 0;
    alGetSourcei(source, AL_BYTE_OFFSET, &offset);
    uint32_t left = static_cast<uint32_t>(std::max(offset, 0));
    // The offset counts from the front of the queue. With chunks of 3528 bytes starting at 3528
    // and 7056, offset 4000 leaves 472 in the second, so the cursor is at 7528.
    for (const Chunk& c : queue) {
        if (left < c.length)
            return static_cast<int32_t>(c.start + left);
        left -= c.length;
    }
    const Chunk& last = queue.back();
    return static_cast<int32_t>(last.start + last.length - 1);
}

void ZSoundVoice::Pump() {
    if (!playing || !source)
        return;
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && !queue.empty()) {
        ALuint buffer = 0;
        // OpenAL hands buffers back oldest first, the same order in which our queue drops its
        // front.
        alSourceUnqueueBuffers(source, 1, &buffer);
        queue.pop_front();
        freeBuffers.push_back(buffer);
    }
    QueueChunks();
    if (queue.empty()) {
        // A one-shot voice ran off its end.
        Stop();
        return;
    }
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING)
        alSourcePlay(source); // the feeder was late: carry on from the queued chunks
}
