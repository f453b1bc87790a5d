#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/ZBitmap.h"
#include "render/ZRenderer.h"
#include "ui/ZLayout.h"

class ZView;

// The ".fnt" bitmap font: 16 x 16 one-bit glyphs of the whole repertoire, drawn glyph by glyph
// from a cache of 128 glyph cells on 8 pages of 64 x 64.
class ZGlyphFont : public ZRenderObject {
  public:
    static constexpr int32_t Cell = 16;
    static constexpr int32_t GlyphBytes = 32; // 16 rows of a big-endian 16-bit word
    static constexpr int32_t PageSide = 64;
    static constexpr int32_t Pages = 8;
    static constexpr int32_t Slots = 128;
    static constexpr int32_t SlotsPerPage = Slots / Pages;
    static constexpr int32_t SpaceWidth = 10;

    std::vector<uint8_t> glyphs; // the whole ".fnt" file
    int32_t fullWidth = 0;
    int32_t fixedPitch = 1;
    uint32_t drawFlags = 0;
    uint32_t colour = 0xFFFFFFFF;
    uint32_t layout = ZLayout::Default;
    std::unique_ptr<ZBitmap> pages[Pages];
    int32_t pageTextures[Pages];
    uint16_t slotCode[Slots] = {};
    uint8_t slotWidth[Slots] = {};
    int32_t nextSlot = 0;

    explicit ZGlyphFont(ZRenderer* scene);
    ~ZGlyphFont() override;
    ZGlyphFont(const ZGlyphFont&) = delete;
    ZGlyphFont& operator=(const ZGlyphFont&) = delete;

    // Reads the file whole; false when it cannot be opened.
    bool Load(const char* path);
    // Draws the text at (x, y) (text positions); returns the advance in pixels.
    float DrawText(ZView* view, float x, float y, const char* text);

    // The 16 x 16 cell of a glyph index, 255 for lit pixels and 0 elsewhere; a glyph whose record
    // lies outside the file is blank.
    void RenderGlyph(int32_t index, uint8_t cell[Cell][Cell]) const;
    // The cache slot holding a code, rendering it into the next slot when it is not cached.
    int32_t CachedSlot(uint32_t code);
    // Lookups of the cache since construction, and how many of them found the glyph cached.
    int64_t lookups = 0, hits = 0;
};
