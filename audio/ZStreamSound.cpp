#include "audio/ZStreamSound.h"

#include <algorithm>

#include "audio/ZSoundFiles.h"

namespace {

constexpr int32_t kRingBlocks = 7;
// The ring is kept this many blocks ahead of the play cursor.
constexpr int64_t kBlocksAhead = 5;
constexpr int32_t k3D = 1;

} // namespace

ZStreamSound::ZStreamSound(ZAudioDevice* device_) : ZSound(device_) {}

ZStreamSound::~ZStreamSound() = default;

int32_t ZStreamSound::Load(const char* name) {
    file = ZOpenFile(name, kFileReadBlock);
    if (!file)
        return 1;
    file->Seek(0, 2);
    int32_t fileSize = file->Tell();
    file->Seek(0, 0);
    ZAdpcmHeader header;
    if (ZReadAdpcmHeader(file.get(), fileSize, header) != kSoundOk || header.sampleCount == 0) {
        file.reset();
        return 1;
    }
    channels = header.channels;
    total = 2 * static_cast<int64_t>(header.sampleCount);
    block = header.bits * header.rate / 8 * header.channels;
    ring = kRingBlocks * block;
    end = total;
    written = 0;
    cursor = 0;
    wrapBase = 0;
    decoder.Reset(channels);
    // Seven blocks, rounded down to a whole number of samples.
    scratch.assign(static_cast<size_t>(ring / 2), 0);
    if (!device)
        return 0;
    if (handle)
        device->Release(handle);
    ZWaveFormat format = ZAdpcmFormat(header);
    handle = device->CreateBuffer(&format, ring, k3D);
    if (!handle)
        return 1;
    DecodeBlocks(kRingBlocks);
    return 0;
}

void ZStreamSound::Play(int32_t loop_) {
    if (!device || !handle)
        return;
    device->Play(handle, 1);
    wrapBase = 0;
    cursor = 0;
    loop = loop_ != 0;
    // A file shorter than the ring was decoded whole when it was opened, before anyone said it
    // repeats: start the repeat now so it follows on without a gap.
    if (loop && written >= end) {
        end += total;
        RestartFile();
    }
}

void ZStreamSound::RestartFile() {
    decoder.Reset(channels);
    file->Seek(kAdpcmHeaderSize, 0);
}

void ZStreamSound::DecodeBlocks(int32_t count) {
    int64_t bytes = std::min<int64_t>(static_cast<int64_t>(count) * block, end - written);
    bytes = std::min<int64_t>(bytes, static_cast<int64_t>(scratch.size()) * 2);
    if (bytes > 0) {
        int32_t samples = static_cast<int32_t>(bytes / 2);
        ZFile* f = file.get();
        int32_t got = decoder.Decode(scratch.data(), samples, [f] { return f->GetChar(); });
        // A file with fewer codes than it claims plays silence for the rest.
        std::fill(scratch.begin() + got, scratch.begin() + samples, 0);
        device->Write(handle, scratch.data(), samples * 2, RingOffset(written));
        written += samples * 2;
    }
    if (written >= end && loop) {
        end += total;
        RestartFile();
    }
}

void ZStreamSound::WriteSilence(int32_t count) {
    std::fill(scratch.begin(), scratch.end(), 0);
    for (int32_t i = 0; i < count; ++i) {
        device->Write(handle, scratch.data(), block, RingOffset(written));
        written += block;
    }
}

void ZStreamSound::Update() {
    if (!device || !handle)
        return;
    int32_t position = device->GetPlayPosition(handle);
    if (position < 0)
        return;
    if (position + wrapBase < cursor)
        wrapBase += ring;
    if (wrapBase >= end) {
        device->Stop(handle);
        return;
    }
    cursor = position + wrapBase;
    int64_t ahead = (written - cursor) / block;
    if (ahead >= kBlocksAhead)
        return;
    if (written < end)
        DecodeBlocks(kBlocksAhead - ahead < 3 ? 1 : 2);
    else
        WriteSilence(static_cast<int32_t>(kBlocksAhead - ahead));
}
