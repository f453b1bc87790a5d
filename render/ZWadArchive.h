#pragma once

#include <cstdint>
#include <memory>

#include "foundation/ZListOf.h"
#include "render/ZBitmap.h"

class ZFile;

// One lump of a WAD3 archive as the directory describes it. Names fill up to 16 bytes on disk;
// the extra byte keeps a 16-character name whole and terminated.
struct ZWadLump {
    char name[17];
    uint32_t position;
    uint32_t size;
};

// The directory of one loaded WAD3 texture archive. Archives form a list, newest first.
class ZWadArchive {
  public:
    static constexpr int32_t PathCapacity = 256;

    char path[PathCapacity] = {};
    int32_t lumpCount = 0;
    std::unique_ptr<ZWadLump[]> lumps;
    ZListOf<ZWadLump> index;
    std::unique_ptr<ZWadArchive> next;

    ZWadArchive() : index(64, 64) {}
    ZWadArchive(const ZWadArchive&) = delete;
    ZWadArchive& operator=(const ZWadArchive&) = delete;

    // Opens the file and reads its directory; null when the file is missing, is not WAD3, or its
    // directory does not lie inside the file. Lumps that reach past the end are left out.
    static std::unique_ptr<ZWadArchive> Load(const char* path);
    // The same from an open stream (the caller keeps the stream).
    static std::unique_ptr<ZWadArchive> Read(ZFile* file, const char* path);

    const ZWadLump* FindLump(const char* name) const { return index.Find(name); }
    // Reads a lump from the archive file and decodes it as a texture; null on any failure.
    std::unique_ptr<ZBitmap> LoadTexture(const ZWadLump& lump) const;
    // The same from an open stream holding the archive.
    static std::unique_ptr<ZBitmap> ReadTexture(ZFile* file, const ZWadLump& lump);
};
