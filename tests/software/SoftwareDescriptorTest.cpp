// The "SoftwareRenderer" descriptor and the devices' message hooks, without a display.
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "platform/ZMessages.h"
#include "plugin/software/ZSoftwareDescriptor.h"
#include "plugin/software/ZSoftwareFullscreenDevice.h"
#include "plugin/software/ZSoftwareWindowDevice.h"

namespace {

// Checks how mode strings become devices and how those devices answer messages. The descriptor
// lists its modes, reads a size out of a mode string and creates the matching device, or returns
// null when it cannot. A full-screen device keeps the size it was made with, while a window device
// takes its size from size messages and remakes its buffers. No window or display is needed, since
// the tests call the message hooks directly.
std::vector<std::string> Modes(const char* list) {
    std::vector<std::string> out;
    // The modes lie one after another, each ending in a null, and an empty string ends the list.
    // "WindowMode" has 10 characters, so the next mode starts at offset 11. Without the extra null
    // the loop would run past the end.
    for (const char* p = list; *p; p += std::strlen(p) + 1)
        out.emplace_back(p);
    return out;
}

TEST(SoftwareDescriptor, NamesItselfAndOffersTheFixedModes) {
    std::unique_ptr<ZVideoDevice> descriptor(ZNewSoftwareDescriptor());
    ASSERT_NE(descriptor, nullptr);
    EXPECT_STREQ(descriptor->GetName(), "SoftwareRenderer");
    EXPECT_EQ(Modes(descriptor->GetModeList()),
              (std::vector<std::string>{"WindowMode", "w640 h480 b16"}));
    // The descriptor takes no messages itself; the hook has to be asked of the device it creates.
    EXPECT_EQ(descriptor->GetMessageHook(), nullptr);
}

TEST(SoftwareDescriptor, ReadsTheSizeAfterTheFirstWAndH) {
    struct Case {
        const char* mode;
        bool ok;
        int width, height;
    };
    // Each number must follow its letter directly, but order, spacing and the b part do not
    // matter. "wide h1" fails because the first w is followed by a letter, and a zero, a sign or
    // an oversized number is refused as well.
    const Case cases[] = {
        {"w640 h480 b16", true, 640, 480}, {"w800 h600 b32", true, 800, 600},
        {"h480 w640", true, 640, 480},     {"w1024h768", true, 1024, 768},
        {"w0 h480 b16", false, 0, 0},      {"w640 b16", false, 0, 0},
        {"wide h1", false, 0, 0},          {"", false, 0, 0},
        {"w-5 h10", false, 0, 0},          {"w99999 h480", false, 0, 0},
        {"Window", false, 0, 0},
    };
    for (const Case& c : cases) {
        int w = -1, h = -1;
        EXPECT_EQ(ZSoftwareDescriptor::ParseMode(c.mode, w, h), c.ok) << c.mode;
        // The sizes are compared only on success; callers should not rely on them after a false
        // return.
        if (c.ok) {
            EXPECT_EQ(w, c.width) << c.mode;
            EXPECT_EQ(h, c.height) << c.mode;
        }
    }
    int w = 0, h = 0;
    EXPECT_FALSE(ZSoftwareDescriptor::ParseMode(nullptr, w, h));
}

TEST(SoftwareDescriptor, FullScreenModesGiveADeviceOfThatSize) {
    ZSoftwareDescriptor descriptor;
    // Without a display the full-screen set-up fails, but the device is still made.
    std::unique_ptr<ZVideoDevice> device(descriptor.Create("w640 h480 b16", nullptr));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetWidth(), 639);
    EXPECT_EQ(device->GetHeight(), 479);
    ASSERT_NE(device->GetMessageHook(), nullptr);
    // The size message is answered with 1, yet the width checked below is still 639: a full-screen
    // device does not follow the size it is sent.
    EXPECT_EQ(device->GetMessageHook()->OnMessage(ZMsg::Size, 0, ZMsg::PackXY(100, 100)), 1);
    EXPECT_EQ(device->GetMessageHook()->OnMessage(ZMsg::ActivateApp, 1, 0), 1);
    EXPECT_EQ(device->GetMessageHook()->OnMessage(ZMsg::Move, 0, 0), 0);
    EXPECT_EQ(device->GetWidth(), 639);
    // A frame must run from start to end even though the full-screen set-up has failed.
    device->BeginFrame(0, ZClear::All, 1.0f);
    device->EndFrame();

