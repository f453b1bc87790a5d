#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/ZScreenQuad.h"

class ZFile;

// The menu screens' four tables under "data/misc/menu/": named rectangles, icons of up to four
// images, texts and screen titles. Every count a file gives is bounded and reading stops at the
// end of the data, so a broken file yields fewer records, never more than it holds.
namespace ZMenuTable {
constexpr int32_t MaxCount = 4096;
// A count from a file, bounded to 0..MaxCount.
int32_t BoundedCount(int32_t count);
} // namespace ZMenuTable

// "menurect.ini": "%d" count, then "%d %s %d %d %d %d" per rectangle (number, name, x, y,
// width, height in design units). Found by name for drawing and by index for hit testing.
class ZMenuRects {
  public:
    struct Rect {
        int32_t number = 0;
        char name[32] = {};
        ZRectF rect;
    };

    // 0 when the file was read, 1 when it could not be opened (the table is then empty).
    int32_t Load(const char* path);
    void Read(ZFile* file);
    // First match, ignoring ASCII case; null when none.
    const Rect* Find(const char* name) const;
    const Rect* At(int32_t index) const;
    int32_t Count() const { return static_cast<int32_t>(rects.size()); }

  private:
    std::vector<Rect> rects;
};

// "menuicon.ini": "%d" number of images, that many "%d" icon counts, then per image
// "%s %d %d %d" (file, width, height, count again) and its icon lines "%s" name, source left,
// top, right, bottom (pixels), destination x, y, width, height (design units).
class ZMenuIcons {
  public:
    static constexpr int32_t MaxImages = 4;
    struct Image {
        char file[260] = {}; // relative to the folder of the table
        int32_t width = 0, height = 0;
    };
    struct Icon {
        char name[32] = {};
        int32_t image = 0;
        ZRectF source;      // texture coordinates
        ZRectF destination; // design units
    };

    int32_t Load(const char* path);
    // folder: the table's own folder with its trailing "/" ("" for none).
    void Read(ZFile* file, const char* folder);
    const Icon* Find(const char* name) const;
    int32_t ImageCount() const { return static_cast<int32_t>(images.size()); }
    const Image& ImageAt(int32_t i) const { return images[static_cast<size_t>(i)]; }
    int32_t IconCount() const { return static_cast<int32_t>(icons.size()); }
    const Icon& IconAt(int32_t i) const { return icons[static_cast<size_t>(i)]; }

  private:
    std::vector<Image> images;
    std::vector<Icon> icons;
};

// "menutxt.ini" ("%d %s %f %f %s %n": number, name, x, y, style, text; stored at x + 209,
// y + 126) and "mtitle.ini" (the same shape with an unused word in place of the style).
class ZMenuTexts {
  public:
    static constexpr float TextOffsetX = 209.0f;
    static constexpr float TextOffsetY = 126.0f;
    struct Text {
        int32_t number = 0;
        char name[64] = {};
        float x = 0.0f, y = 0.0f;
        char style[16] = {};
        char text[256] = {};
        bool Large() const;
    };
    enum class Kind { Texts, Titles };

    int32_t Load(const char* path, Kind kind);
    void Read(ZFile* file, Kind kind);
    const Text* Find(const char* name) const;
    int32_t Count() const { return static_cast<int32_t>(texts.size()); }
    const Text& At(int32_t i) const { return texts[static_cast<size_t>(i)]; }

  private:
    std::vector<Text> texts;
};
