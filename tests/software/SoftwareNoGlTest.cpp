// A run on the software device, from the window to the plug-in's device list to presented
// frames, maps no GL driver into the process: its picture goes through plain window memory.
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "devices/ZDeviceManager.h"
#include "devices/ZVideoDevice.h"
#include "platform/ZWindow.h"
#include "tests/support/TestSupport.h"

namespace {

// Libraries of a GL implementation (the vendor's window-system bindings, drivers, their
// compiler). The vendor-neutral dispatch stubs the plug-in links against (libOpenGL,
// libGLdispatch, libGLX.so.0) hold no implementation and load none until a context is made.
const char* const kGlLibraries[] = {"libGL.so",   "libGLX_", "libEGL_", "_dri.so",
                                    "libgallium", "libLLVM", "swrast"};

std::string GlLibrariesMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line, found;
    while (std::getline(maps, line))
        for (const char* name : kGlLibraries)
            if (line.find(name) != std::string::npos && found.find(name) == std::string::npos)
                found += std::string(name) + " ";
    return found;
}

TEST(SoftwareNoGl, ASoftwareRunMapsNoGlLibrary) {
    ASSERT_TRUE(dusk::test::EnsureDisplay());
    ASSERT_TRUE(ZRegisterWindowClass("NoGlTest", ZDefWindowProc, false));
    ZWindowHandle window = ZCreateWindow("NoGlTest", "DuskHall", 640, 480);
    ASSERT_NE(window, nullptr);
    ZShowWindow(window);
    {
        ZDeviceManager manager(dusk::test::BinDir().c_str());
        manager.SetWindow(window);
        std::unique_ptr<ZVideoDevice> video(manager.CreateVideo(kSoftwareVideoName, "WindowMode"));
        ASSERT_NE(video, nullptr);
        for (int frame = 0; frame < 5; ++frame) {
            video->BeginFrame(0, 3, 1.0f);
            video->EndFrame();
        }
        EXPECT_EQ(GlLibrariesMapped(), "");
    }
    ZUnregisterWindowClass("NoGlTest");
}

} // namespace
