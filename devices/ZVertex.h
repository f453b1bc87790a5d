#pragma once

#include <cstdint>

// A clipped, projected vertex as the views hand it to the video devices. Devices read only the
// fields up to lv; the camera-space position and outcode belong to the views.
struct ZVertex {
    float sx, sy;      // screen position in pixels, y grows downwards
    float sz;          // depth, 0 near to 1 far
    float rhw;         // 1 / camera-space depth
    uint32_t colour;   // ARGB
    uint32_t reserved;
    float u, v;        // first texture
    float lu, lv;      // second texture (light map)
    float x, y, z;     // camera-space position, x and y already scaled for the screen
    uint8_t outcode;   // 1 near, 2 far, 4 left, 8 right, 16 above, 32 below; 0 inside
};
