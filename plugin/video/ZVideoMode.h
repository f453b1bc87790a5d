#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A video mode as the mode texts name it: "WindowMode" (any text containing "Window") or
// "w%d h%d b%d" for a full-screen mode.
struct ZVideoMode {
    bool windowed = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;
};

// Sizes a mode text may ask for. Mode texts come from a file the user can edit, so anything
// outside is an unknown mode rather than a huge surface request.
constexpr int32_t kMinModeSize = 1;
constexpr int32_t kMaxModeSize = 8192;

// Reads a mode text. False for a null text or an unknown mode (a number missing or out of range,
// a bit depth other than 16, 24 or 32).
bool ZParseVideoMode(const char* text, ZVideoMode& mode);

struct ZDisplaySize {
    int32_t width;
    int32_t height;
};

// The NUL-separated mode list of a hardware descriptor: "WindowMode" first when windowed
// operation is offered, then every display size at 16, 24 and 32 bits in the order given (repeated
// sizes once), and the empty text that ends the list.
std::string ZBuildVideoModeList(bool windowed, const std::vector<ZDisplaySize>& sizes);
