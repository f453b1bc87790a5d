#pragma once

#include <memory>

#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/render/FakeVideoDevice.h"

// A render scene over a recording device, with a view whose frame has begun.
struct RecordingScene {
    FakeVideoDevice device;
    ZRenderer renderer;
    std::unique_ptr<ZView> view;

    explicit RecordingScene(int32_t width = 640, int32_t height = 480) {
        device.width = width;
        device.height = height;
        renderer.video = &device;
        view.reset(renderer.CreateView(nullptr));
        view->BeginFrame(-2);
    }
    ~RecordingScene() { renderer.video = nullptr; }
};
