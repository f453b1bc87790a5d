/*
 * Draws text from one-bit glyphs, rendering each into a cell of a cached page the first time it is
 * needed. DrawText takes characters one by one, asks CachedSlot for a slot and draws that cell as
 * a quad. A miss renders the glyph, copies it into the slot's page and sends the page to its
 * texture before the slot is used. Slots are reused in a ring, so a slot number holds its glyph
 * only until later misses come round to it.
 */
#include "ui/ZGlyphFont.h"

#include <cstring>

#include "devices/ZVideoDevice.h"
#include "ui/ZFontFile.h"
#include "ui/ZFontPage.h"
#include "ui/ZGlyphIndex.h"
#include "ui/ZScreenQuad.h"

namespace {

constexpr float HalfTexel = 1.0f / 128.0f;

} // namespace

ZGlyphFont::ZGlyphFont(ZRenderer* scene) : ZRenderObject(scene) {
    // Below 0 tells ZSendFontPage to create the texture on the first send; 0 would be taken for an
    // existing one.
    for (int32_t& t : pageTextures)
        t = -1;
}

ZGlyphFont::~ZGlyphFont() {
    // Page textures are made without a name: the cache does not hold them.
    for (int32_t t : pageTextures)
        ZReleaseFontPage(renderer, t);
}

bool ZGlyphFont::Load(const char* path) {
    return ZReadFontFile(path, glyphs);
}

void ZGlyphFont::RenderGlyph(int32_t index, uint8_t cell[Cell][Cell]) const {
    std::memset(cell, 0, Cell * Cell);
    const size_t offset = size_t(index) * GlyphBytes;
    // The sign test is needed: index -1 wraps so that offset + GlyphBytes is 0, which would pass
    // the size test.
    if (index < 0 || offset + GlyphBytes > glyphs.size())
        return;
    const uint8_t* g = glyphs.data() + offset;
    for (int row = 0; row < Cell; ++row) {
        const uint32_t word = uint32_t(g[row * 2]) << 8 | g[row * 2 + 1];
        // Column c shows bit 16 - c: column 0 is always empty, bit 0 never shows.
        for (int c = 1; c < Cell; ++c)
            if (word & (1u << (16 - c)))
                cell[row][c] = 255;
    }
}

int32_t ZGlyphFont::CachedSlot(uint32_t code) {
    ++lookups;
    for (int32_t s = 0; s <= nextSlot && s < Slots; ++s)
        if (slotCode[s] == code && slotWidth[s] != 0) {
            ++hits;
            return s;
        }
    const int32_t slot = nextSlot;
    const int32_t page = slot / SlotsPerPage;
    // A page holds 4 x 4 cells: slot 21 is on page 1 as its cell 5, at px 16, py 16.
    const int32_t px = (slot % 4) * Cell, py = ((slot % SlotsPerPage) / 4) * Cell;
    uint8_t cell[Cell][Cell];
    RenderGlyph(ZGlyphIndex(code, fullWidth != 0), cell);
    // Starting at 1 gives a blank glyph a small width instead of none.
    int32_t rightmost = 1;
    for (int row = 0; row < Cell; ++row)
        for (int c = 0; c < Cell; ++c)
            if (cell[row][c] && c > rightmost)
                rightmost = c;
    if (!pages[page])
        pages[page] = ZMakeFontPage(PageSide);
    if (pages[page]) {
        for (int row = 0; row < Cell; ++row)
            std::memcpy(pages[page]->Row(py + row) + px, cell[row], Cell);
        ZSendFontPage(renderer, *pages[page], pageTextures[page]);
    }
    slotCode[slot] = uint16_t(code);
    // DrawText takes 3 off again, so the proportional advance is rightmost + 1: last lit column 11
    // stores 15 and advances 12.
    slotWidth[slot] = uint8_t(rightmost + 4);
    // After slot 127 the ring returns to slot 0 and overwrites the oldest glyph.
    nextSlot = (nextSlot + 1) % Slots;
    return slot;
}

float ZGlyphFont::DrawText(ZView* view, float x, float y, const char* text) {
    if (!text)
        return 0.0f;
    const ZScreenSize size = ZScreenSize::Of(view);
    const float startX = ZTextX(layout, x, size.width);
    float penX = startX;
    const float penY = ZTextY(layout, y, size.height);
    for (const char* p = text;;) {
        const ZCharacter c = ZNextCharacter(p);
        if (c.length == 0)
            break;
        p += c.length;
        const float nominal = c.length == 1 ? 6.0f : 12.0f;
        int32_t width = SpaceWidth;
        // A space takes no slot and draws nothing; it advances 7 pixels, or 6 with fixed pitch.
        if (c.code != ' ') {
            const int32_t slot = CachedSlot(c.code);
            width = slotWidth[slot];
            const int32_t page = slot / SlotsPerPage;
            const float cx = float((slot % 4) * Cell),
                        cy = float(((slot % SlotsPerPage) / 4) * Cell);
            const float u0 = cx / PageSide + HalfTexel, v0 = cy / PageSide + HalfTexel;
            const float u1 = (cx + Cell) / PageSide + HalfTexel;
            const float v1 = (cy + Cell) / PageSide + HalfTexel;
            const uint32_t handle = pageTextures[page] > 0 ? uint32_t(pageTextures[page]) : 0;
            if (view)
                ZScreenQuad::Upright(penX, penY, Cell, Cell, u0, v0, u1, v1)
                    .Draw(view, colour, drawFlags | (handle & ZDraw::TextureMask));
        }
        penX += fixedPitch ? nominal : float(width - 3);
    }
    return penX - startX;
}
