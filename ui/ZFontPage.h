#pragma once

#include <cstdint>
#include <memory>

#include "render/ZBitmap.h"

class ZRenderer;

// The cache pages of the fonts: square 8-bit images with a grey palette (entry i = i, i, i),
// sent to textures made without a name, which the texture cache does not hold.
std::unique_ptr<ZBitmap> ZMakeFontPage(int32_t side);
// Creates the page's texture on first use (handle below 0), else sends the page again.
void ZSendFontPage(ZRenderer* renderer, const ZBitmap& page, int32_t& handle);
void ZReleaseFontPage(ZRenderer* renderer, int32_t handle);
