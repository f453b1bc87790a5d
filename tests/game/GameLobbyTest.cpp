// Two copies of the built game meet through the lobby screens, each under its own private
// display, on the loopback address only: one hosts with nobody at the keyboard and waits in the
// room; the other opens the LAN screen from its title, finds the session by its query to
// 127.0.0.1 and joins; both chat in the room and the host's "play" starts the demo for both.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/game/LoopbackPort.h"
#include "tests/support/TestSupport.h"
#include "ui/ZMenuTables.h"

using namespace dusk::test;

namespace {

// An X server of this test's own, stopped with the object.
class PrivateDisplay {
  public:
    PrivateDisplay() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 1);
            dup2(devnull, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char c;
        while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            name += c;
        close(fds[0]);
        if (!name.empty())
            name = ":" + name;
    }
    ~PrivateDisplay() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    const std::string& Name() const { return name; }

  private:
    pid_t pid = -1;
    std::string name;
};

class GameLobby : public ::testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        const std::string bin = BinDir();
        if (!fs::exists(bin + "/data/misc/menu/menurect.ini"))
            GTEST_SKIP() << "the menu files are not built (" << bin << "/data/misc/menu)";
        for (const char* who : {"host", "guest"}) {
            const std::string folder = dir.File(who);
            fs::create_directories(folder + "/data/misc/menu");
            fs::create_symlink(bin + "/libgrelmark.so", folder + "/libgrelmark.so");
            fs::create_symlink(bin + "/duskhall.nop", folder + "/duskhall.nop");
            for (const char* sub : {"map", "model"})
                fs::create_symlink(bin + "/data/" + sub, folder + "/data/" + sub);
            for (const char* sub : {"/misc", "/misc/menu"})
                for (const auto& e : fs::directory_iterator(bin + "/data" + sub))
                    if (e.is_regular_file())
                        fs::create_symlink(e.path(), folder + "/data" + sub + "/" +
                                                         e.path().filename().string());
        }
        rects.Load((bin + "/data/misc/menu/menurect.ini").c_str());
        discovery = std::to_string(FreeLoopbackPort());
    }
    void TearDown() override {
        // The games end by Escape in the school; one still running after its deadline is
        // stopped by the id it was started with.
        for (const char* who : {"host", "guest"}) {
            const std::string pidText = ReadFile(dir.File(std::string(who) + "/pid"));
            if (pidText.empty())
                continue;
            const pid_t game = static_cast<pid_t>(std::atoi(pidText.c_str()));
            if (!WaitUntil([&] { return kill(game, 0) != 0; }, 10.0))
                kill(game, SIGTERM);
        }
    }

    // Starts a copy of the game in its folder on a display, in the background; its file "pid"
    // holds the id of the timeout that runs it, which hands a stop on to the game.
    void Start(const char* who, const PrivateDisplay& display, const std::string& options) {
        const std::string folder = dir.File(who);
        const std::string command =
            "cd '" + folder + "' || exit 1; DISPLAY=" + display.Name() + " DUSK_REGISTRY='" +
            folder + "/registry.ini' ALSOFT_DRIVERS=null timeout 150 '" + BinDir() +
            "/duskhall' --video SoftwareRenderer --mode WindowMode --query 127.0.0.1 "
            "--discovery-port " +
            discovery + " " + options + " > out.txt 2> err.txt & echo $! > pid";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // Runs xdotool steps on a display, once its game's window is up.
    bool Drive(const PrivateDisplay& display, const std::string& steps) {
        const std::string command =
            "export DISPLAY=" + display.Name() +
            "; for i in $(seq 200); do xdotool search --name '^DuskHall$' > /dev/null 2>&1 && "
            "break; sleep 0.1; done; " +
            steps;
        return std::system(command.c_str()) == 0;
    }
    // Presses a rectangle's middle: the cursor is pushed to the view's top-left corner, then
    // moved by the view's share of the design position (the windowed view is half the size).
    std::string Press(int32_t index) {
        const ZMenuRects::Rect* r = rects.At(index);
        if (!r)
            return "false; ";
        const int x = static_cast<int>((r->rect.x + r->rect.width / 2) * 0.5f);
        const int y = static_cast<int>((r->rect.y + r->rect.height / 2) * 0.5f);
        return "xdotool mousemove_relative -- -2000 -2000; sleep 0.2; "
               "xdotool mousemove_relative -- " +
               std::to_string(x) + " " + std::to_string(y) +
               "; sleep 0.3; xdotool mousedown 1; sleep 0.2; xdotool mouseup 1; sleep 1.2; ";
    }
    static std::string Key(const std::string& key) {
        return "xdotool keydown " + key + "; sleep 0.2; xdotool keyup " + key + "; sleep 0.4; ";
    }
    static std::string Say(const std::string& line) {
        return "xdotool type --delay 120 '" + line + "'; sleep 0.3; " + Key("Return");
    }
    std::string Err(const char* who) { return ReadFile(dir.File(std::string(who) + "/err.txt")); }
    bool Says(const char* who, const std::string& text, double seconds) {
        return WaitUntil([&] { return Err(who).find(text) != std::string::npos; }, seconds);
    }

    TempDir dir;
    ZMenuRects rects;
    std::string discovery;
};

TEST_F(GameLobby, TheJoinerFindsTheHostFromItsTitleBothChatAndPlayStartsBoth) {
    PrivateDisplay hostDisplay, guestDisplay;
    ASSERT_FALSE(hostDisplay.Name().empty());
    ASSERT_FALSE(guestDisplay.Name().empty());
    Start("host", hostDisplay, "--host --port 0 --player Host");
    ASSERT_TRUE(Says("host", "hosting as ", 120)) << Err("host");
    // The joiner's title: past the logos, then the multiplayer item; the LAN screen finds the
    // session and joins it without a click.
    Start("guest", guestDisplay, "--player Guest");
    ASSERT_TRUE(Drive(guestDisplay, "sleep 1; " + Key("space") + "sleep 1; " + Press(6)));
    ASSERT_TRUE(Says("guest", "network: joined as Guest, player 2", 60)) << Err("guest");
    // Chat both ways in the room.
    ASSERT_TRUE(Drive(guestDisplay, "sleep 1; " + Say("hello host")));
    EXPECT_TRUE(Says("host", "lobby: ", 30) && Says("host", "hello host", 1)) << Err("host");
    ASSERT_TRUE(Drive(hostDisplay, Say("hi guest")));
    EXPECT_TRUE(Says("guest", "hi guest", 30)) << Err("guest");
    EXPECT_NE(Err("guest").find("lobby: "), std::string::npos);
    // The host's "play" starts the demo for both.
    ASSERT_TRUE(Drive(hostDisplay, Say("play")));
    EXPECT_TRUE(Says("host", "network: the game starts", 30)) << Err("host");
    EXPECT_TRUE(Says("guest", "network: the game starts", 30)) << Err("guest");
    for (const PrivateDisplay* d : {&hostDisplay, &guestDisplay})
        Drive(*d, "sleep 1; " + Key("Escape") + Key("Escape"));
}

} // namespace
