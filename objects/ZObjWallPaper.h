#pragma once

#include <cstdint>

#include "world/ZObjBase.h"

// A picture over the whole screen that fades in and out (title cards, black-outs). The image is
// cut into four quarter textures so that large pictures fit the devices' texture sizes. Created
// from "*image FILE".
class ZObjWallPaper : public ZObjBase {
  public:
    static constexpr int32_t kShownFlags = kFlagUpdate | kFlagDrawAfter;

    ZObjWallPaper() = default;
    ~ZObjWallPaper() override;

    ZObjBase* Create(const char* args) override;
    void OnAttach() override;
    void Save(ZSaveText& out, const char* name) override;
    int32_t Message(const char* verb, const char* args) override;
    void Update(float dt) override;
    void Draw(ZView* view) override;

    float Alpha() const { return alpha; }
    float Rate() const { return rate; }
    int32_t TextureCount() const { return textureCount; }

  private:
    void LoadImage();
    void ReleaseTextures();

    char image[128] = {};
    int32_t textures[4] = {};
    int32_t textureCount = 0;
    float alpha = 0.0f;
    float rate = 0.0f;
};
