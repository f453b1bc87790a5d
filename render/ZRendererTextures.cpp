#include <cstring>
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
uint8_t* ReadWholeFile(const char* path, size_t& size) {
    std::unique_ptr<ZFile> file = ZOpenFile(path, kFileReadBlock);
    if (!file)
        return nullptr;
    file->Seek(0, 2);
    const int64_t length = file->Tell();
    file->Seek(0, 0);
    uint8_t* bytes = nullptr;
    if (length > 0 && length <= MaxFileBytes) {
        bytes = new (std::nothrow) uint8_t[size_t(length)];
        if (bytes && file->Read(bytes, int32_t(length)) != int32_t(length)) {
            delete[] bytes;
            bytes = nullptr;
        }
    }
    size = bytes ? size_t(length) : 0;
    return bytes;
}

} // namespace

int32_t ZRenderer::LoadTexture(const char* name, uint32_t textureFlags) {
    if (!name || std::strlen(name) >= ZTextureEntry::NameCapacity)
        return 0;
    if (auto* entry = static_cast<ZTextureEntry*>(textures.Find(name))) {
        ++entry->useCount;
        return entry->handle;
    }
    ZBitmap* image = LoadImage(name);
    if (!image)
        return 0;

    // "name[2].bmp" is joined with "name[2]_mask.bmp"; a lump name has no mask.
    const char* dot = std::strrchr(name, '.');
    if (std::strchr(name, '[') && dot) {
        char maskName[ZTextureEntry::NameCapacity + 8];
        const size_t stem = size_t(dot - name);
        std::memcpy(maskName, name, stem);
        std::memcpy(maskName + stem, "_mask", 5);
        std::memcpy(maskName + stem + 5, dot, std::strlen(dot) + 1);
        if (ZBitmap* mask = LoadImage(maskName)) {
            ZBitmap* joined = image->JoinedWithMask(*mask);
            delete mask;
            if (joined) {
                delete image;
                image = joined;
            }
        }
    }
    if (std::strchr(name, '{'))
        textureFlags = (textureFlags & ~ZTex::Mipmaps) | RedKeyFlags;

    const int32_t handle = CreateTextureFromBitmap(name, image, textureFlags, nullptr);
    delete image;
    return handle;
}

int32_t ZRenderer::CreateTextureFromBitmap(const char* name, const ZBitmap* bitmap,
                                           uint32_t textureFlags, const ZTextureRect* rect) {
    if (name) {
        if (std::strlen(name) >= ZTextureEntry::NameCapacity)
            return 0;
        if (auto* entry = static_cast<ZTextureEntry*>(textures.Find(name))) {
            ++entry->useCount;
            return entry->handle;
        }
    }
    if (!bitmap || !video)
        return 0;
    ZBitmap* cropped = nullptr;
    const ZBitmap* source = bitmap;
    if (rect) {
        cropped = bitmap->Cropped(rect->left, rect->top, rect->right, rect->bottom);
        if (!cropped)
            return 0;
        source = cropped;
    }
    const int32_t handle = video->CreateTexture(source->header, textureFlags);
    if (handle)
        video->UploadTexture(handle, source->header, source->pixels, textureFlags);
    if (handle && name && !rect) {
        auto* entry = new ZTextureEntry;
        std::memcpy(entry->name, name, std::strlen(name) + 1);
        entry->left = 0;
        entry->top = 0;
        entry->right = source->Width();
        entry->bottom = source->Height();
        entry->useCount = 1;
        entry->handle = handle;
        textures.Append(entry, entry->name);
    }
    delete cropped;
    return handle;
}

void ZRenderer::ReloadTexture(int32_t handle, const ZBitmap* bitmap) {
    if (video && bitmap && handle)
        video->UploadTexture(handle, bitmap->header, bitmap->pixels, 0);
}

ZTextureEntry* ZRenderer::FindTexture(int32_t handle) {
    for (void* p = textures.First(); p; p = textures.Next()) {
        auto* entry = static_cast<ZTextureEntry*>(p);
        if (entry->handle == handle)
            return entry;
    }
    return nullptr;
}

void ZRenderer::ReleaseTextureByHandle(int32_t handle) {
    ZTextureEntry* entry = FindTexture(handle);
    if (!entry)
        return;
    if (entry->useCount-- > 1)
        return;
    if (video)
        video->ReleaseTexture(entry->handle);
    textures.Remove(entry);
    delete entry;
}

int32_t ZRenderer::GetTextureWidth(int32_t handle) {
    ZTextureEntry* entry = FindTexture(handle);
    return entry ? entry->right : 0;
}

int32_t ZRenderer::GetTextureHeight(int32_t handle) {
    ZTextureEntry* entry = FindTexture(handle);
    return entry ? entry->bottom : 0;
}

void ZRenderer::ReleaseAllTextures() {
    for (void* p = textures.First(); p; p = textures.Next()) {
        auto* entry = static_cast<ZTextureEntry*>(p);
        if (video)
            video->ReleaseTexture(entry->handle);
        delete entry;
    }
    textures.Clear();
}

ZBitmap* ZRenderer::LoadImage(const char* name) {
    if (!name)
        return nullptr;
    ZBitmap* image = LoadImageUnscaled(name);
    if (image && halveTextures) {
        ZBitmap* half = image->Halved();
        delete image;
        image = half;
    }
    return image;
}

ZBitmap* ZRenderer::LoadImageUnscaled(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (!dot)
        return LoadLump(name);
    const bool bmp = ZEqualsNoCase(dot, ".bmp");
    const bool jpeg = ZEqualsNoCase(dot, ".jpg");
    if (!bmp && !jpeg)
        return nullptr;
    size_t size = 0;
    uint8_t* bytes = ReadWholeFile(name, size);
    if (!bytes)
        return nullptr;
    ZBitmap* image = bmp ? ZDecodeBmp(bytes, size) : ZDecodeJpeg(bytes, size);
    delete[] bytes;
    return image;
}

ZBitmap* ZRenderer::LoadLump(const char* name) {
    for (ZWadArchive* archive = archives; archive; archive = archive->next)
        if (const ZWadLump* lump = archive->FindLump(name))
            return archive->LoadTexture(*lump);
    return nullptr;
}

void ZRenderer::LoadArchive(const char* path) {
    if (!path)
        return;
    for (ZWadArchive* archive = archives; archive; archive = archive->next)
        if (ZEqualsNoCase(archive->path, path))
            return;
    if (ZWadArchive* archive = ZWadArchive::Load(path)) {
        archive->next = archives;
        archives = archive;
    }
}
