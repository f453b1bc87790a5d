/*
 * Runs a screens fixture on the GL device: OpenDevice makes the window, then the device in it, and
 * hands that to the base through video; CloseDevice undoes this in reverse. Grey reads the drawn
 * picture back and keeps it in last, which Keep saves, so Keep has to follow a Grey call.
 */
#pragma once

#include <SDL.h>

#include <algorithm>
#include <memory>

#include "platform/ZSdlWindow.h"
#include "plugin/video/ZD3DDevice.h"
#include "tests/ui/ScreensFixture.h"
#include "tests/video/VideoPicture.h"

namespace dusk::test {

// A screens fixture drawing through the GL video device in a window of a virtual display.
template <class Base> class OnGL : public Base {
  protected:
    using Base::H;
    using Base::video;
    using Base::W;
    bool OpenDevice() override {
        window = OpenTestWindow(W, H);
        if (!window)
            return false;
        descriptor = std::make_unique<ZD3DDevice>("test renderer");
        gl.reset(
            static_cast<ZD3DDevice*>(descriptor->Create("WindowMode", ZWindowFromSdl(window))));
        video = gl.get();
        return gl != nullptr;
    }
    void CloseDevice() override {
        video = nullptr;
        // The device goes before its window, since it was created on that window's handle.
        gl.reset();
        descriptor.reset();
        if (window)
            CloseTestWindow(window);
        window = nullptr;
    }
    std::vector<uint8_t> Grey() override {
        dusk::test::Picture p;
        p.width = gl->GetWidth();
        p.height = gl->GetHeight();
        p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
        EXPECT_TRUE(gl->ReadPicture(p.rgb.data()));
        last = p;
        // The green byte alone is taken. Where the device's picture is smaller than W x H, the
        // rest stays 0.
        std::vector<uint8_t> out(size_t(W) * H, 0);
        for (int32_t y = 0; y < std::min(H, p.height); ++y)
            for (int32_t x = 0; x < std::min(W, p.width); ++x)
                out[size_t(y) * W + x] = p.At(x, y)[1];
        return out;
    }
    void Keep(const char* name) { SavePng(PictureDir() + "/" + name, last); }

    SDL_Window* window = nullptr;
    std::unique_ptr<ZD3DDevice> descriptor, gl;
    dusk::test::Picture last;
};

} // namespace dusk::test
