// The film reader on arbitrary bytes: it refuses them with a reason or gives pictures and sound
// of the sizes it promised, and ends.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ZDiskFile.h"
#include "platform/ZFilmReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    std::string reason;
    auto film =
        ZFilmReader::Open(std::make_unique<ZMemFile>(data, static_cast<int32_t>(size)), reason);
    if (!film) {
        if (reason.empty())
            __builtin_trap();
        return 0;
    }
    if (film->Width() < 1 || film->Height() < 1 || film->Width() > ZFilmReader::kMaxSide ||
        film->Height() > ZFilmReader::kMaxSide || film->Stride() < film->Width() * 3)
        __builtin_trap();
    unsigned sum = 0;
    for (int i = 0; i < 4096; ++i) {
        const ZFilmReader::Item item = film->Next();
        if (item == ZFilmReader::Item::Picture) {
            // Every byte of the promised picture is there to be read.
            const uint8_t* p = film->Picture();
            const size_t bytes = static_cast<size_t>(film->Stride()) * film->Height();
            for (size_t b = 0; b < bytes; b += 61)
                sum += p[b];
            sum += p[bytes - 1];
        } else if (item == ZFilmReader::Item::Sound) {
            if (film->SoundFrames() <= 0)
                __builtin_trap();
            const int16_t* s = film->Sound();
            sum += static_cast<unsigned>(s[film->SoundFrames() * ZFilmReader::kSoundChannels - 1]);
        } else {
            break;
        }
    }
    return static_cast<int>(sum & 0);
}
