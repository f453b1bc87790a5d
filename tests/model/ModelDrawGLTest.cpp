// The swinging figure through the GL video device, read back as a picture.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "model/ZModel.h"
#include "platform/ZSdlWindow.h"
#include "plugin/video/ZD3DDevice.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/model/ModelFixture.h"
#include "tests/video/VideoPicture.h"

namespace {

using namespace dusk::test;

// Draws the swinging figure twice on one GL device, at rest and half a second into its motion, and
// compares the pictures read back. Each pass loads the same bytes into a new renderer and model,
// so no pose carries over. The camera is set before the frame opens; posing, lighting and
// rendering follow inside it.
class FrontLight : public ZLightQuery {
  public:
    const ZModelLight* LightAt(const float*) override { return &light; }
    ZModelLight light{{-30, 40, -60}, 0x202020, 0xFFFFFF};
};

TEST(ModelDrawGL, APosedLitFigureOnTheGLDevice) {
    SDL_Window* window = OpenTestWindow();
    ASSERT_NE(window, nullptr) << SDL_GetError();
    auto descriptor = std::make_unique<ZD3DDevice>("test renderer");
    std::unique_ptr<ZD3DDevice> device(
        static_cast<ZD3DDevice*>(descriptor->Create("WindowMode", ZWindowFromSdl(window))));
    ASSERT_NE(device, nullptr);
    const std::string bytes = ZWritePet(SwingingFigure());
    Picture shots[2];
    for (int i = 0; i < 2; ++i) {
        ZRenderer scene;
        scene.video = device.get();
        ZModel model(&scene);
        ASSERT_EQ(model.LoadBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                  "figure.pet"),
                  0);
        std::unique_ptr<ZView> view(scene.CreateView(nullptr));
        const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0}, forward[3] = {0, 0, 1};
        const float eye[3] = {2, 8, -40};
        view->SetCamera(right, up, forward, eye);
        view->BeginFrame(0);
        // Times 0 and 0.5: the arm's keys go from no turn to a quarter turn about z in one second,
        // so the second picture has it at 45 degrees.
        model.SetTransform(model.EvaluateMotion("흔들기", i * 0.5f), nullptr);
        model.UpdateFrames(view.get());
        FrontLight light;
        model.Light(&light);
        model.Render(view.get(), 0);
        Picture& p = shots[i];
        p.width = device->GetWidth();
        p.height = device->GetHeight();
        p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
        // Read while the frame is still open, into three bytes per pixel.
        EXPECT_TRUE(device->ReadPicture(p.rgb.data()));
        view->EndFrame();
        SavePng(PictureDir() + "/model_gl_swing_" + std::to_string(i) + ".png", p);
        scene.ReleaseAllTextures();
    }
    const Picture& p = shots[0];
    // The eye at x 2, y 8 looks straight along z, into the body's box of x -4 to 4, y 0 to 12.
    EXPECT_FALSE(Near(p.At(p.width / 2, p.height / 2), 0, 0, 0, 40)); // the lit body
    EXPECT_TRUE(Near(p.At(2, 2), 0, 0, 0, 8));
    EXPECT_TRUE(Near(p.At(p.width - 3, p.height - 3), 0, 0, 0, 8));
    EXPECT_GT(MaxDifference(shots[0], shots[1]), 100); // the arm moved
    // Reset by hand: left to the end of the scope, both would be destroyed after the window is
    // closed.
    device.reset();
    descriptor.reset();
    CloseTestWindow(window);
}

} // namespace
