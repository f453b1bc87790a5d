#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugin/software/ZSoftwareDevice.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"

// A render scene drawing through the software rasteriser, cleared to black.
struct PictureScene {
    int32_t width, height;
    ZSoftwareDevice device;
    ZRenderer renderer;
    std::unique_ptr<ZView> view;

    PictureScene(int32_t w, int32_t h) : width(w), height(h), device(w, h) {
        renderer.video = &device;
        view.reset(renderer.CreateView(nullptr));
        view->BeginFrame(0);
    }
    ~PictureScene() {
        view.reset();
        renderer.ReleaseAllTextures();
    }
    // The green channel widened to 8 bits, row by row (reading draws what the device queued).
    std::vector<uint8_t> Grey() {
        std::vector<uint8_t> out(size_t(width) * height);
        ZPixelLayout layout;
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = uint8_t(layout.Wide(device.Pixels()[i], ZPixelLayout::Green));
        return out;
    }
};
