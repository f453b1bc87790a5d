/*
 * Draws text through a cache of font pages. Queue renders a string into the staging bitmap, packs
 * its columns into the pages at the shared cursor and records where they went; Upload sends the
 * pages to their textures, and DrawAll replays each record's pieces as quads. The order is
 * therefore load, Queue for each text, Upload, DrawAll, and Clear before a new set of texts.
 * Packing and drawing must break rows identically, so both use PieceWalker, and the cell size must
 * not change while records exist.
 */
#include "ui/ZTextFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "devices/ZVideoDevice.h"
#include "foundation/ZByteReader.h"
#include "foundation/ZText.h"
#include "ui/ZFontFile.h"
#include "ui/ZFontPage.h"
#include "ui/ZGlyphIndex.h"
#include "ui/ZScreenQuad.h"

namespace {

// The pieces of a cache rendering, walked the same way for packing and for drawing: a piece
// takes what is left of its row (up to RowLimit columns); a full row goes on S rows lower, and a
// row that would cross the end of its page starts the next page.
struct PieceWalker {
    // y runs on through all pages: y / PageSide is the page and y % PageSide the row within it. If
    // a row had 50 columns left, a text of 120 would start with a piece of 50.
    int32_t x, y, cell;
    // Length of the next piece of a text with `remaining` columns left.
    int32_t Next(int32_t remaining) const { return std::min(remaining, ZTextFont::RowLimit - x); }
    void Advance(int32_t length) {
        x += length;
        if (x < ZTextFont::RowLimit)
            return;
        x = 0;
        y += cell;
        // If pages had 256 rows and the cell were 24, y = 240 would leave only 16 rows, so y would
        // move to 256, the top of the next page.
        if (y % ZTextFont::PageSide + cell > ZTextFont::PageSide)
            y = (y / ZTextFont::PageSide + 1) * ZTextFont::PageSide;
    }
};

} // namespace

ZTextFont::ZTextFont(ZRenderer* scene) : ZRenderObject(scene) {
    stage.assign(size_t(StageWidth) * StageHeight, 0);
    // -1 marks a page that has no texture yet; DrawAll passes handle 0 for it.
    for (int32_t& t : pageTextures)
        t = -1;
}

ZTextFont::~ZTextFont() {
    for (int32_t t : pageTextures)
        ZReleaseFontPage(renderer, t);
}

bool ZTextFont::Load(const char* path) {
    std::vector<uint8_t> bytes;
    return ZReadFontFile(path, bytes) && LoadBytes(bytes);
}

// The members change only after the header has passed its checks, so a rejected file leaves the
// font loaded before it usable.
bool ZTextFont::LoadBytes(std::span<const uint8_t> bytes) {
    ZByteReader in(bytes);
    in.Skip(4);
    const int32_t size = in.I32();
    const uint32_t depthFlag = in.U32();
    in.Skip(4);
    // The staging bitmap is 64 rows high: larger cells cannot be rendered.
    if (!in.Ok() || size < 1 || size > MaxCell)
        return false;
    cell = size;
    depth = depthFlag == 0 ? 1 : 4;
    // Rows are padded to whole bytes and two bytes for the advance follow the bitmap. A cell of 24
    // at depth 4 takes 12 bytes a row and 24 * 12 + 2 = 290 in all; at depth 1 it takes 74.
    recordBytes = cell * ((depth * cell + 7) / 8) + 2;
    auto rest = in.Span(in.Remaining());
    glyphs.assign(rest.begin(), rest.end());
    return true;
}

std::span<const uint8_t> ZTextFont::GlyphRecord(uint32_t code) const {
    if (recordBytes <= 0)
        return {};
    ZByteReader all(glyphs);
    const auto at = [&](int32_t index) {
        return all.Range(size_t(index) * size_t(recordBytes), size_t(recordBytes)).Bytes();
    };
    auto record = at(ZGlyphIndex(code, fullWidth != 0));
    // A character beyond the loaded data is shown as record 0; the result is empty only when that
    // is missing too.
    return record.empty() ? at(0) : record;
}

