#pragma once

#include <cstdint>
#include <memory>

#include "foundation/ZList.h"
#include "foundation/ZListOf.h"
#include "render/ZBitmap.h"
#include "render/ZRecordPool.h"

class ZAudioDevice;
class ZVideoDevice;
class ZNetDevice;
class ZModel;
class ZSound;
class ZStreamSound;
class ZView;
class ZWadArchive;
class ZImage;
class ZGlyphFont;
class ZTextFont;
class ZTitleFont;
class ZBillboard;
class ZSkyBox;
class ZWorldMap;
class ZRenderer;

// Base of the objects the render scene makes: each keeps a pointer back to it, and
// DestroyObject destroys any of them.
class ZRenderObject {
  public:
    explicit ZRenderObject(ZRenderer* scene = nullptr) : renderer(scene) {}
    virtual ~ZRenderObject() = default;
    ZRenderer* renderer;
};

// How the model cache makes, loads, copies and destroys models. The model subsystem supplies
// the table; without one every model load fails. Load results: 0 success, anything else failure.
struct ZModelCacheOps {
    ZModel* (*create)(ZRenderer* scene);                      // empty model, render scene set
    int32_t (*loadModel)(ZModel* model, const char* path);    // a ".pet" file
    int32_t (*loadImported)(ZModel* model, const char* path); // any other extension
    ZModel* (*instance)(ZModel* prototype); // shares meshes and motions, own pose, scene set
    void (*setOpacity)(ZModel* model, int32_t alpha); // over all nodes
    void (*destroy)(ZModel* model);
};

// The same for sounds and the (uncached) streams.
struct ZSoundCacheOps {
    ZSound* (*create)(ZRenderer* scene);
    int32_t (*load)(ZSound* sound, const char* name);
    ZSound* (*duplicate)(ZSound* prototype); // null when the prototype has no buffer
    void (*destroy)(ZSound* sound);
    ZStreamSound* (*createStream)(ZRenderer* scene);
    int32_t (*openStream)(ZStreamSound* stream, const char* name);
    void (*destroyStream)(ZStreamSound* stream);
};

// The engine's own sound classes; the render scene starts with these.
extern const ZSoundCacheOps ZEngineSoundOps;

// How the render scene makes a world map and loads it from a path: the map subsystem, which lies
// above the render scene, installs it (ZInstallMapMakers). Without one no world map loads.
using ZWorldMapMaker = ZWorldMap* (*)(ZRenderer* scene, const char* path);

// A cached texture: one per name, counted.
struct ZTextureEntry {
    static constexpr int32_t NameCapacity = 256;
    char name[NameCapacity];
    int32_t left, top, right, bottom; // always 0, 0, width, height
    int32_t useCount;
    int32_t handle;
};

// The inclusive source rectangle of CreateTextureFromBitmap.
struct ZTextureRect {
    int32_t left, top, right, bottom;
};

// The one render scene: devices, the model, sound and texture caches, the texture archives, and
// the factories of views and drawing objects. Owns everything loaded through it until it is
// destroyed; the devices stay with the application.
class ZRenderer {
  public:
    static constexpr int32_t PathCapacity = 256; // cache keys up to 255 characters

    struct CacheEntry {
        char path[PathCapacity];
        void* prototype;
        int32_t count;
    };
    struct InstanceRecord {
        CacheEntry* entry;
        void* instance;
    };

    // Devices: filled by the game after construction, never created or destroyed here.
    ZVideoDevice* video = nullptr;
    ZAudioDevice* audio = nullptr;
    void* unusedDevice = nullptr;
    ZNetDevice* net = nullptr;

    // Texture cache.
    ZListOf<ZTextureEntry> textures;
    int32_t halveTextures = 0;

    // Model cache.
    ZHashMap modelEntries;
    ZList modelInstances;
    ZRecordPool<CacheEntry> modelEntryPool;
    ZRecordPool<InstanceRecord> modelInstancePool;

    // Sound cache.
    ZHashMap soundEntries;
    ZList soundInstances;
    ZRecordPool<CacheEntry> soundEntryPool;
    ZRecordPool<InstanceRecord> soundInstancePool;

    // Every model prototype and sound loaded through the caches, in load order.
    ZList loadedModels;
    ZList loadedSounds;

    // Texture archives, newest first.
    std::unique_ptr<ZWadArchive> archives;

    // Supplied by the model and audio subsystems (the sounds are there already).
    const ZModelCacheOps* modelOps = nullptr;
    const ZSoundCacheOps* soundOps = &ZEngineSoundOps;
    ZWorldMapMaker worldMaker = nullptr;

    ZRenderer();
    ~ZRenderer();
    ZRenderer(const ZRenderer&) = delete;
    ZRenderer& operator=(const ZRenderer&) = delete;

    // Views and resource objects.
    ZView* CreateView(const char* kind);
    void DestroyObject(ZRenderObject* object);
    ZModel* LoadModel(const char* path);
    void ReleaseModel(ZModel* model);
    ZSound* LoadSound(const char* name);
    void ReleaseSound(ZSound* sound);
    ZStreamSound* LoadStream(const char* name);
    void ReleaseStream(ZStreamSound* stream);
    // Factories of objects from other subsystems: none until those classes are built in.
    ZImage* CreateImage();
    ZImage* CreateConsoleFont();
    ZTitleFont* CreateTitleFont();
    ZGlyphFont* LoadGlyphFont(const char* name);
    ZTextFont* LoadTextFont(const char* name);
    ZBillboard* LoadBillboard(const char* image, uint32_t textureFlags);
    ZSkyBox* LoadSky(const char* name);
    ZWorldMap* LoadWorld(const char* path);

    // Textures.
    int32_t LoadTexture(const char* name, uint32_t textureFlags);
    int32_t CreateTextureFromBitmap(const char* name, const ZBitmap* bitmap, uint32_t textureFlags,
                                    const ZTextureRect* rect = nullptr);
    void ReloadTexture(int32_t handle, const ZBitmap* bitmap);
    void ReleaseTextureByHandle(int32_t handle);
    int32_t GetTextureWidth(int32_t handle);
    int32_t GetTextureHeight(int32_t handle);
    ZTextureEntry* FindTexture(int32_t handle);
    std::unique_ptr<ZBitmap> LoadImage(const char* name);
    void LoadArchive(const char* path);
    void ReleaseAllTextures();

  private:
    std::unique_ptr<ZBitmap> LoadImageUnscaled(const char* name);
    std::unique_ptr<ZBitmap> LoadLump(const char* name);
};
