/*
 * Hands out models, sounds, streams, views and billboards, and keeps a cache of .pet models and of
 * sounds. The first successful load of a key makes a prototype, which is itself handed out; later
 * loads copy it through the ops tables. A record ties each cached object that is handed out to its
 * entry, and the release methods find the object through that record. Prototypes outlive their
 * users and stay until the renderer is destroyed, so a copy can still be made after everyone has
 * released theirs. modelOps has to be installed before the first model is loaded.
 */
#include "render/ZRenderer.h"

#include <cstring>

#include "foundation/ZText.h"
#include "render/ZBillboard.h"
#include "render/ZOrthoView.h"
#include "render/ZPerspectiveView.h"
#include "render/ZWadArchive.h"

namespace {

// Cache keys: backslashes become slashes and at most 255 characters are taken.
void NormalisePath(const char* path, char (&key)[ZRenderer::PathCapacity]) {
    size_t i = 0;
    for (; path[i] && i + 1 < ZRenderer::PathCapacity; ++i)
        key[i] = path[i] == '\\' ? '/' : path[i];
    // The loop leaves i at 255 or less, so the terminator fits and AddEntry can copy the whole key
    // into an entry's path.
    key[i] = '\0';
}

bool HasPetExtension(const char* path) {
    // Only the text from the last dot on counts: "a.b.PET" matches, "a.pet.x" does not.
    const char* dot = std::strrchr(path, '.');
    return dot && ZEqualsNoCase(dot, ".pet");
}

ZRenderer::CacheEntry* AddEntry(ZHashMap& entries, ZRecordPool<ZRenderer::CacheEntry>& pool,
                                const char* key) {
    ZRenderer::CacheEntry* entry = pool.Take();
    std::memcpy(entry->path, key, std::strlen(key) + 1);
    entry->prototype = nullptr;
    entry->count = 0;
    // The map is given the entry's own copy of the key, which lives as long as the pool; the
    // caller's key is a buffer on its stack.
    entries.Append(entry, entry->path);
    return entry;
}

void AddInstance(ZList& instances, ZRecordPool<ZRenderer::InstanceRecord>& pool,
                 ZRenderer::CacheEntry* entry, void* instance) {
    ZRenderer::InstanceRecord* record = pool.Take();
    record->entry = entry;
    record->instance = instance;
    instances.Append(record);
    // The count follows the records: one up for each record added here, one down for each dropped
    // in DropInstance.
    ++entry->count;
}

// Drops the first record of the instance. Returns false when it is not recorded; otherwise
// tells whether the instance is its entry's prototype.
bool DropInstance(ZList& instances, ZRecordPool<ZRenderer::InstanceRecord>& pool, void* instance,
                  bool& isPrototype) {
    for (void* p = instances.First(); p; p = instances.Next()) {
        auto* record = static_cast<ZRenderer::InstanceRecord*>(p);
        if (record->instance != instance)
            continue;
        // The entry must be read before Give, which writes the link of the free list over the
        // start of the record.
        ZRenderer::CacheEntry* entry = record->entry;
        pool.Give(record);
        --entry->count;
        instances.Remove(record);
        isPrototype = entry->prototype == instance;
        // The list keeps its own position for Next, so the walk ends here instead of going on
        // after a removal.
        return true;
    }
    return false;
}

} // namespace

ZRenderer::ZRenderer()
    : textures(64, 64), modelEntries(32, 64), modelInstances(32, 0), soundEntries(32, 64),
      soundInstances(32, 0), loadedModels(32, 0), loadedSounds(32, 0) {}

ZRenderer::~ZRenderer() {
    // Needs the video device, which belongs to the application and so must still exist when the
    // renderer is destroyed.
    ReleaseAllTextures();
    // Unlinked one by one, so a long chain is not destroyed by recursion.
    while (archives)
        archives = std::move(archives->next);
    // These lists hold prototypes, including those whose users have all released them, since
    // ReleaseModel and ReleaseSound leave prototypes alive.
    if (modelOps)
        for (void* m = loadedModels.First(); m; m = loadedModels.Next())
            modelOps->destroy(static_cast<ZModel*>(m));
    if (soundOps)
        for (void* s = loadedSounds.First(); s; s = loadedSounds.Next())
            soundOps->destroy(static_cast<ZSound*>(s));
    // Entries and records go with their pools.
}

ZView* ZRenderer::CreateView(const char* kind) {
    // Any other kind, null included, gives the perspective view.
    if (kind && ZEqualsNoCase(kind, "ortho"))
        return new ZOrthoView(this);
    return new ZPerspectiveView(this);
}

void ZRenderer::DestroyObject(ZRenderObject* object) {
    delete object;
}

