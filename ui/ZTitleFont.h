#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/ZRenderer.h"
#include "ui/ZLayout.h"

class ZView;

// How a title font is cut from its images.
struct ZTitleFontSetup {
    std::vector<std::string> images;
    int32_t cellWidth = 0, cellHeight = 0;   // pixels
    int32_t imageWidth = 0, imageHeight = 0; // pixels
    uint32_t textureFlags = 0;
    std::string characters; // assigned to the cells in order
};

// The menu titles' font, cut from large bitmap images of equal cells.
class ZTitleFont : public ZRenderObject {
  public:
    static constexpr int32_t LitLevel = 200; // brighter pixels measure a cell's advance

    ZTitleFontSetup setup;
    uint32_t layout = ZLayout::Default;
    int32_t cellsPerRow = 0, cellsPerImage = 0, totalCells = 0;
    std::vector<float> advances;
    std::vector<int32_t> textures;

    explicit ZTitleFont(ZRenderer* scene) : ZRenderObject(scene) {}
    ~ZTitleFont() override;
    ZTitleFont(const ZTitleFont&) = delete;
    ZTitleFont& operator=(const ZTitleFont&) = delete;

    // Loads the images and measures the cells; false when the record's sizes cannot be cut.
    bool Setup(const ZTitleFontSetup& record);
    float DrawText(ZView* view, float x, float y, const char* text, uint32_t drawFlags,
                   uint32_t colour) const;
};
