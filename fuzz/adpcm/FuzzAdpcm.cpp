// The ADPCM header check and decoding of whatever follows it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/ZImaAdpcm.h"
#include "audio/ZSoundFiles.h"
#include "foundation/ZDiskFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    ZMemFile file(data, static_cast<int32_t>(size));
    ZAdpcmHeader header;
    if (ZReadAdpcmHeader(&file, static_cast<int32_t>(size), header) != kSoundOk)
        return 0;
    // The count was cut to the codes present, so this allocation is bounded by the input.
    if (static_cast<size_t>(header.sampleCount) > 2 * size)
        __builtin_trap();
    std::vector<int16_t> out(static_cast<size_t>(header.sampleCount));
    ZImaStreamDecoder decoder(header.channels);
    int32_t got = decoder.Decode(out.data(), header.sampleCount, [&] { return file.GetChar(); });
    if (got > header.sampleCount)
        __builtin_trap();
    return 0;
}
