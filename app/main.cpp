// The game program. Until the game's own start-up is in, it opens the main window and runs a
// blank scene that clears it, ending on Escape or when the window is closed.
#include <SDL.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/ZApp.h"
#include "app/ZGameVersion.h"
#include "app/ZScene.h"
#include "platform/ZClock.h"
#include "platform/ZMessages.h"

namespace {

constexpr uint32_t VkEscape = 0x1B;

class ZBlankScene : public ZScene {
  public:
    ZBlankScene(ZWindowHandle window, long frameLimit) : window(window), frameLimit(frameLimit) {}

    void Update(float dt) override {
        ++frames;
        if (frameLimit > 0 && frames >= frameLimit)
            next = nullptr;
    }

    void Draw() override {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (!surface)
            return;
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_UpdateWindowSurface(window);
    }

  private:
    ZWindowHandle window;
    long frameLimit;
    long frames = 0;
};

class ZShellApp : public ZApp {
  public:
    explicit ZShellApp(long frameLimit) : frameLimit(frameLimit) {}

    int32_t OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) override {
        if (message == ZMsg::KeyDown && wParam == VkEscape && scene) {
            scene->next = nullptr;
            return 1;
        }
        return ZApp::OnMessage(message, wParam, lParam);
    }
    int32_t Init() override {
        // The blank scene fills the window's own pixels; no GL renderer behind them.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ZShowWindow(Window());
        SetUpdateRate(60.0f);
        return 1;
    }
    void Shutdown() override {}
    ZScene* CreateScene() override { return new ZBlankScene(Window(), frameLimit); }
    uint32_t GetTime() override { return ZTimeGetTime(); }

  private:
    long frameLimit;
};

void PrintHelp() {
    std::printf("usage: duskhall [--frames N] [--version] [--help]\n"
                "  --frames N   run N updates, then exit\n"
                "  --version    print the version and exit\n"
                "  --help       print this text and exit\n");
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    long frameLimit = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", ZGameVersion());
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            PrintHelp();
            return 0;
        }
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            char* end = nullptr;
            frameLimit = std::strtol(argv[++i], &end, 10);
            if (!end || *end || frameLimit <= 0) {
                std::fprintf(stderr, "duskhall: --frames needs a positive number\n");
                return 2;
            }
            continue;
        }
        std::fprintf(stderr, "duskhall: unknown option %s\n", argv[i]);
        PrintHelp();
        return 2;
    }
    int32_t result;
    {
        ZShellApp app(frameLimit);
        result = app.Run(nullptr, "Grelmark", "DuskHall");
    }
    SDL_Quit();
    if (result < 0)
        std::fprintf(stderr, "duskhall: no display to open the window on\n");
    return result;
}
