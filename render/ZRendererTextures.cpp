/*
 * Turns picture names into video textures and keeps one counted entry per name. A name with a dot
 * is read as a BMP or JPEG file, and one without is looked up in the loaded archives. The decoded
 * bitmap may be halved, joined with a mask and given a red colour key before it is uploaded.
 * Loading a cached name again only raises its count, and the texture is released when that count
 * runs out. Archives must be loaded before the textures that come from them.
 */
#include <cstring>
#include <memory>
#include <new>

#include "devices/ZVideoDevice.h"
#include "foundation/ZFile.h"
#include "foundation/ZText.h"
#include "render/ZImageDecoders.h"
#include "render/ZRenderer.h"
#include "render/ZWadArchive.h"

namespace {

// Largest picture file read; anything bigger could not make an accepted image anyway.
constexpr int64_t MaxFileBytes = int64_t(512) << 20;
// Colour key on, key colour red 248 green 0 blue 0.
constexpr uint32_t RedKeyFlags = ZTex::Key(255, 0, 0);

// The whole file in memory; null when it cannot be opened or read.
std::unique_ptr<uint8_t[]> ReadWholeFile(const char* path, size_t& size) {
    // Size stays 0 on every failure, and an empty file counts as one.
    size = 0;
    std::unique_ptr<ZFile> file = ZOpenFile(path, kFileReadBlock);
    if (!file)
        return nullptr;
    file->Seek(0, 2);
    // The position after seeking to the end is the file's length; the second seek goes back so
    // that Read starts at the first byte.
    const int64_t length = file->Tell();
    file->Seek(0, 0);
    if (length <= 0 || length > MaxFileBytes)
        return nullptr;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size_t(length)]);
    // The limit of 512 MiB is 536870912 bytes, which fits in int32_t, so neither cast loses
    // anything. A short read is a failure.
    if (!bytes || file->Read(bytes.get(), int32_t(length)) != int32_t(length))
        return nullptr;
    size = size_t(length);
    return bytes;
}

} // namespace

int32_t ZRenderer::LoadTexture(const char* name, uint32_t textureFlags) {
    if (!name || std::strlen(name) >= ZTextureEntry::NameCapacity)
        return 0;
    // A hit returns the texture as it was first made; the flags of this call have no effect on it.
    if (ZTextureEntry* entry = textures.Find(name)) {
        ++entry->useCount;
        return entry->handle;
    }
    std::unique_ptr<ZBitmap> image = LoadImage(name);
    if (!image)
        return 0;

    // "name[2].bmp" is joined with "name[2]_mask.bmp"; a lump name has no mask.
    const char* dot = std::strrchr(name, '.');
    if (std::strchr(name, '[') && dot) {
        // The longest name has 255 characters, and with "_mask" and the terminator that makes 261,
        // within the 264 bytes here.
        char maskName[ZTextureEntry::NameCapacity + 8];
        const size_t stem = size_t(dot - name);
        std::memcpy(maskName, name, stem);
        std::memcpy(maskName + stem, "_mask", 5);
        std::memcpy(maskName + stem + 5, dot, std::strlen(dot) + 1);
        // The mask goes through LoadImage too, so it is halved whenever the picture is. Without a
        // mask, or when joining fails, the plain picture is used.
        if (std::unique_ptr<ZBitmap> mask = LoadImage(maskName)) {
            if (ZBitmap* joined = image->JoinedWithMask(*mask))
                image.reset(joined);
        }
    }
    if (std::strchr(name, '{'))
        textureFlags = (textureFlags & ~ZTex::Mipmaps) | RedKeyFlags;

    return CreateTextureFromBitmap(name, image.get(), textureFlags, nullptr);
}

int32_t ZRenderer::CreateTextureFromBitmap(const char* name, const ZBitmap* bitmap,
                                           uint32_t textureFlags, const ZTextureRect* rect) {
    if (name) {
        if (std::strlen(name) >= ZTextureEntry::NameCapacity)
            return 0;
        // The name is checked again because callers may come here directly. On a hit the bitmap
        // passed in is not looked at.
        if (ZTextureEntry* entry = textures.Find(name)) {
            ++entry->useCount;
            return entry->handle;
        }
    }
    if (!bitmap || !video)
        return 0;
    std::unique_ptr<ZBitmap> cropped;
    const ZBitmap* source = bitmap;
    if (rect) {
        cropped.reset(bitmap->Cropped(rect->left, rect->top, rect->right, rect->bottom));
        if (!cropped)
            return 0;
        source = cropped.get();
    }
    const int32_t handle = video->CreateTexture(source->header, textureFlags);
    if (handle)
        video->UploadTexture(handle, source->header, source->pixels, textureFlags);
    // Only a named texture made from the whole bitmap enters the cache; for others the caller has
    // nothing but the handle.
    if (handle && name && !rect) {
        auto* entry = new ZTextureEntry;
        std::memcpy(entry->name, name, std::strlen(name) + 1);
        entry->left = 0;
        entry->top = 0;
        // The size comes from the uploaded bitmap, so with halveTextures set, a file of 256 pixels
        // across is entered as 128 if halving is exact.
        entry->right = source->Width();
        entry->bottom = source->Height();
        entry->useCount = 1;
        entry->handle = handle;
        textures.Append(entry, entry->name);
    }
    return handle;
}