// Loading the same .pet path twice gives the prototype first (count 1) and then a copy (count 2).
// After both are released the count is 0, but the prototype remains, and a third load copies it
// without reading the file.
ZModel* ZRenderer::LoadModel(const char* path) {
    if (!path || !modelOps)
        return nullptr;
    char key[PathCapacity];
    NormalisePath(path, key);
    auto* entry = static_cast<CacheEntry*>(modelEntries.Find(key));
    if (entry && entry->prototype) {
        ZModel* copy = modelOps->instance(static_cast<ZModel*>(entry->prototype));
        if (!copy)
            return nullptr;
        // A copy starts at 255 whatever opacity its prototype has been given since it was loaded.
        modelOps->setOpacity(copy, 255);
        AddInstance(modelInstances, modelInstancePool, entry, copy);
        return copy;
    }
    ZModel* model = modelOps->create(this);
    if (!model)
        return nullptr;
    // The extension decides two things at once: which loader runs and whether the model enters the
    // cache.
    const bool cached = HasPetExtension(key);
    const int32_t result =
        cached ? modelOps->loadModel(model, key) : modelOps->loadImported(model, key);
    if (result != 0) {
        modelOps->destroy(model);
        return nullptr;
    }
    modelOps->setOpacity(model, 255);
    if (!cached)
        return model; // imported models are neither cached nor recorded
    // The entry is made only after the load has succeeded, so a failed path leaves nothing behind
    // and is tried afresh next time.
    if (!entry)
        entry = AddEntry(modelEntries, modelEntryPool, key);
    if (!entry->prototype)
        entry->prototype = model;
    AddInstance(modelInstances, modelInstancePool, entry, model);
    loadedModels.Append(model);
    return model;
}

void ZRenderer::ReleaseModel(ZModel* model) {
    bool isPrototype = false;
    if (!model || !DropInstance(modelInstances, modelInstancePool, model, isPrototype))
        return;
    // For a prototype only the record goes; destroying it would leave the entry pointing at freed
    // memory.
    if (!isPrototype && modelOps)
        modelOps->destroy(model);
}

ZSound* ZRenderer::LoadSound(const char* name) {
    if (!name || !soundOps)
        return nullptr;
    char path[PathCapacity];
    NormalisePath(name, path);
    // Sound names are compared without regard to ASCII case; the file is still opened by the
    // name as given, since the file system may care.
    char key[PathCapacity];
    for (size_t i = 0; i < sizeof key; ++i) {
        // The terminator is copied before the test breaks out, so key ends where path ends.
        key[i] = ZLowerAscii(path[i]);
        if (!path[i])
            break;
    }
    auto* entry = static_cast<CacheEntry*>(soundEntries.Find(key));
    if (entry && entry->prototype) {
        ZSound* copy = soundOps->duplicate(static_cast<ZSound*>(entry->prototype));
        if (!copy)
            return nullptr;
        AddInstance(soundInstances, soundInstancePool, entry, copy);
        return copy;
    }
    ZSound* sound = soundOps->create(this);
    if (!sound)
        return nullptr;
    // Opens the file by path, which keeps its case, while the cache knows the sound by the
    // lower-case key.
    if (soundOps->load(sound, path) != 0) {
        soundOps->destroy(sound);
        return nullptr;
    }
    if (!entry)
        entry = AddEntry(soundEntries, soundEntryPool, key);
    if (!entry->prototype)
        entry->prototype = sound;
    AddInstance(soundInstances, soundInstancePool, entry, sound);
    loadedSounds.Append(sound);
    return sound;
}

void ZRenderer::ReleaseSound(ZSound* sound) {
    bool isPrototype = false;
    if (!sound || !DropInstance(soundInstances, soundInstancePool, sound, isPrototype))
        return;
    if (!isPrototype && soundOps)
        soundOps->destroy(sound);
}

ZStreamSound* ZRenderer::LoadStream(const char* name) {
    // createStream may be null in a table that has no streams; the load then fails like any other.
    if (!name || !soundOps || !soundOps->createStream)
        return nullptr;
    ZStreamSound* stream = soundOps->createStream(this);
    if (!stream)
        return nullptr;
    if (soundOps->openStream(stream, name) != 0) {
        soundOps->destroyStream(stream);
        return nullptr;
    }
    return stream;
}

void ZRenderer::ReleaseStream(ZStreamSound* stream) {
    if (stream && soundOps && soundOps->destroyStream)
        soundOps->destroyStream(stream);
}

// The drawing objects of the interface, the sky, billboards and world maps are built by their
// own subsystems; until those are part of the engine these factories have nothing to make.
ZImage* ZRenderer::CreateImage() {
    return nullptr;
}
ZImage* ZRenderer::CreateConsoleFont() {
    return nullptr;
}
ZTitleFont* ZRenderer::CreateTitleFont() {
    return nullptr;
}
ZGlyphFont* ZRenderer::LoadGlyphFont(const char* name) {
    return nullptr;
}
ZTextFont* ZRenderer::LoadTextFont(const char* name) {
    return nullptr;
}
ZBillboard* ZRenderer::LoadBillboard(const char* image, uint32_t textureFlags) {
    // Handle 0 means that the texture could not be loaded, and no billboard is made then.
    const int32_t texture = LoadTexture(image, textureFlags);
    return texture ? new ZBillboard(this, texture) : nullptr;
}
ZSkyBox* ZRenderer::LoadSky(const char* name) {
    return nullptr;
}

ZWorldMap* ZRenderer::LoadWorld(const char* path) {
    // The text is looked for anywhere in the path, not just at its end.
    if (!path || std::strstr(path, ".zbsp"))
        return nullptr; // that map kind never loads
    return worldMaker ? worldMaker(this, path) : nullptr;
}
