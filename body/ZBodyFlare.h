#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class ZBillboard;
class ZModel;
class ZObjBase;
class ZView;
class ZWorld;

// A light flare on a node of a body's model (a lamp, an exit sign): drawn additively at the
// node, fading in while it can be seen and out when it is hidden or switched to black. Made from
// the "*lum%d" entries of the model's "center" node.
class ZBodyFlare {
  public:
    static constexpr const char* kSprite = "data/misc/~flare_bulb.bmp";
    static constexpr float kUnitsPerCentimetre = 0.32f;
    static constexpr float kDefaultSize = 26.0f;
    static constexpr float kDefaultDistance = 200.0f;
    static constexpr float kTestInterval = 0.5f;
    static constexpr float kFadeIn = 100.0f;
    static constexpr float kFadeOut = 2.5f;
    static constexpr int32_t kMaxFlares = 16;

    char node[64] = {};
    uint8_t onColour[3] = {};
    uint8_t offColour[3] = {};
    uint8_t colour[3] = {};
    float size = kDefaultSize * kUnitsPerCentimetre;
    float distance = kDefaultDistance * kUnitsPerCentimetre;
    bool checkPosition = false;
    float intensity = 0.0f;
    float sinceTest = kTestInterval; // the first update tests at once
    bool seen = false;
    float position[3] = {0, 0, 0};

    bool Visible() const { return colour[0] || colour[1] || colour[2]; }
    void Switch(bool on);
    // One draw of the owning body: where the node is, whether it can be seen, the fade and the
    // sprite. owner does not hide its own lamp.
    void UpdateAndDraw(ZView* view, ZModel* model, ZWorld* world, ZObjBase* owner, float dt,
                       ZBillboard* sprite);

    // The flares a model's "center" node text names: "*lum0 NODE R G B R G B" and on, each with
    // its optional "*lumsize", "*lumdis" and "*lumcheckpos" before the next entry.
    static std::vector<ZBodyFlare> FromText(const char* text);
};
