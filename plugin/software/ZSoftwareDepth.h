#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The software depth buffer: two halves of width x height 16-bit values. Each frame draws with a
// bias 4096 below the previous frame's, so everything drawn earlier is farther away and nothing
// needs clearing. When the bias runs out the other half takes over; that half is cleared a few
// rows per frame while it waits, so no frame ever pays for a full clear.
class ZSoftwareDepth {
  public:
    static constexpr uint32_t BiasStart = 0xF000;
    static constexpr uint32_t BiasStep = 4096;
    // Frames one half is used for: the bias steps from BiasStart down to BiasStep.
    static constexpr int FramesPerHalf = BiasStart / BiasStep;

    // Makes both halves at a new size: the first filled with 0xFFFF, the second to be cleared
    // as the frames go by; bias, half and clearing position start over.
    void Make(int width, int height);

    // Called at every frame start: clears the next rows of the idle half, then, when the depth
    // is to be cleared, lowers the bias (switching halves when it would go below BiasStep).
    void BeginFrame(bool clearDepth);

    // Rows cleared per frame: one sixteenth of the height and one more, but never fewer than
    // needed to clear the whole idle half within the frames of one half.
    int RowsPerFrame() const { return rowsPerFrame; }

    uint16_t* Current() { return HalfData(half); }
    uint16_t* HalfData(int which) {
        return values.empty() ? nullptr : values.data() + static_cast<size_t>(which) * halfSize;
    }
    const uint16_t* HalfData(int which) const {
        return values.empty() ? nullptr : values.data() + static_cast<size_t>(which) * halfSize;
    }
    uint32_t Bias() const { return bias; }
    int Half() const { return half; }
    int ClearRow() const { return clearRow; }
    size_t Bytes() const { return values.size() * sizeof(uint16_t); }

  private:
    std::vector<uint16_t> values;
    size_t halfSize = 0;
    int width = 0;
    int height = 0;
    int rowsPerFrame = 0;
    uint32_t bias = BiasStart;
    int half = 0;
    int clearRow = 0;
};
