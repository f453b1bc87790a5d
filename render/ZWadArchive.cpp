/*
 * Reads the directory of a WAD3 file into an array of lumps with a name index, and later fetches
 * single lumps to decode as textures. Loading keeps no pixel data and no open file: the archive
 * remembers its path, and LoadTexture opens that file again for each request. Load and LoadTexture
 * only open the stream, while Read and ReadTexture do the work on it.
 */
#include "render/ZWadArchive.h"

#include <cstring>
#include <new>

#include "foundation/ZByteReader.h"
#include "foundation/ZFile.h"
#include "render/ZImageDecoders.h"

namespace {

constexpr int64_t HeaderBytes = 12;
constexpr int64_t EntryBytes = 32;

// Takes the size from the position at the end of the stream, then goes back to the start, where
// Read expects the header.
int64_t FileSize(ZFile* file) {
    file->Seek(0, 2);
    int64_t size = file->Tell();
    file->Seek(0, 0);
    return size;
}

} // namespace

std::unique_ptr<ZWadArchive> ZWadArchive::Load(const char* path) {
    if (!path || std::strlen(path) >= PathCapacity)
        return nullptr;
    std::unique_ptr<ZFile> file = ZOpenFile(path, kFileReadBlock);
    if (!file)
        return nullptr;
    return Read(file.get(), path);
}

std::unique_ptr<ZWadArchive> ZWadArchive::Read(ZFile* file, const char* path) {
    // The longest path accepted has 255 characters, which leaves room for the terminator in the
    // copy below.
    if (!file || !path || std::strlen(path) >= PathCapacity)
        return nullptr;
    const int64_t fileSize = FileSize(file);
    uint8_t header[HeaderBytes];
    if (fileSize < HeaderBytes || file->Read(header, HeaderBytes) != HeaderBytes)
        return nullptr;
    ZByteReader fields(header, sizeof header);
    const bool magic = std::memcmp(fields.Span(4).data(), "WAD3", 4) == 0;
    const int32_t count = fields.I32();
    const int64_t directory = fields.U32();
    if (!magic)
        return nullptr;
    // The whole directory must lie inside the file; that also bounds the count.
    if (count < 0 || directory < HeaderBytes || directory > fileSize ||
        int64_t(count) * EntryBytes > fileSize - directory)
        return nullptr;

    auto archive = std::make_unique<ZWadArchive>();
    std::memcpy(archive->path, path, std::strlen(path) + 1);
    // An empty directory still gets one slot, and the archive loads with lumpCount 0.
    archive->lumps.reset(new (std::nothrow) ZWadLump[count > 0 ? count : 1]);
    if (!archive->lumps)
        return nullptr;
    file->Seek(int32_t(directory), 0);
    for (int32_t i = 0; i < count; ++i) {
        // Entry: position, stored size, size, type, compression, two spare bytes, name.
        uint8_t entry[EntryBytes];
        if (file->Read(entry, EntryBytes) != EntryBytes)
            return nullptr;
        ZByteReader fields(entry, sizeof entry);
        const uint32_t position = fields.U32();
        fields.Skip(4);
        const uint32_t size = fields.U32();
        fields.Skip(4);
        // The sum is made in 64 bits: position 4294967290 with size 10 would wrap to 4 in 32 bits
        // and pass.
        if (uint64_t(position) + size > uint64_t(fileSize))
            continue; // a lump that claims bytes past the end is not offered
        // Only kept lumps advance lumpCount, so they stay packed: three entries with the second
        // dropped fill slots 0 and 1.
        ZWadLump& lump = archive->lumps[archive->lumpCount++];
        fields.Read(lump.name, 16);
        lump.name[16] = '\0';
        lump.position = position;
        lump.size = size;
    }
    // The index receives addresses inside lumps, so that array must not be replaced while the
    // index is in use.
    for (int32_t i = 0; i < archive->lumpCount; ++i)
        archive->index.Append(&archive->lumps[i], archive->lumps[i].name);
    return archive;
}

std::unique_ptr<ZBitmap> ZWadArchive::LoadTexture(const ZWadLump& lump) const {
    std::unique_ptr<ZFile> file = ZOpenFile(path, kFileReadBlock);
    if (!file)
        return nullptr;
    return ReadTexture(file.get(), lump);
}

std::unique_ptr<ZBitmap> ZWadArchive::ReadTexture(ZFile* file, const ZWadLump& lump) {
    // Seek and Read are given signed 32-bit values, so anything larger is refused before the
    // casts.
    if (lump.size > uint32_t(INT32_MAX) || lump.position > uint32_t(INT32_MAX))
        return nullptr;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[lump.size ? lump.size : 1]);
    if (!bytes)
        return nullptr;
    file->Seek(int32_t(lump.position), 0);
    if (file->Read(bytes.get(), int32_t(lump.size)) != int32_t(lump.size))
        return nullptr;
    return std::unique_ptr<ZBitmap>(ZDecodeWadTexture(bytes.get(), lump.size));
}
