#include "render/ZWadArchive.h"

#include <cstring>
#include <new>

#include "foundation/ZByteReader.h"
#include "foundation/ZFile.h"
#include "render/ZImageDecoders.h"

namespace {

constexpr int64_t HeaderBytes = 12;
constexpr int64_t EntryBytes = 32;

int64_t FileSize(ZFile* file) {
    file->Seek(0, 2);
    int64_t size = file->Tell();
    file->Seek(0, 0);
    return size;
}

} // namespace

ZWadArchive::~ZWadArchive() {
    delete[] lumps;
}

ZWadArchive* ZWadArchive::Load(const char* path) {
    if (!path || std::strlen(path) >= PathCapacity)
        return nullptr;
    std::unique_ptr<ZFile> file = ZOpenFile(path, kFileReadBlock);
    if (!file)
        return nullptr;
    ZWadArchive* archive = Read(file.get(), path);
    return archive;
}

ZWadArchive* ZWadArchive::Read(ZFile* file, const char* path) {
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

    auto* archive = new ZWadArchive;
    std::memcpy(archive->path, path, std::strlen(path) + 1);
    archive->lumps = new (std::nothrow) ZWadLump[count > 0 ? count : 1];
    if (!archive->lumps) {
        delete archive;
        return nullptr;
    }
    file->Seek(int32_t(directory), 0);
    for (int32_t i = 0; i < count; ++i) {
        // Entry: position, stored size, size, type, compression, two spare bytes, name.
        uint8_t entry[EntryBytes];
        if (file->Read(entry, EntryBytes) != EntryBytes) {
            delete archive;
            return nullptr;
        }
        ZByteReader fields(entry, sizeof entry);
        const uint32_t position = fields.U32();
        fields.Skip(4);
        const uint32_t size = fields.U32();
        fields.Skip(4);
        if (uint64_t(position) + size > uint64_t(fileSize))
            continue; // a lump that claims bytes past the end is not offered
        ZWadLump& lump = archive->lumps[archive->lumpCount++];
        fields.Read(lump.name, 16);
        lump.name[16] = '\0';
        lump.position = position;
        lump.size = size;
    }
    for (int32_t i = 0; i < archive->lumpCount; ++i)
        archive->index.Append(&archive->lumps[i], archive->lumps[i].name);
    return archive;
}

ZBitmap* ZWadArchive::LoadTexture(const ZWadLump& lump) const {
    std::unique_ptr<ZFile> file = ZOpenFile(path, kFileReadBlock);
    if (!file)
        return nullptr;
    ZBitmap* bitmap = ReadTexture(file.get(), lump);
    return bitmap;
}

ZBitmap* ZWadArchive::ReadTexture(ZFile* file, const ZWadLump& lump) {
    if (lump.size > uint32_t(INT32_MAX) || lump.position > uint32_t(INT32_MAX))
        return nullptr;
    auto* bytes = new (std::nothrow) uint8_t[lump.size ? lump.size : 1];
    if (!bytes)
        return nullptr;
    file->Seek(int32_t(lump.position), 0);
    ZBitmap* bitmap = nullptr;
    if (file->Read(bytes, int32_t(lump.size)) == int32_t(lump.size))
        bitmap = ZDecodeWadTexture(bytes, lump.size);
    delete[] bytes;
    return bitmap;
}
