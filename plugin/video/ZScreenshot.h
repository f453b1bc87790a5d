#pragma once

#include <cstdint>

// The screenshot gamma: entry i is the integer part of 256 * (i / 256)^(1 / gamma), limited to
// 0..255, so that pictures come out brighter than the screen shows them.
constexpr double kScreenshotGamma = 1.3;
void ZBuildGammaTable(double gamma, uint8_t table[256]);

// Writes a 24-bit BMP (14-byte file header, 40-byte info header, rows bottom-up, each padded to
// 4 bytes) from red, green, blue pixels stored top row first, passing every channel through the
// gamma table. False when the file cannot be written; a file that cannot be opened is skipped.
bool ZWriteScreenshot(const char* path, int32_t width, int32_t height, const uint8_t* rgbTopFirst,
                      const uint8_t gamma[256]);
