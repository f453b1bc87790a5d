/*
 * Parses the headers of WAVE and ADPCM sound files and builds WAVE files in memory. The WAVE
 * reader returns the samples with their format, while the ADPCM reader returns only a checked
 * header and leaves the file at the codes for the caller to decode. Both fill in the format or
 * header only on success. Numbers are put together byte by byte, so the host's byte order does not
 * matter.
 */
#include "audio/ZSoundFiles.h"

#include <algorithm>
#include <cstring>

namespace {

// Lowest byte first: 44 AC 00 00 in hex gives 44100. Going by bytes also works at any alignment.
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Slides a four-byte window one byte at a time until it holds the tag.
bool SeekTag(ZFile* file, const char* tag) {
    // The zeros are not file data; filled holds back the comparison until four real bytes have
    // been read. On success the file stands just after the tag.
    uint8_t window[4] = {0, 0, 0, 0};
    int32_t filled = 0;
    for (;;) {
        int32_t c = file->GetChar();
        if (c < 0)
            return false;
        window[0] = window[1];
        window[1] = window[2];
        window[2] = window[3];
        window[3] = static_cast<uint8_t>(c);
        if (filled < 4)
            ++filled;
        if (filled == 4 && std::memcmp(window, tag, 4) == 0)
            return true;
    }
}

// A short read counts as a failure, so callers never use a partly filled buffer.
bool ReadExactly(ZFile* file, void* out, int32_t n) {
    return file->Read(out, n) == n;
}

} // namespace

// Chunks are found by searching for their tags, not by following chunk sizes, so other chunks in
// between are passed over. The order matters: "data" is looked for only after "fmt ".
int32_t ZReadWave(ZFile* file, ZWaveData& out) {
    if (!file)
        return kSoundNotThisKind;
    uint8_t mark[4];
    if (!ReadExactly(file, mark, 4))
        return kSoundNotThisKind;
    // Either mark is accepted as the first four bytes.
    if (std::memcmp(mark, "RIFF", 4) != 0 && std::memcmp(mark, "WAVE", 4) != 0)
        return kSoundNotThisKind;
    if (!SeekTag(file, "fmt "))
        return kSoundNotThisKind;
    uint8_t header[20];
    // Four bytes of chunk size and the 16 bytes of format fields that every accepted chunk must
    // have.
    if (!ReadExactly(file, header, 20))
        return kSoundNotThisKind;
    uint32_t chunkSize = U32(header);
    if (chunkSize < 16)
        return kSoundNotThisKind;
    ZWaveFormat f;
    f.formatTag = U16(header + 4);
    f.channels = U16(header + 6);
    f.samplesPerSec = U32(header + 8);
    f.avgBytesPerSec = U32(header + 12);
    f.blockAlign = U16(header + 16);
    f.bitsPerSample = U16(header + 18);
    // Only what the audio device can play; a file that lies about its frame size would make
    // every later count wrong, so block align and byte rate are taken from the layout.
    if (f.formatTag != 1 || (f.channels != 1 && f.channels != 2) || f.samplesPerSec == 0 ||
        f.samplesPerSec > static_cast<uint32_t>(kAdpcmMaxRate) ||
        (f.bitsPerSample != 8 && f.bitsPerSample != 16))
        return kSoundNotThisKind;
    f.blockAlign = static_cast<uint16_t>(f.channels * f.bitsPerSample / 8);
    // For 16-bit stereo at 44100 Hz the frame is 4 bytes and the rate 176400 bytes per second.
    f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
    // The rest of a longer "fmt " chunk is skipped by the search for "data".
    if (!SeekTag(file, "data"))
        return kSoundNoData;
    uint8_t sizeBytes[4];
    if (!ReadExactly(file, sizeBytes, 4))
        return kSoundNoData;
    uint32_t dataSize = U32(sizeBytes);
    // Read in pieces so that a size beyond the file costs no more memory than the file holds.
    out.samples.clear();
    constexpr uint32_t kPiece = 1 << 16;
    uint8_t piece[kPiece];
    // A size of 100000 is read as 65536 and then 34464 bytes. If the file ends early, what was
    // read so far is kept and still counts as a sound.
    while (out.samples.size() < dataSize) {
        uint32_t want = static_cast<uint32_t>(
            std::min<uint64_t>(kPiece, dataSize - static_cast<uint64_t>(out.samples.size())));
        int32_t got = file->Read(piece, static_cast<int32_t>(want));
        if (got <= 0)
            break;
        out.samples.insert(out.samples.end(), piece, piece + got);
    }
    // Drops a partial last frame: with 4-byte frames, 10 bytes become 8.
    out.samples.resize(out.samples.size() - out.samples.size() % f.blockAlign);
    if (out.samples.empty())
        return kSoundNoData;
    out.format = f;
    return kSoundOk;
}

