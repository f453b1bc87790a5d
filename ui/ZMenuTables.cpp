/*
 * Reads the menu tables of rectangles, icons and texts into vectors and finds their records by
 * name. The Load methods empty the old records, open the file and pass it to Read, which takes a
 * bounded count and scans records until the count is reached or one is incomplete; the records
 * before that stay. The Find methods search from the front and ignore case, so the first of two
 * equal names wins. The pointers they return lead into the vectors and hold only until the next
 * Load or Read.
 */
#include "ui/ZMenuTables.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/ZFile.h"
#include "foundation/ZFileScan.h"
#include "foundation/ZText.h"

namespace ZMenuTable {
// Counts come from the file and drive loops, so a negative one becomes 0 and a huge one is cut to
// MaxCount.
int32_t BoundedCount(int32_t count) {
    return std::clamp(count, 0, MaxCount);
}
} // namespace ZMenuTable

namespace {

int32_t ReadCount(ZFile* file) {
    int32_t count = 0;
    // A missing number counts as 0, so the caller's loop does not run.
    if (ZFileScan(file, "%d", &count) != 1)
        return 0;
    return ZMenuTable::BoundedCount(count);
}

// The folder part of a path with its trailing "/" ("" when the path has none).
std::string FolderOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(path, static_cast<size_t>(slash - path + 1)) : std::string();
}

} // namespace

// Rectangles.

int32_t ZMenuRects::Load(const char* path) {
    rects.clear();
    std::unique_ptr<ZFile> file = ZOpenFile(path, kFileReadBlock);
    if (!file)
        return 1;
    Read(file.get());
    return 0;
}

void ZMenuRects::Read(ZFile* file) {
    rects.clear();
    const int32_t count = ReadCount(file);
    for (int32_t i = 0; i < count; ++i) {
        Rect r;
        int32_t x = 0, y = 0, w = 0, h = 0;
        // The reader stores what it finds; a record without a name is the end of the data.
        if (ZFileScan(file, "%d %s %d %d %d %d", &r.number, r.name, &x, &y, &w, &h) != 6 ||
            !r.name[0])
            break;
        r.rect = ZRectF{float(x), float(y), float(w), float(h)};
        rects.push_back(r);
    }
}

const ZMenuRects::Rect* ZMenuRects::Find(const char* name) const {
    if (!name)
        return nullptr;
    for (const Rect& r : rects)
        if (ZEqualsNoCase(r.name, name))
            return &r;
    return nullptr;
}

const ZMenuRects::Rect* ZMenuRects::At(int32_t index) const {
    // The range test comes before the cast to size_t, which would turn -1 into a huge index.
    if (index < 0 || index >= Count())
        return nullptr;
    return &rects[static_cast<size_t>(index)];
}

// Icons.

int32_t ZMenuIcons::Load(const char* path) {
    images.clear();
    icons.clear();
    std::unique_ptr<ZFile> file = ZOpenFile(path, kFileReadBlock);
    if (!file)
        return 1;
    Read(file.get(), FolderOf(path).c_str());
    return 0;
}

