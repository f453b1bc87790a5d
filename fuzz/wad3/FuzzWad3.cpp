// WAD3 archives: the directory, then every lump it offers decoded as a texture.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/ZDiskFile.h"
#include "render/ZWadArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24))
        return 0;
    ZMemFile file(data, static_cast<int32_t>(size));
    std::unique_ptr<ZWadArchive> archive(ZWadArchive::Read(&file, "fuzz.wad"));
    if (!archive)
        return 0;
    for (int32_t i = 0; i < archive->lumpCount; ++i) {
        const ZWadLump& lump = archive->lumps[i];
        if (archive->FindLump(lump.name) == nullptr)
            __builtin_trap(); // every offered lump is indexed by its name
        std::unique_ptr<ZBitmap> image(ZWadArchive::ReadTexture(&file, lump));
    }
    return 0;
}
