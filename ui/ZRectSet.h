#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/ZListOf.h"
#include "ui/ZScreenQuad.h"

class ZFile;
class ZView;

// Named screen rectangles of an interface screen (buttons, item slots), read from a rectangle
// table such as "data/misc/gui/rect.ini": a "%d" count, then per rectangle
// "NAME ANCHOR X Y WIDTH HEIGHT" in pixels of the 640 x 480 layout. A rectangle is placed on the
// view as a sprite is; a point lies in it when left <= x < left + width and top <= y < top +
// height.
class ZRectSet {
  public:
    static constexpr int32_t NameCapacity = 32;

    struct Rect {
        char name[NameCapacity];
        uint32_t layout;
        ZRectF relative; // pixels, relative to the anchor
    };

    ZRectSet() = default;
    ZRectSet(const ZRectSet&) = delete;
    ZRectSet& operator=(const ZRectSet&) = delete;

    // 0 when the table was read, 1 when it cannot be opened.
    int32_t Load(const char* path);
    void Read(ZFile* file);
    void Clear();

    const Rect* Find(const char* name) const;
    int32_t Count() const { return static_cast<int32_t>(rects.size()); }

    // A named rectangle in pixels of a screen of width x height; false when the name is not there.
    bool Get(const char* name, float width, float height, ZRectF& out) const;
    bool Get(const ZView* view, const char* name, ZRectF& out) const;
    // Whether a point (pixels) lies in a named rectangle; false when the name is not there.
    bool Contains(const char* name, float width, float height, float x, float y) const;
    bool Contains(const ZView* view, const char* name, float x, float y) const;

  private:
    std::vector<std::unique_ptr<Rect>> rects;
    ZListOf<Rect> index{32, 64};
};