int32_t ZTextFont::Advance(uint32_t code) const {
    auto record = GlyphRecord(code);
    if (record.empty())
        return 0;
    // The low byte comes first: 0x2C followed by 0x01 gives 300.
    return record[record.size() - 2] | record[record.size() - 1] << 8;
}

int32_t ZTextFont::Measure(const char* text) const {
    int32_t total = 0;
    for (const char* p = text; p;) {
        const ZCharacter c = ZNextCharacter(p);
        if (c.length == 0)
            break;
        p += c.length;
        // These steps must match those in RenderStage, or measured and drawn widths drift apart.
        // Unlike there, the total is not cut at the staging width.
        total += c.code == ' ' ? SpaceAdvance : fixedPitch ? cell : Advance(c.code) + 1;
    }
    return total;
}

// Renders one line of text from the left edge and returns the columns used, which Queue takes as
// the text's width. Only the rows of the current cell are cleared, as only those are copied out
// afterwards.
int32_t ZTextFont::RenderStage(const char* text) {
    const int32_t rows = std::min(cell, StageHeight);
    for (int32_t r = 0; r < rows; ++r)
        std::memset(stage.data() + size_t(r) * StageWidth, 0, StageWidth);
    const int32_t rowBytes = (depth * cell + 7) / 8;
    int32_t x = 0;
    for (const char* p = text; p && x < StageWidth;) {
        const ZCharacter c = ZNextCharacter(p);
        if (c.length == 0)
            break;
        p += c.length;
        if (c.code == ' ') {
            x += SpaceAdvance;
            continue;
        }
        auto record = GlyphRecord(c.code);
        if (!record.empty()) {
            for (int32_t r = 0; r < rows; ++r) {
                uint8_t* out = stage.data() + size_t(r) * StageWidth;
                const uint8_t* in = record.data() + size_t(r) * rowBytes;
                if (depth == 1) {
                    // The leftmost pixel is the highest bit: column 10 is bit 0x20 of byte 1.
                    for (int32_t col = 0; col < cell && x + col < StageWidth; ++col)
                        if (in[col / 8] & (0x80 >> (col % 8)))
                            out[x + col] = 255;
                } else {
                    // Every non-zero byte writes both of its pixels.
                    for (int32_t b = 0; b < rowBytes; ++b) {
                        if (!in[b])
                            continue;
                        const int32_t col = x + b * 2;
                        // The high half is the left pixel: 0xA3 writes 160 and then 48, and the
                        // brightest value is 240. The tests against cell drop the spare half byte
                        // of an odd cell size.
                        if (col < StageWidth && b * 2 < cell)
                            out[col] = uint8_t((in[b] >> 4) * 16);
                        if (col + 1 < StageWidth && b * 2 + 1 < cell)
                            out[col + 1] = uint8_t((in[b] & 15) * 16);
                    }
                }
            }
        }
        x += fixedPitch ? cell : Advance(c.code) + 1;
    }
    // Anything past the staging bitmap is cut.
    return std::min(x, StageWidth);
}

