/*
 * Loads a sound effect whole into a device buffer and passes playback calls on to that buffer.
 * Loading tries the file as WAVE, then as ADPCM, which is decoded to 16-bit samples first. Each
 * object releases its own handle when destroyed, and a handle of 0 means no buffer, in which case
 * the playback calls do nothing.
 */
#include "audio/ZSound.h"

#include <memory>
#include <vector>

#include "audio/ZImaAdpcm.h"
#include "audio/ZSoundFiles.h"

namespace {

constexpr int32_t k3D = 1;

// Puts the file position back. Load calls this as an argument of the header reader, which must
// then start at the first byte.
int32_t FileSize(ZFile* file) {
    int32_t at = file->Tell();
    file->Seek(0, 2);
    int32_t size = file->Tell();
    file->Seek(at, 0);
    return size;
}

} // namespace

ZSound::ZSound(ZAudioDevice* device_) : device(device_) {}

ZSound::~ZSound() {
    if (device && handle)
        device->Release(handle);
}

int32_t ZSound::Load(const char* name) {
    std::unique_ptr<ZFile> file(ZOpenFile(name, kFileReadBlock));
    if (!file)
        return 1;
    // Without a device a missing file still fails, but the content of an existing one is not
    // looked at.
    if (!device)
        return 0;
    // The old buffer goes before the new data is read, so a load that fails after this point
    // leaves the object without a sound.
    if (handle) {
        device->Release(handle);
        handle = 0;
    }
    ZWaveData wave;
    if (ZReadWave(file.get(), wave) == kSoundOk) {
        int32_t size = static_cast<int32_t>(wave.samples.size());
        handle = device->CreateBuffer(&wave.format, size, k3D);
        if (!handle)
            return 1;
        device->Write(handle, wave.samples.data(), size, 0);
        return 0;
    }
    // Not a WAVE file (voices are often ADPCM under a ".wav" name): read it as ADPCM.
    file->Seek(0, 0);
    ZAdpcmHeader header;
    // The header reader has already cut the sample count to what the file can hold, so the
    // allocation below is bounded by the file's size.
    if (ZReadAdpcmHeader(file.get(), FileSize(file.get()), header) != kSoundOk ||
        header.sampleCount == 0)
        return 1;
    ZWaveFormat format = ZAdpcmFormat(header);
    // Sized to the decoded data: two bytes a sample, over all channels together.
    int32_t bytes = header.sampleCount * 2;
    std::vector<int16_t> samples(static_cast<size_t>(header.sampleCount));
    ZImaStreamDecoder decoder(header.channels);
    ZFile* f = file.get();
    // The header reader leaves the file at the first code byte, and decoding goes on from there.
    int32_t got = decoder.Decode(samples.data(), header.sampleCount, [f] { return f->GetChar(); });
    if (got < header.sampleCount)
        std::fill(samples.begin() + got, samples.end(), 0);
    handle = device->CreateBuffer(&format, bytes, k3D);
    if (!handle)
        return 1;
    device->Write(handle, samples.data(), bytes, 0);
    return 0;
}

void ZSound::Play(int32_t loop) {
    if (device && handle)
        device->Play(handle, loop);
}

// The caller owns the returned object. It has its own handle, so either one can be deleted first.
ZSound* ZSound::Duplicate() const {
    if (!device || !handle)
        return nullptr;
    int32_t copy = device->Duplicate(handle);
    if (!copy)
        return nullptr;
    ZSound* sound = new ZSound(device);
    sound->handle = copy;
    return sound;
}

// A negative play position is taken to mean that the buffer is not playing.
bool ZSound::IsPlaying() const {
    return device && handle && device->GetPlayPosition(handle) >= 0;
}

void ZSound::Stop() {
    if (IsPlaying())
        device->Stop(handle);
}

void ZSound::SetPosition(float x, float y, float z) {
    if (device && handle)
        device->SetPosition(handle, x, y, z);
}

void ZSound::SetVolume(float factor) {
    if (device && handle)
        device->SetVolume(handle, factor);
}
