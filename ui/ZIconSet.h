#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZListOf.h"
#include "render/ZRenderer.h"
#include "ui/ZImage.h"
#include "ui/ZScreenQuad.h"

class ZColorTable;
class ZFile;
class ZView;

// The interface's icons, read from an icon table such as "data/misc/gui/icon.ini": up to eight
// images, each cut into named icons with their place on the 640 x 480 layout and a colour.
//
//     N                                  images
//     c1 ... cN                          icons of each image (the room kept for them)
//     FILE WIDTH HEIGHT COUNT            per image; FILE relative to the table's folder
//     NAME ANCHOR L T R B X Y W H COLOUR per icon (source in pixels of the image)
//
// An image line's COUNT is the number of icon lines that follow it; an image keeps at most the
// room its first number gave, and the lines beyond it are read and dropped. Icons of an image
// that does not load draw nothing.
class ZIconSet : public ZRenderObject {
  public:
    static constexpr int32_t MaxImages = 8;
    static constexpr int32_t NameCapacity = 32;
    static constexpr uint32_t DrawFlags = 0x20300000; // no depth write, depth test always

    struct Icon {
        char name[NameCapacity];
        uint32_t layout;    // anchor with pixel positions and sizes
        ZRectF source;      // texture coordinates
        ZRectF destination; // pixels, relative to the anchor
        float halfWidth, halfHeight;
        uint32_t colour; // from the colour table, opaque white when it has no such name
        int32_t image;   // 0..MaxImages-1
    };

    explicit ZIconSet(ZRenderer* scene = nullptr);
    ~ZIconSet() override;
    ZIconSet(const ZIconSet&) = delete;
    ZIconSet& operator=(const ZIconSet&) = delete;

    // 0 when the table was read, 1 when it cannot be opened. Colours come from the program's
    // colour table.
    int32_t Load(const char* path);
    // The same from a stream; images are found below folder ("" for the current one).
    void Read(ZFile* file, const char* folder, const ZColorTable& colours);
    void Clear();

    const Icon* Find(const char* name) const;
    int32_t Count() const { return static_cast<int32_t>(icons.size()); }
    int32_t ImageCount() const { return imageCount; }
    // Whether an image was read and holds a texture.
    bool ImageLoaded(int32_t image) const;
    const Icon& At(int32_t i) const { return *icons[static_cast<size_t>(i)]; }

    // Drawing by name, with the caller's draw flags plus DrawFlags; an unknown name draws
    // nothing. Colour names are looked up in the program's colour table.
    void Draw(ZView* view, const char* name, uint32_t flags) const;
    void DrawColour(ZView* view, const char* name, uint32_t flags, uint32_t colour) const;
    void DrawNamed(ZView* view, const char* name, uint32_t flags, const char* colourName) const;
    void DrawTurned(ZView* view, const char* name, uint32_t flags, const char* colourName,
                    float degrees) const;
    // Into a rectangle of view pixels instead of the icon's own; its own colour without a name.
    void DrawInto(ZView* view, const char* name, const ZRectF& pixels, uint32_t flags,
                  const char* colourName) const;
    // At its own position moved by (dx, dy) pixels, in its own colour (cursors).
    void DrawMoved(ZView* view, const char* name, float dx, float dy, uint32_t flags) const;

  private:
    void DrawIcon(ZView* view, const Icon& icon, const ZRectF& destination, uint32_t layout,
                  uint32_t flags, uint32_t colour, float degrees) const;
    void ReadImage(class ZCountedLines& lines, int32_t image, int32_t room, const char* folder,
                   const ZColorTable& colours);

    std::unique_ptr<ZImage> images[MaxImages];
    int32_t imageCount = 0;
    std::vector<std::unique_ptr<Icon>> icons;
    ZListOf<Icon> index{32, 64};
};
