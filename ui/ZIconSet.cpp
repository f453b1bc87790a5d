/*
 * Reads an icon table into images and icons, and draws an icon by its name. Load opens the table
 * for Read, which takes the image count and the rooms first and then lets ReadImage consume one
 * image line and its icon lines at a time. The icons vector owns the records that index finds by
 * name, so both are filled and emptied together. The drawing calls find the icon, choose its
 * colour, place and layout, and end in DrawIcon, which hands the icon's source rectangle to the
 * image it was cut from.
 */
#include "ui/ZIconSet.h"

#include <algorithm>
#include <cstring>

#include "foundation/ZCountedLines.h"
#include "foundation/ZFileScan.h"
#include "foundation/ZText.h"
#include "ui/ZIconAnchor.h"
#include "world/ZColorTable.h"

namespace {

// The folder part of a path, with its closing slash ("" for none).
std::string FolderOf(const char* path) {
    // The slash itself is kept, so "data/misc/gui/icon.ini" gives "data/misc/gui/" and a file name
    // can be appended directly.
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(path, size_t(slash - path + 1)) : std::string();
}

} // namespace

ZIconSet::ZIconSet(ZRenderer* scene) : ZRenderObject(scene) {}

ZIconSet::~ZIconSet() {
    Clear();
}

void ZIconSet::Clear() {
    // The index is emptied while the records given to it still exist; the next line destroys them.
    index.Clear();
    icons.clear();
    for (auto& image : images)
        image.reset();
    imageCount = 0;
}

int32_t ZIconSet::Load(const char* path) {
    Clear();
    // A null path ends in the return of 1 below, before FolderOf, whose strrchr needs a real
    // string.
    std::unique_ptr<ZFile> file = path ? ZOpenFile(path, kFileReadBlock) : nullptr;
    if (!file)
        return 1;
    Read(file.get(), FolderOf(path).c_str(), ZGlobalColorTable());
    return 0;
}

void ZIconSet::Read(ZFile* file, const char* folder, const ZColorTable& colours) {
    Clear();
    ZCountedLines lines;
    lines.Attach(file);
    const int32_t declared = lines.ReadCount();
    // The room of each image comes first; only the images that are used keep theirs.
    int32_t room[MaxImages] = {};
    // All declared rooms are read, even past the eighth, because the first image line comes only
    // after them. With 10 declared, the last two are read and not stored.
    for (int32_t i = 0; i < declared; ++i) {
        const int32_t r = lines.ReadCount();
        if (i < MaxImages)
            room[i] = r;
    }
    // Images past the eighth get room 0: their lines are consumed but no icon is kept, so a stored
    // image number stays below MaxImages.
    for (int32_t i = 0; i < declared; ++i)
        ReadImage(lines, i, i < MaxImages ? room[i] : 0, folder ? folder : "", colours);
}

void ZIconSet::ReadImage(ZCountedLines& lines, int32_t image, int32_t room, const char* folder,
                         const ZColorTable& colours) {
    ZFile* head = lines.NextLine();
    if (!head)
        return;
    char file[256] = {};
    int32_t width = 0, height = 0, count = 0;
    ZFileScan(head, "%s %d %d %d", file, &width, &height, &count);
    count = std::clamp(count, 0, ZCountedLines::MaxCount);
    // With 12 icon lines and room for 10, ten are kept and the loop still reads the other two,
    // which leaves the next image line in place.
    const int32_t kept = std::min(count, room);
    if (image < MaxImages) {
        imageCount = image + 1;
        images[image] = std::make_unique<ZImage>(renderer);
        const std::string path = std::string(folder) + file;
        // Without a renderer the image object exists but has no texture: its icons can be found by
        // name, yet DrawIcon skips them.
        if (renderer && file[0])
            images[image]->Load(path.c_str(), 0);
    }
    // Pixel coordinates of the source become texture coordinates of the stated image size.
    const float w = width > 0 ? float(width) : 1.0f, h = height > 0 ? float(height) : 1.0f;
    for (int32_t k = 0; k < count; ++k) {
        ZFile* line = lines.NextLine();
        if (!line)
            return;
        if (k >= kept)
            continue; // no room was kept for it
        auto icon = std::make_unique<Icon>();
        int32_t anchor = 0, left = 0, top = 0, right = 0, bottom = 0, x = 0, y = 0, dw = 0, dh = 0;
        char colour[64] = {};
        ZFileScan(line, "%s %d %d %d %d %d %d %d %d %d %s", icon->name, &anchor, &left, &top,
                  &right, &bottom, &x, &y, &dw, &dh, colour);
        // A nameless line still uses up one of the kept places, since k counts lines and not
        // stored icons.
        if (!icon->name[0])
            continue;
        icon->layout = ZIconAnchor::Layout(anchor);
        // Left 64 and right 128 in an image 256 wide give x 0.25 and width 0.25. The size stated
        // in the table is used, not that of the loaded texture.
        icon->source = ZRectF{float(left) / w, float(top) / h, float(right - left) / w,
                              float(bottom - top) / h};
        icon->destination =
            ZIconAnchor::Relative(icon->layout, ZRectF{float(x), float(y), float(dw), float(dh)});
        icon->halfWidth = float(dw) / 2;
        icon->halfHeight = float(dh) / 2;
        icon->colour = colours.Lookup(colour);
        icon->image = image;
        // The index gets the address of a heap record, which stays the same when the pointer moves
        // into the vector or the vector grows.
        index.Append(icon.get(), icon->name);
        icons.push_back(std::move(icon));
    }
}

