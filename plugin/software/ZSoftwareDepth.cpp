#include "plugin/software/ZSoftwareDepth.h"

#include <algorithm>

void ZSoftwareDepth::Make(int newWidth, int newHeight) {
    width = std::max(newWidth, 0);
    height = std::max(newHeight, 0);
    halfSize = static_cast<size_t>(width) * static_cast<size_t>(height);
    values.assign(halfSize * 2, 0);
    std::fill(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(halfSize), 0xFFFF);
    // A sixteenth of the height plus one clears a 240-row half in exactly one half's frames;
    // for other heights that falls short, and rows left over would keep stale depth.
    rowsPerFrame = std::max(height / 16 + 1, (height + FramesPerHalf - 1) / FramesPerHalf);
    bias = BiasStart;
    half = 0;
    clearRow = 0;
}

void ZSoftwareDepth::BeginFrame(bool clearDepth) {
    if (height > 0) {
        uint16_t* idle = HalfData(1 - half);
        for (int n = 0; n < rowsPerFrame; ++n) {
            std::fill_n(idle + static_cast<size_t>(clearRow) * width, width, 0xFFFF);
            clearRow = (clearRow + 1) % height;
        }
    }
    if (!clearDepth)
        return;
    if (bias < 2 * BiasStep) {
        half = 1 - half;
        bias = BiasStart;
    } else {
        bias -= BiasStep;
    }
}
