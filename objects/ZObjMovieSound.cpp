/*
 * Feeds decoded film sound into a looping device buffer. Push collects frames in pending; each
 * Pump reads the play cursor, moves over what the ring has room for, pads with silence when too
 * little is left and starts playback after the first write. The counts written and played run on
 * without wrapping, and their difference is what the ring holds unplayed.
 */
#include "objects/ZObjMovieSound.h"

#include <algorithm>
#include <cstddef>

#include "devices/ZAudioDevice.h"

ZObjMovieSound::ZObjMovieSound(ZAudioDevice* audio) : device(audio) {
    if (!device)
        return;
    ZWaveFormat format;
    format.channels = kChannels;
    format.samplesPerSec = kRate;
    format.bitsPerSample = 16;
    format.blockAlign = kFrameBytes;
    format.avgBytesPerSec = kRate * kFrameBytes;
    handle = device->CreateBuffer(&format, kRingFrames * kFrameBytes, 0);
}

ZObjMovieSound::~ZObjMovieSound() {
    if (handle) {
        device->Stop(handle);
        device->Release(handle);
    }
}

void ZObjMovieSound::Push(const int16_t* samples, int32_t frames) {
    if (!handle || !samples || frames <= 0)
        return;
    pending.insert(pending.end(), samples, samples + static_cast<size_t>(frames) * kChannels);
    const int64_t excess = Pending() - kMaxPendingFrames;
    if (excess > 0)
        pending.erase(pending.begin(),
                      pending.begin() + static_cast<ptrdiff_t>(excess) * kChannels);
}

void ZObjMovieSound::FollowCursor() {
    if (!playing)
        return;
    const int32_t bytes = device->GetPlayPosition(handle);
    if (bytes < 0)
        return;
    const int32_t cursor = std::min(bytes / kFrameBytes, kRingFrames - 1);
    // A cursor that moved backwards has wrapped: from 88000 to 500, wrapBase grows by 88200 and
    // played becomes 88700. Pump has to run more than once per two-second turn for this to hold.
    if (cursor < lastCursor)
        wrapBase += kRingFrames;
    lastCursor = cursor;
    played = wrapBase + cursor;
    // The cursor overtook what was written (a long stall): go on from where it is.
    if (played > written)
        written = played;
}

void ZObjMovieSound::WriteFrames(const int16_t* samples, int32_t frames) {
    while (frames > 0) {
        const int32_t at = static_cast<int32_t>(written % kRingFrames);
        // A write reaching the ring's end is split: 500 frames at 88000 become 200 there and 300
        // at 0.
        const int32_t n = std::min(frames, kRingFrames - at);
        device->Write(handle, samples, n * kFrameBytes, at * kFrameBytes);
        samples += static_cast<size_t>(n) * kChannels;
        frames -= n;
        written += n;
    }
}

void ZObjMovieSound::Pump() {
    if (!handle)
        return;
    FollowCursor();
    // One frame of the ring stays unwritten so the cursor is never written over.
    const int64_t room = kRingFrames - 1 - (written - played);
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(room, Pending()));
    if (n > 0) {
        WriteFrames(pending.data(), n);
        pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(n) * kChannels);
    }
    if (playing && written - played < kLowFrames) {
        // Tops the ring up to 11025 frames. The silence counts as written, so later sound follows
        // it.
        const int32_t gap = static_cast<int32_t>(kLowFrames - (written - played));
        std::vector<int16_t> silence(static_cast<size_t>(gap) * kChannels, 0);
        WriteFrames(silence.data(), gap);
    }
    if (!playing && written > 0) {
        device->Play(handle, 1);
        playing = true;
    }
}
