/*
 * Makes the fonts' grey cache pages, sends them to textures and releases those textures. The
 * caller keeps the handle, which starts below 0.
 */
#include "ui/ZFontPage.h"

#include "devices/ZVideoDevice.h"
#include "render/ZRenderer.h"

std::unique_ptr<ZBitmap> ZMakeFontPage(int32_t side) {
    std::unique_ptr<ZBitmap> page(ZBitmap::Create(side, side, 8));
    if (page)
        for (int i = 0; i < 256; ++i)
            page->Palette()[i] = ZRgbQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return page;
}

void ZSendFontPage(ZRenderer* renderer, const ZBitmap& page, int32_t& handle) {
    if (!renderer)
        return;
    if (handle < 0)
        handle = renderer->CreateTextureFromBitmap(nullptr, &page, 0);
    else
        renderer->ReloadTexture(handle, &page);
}

void ZReleaseFontPage(ZRenderer* renderer, int32_t handle) {
    // Handles of 0 or below are skipped, so a page that was never sent may pass its -1.
    if (handle > 0 && renderer && renderer->video)
        renderer->video->ReleaseTexture(handle);
}
