// The texture table of a model: small images share 256 x 256 atlas pages, the rest get
// textures of their own.
#include <memory>
#include <string>

#include "model/ZModel.h"
#include "render/ZBitmap.h"

namespace {

constexpr int32_t Page = 256;
constexpr int32_t Placeholder = 32;

struct Rect {
    int32_t x, y, w, h;
};

// Writes 24-bit pixels as blue, green, red. Images with a palette hold one index byte per pixel;
// others step by their own pixel size, so a fourth byte is skipped. The image must fit in the page
// at x0, y0.
void CopyPixels(const ZBitmap& from, ZBitmap& page, int32_t x0, int32_t y0) {
    const ZRgbQuad* palette = from.Palette();
    const int32_t bytes = from.BitCount() / 8;
    for (int32_t y = 0; y < from.Height(); ++y) {
        const uint8_t* src = from.Row(y);
        uint8_t* dst = page.Row(y0 + y) + x0 * 3;
        for (int32_t x = 0; x < from.Width(); ++x, dst += 3) {
            if (palette) {
                const ZRgbQuad& c = palette[src[x]];
                dst[0] = c.blue, dst[1] = c.green, dst[2] = c.red;
            } else {
                const uint8_t* p = src + x * bytes;
                dst[0] = p[0], dst[1] = p[1], dst[2] = p[2];
            }
        }
    }
}

} // namespace

// Sets the handle, offset and scale that ZBuildMeshes reads. Without a renderer the records stay
// as they are.
void ZPackTextures(ZModel& model, const char* folder) {
    ZRenderer* scene = model.renderer;
    const bool single = model.textures.size() == 1;
    struct Kept {
        size_t record;
        std::unique_ptr<ZBitmap> image;
        bool placed = false;
    };
    std::vector<Kept> kept;
    for (size_t i = 0; i < model.textures.size(); ++i) {
        ZModel::TextureRecord& t = model.textures[i];
        const std::string path =
            folder && *folder ? std::string(folder) + "/" + t.name : std::string(t.name);
        if (!scene)
            continue;
        if (!t.packable || t.ownTexture || single || scene->textures.Find(path.c_str())) {
            t.handle = scene->LoadTexture(path.c_str(), 0);
            continue;
        }
        std::unique_ptr<ZBitmap> image(scene->LoadImage(path.c_str()));
        if (!image)
            image.reset(ZBitmap::Create(Placeholder, Placeholder, 8));
        if (!image)
            continue;
        const int32_t w = image->Width(), h = image->Height();
        // An image that fills the whole page gains nothing from sharing and gets its own texture;
        // one of 256 x 128 is still packed.
        if (w > Page || h > Page || (w == Page && h == Page)) {
            t.handle = scene->CreateTextureFromBitmap(path.c_str(), image.get(), 0);
            continue;
        }
        kept.push_back({i, std::move(image)});
    }
    size_t left = kept.size();
    // Each kept image fits an empty page, so every round places at least one and the loop ends.
    while (left > 0) {
        std::unique_ptr<ZBitmap> page(ZBitmap::Create(Page, Page, 24));
        if (!page)
            return;
        const int32_t handle = scene->CreateTextureFromBitmap(nullptr, page.get(), 0);
        std::vector<Rect> free{{0, 0, Page, Page}};
        for (Kept& k : kept) {
            if (k.placed)
                continue;
            const int32_t w = k.image->Width(), h = k.image->Height();
            int32_t best = -1;
            // Picks the smallest free rectangle, by area, that holds the image.
            for (size_t r = 0; r < free.size(); ++r)
                if (free[r].w >= w && free[r].h >= h &&
                    (best < 0 ||
                     free[r].w * free[r].h < free[size_t(best)].w * free[size_t(best)].h))
                    best = int32_t(r);
            if (best < 0)
                continue;
            const Rect r = free[size_t(best)];
            free.erase(free.begin() + best);
            // The rest splits into a strip to the right, as tall as the image, and one below at
            // full width. A 64 x 64 image on an empty page leaves 192 x 64 at (64, 0) and 256 x
            // 192 at (0, 64).
            if (r.w > w)
                free.push_back({r.x + w, r.y, r.w - w, h});
            if (r.h > h)
                free.push_back({r.x, r.y + h, r.w, r.h - h});
            CopyPixels(*k.image, *page, r.x, r.y);
            ZModel::TextureRecord& t = model.textures[k.record];
            t.handle = handle;
            // Stored as fractions of the page: a 64-pixel image at x = 128 gets offset 0.5 and
            // scale 0.25.
            t.offset[0] = float(r.x) / Page;
            t.offset[1] = float(r.y) / Page;
            t.scale[0] = float(w) / Page;
            t.scale[1] = float(h) / Page;
            k.placed = true;
            --left;
        }
        // The texture was created from the page while it was still empty, so it is loaded again
        // once the images are copied in.
        scene->ReloadTexture(handle, page.get());
    }
}