// Pass the whole file's size to have the sample count checked against it; a negative size skips
// that check.
int32_t ZReadAdpcmHeader(ZFile* file, int32_t fileSize, ZAdpcmHeader& out) {
    if (!file)
        return kSoundNotThisKind;
    uint8_t header[kAdpcmHeaderSize];
    if (!ReadExactly(file, header, kAdpcmHeaderSize))
        return kSoundNotThisKind;
    ZAdpcmHeader h;
    // Header values of 2^31 and above turn negative here and are refused by the range checks
    // below.
    h.bits = static_cast<int32_t>(U32(header));
    h.rate = static_cast<int32_t>(U32(header + 4));
    h.channels = static_cast<int32_t>(U32(header + 8));
    h.sampleCount = static_cast<int32_t>(U32(header + 12));
    if (h.bits != 16 || (h.channels != 1 && h.channels != 2) || h.rate <= 0 ||
        h.rate > kAdpcmMaxRate || h.sampleCount < 0 || h.sampleCount > kAdpcmMaxSamples)
        return kSoundNotThisKind;
    if (fileSize >= 0) {
        int64_t codes = static_cast<int64_t>(fileSize) - kAdpcmHeaderSize;
        if (codes < 0)
            codes = 0;
        // Each byte holds two codes, so 100 code bytes allow at most 200 samples. The count covers
        // all channels together; for stereo an odd count then loses one.
        if (h.sampleCount > codes * 2)
            h.sampleCount = static_cast<int32_t>(codes * 2);
    }
    // Whole frames only, so channels stay in step.
    h.sampleCount -= h.sampleCount % h.channels;
    out = h;
    return kSoundOk;
}

std::vector<uint8_t> ZWaveFileBytes(const ZWaveFormat& format, const uint8_t* samples,
                                    uint32_t bytes) {
    std::vector<uint8_t> out;
    // 44 is the size of the header written below, up to and including the data size.
    out.reserve(44 + static_cast<size_t>(bytes));
    // Writes the low width bytes of v, lowest first: 0x1234 with width 2 becomes 34 12.
    auto put = [&out](uint32_t v, int width) {
        for (int i = 0; i < width; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto tag = [&out](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36, so 1000 sample bytes give
    // 1036.
    put(36 + bytes, 4);
    tag("WAVE");
    tag("fmt ");
    // The length of the six format fields that follow.
    put(16, 4);
    put(format.formatTag, 2);
    put(format.channels, 2);
    put(format.samplesPerSec, 4);
    put(format.avgBytesPerSec, 4);
    put(format.blockAlign, 2);
    put(format.bitsPerSample, 2);
    tag("data");
    put(bytes, 4);
    // With no bytes, samples is not touched and may be null.
    if (bytes)
        out.insert(out.end(), samples, samples + bytes);
    return out;
}

// Describes the decoded samples, not the packed codes: stereo at 22050 Hz gives 4-byte frames and
// 88200 bytes per second. The header should have passed ZReadAdpcmHeader, since nothing is checked
// here.
ZWaveFormat ZAdpcmFormat(const ZAdpcmHeader& header) {
    ZWaveFormat f;
    f.formatTag = 1;
    f.channels = static_cast<uint16_t>(header.channels);
    f.samplesPerSec = static_cast<uint32_t>(header.rate);
    f.bitsPerSample = 16;
    f.blockAlign = static_cast<uint16_t>(header.channels * 2);
    f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
    return f;
}