// Returns the record, or null when there is no text, no font or no room. The font owns it; the
// pointer survives later Queue calls but not Clear.
ZTextRecord* ZTextFont::Queue(float x, float y, const char* text, uint32_t drawFlags,
                              uint32_t colour) {
    if (!text || cell <= 0)
        return nullptr;
    auto record = std::make_unique<ZTextRecord>();
    record->x = x;
    record->y = y;
    record->drawFlags = drawFlags;
    record->colour = colour;
    ZCopyText(record->text, sizeof record->text, text);
    // A repeated text shares the pixels of its first record and keeps its own position, colour and
    // flags. Records that are themselves reuses are skipped, as the first one has the same place.
    for (const auto& other : records)
        if (!other->reuse && std::strcmp(other->text, record->text) == 0) {
            record->cacheX = other->cacheX;
            record->cacheY = other->cacheY;
            record->width = other->width;
            record->reuse = 1;
            records.push_back(std::move(record));
            return records.back().get();
        }

    const int32_t width = RenderStage(record->text);
    // This is a trial walk on a copy of the cursor. If it runs out of pages, cursor and records
    // are unchanged, so a shorter text may still fit later.
    PieceWalker walk{cursorX, cursorY, cell};
    // The text must fit whole before any of it is packed.
    for (int32_t left = width; left > 0;) {
        if (walk.y / PageSide >= Pages)
            return nullptr;
        const int32_t piece = walk.Next(left);
        left -= piece;
        walk.Advance(piece);
    }

    walk = PieceWalker{cursorX, cursorY, cell};
    record->cacheX = walk.x;
    record->cacheY = walk.y;
    record->width = width;
    for (int32_t done = 0; done < width;) {
        const int32_t piece = walk.Next(width - done);
        const int32_t page = walk.y / PageSide, top = walk.y % PageSide;
        if (!pages[page])
            pages[page] = ZMakeFontPage(PageSide);
        // Without a page the pixels are skipped, but the walk goes on so that the recorded
        // position and width stay consistent.
        if (pages[page])
            for (int32_t r = 0; r < cell; ++r)
                std::memcpy(pages[page]->Row(top + r) + walk.x,
                            stage.data() + size_t(r) * StageWidth + done, size_t(piece));
        done += piece;
        walk.Advance(piece);
    }
    // The next text continues right after this one, in the same row if columns are left.
    cursorX = walk.x;
    cursorY = walk.y;
    records.push_back(std::move(record));
    return records.back().get();
}

// Gives the highest existing page plus one, so a gap below it is still counted. Clear keeps the
// pages, so it does not lower the number.
int32_t ZTextFont::PagesUsed() const {
    int32_t used = 0;
    for (int32_t p = 0; p < Pages; ++p)
        if (pages[p])
            used = p + 1;
    return used;
}

// Queue writes only to pages in memory, so texts queued after this call do not reach the textures
// until the next one.
void ZTextFont::Upload() {
    for (int32_t p = 0; p < PagesUsed(); ++p)
        if (pages[p])
            ZSendFontPage(renderer, *pages[p], pageTextures[p]);
}

void ZTextFont::DrawAll(ZView* view) {
    if (!view)
        return;
    const ZScreenSize size = ZScreenSize::Of(view);
    const float side = float(PageSide);
    for (const auto& record : records) {
        // Rounded down to whole pixels, so that each cached column falls on one screen column.
        float px = std::floor(ZTextX(layout, record->x, size.width));
        const float py = std::floor(ZTextY(layout, record->y, size.height));
        // Starting from the stored place, this repeats the breaks made in Queue. All pieces are
        // drawn side by side on one line, even where the cache put them in different rows or
        // pages.
        PieceWalker walk{record->cacheX, record->cacheY, cell};
        for (int32_t left = record->width; left > 0;) {
            const int32_t piece = walk.Next(left);
            const int32_t page = walk.y / PageSide;
            if (page >= Pages)
                break;
            const float row = float(walk.y % PageSide);
            const uint32_t handle = pageTextures[page] > 0 ? uint32_t(pageTextures[page]) : 0;
            ZScreenQuad::Upright(px, py, float(piece), float(cell), float(walk.x) / side,
                                 row / side, float(walk.x + piece) / side, (row + cell) / side)
                .Draw(view, record->colour, record->drawFlags | (handle & ZDraw::TextureMask));
            // A piece of 50 drawn at 100 is followed by one at 149, so neighbouring pieces share
            // one pixel column.
            px += float(piece - 1);
            left -= piece;
            walk.Advance(piece);
        }
    }
}

// Forgets all texts and restarts packing at the first page. The page buffers are blanked but kept
// for reuse, and the textures hold their old contents until the next Upload.
void ZTextFont::Clear() {
    records.clear();
    cursorX = cursorY = 0;
    for (auto& page : pages)
        if (page)
            std::memset(page->pixels, 0, size_t(page->stride) * PageSide);
}
