#pragma once

#include <string>

class ZBitmap;

// Writes an image (8 bits through its palette, or 24/32 bits) as a 24-bit BMP file, as the
// model tools leave textures beside the models they write. False when the file cannot be written.
bool ZWriteModelBmp(const std::string& path, const ZBitmap& image);