const ZIconSet::Icon* ZIconSet::Find(const char* name) const {
    return name ? index.Find(name) : nullptr;
}

bool ZIconSet::ImageLoaded(int32_t image) const {
    return image >= 0 && image < MaxImages && images[image] && images[image]->texture != 0;
}

void ZIconSet::DrawIcon(ZView* view, const Icon& icon, const ZRectF& destination, uint32_t layout,
                        uint32_t flags, uint32_t colour, float degrees) const {
    // An icon whose picture is missing would be a plain white quad: nothing is drawn instead.
    if (!view || !ImageLoaded(icon.image))
        return;
    ZImage& image = *images[icon.image];
    // Icons with different anchors share one ZImage, so its layout is set anew before the draw.
    image.layout = layout;
    image.Draw(view, icon.source, destination, flags | DrawFlags, colour, degrees);
}

void ZIconSet::Draw(ZView* view, const char* name, uint32_t flags) const {
    if (const Icon* icon = Find(name))
        DrawIcon(view, *icon, icon->destination, icon->layout, flags, icon->colour, 0.0f);
}

void ZIconSet::DrawColour(ZView* view, const char* name, uint32_t flags, uint32_t colour) const {
    if (const Icon* icon = Find(name))
        DrawIcon(view, *icon, icon->destination, icon->layout, flags, colour, 0.0f);
}

void ZIconSet::DrawNamed(ZView* view, const char* name, uint32_t flags,
                         const char* colourName) const {
    DrawTurned(view, name, flags, colourName, 0.0f);
}

void ZIconSet::DrawTurned(ZView* view, const char* name, uint32_t flags, const char* colourName,
                          float degrees) const {
    if (const Icon* icon = Find(name))
        DrawIcon(view, *icon, icon->destination, icon->layout, flags,
                 ZGlobalColorTable().Lookup(colourName), degrees);
}

void ZIconSet::DrawInto(ZView* view, const char* name, const ZRectF& pixels, uint32_t flags,
                        const char* colourName) const {
    const Icon* icon = Find(name);
    if (!icon)
        return;
    const uint32_t colour = colourName ? ZGlobalColorTable().Lookup(colourName) : icon->colour;
    // The rectangle is measured from the view's top left corner, so the icon's own anchor is not
    // used here.
    DrawIcon(view, *icon, pixels, ZIconAnchor::Layout(ZIconAnchor::LeftTop), flags, colour, 0.0f);
}

void ZIconSet::DrawMoved(ZView* view, const char* name, float dx, float dy, uint32_t flags) const {
    const Icon* icon = Find(name);
    if (!icon)
        return;
    // This is a copy, so the move does not add up from one draw to the next.
    ZRectF at = icon->destination;
    at.x += dx;
    at.y += dy;
    DrawIcon(view, *icon, at, icon->layout, flags, icon->colour, 0.0f);
}
