#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "world/ZObjBase.h"

class ZRenderer;
class ZSound;

// "사운드": plays sound effects for every other object, once or looping, in 2D or at a world
// position re-projected into the listener's space every frame; named voices can be moved and
// stopped; finished effects go back to the render scene's sound cache.
class ZObjSoundManager : public ZObjBase {
  public:
    static constexpr size_t kVoiceNameBytes = 32;
    static constexpr size_t kFileBytes = 256;

    struct Voice {
        char name[kVoiceNameBytes];
        bool is3d;
        bool started;
        bool loop;
        ZSound* sound;
        float position[3];
    };

    // renderer: where sounds come from; null takes the game's current render scene.
    explicit ZObjSoundManager(ZRenderer* renderer = nullptr) : renderer(renderer) {}
    ~ZObjSoundManager() override;

    ZObjBase* Create(const char* args) override;
    void Save(ZSaveText& out, const char* name) override;
    int32_t Message(const char* verb, const char* args) override;
    void DrawOverlay(ZView* view) override;

    size_t PlayingCount() const { return playing.size(); }
    const Voice* FindVoice(const char* name) const;
    // Voices playing across every manager.
    static int32_t ActiveVoices();

  private:
    ZRenderer* Scene() const;
    void Play(const char* request, const float* position);
    void Update3d(ZView* view);
    void Reap();
    void Remove(ZSound* sound);
    Voice* Find(const char* name);

    ZRenderer* renderer;
    std::vector<ZSound*> playing;
    std::vector<std::unique_ptr<Voice>> voices;
};
