/*
 * Declares a scene object that holds a single music stream obtained from a renderer, with the file
 * name needed to restart it.
 */
#pragma once

#include <cstdint>

#include "world/ZObjBase.h"

class ZRenderer;
class ZStreamSound;

// One music stream, remembered for the scene save.
class ZTune : public ZObjBase {
  public:
    static constexpr size_t kFileBytes = 64;

    explicit ZTune(ZRenderer* renderer = nullptr) : renderer(renderer) {}
    ~ZTune() override;

    ZObjBase* Create(const char* args) override;
    void Save(ZSaveText& out, const char* name) override;
    int32_t Message(const char* verb, const char* args) override;
    void Update(float dt) override;

    ZStreamSound* Stream() const { return stream; }
    const char* File() const { return file; }
    bool StartPending() const { return startPending; }

  private:
    ZRenderer* Scene() const;
    void Release();

    // Null means the current renderer, looked up at each use.
    ZRenderer* renderer;
    ZStreamSound* stream = nullptr;
    // Empty exactly while there is no stream.
    char file[kFileBytes] = {};
    bool startPending = false;
};
