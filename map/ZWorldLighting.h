#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "map/ZWorldMapTypes.h"

class ZLightmapBlocks;
class ZWorldMap;

// The lighting of a world map after loading: light-map styles composed as light groups switch,
// dynamic lights drawn onto temporary blocks for one round, the gamma curve, and the light at a
// point for models (per leaf, recomputed when its lights change). It works on the map's faces,
// light-map pages and lights.
class ZWorldLighting {
  public:
    static constexpr int32_t MaxDynamicLights = 16;
    static constexpr int32_t MaxLitFaces = 127;

    explicit ZWorldLighting(ZWorldMap& map);
    ~ZWorldLighting();

    // Fresh composing blocks and per-leaf lighting; every face shows its own first style.
    void Prepare();
    // Composes the faces of every group switched since the last call and uploads the pages.
    void ApplyLightGroups();
    const ZMapLightAtPoint* GetLightAt(const float* point);
    void SetGamma(float g);
    int32_t AddDynamicLight(const float* position, uint32_t colour, int32_t radius);
    void UpdateDynamicLights();
    int32_t LitFaces() const { return int32_t(litNow.size()); }

  private:
    void ApplyStyle(uint8_t style, bool on);
    void ComposeFace(int32_t face);
    void RecomputeLeafLighting(int32_t leaf);
    void LightFace(int32_t face);
    void BaseLuxel(const ZMapFaceLight& l, int32_t x, int32_t y, uint8_t* bgr) const;

    ZWorldMap& map;
    std::unique_ptr<ZLightmapBlocks> blocks;
    int32_t blackBlock = -1;
    std::vector<uint8_t> pageChanged;
    struct LeafLighting {
        uint32_t lit = 0;
        uint32_t shadow = 0;
        float position[3] = {0, 0, 0};
        bool valid = false;
        bool directional = false;
        bool dirty = true;
    };
    std::vector<LeafLighting> leafLighting;
    struct DynamicLight {
        float position[3];
        uint32_t colour;
        int32_t radius;
    };
    std::vector<DynamicLight> dynamicLights;
    std::vector<int32_t> litNow, litBefore; // faces on temporary blocks, this round and last
    std::vector<uint16_t> faceLitMark;
    uint16_t lightRound = 1;
    ZMapLightAtPoint lightAt{};
};
