#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "render/ZBitmap.h"
#include "render/ZRenderer.h"
#include "ui/ZLayout.h"

class ZView;

// A queued text of a ZTextFont: where it is drawn and where its rendering lies in the cache.
struct ZTextRecord {
    static constexpr int32_t TextCapacity = 256; // up to 255 bytes
    float x = 0, y = 0;                          // design units, converted at draw time
    int32_t cacheX = 0, cacheY = 0;              // cacheY absolute: page * 256 + row top
    int32_t width = 0;
    uint32_t drawFlags = 0;
    uint32_t colour = 0;
    char text[TextCapacity] = {};
    int32_t reuse = 0; // the rendering is another record's
};

// The ".zft" font: one- or four-bit glyphs of one square cell size. Whole strings are rendered
// once into a text cache of 4 pages of 256 x 256 and drawn from it every frame.
class ZTextFont : public ZRenderObject {
  public:
    static constexpr int32_t HeaderBytes = 16;
    static constexpr int32_t MaxCell = 64; // the staging bitmap's height
    static constexpr int32_t StageWidth = 640;
    static constexpr int32_t StageHeight = 64;
    static constexpr int32_t PageSide = 256;
    static constexpr int32_t Pages = 4;
    static constexpr int32_t RowLimit = 255; // packing columns of a cache row
    static constexpr int32_t SpaceAdvance = 10;

    std::vector<uint8_t> glyphs; // the file without its header
    int32_t cell = 0;
    int32_t depth = 1; // bits per pixel: 1 or 4
    int32_t recordBytes = 0;
    int32_t fixedPitch = 0;
    int32_t fullWidth = 0;
    uint32_t layout = ZLayout::Default;
    std::vector<uint8_t> stage; // StageWidth x StageHeight
    std::unique_ptr<ZBitmap> pages[Pages];
    int32_t pageTextures[Pages];
    int32_t cursorX = 0, cursorY = 0;
    std::vector<std::unique_ptr<ZTextRecord>> records;

    explicit ZTextFont(ZRenderer* scene);
    ~ZTextFont() override;
    ZTextFont(const ZTextFont&) = delete;
    ZTextFont& operator=(const ZTextFont&) = delete;

    // Reads a ".zft" file; false when it cannot be opened or its header is refused.
    bool Load(const char* path);
    // The same from bytes already in memory.
    bool LoadBytes(std::span<const uint8_t> bytes);

    // Renders the text into the cache unless an equal text is there, and appends a record;
    // none when the cache is full.
    ZTextRecord* Queue(float x, float y, const char* text, uint32_t drawFlags, uint32_t colour);
    // Sends every cache page used so far to its texture.
    void Upload();
    void DrawAll(ZView* view);
    void Clear();
    int32_t Measure(const char* text) const;

    // Renders a text into the staging rows; returns its width, cut at the staging bitmap.
    int32_t RenderStage(const char* text);
    // A glyph's record (S rows, then the advance), or an empty span when the font has none.
    std::span<const uint8_t> GlyphRecord(uint32_t code) const;
    int32_t Advance(uint32_t code) const;
    int32_t PagesUsed() const;
};
