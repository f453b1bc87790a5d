#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A 24-bit picture stored top-down, 3 bytes per pixel in blue, green, red order, rows packed
// without padding (width x height x 3 bytes).
struct LauncherImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bytes;

    uint8_t* Row(int32_t y) { return bytes.data() + static_cast<size_t>(y) * width * 3; }
    const uint8_t* Row(int32_t y) const {
        return bytes.data() + static_cast<size_t>(y) * width * 3;
    }
};

// The largest side a launcher picture may have; anything larger is not one of ours.
constexpr int32_t kLauncherMaxPictureSide = 4096;

// Decodes a Windows BMP (1, 4 or 8 bits with a palette, or 24/32 bits) into a 24-bit top-down
// picture. False, with the reason, for anything that does not hold together.
bool LauncherDecodeBmp(std::span<const uint8_t> file, LauncherImage& out, std::string* reason);

// Adds a picture into another at (x, y), each byte scaled by tenths/10 (10 = full strength) and
// the sum limited to 255. The part outside the target is left out.
void LauncherAddPicture(LauncherImage& target, const LauncherImage& picture, int32_t x, int32_t y,
                        int32_t tenths);

struct LauncherRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// Draws a button at a light level (0 normal .. 32 lit) into the window picture: over the
// button's rectangle, edges included, each byte is the normal byte where the lit and the normal
// copy agree and (L * lit + (32 - L) * normal) / 32 elsewhere. The pictures share one size.
void LauncherDrawButton(LauncherImage& window, const LauncherImage& lit,
                        const LauncherImage& normal, const LauncherRect& rect, int32_t level);