    // A mode that yields no size gives null, not an empty device, so callers have to test the
    // result.
    EXPECT_EQ(descriptor.Create("w0 h0 b16", nullptr), nullptr);
    EXPECT_EQ(descriptor.Create(nullptr, nullptr), nullptr);
    // The window mode needs the window it is shown in.
    EXPECT_EQ(descriptor.Create("WindowMode", nullptr), nullptr);
    EXPECT_EQ(descriptor.Create("windowmode", nullptr), nullptr);
}

TEST(SoftwareWindowDevice, SizeMessagesRemakeTheBuffersAtHalfTheClientSize) {
    ZSoftwareWindowDevice device(nullptr);
    // The device starts without buffers; the first size message creates them.
    EXPECT_EQ(device.BufferWidth(), 0);
    ZMessageHook* hook = device.GetMessageHook();
    ASSERT_EQ(hook, static_cast<ZMessageHook*>(&device));
    EXPECT_EQ(hook->OnMessage(ZMsg::Size, ZMsg::SizeRestored, ZMsg::PackXY(640, 480)), 1);
    // 640 x 480 is halved to 320 x 240, and the getters report one less than each.
    EXPECT_EQ(device.GetWidth(), 319);
    EXPECT_EQ(device.GetHeight(), 239);
    EXPECT_EQ(device.Depth().Bias(), 0xF000u);
    // Moves the bias off its starting value, so that the later checks can tell kept buffers
    // (0xE000) from remade ones (0xF000).
    device.BeginFrame(0, ZClear::Depth, 1.0f);
    // Minimising keeps the buffers, but the message is still handled.
    EXPECT_EQ(hook->OnMessage(ZMsg::Size, ZMsg::SizeMinimized, 0), 1);
    EXPECT_EQ(device.GetWidth(), 319);
    EXPECT_EQ(device.Depth().Bias(), 0xF000u - 4096u);
    // Odd sizes round down: 1281 / 2 = 640 and 1023 / 2 = 511.
    EXPECT_EQ(hook->OnMessage(ZMsg::Size, ZMsg::SizeMaximized, ZMsg::PackXY(1281, 1023)), 1);
    EXPECT_EQ(device.BufferWidth(), 640);
    EXPECT_EQ(device.BufferHeight(), 511);
    EXPECT_EQ(device.Depth().Bias(), 0xF000u);
    EXPECT_EQ(hook->OnMessage(ZMsg::ActivateApp, 0, 0), 1);
    for (uint32_t other : {ZMsg::Move, ZMsg::Paint, ZMsg::KeyDown, ZMsg::Destroy})
        EXPECT_EQ(hook->OnMessage(other, 0, 0), 0) << other;

    // A client too small for a picture leaves nothing to draw into, and drawing is harmless.
    EXPECT_EQ(hook->OnMessage(ZMsg::Size, ZMsg::SizeRestored, ZMsg::PackXY(1, 1)), 1);
    // 1 / 2 = 0 pixels, so the last column is -1. Code that loops up to GetWidth() then does
    // nothing.
    EXPECT_EQ(device.GetWidth(), -1);
    ZVertex a{}, b{}, c{};
    b.sx = 5;
    c.sy = 5;
    // The count of 3 passed to DrawPolygon leaves the null fourth entry outside the polygon.
    ZVertex* list[4] = {&a, &b, &c, nullptr};
    device.BeginFrame(0, ZClear::All, 1.0f);
    device.DrawPolygon(list, 0, 3);
    device.DrawLine(list, 0);
    device.EndFrame();
}

} // namespace
