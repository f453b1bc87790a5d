// The launcher's BMP decoder on any bytes: refuses or decodes, never reads out of bounds.
#include <cstddef>
#include <cstdint>

#include "Launcher/LauncherPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LauncherImage image;
    std::string reason;
    if (LauncherDecodeBmp({data, size}, image, &reason)) {
        // A decoded picture can be composed and drawn.
        LauncherImage target = image;
        LauncherAddPicture(target, image, 1, 1, 5);
        LauncherDrawButton(target, image, target, {0, 0, image.width, image.height}, 16);
    }
    return 0;
}