void ZMenuIcons::Read(ZFile* file, const char* folder) {
    images.clear();
    icons.clear();
    const int32_t imageCount = ReadCount(file);
    // The counts are given twice: the list here decides how many records an image may hold; the
    // image's own count only says how many lines follow it.
    std::vector<int32_t> allowed;
    // All these counts stand before the first image line, so they are read even for images past
    // MaxImages.
    for (int32_t i = 0; i < imageCount; ++i) {
        const int32_t n = ReadCount(file);
        allowed.push_back(n);
    }
    for (int32_t i = 0; i < imageCount; ++i) {
        char name[260] = {};
        int32_t width = 0, height = 0, lines = 0;
        // Nothing can be lined up after a broken image line, so reading ends and the images and
        // icons so far stay.
        if (ZFileScan(file, "%s %d %d %d", name, &width, &height, &lines) != 4 || !name[0])
            break;
        lines = ZMenuTable::BoundedCount(lines);
        // Lines of an image past the limit are still scanned below, or the next image line would
        // be looked for in the wrong place.
        const bool used = i < MaxImages;
        if (used) {
            Image image;
            std::string full = std::string(folder ? folder : "") + name;
            ZCopyText(image.file, sizeof image.file, full.c_str());
            image.width = width;
            image.height = height;
            images.push_back(image);
        }
        // With 5 lines and 3 allowed, three icons are stored and two are scanned and dropped. The
        // index i is valid because the first loop added one entry per image.
        const int32_t store = std::min(lines, allowed[static_cast<size_t>(i)]);
        for (int32_t k = 0; k < lines; ++k) {
            Icon icon;
            int32_t l = 0, t = 0, r = 0, b = 0, x = 0, y = 0, w = 0, h = 0;
            // A broken icon line leaves both loops, because the start of the next image is no
            // longer known.
            if (ZFileScan(file, "%s %d %d %d %d %d %d %d %d", icon.name, &l, &t, &r, &b, &x, &y, &w,
                          &h) != 9 ||
                !icon.name[0])
                return;
            if (!used || k >= store)
                continue; // consumed and dropped
            // A stated size of 0 or less is replaced by 1 to avoid a division by zero; the
            // coordinates then stay in pixels.
            const float iw = width > 0 ? float(width) : 1.0f;
            const float ih = height > 0 ? float(height) : 1.0f;
            icon.image = i;
            // In an image 512 wide, l 128 and r 384 give x 0.25 and width 0.5.
            icon.source =
                ZRectF{float(l) / iw, float(t) / ih, float(r - l) / iw, float(b - t) / ih};
            icon.destination = ZRectF{float(x), float(y), float(w), float(h)};
            icons.push_back(icon);
        }
    }
}

const ZMenuIcons::Icon* ZMenuIcons::Find(const char* name) const {
    if (!name)
        return nullptr;
    for (const Icon& icon : icons)
        if (ZEqualsNoCase(icon.name, name))
            return &icon;
    return nullptr;
}

// Texts and titles.

bool ZMenuTexts::Text::Large() const {
    return ZEqualsNoCase(style, "large");
}

int32_t ZMenuTexts::Load(const char* path, Kind kind) {
    texts.clear();
    std::unique_ptr<ZFile> file = ZOpenFile(path, kFileReadBlock);
    if (!file)
        return 1;
    Read(file.get(), kind);
    return 0;
}

void ZMenuTexts::Read(ZFile* file, Kind kind) {
    texts.clear();
    const bool titles = kind == Kind::Titles;
    // Titles keep shorter names and texts than the screen texts.
    const size_t nameCapacity = titles ? 32 : sizeof(Text::name);
    const size_t textCapacity = titles ? 64 : sizeof(Text::text);
    const int32_t count = ReadCount(file);
    for (int32_t i = 0; i < count; ++i) {
        Text t;
        // Titles have a style word in the same place as the screen texts, but it is scanned only
        // to get past it and is not stored.
        char word[32] = {};
        // Both forms scan the same six fields in the same order; they differ in the capacities and
        // in where the style word goes.
        const int32_t got = titles ? ZFileScan(file, "%d %s %f %f %s %n", &t.number,
                                               ZScanText(t.name, nameCapacity), &t.x, &t.y, word,
                                               ZScanText(t.text, textCapacity))
                                   : ZFileScan(file, "%d %s %f %f %s %n", &t.number, t.name, &t.x,
                                               &t.y, t.style, ZScanText(t.text, textCapacity));
        // Five fields come before the text, so a record with an empty text is kept.
        if (got < 5 || !t.name[0])
            break;
        // The offset is added once, while reading, so users of a screen text get the shifted
        // position; titles keep the position from the file.
        if (!titles) {
            t.x += TextOffsetX;
            t.y += TextOffsetY;
        }
        texts.push_back(t);
    }
}

const ZMenuTexts::Text* ZMenuTexts::Find(const char* name) const {
    if (!name)
        return nullptr;
    for (const Text& t : texts)
        if (ZEqualsNoCase(t.name, name))
            return &t;
    return nullptr;
}
