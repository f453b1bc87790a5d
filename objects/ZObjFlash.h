#pragma once

#include <cstdint>

#include "world/ZObjBase.h"

class ZBillboard;

// A flashlight: hangs from its holder's attach point, throws a lit patch onto the surfaces it
// points at and shows a lens flare to a viewer looking into its beam. The holder is kept by its
// world id and found again at each draw, so that a deleted holder leaves the light on nothing.
class ZObjFlash : public ZObjBase {
  public:
    static constexpr const char* kConeTexture = "data/misc/flash.bmp";
    static constexpr const char* kFlareImages[3] = {"data/misc/lenz_flare/~lensflare00.bmp",
                                                    "data/misc/lenz_flare/~lensflare01.bmp",
                                                    "data/misc/lenz_flare/~lensflare02.bmp"};
    static constexpr int32_t kRays = 6;
    static constexpr int32_t kMaxDecals = 7;
    static constexpr int32_t kFlareSprites = 4;
    static constexpr float kReach = 640.0f;
    static constexpr float kConeRadius = 1.92f; // sideways per unit forward
    static constexpr float kFlareCosine = 0.984968f;
    static constexpr uint32_t kFlareColour = 0xFF606060u;

    // A lit patch laid on a surface: its corners and colour.
    struct Decal {
        float corners[4][3];
        float centre[3];
        float halfSize;
        uint32_t colour;
    };
    struct FlareSprite {
        int32_t image; // 0..2
        float along;   // 0 at the lamp, 1 at the point of the view's axis beside it
        float halfSize;
        uint32_t colour;
    };

    ZObjFlash();
    ~ZObjFlash() override;

    ZObjBase* Create(const char* args) override;
    void OnAttach() override;
    // The light and its switch; the holder hangs it up again from its own save.
    void Save(ZSaveText& out, const char* name) override;
    int32_t Message(const char* verb, const char* args) override;
    void Draw(ZView* view) override;

    bool On() const { return (flags & kFlagDrawBefore) != 0; }
    uint32_t HolderId() const { return holderId; }
    int32_t AttachPoint() const { return attachPoint; }
    ZObjBase* Holder() const;
    int32_t DecalCount() const { return decalCount; }
    const Decal& DecalAt(int32_t i) const { return decals[i]; }
    // Whether the last draw showed the lens flare.
    bool FlareShown() const { return flareShown; }
    const float* Frame() const { return frame; }

    // Lays the patch and decides on the flare for a lamp frame and a viewer; Draw does this with
    // the holder's frame. Returns whether the flare shows.
    void PlacePatch(const float* lampFrame);
    bool FlareVisible(const float* lampFrame, const float* viewer);

  private:
    void ClearDecals() { decalCount = 0; }

    uint32_t holderId = 0;
    int32_t attachPoint = 0;
    int32_t coneTexture = 0;
    ZBillboard* flares[3] = {};
    FlareSprite sprites[kFlareSprites];
    Decal decals[kMaxDecals];
    int32_t decalCount = 0;
    bool flareShown = false;
    float frame[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};
