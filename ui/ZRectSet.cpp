/*
 * Turns a table of named rectangles into areas that can be looked up and hit-tested at whatever
 * screen size the caller has. Read stores each row as an anchor layout plus a rectangle relative
 * to that anchor; Get works out the pixels on request, and Contains builds on Get, so a change of
 * screen size needs no reload. The vector owns the entries and the index finds them by name, so
 * both are filled and emptied together.
 */
#include "ui/ZRectSet.h"

#include "foundation/ZCountedLines.h"
#include "foundation/ZFileScan.h"
#include "ui/ZIconAnchor.h"
#include "ui/ZLayout.h"

void ZRectSet::Clear() {
    index.Clear();
    rects.clear();
}

int32_t ZRectSet::Load(const char* path) {
    // Emptied before the file is opened, so a failed load leaves an empty set, not the previous
    // table.
    Clear();
    std::unique_ptr<ZFile> file = path ? ZOpenFile(path, kFileReadBlock) : nullptr;
    if (!file)
        return 1;
    Read(file.get());
    return 0;
}

void ZRectSet::Read(ZFile* file) {
    Clear();
    ZCountedLines lines;
    lines.Attach(file);
    const int32_t count = lines.ReadCount();
    for (int32_t i = 0; i < count; ++i) {
        ZFile* line = lines.NextLine();
        // The count is an upper limit: a table that announces five rows but holds three yields
        // three.
        if (!line)
            break;
        auto rect = std::make_unique<Rect>();
        int32_t anchor = 0;
        ZRectF r;
        ZFileScan(line, "%s %d %f %f %f %f", rect->name, &anchor, &r.x, &r.y, &r.width, &r.height);
        // make_unique zeroes the name, so a row from which nothing was scanned is dropped here,
        // though it still uses up one of the counted lines.
        if (!rect->name[0])
            continue;
        rect->layout = ZIconAnchor::Layout(anchor);
        rect->relative = ZIconAnchor::Relative(rect->layout, r);
        index.Append(rect.get(), rect->name);
        rects.push_back(std::move(rect));
    }
}

const ZRectSet::Rect* ZRectSet::Find(const char* name) const {
    return name ? index.Find(name) : nullptr;
}

bool ZRectSet::Get(const char* name, float width, float height, ZRectF& out) const {
    const Rect* r = Find(name);
    if (!r)
        return false;
    out = ZIconAnchor::Placed(r->layout, r->relative, width, height);
    return true;
}

bool ZRectSet::Get(const ZView* view, const char* name, ZRectF& out) const {
    const ZScreenSize size = ZScreenSize::Of(view);
    return Get(name, size.width, size.height, out);
}

bool ZRectSet::Contains(const char* name, float width, float height, float x, float y) const {
    ZRectF r;
    if (!Get(name, width, height, r))
        return false;
    // With x = 10 and width = 20, 10 is inside and 30 is not, so adjoining rectangles never both
    // claim their shared edge.
    return r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height;
}

bool ZRectSet::Contains(const ZView* view, const char* name, float x, float y) const {
    const ZScreenSize size = ZScreenSize::Of(view);
    return Contains(name, size.width, size.height, x, y);
}