void ZRenderer::ReloadTexture(int32_t handle, const ZBitmap* bitmap) {
    // Replaces the pixels under the same handle; the size kept in the cache entry is not updated.
    if (video && bitmap && handle)
        video->UploadTexture(handle, bitmap->header, bitmap->pixels, 0);
}

ZTextureEntry* ZRenderer::FindTexture(int32_t handle) {
    // A linear search that moves the list's own position, so it must not be called from inside
    // another walk over textures.
    for (ZTextureEntry* entry = textures.First(); entry; entry = textures.Next()) {
        if (entry->handle == handle)
            return entry;
    }
    return nullptr;
}

void ZRenderer::ReleaseTextureByHandle(int32_t handle) {
    ZTextureEntry* entry = FindTexture(handle);
    if (!entry)
        return;
    // With a count of 2 this leaves 1 and the texture stays; with a count of 1 it falls through
    // and the texture goes.
    if (entry->useCount-- > 1)
        return;
    if (video)
        video->ReleaseTexture(entry->handle);
    textures.Remove(entry);
    delete entry;
}

int32_t ZRenderer::GetTextureWidth(int32_t handle) {
    ZTextureEntry* entry = FindTexture(handle);
    // The left edge is 0, so right is the width. A handle that is not in the cache gives 0.
    return entry ? entry->right : 0;
}

int32_t ZRenderer::GetTextureHeight(int32_t handle) {
    ZTextureEntry* entry = FindTexture(handle);
    return entry ? entry->bottom : 0;
}

void ZRenderer::ReleaseAllTextures() {
    // Use counts are ignored here, so handles still held by callers are no longer valid
    // afterwards.
    for (ZTextureEntry* entry = textures.First(); entry; entry = textures.Next()) {
        if (video)
            video->ReleaseTexture(entry->handle);
        delete entry;
    }
    textures.Clear();
}

std::unique_ptr<ZBitmap> ZRenderer::LoadImage(const char* name) {
    if (!name)
        return nullptr;
    std::unique_ptr<ZBitmap> image = LoadImageUnscaled(name);
    // Halved reads the old bitmap before reset frees it.
    if (image && halveTextures)
        image.reset(image->Halved());
    return image;
}

std::unique_ptr<ZBitmap> ZRenderer::LoadImageUnscaled(const char* name) {
    const char* dot = std::strrchr(name, '.');
    // Archives are searched only for names without a dot; a dotted name with another extension
    // fails without trying them.
    if (!dot)
        return LoadLump(name);
    const bool bmp = ZEqualsNoCase(dot, ".bmp");
    const bool jpeg = ZEqualsNoCase(dot, ".jpg");
    if (!bmp && !jpeg)
        return nullptr;
    size_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = ReadWholeFile(name, size);
    if (!bytes)
        return nullptr;
    return std::unique_ptr<ZBitmap>(bmp ? ZDecodeBmp(bytes.get(), size)
                                        : ZDecodeJpeg(bytes.get(), size));
}

std::unique_ptr<ZBitmap> ZRenderer::LoadLump(const char* name) {
    // The newest archive comes first, so its lump hides one of the same name in older archives,
    // even if loading that lump fails.
    for (ZWadArchive* archive = archives.get(); archive; archive = archive->next.get())
        if (const ZWadLump* lump = archive->FindLump(name))
            return archive->LoadTexture(*lump);
    return nullptr;
}

void ZRenderer::LoadArchive(const char* path) {
    if (!path)
        return;
    for (ZWadArchive* archive = archives.get(); archive; archive = archive->next.get())
        if (ZEqualsNoCase(archive->path, path))
            return;
    if (std::unique_ptr<ZWadArchive> archive = ZWadArchive::Load(path)) {
        // The old chain must be moved into the new archive first; assigning to archives before
        // that would destroy it.
        archive->next = std::move(archives);
        archives = std::move(archive);
    }
}
