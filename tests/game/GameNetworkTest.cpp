#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/game/LoopbackPort.h"
#include "tests/support/TestSupport.h"

using namespace dusk::test;

namespace {

// Polls until done() holds or the deadline passes.
template <typename F> bool PollFor(F done, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A copy of the game in its own folder: the program's files linked in, and scripts of its own
// that walk the player along the corridor once the shared game starts and say one chat line.
struct Copy {
    std::string folder;
    std::string log;

    Copy(TempDir& dir, const std::string& name, int walkFrom, int walkTo, const char* line) {
        namespace fs = std::filesystem;
        folder = dir.File(name);
        fs::create_directory(folder);
        for (const char* f : {"libgrelmark.so", "duskhall.nop", "data"})
            fs::create_symlink(BinDir() + "/" + f, folder + "/" + f);
        log = folder + "/err.txt";
        // Start script: nothing until the shared game starts, then one step a frame.
        const std::string step = walkTo > walkFrom ? "+" : "-";
        const int steps = walkTo > walkFrom ? walkTo - walkFrom : walkFrom - walkTo;
        WriteFile(folder + "/start.scp",
                  "$ScriptFolder = \"\";\r\n$Started = 0;\r\n$T = 0;\r\n"
                  "ScriptMain() {\r\n  $T = 0;\r\n}\r\n"
                  "Process() {\r\n  if ($Started == 1) {\r\n    $T = $T + 1;\r\n"
                  "    if ($T <= " +
                      std::to_string(steps) +
                      ") {\r\n"
                      "      SendMessage(\"유저\", \"위치\", \"\" + (" +
                      std::to_string(walkFrom) + " " + step +
                      " $T) + \" 24 40\");\r\n    }\r\n"
                      "    if ($T == 30) {\r\n      SendMessage(\"네트파서\", \"SAY\", \"" +
                      line + "\");\r\n    }\r\n  }\r\n}\r\n");
        // What the net parser runs when the shared game starts.
        WriteFile(folder + "/_test.scp",
                  "Init() {\r\n  $Started = 1;\r\n"
                  "  LoadObject(\"ZObjSchool\", \"배경\", \"*map data/map/school.bsp\");\r\n"
                  "  LoadObject(\"ZObjPlayer\", \"유저\", \"*clickScript \");\r\n"
                  "  SendMessage(\"유저\", \"위치\", \"" +
                      std::to_string(walkFrom) +
                      " 24 40\");\r\n  SendMessage(\"main\", \"게임시작\", \"시작\");\r\n}\r\n");
    }
    std::string Command(const std::string& discovery, const std::string& options) const {
        return "cd '" + folder + "' && DUSK_REGISTRY='" + folder +
               "/registry.ini' "
               "ALSOFT_DRIVERS=null timeout 120 '" +
               BinDir() +
               "/duskhall' --video "
               "SoftwareRenderer --mode WindowMode --script start.scp --query 127.0.0.1 "
               "--discovery-port " +
               discovery + " " + options + " 2> '" + log + "'";
    }
    std::string Log() const { return ReadFile(log); }
};

// The last "player N stands at X Y Z" line of a log; false when there is none.
bool LastStand(const std::string& log, uint32_t player, float* at) {
    const std::string key = "network: player " + std::to_string(player) + " stands at ";
    const size_t p = log.rfind(key);
    return p != std::string::npos &&
           std::sscanf(log.c_str() + p + key.size(), "%f %f %f", &at[0], &at[1], &at[2]) == 3;
}

// A "base time offset N ms" line; false when there is none.
bool BaseOffset(const std::string& log, int* offset) {
    const std::string key = "network: base time offset ";
    const size_t p = log.rfind(key);
    return p != std::string::npos && std::sscanf(log.c_str() + p + key.size(), "%d", offset) == 1;
}

} // namespace

// Two copies of the game on this machine: one hosts with nobody at the keyboard and starts the
// game once a second player is in (as its player typing "play" would); the other finds the
// session by its query on the loopback address and joins. Both enter the shared game on the
// same base time, walk, chat, see each other's figure stop where the other stopped, and when the
// second quits the host is told and runs on to its end.
TEST(GameNetwork, TwoCopiesFindEachOtherChatSeeEachOtherWalkAndPartCleanly) {
    TempDir dir;
    Copy host(dir, "host", 48, 148, "hello from the host");
    Copy guest(dir, "guest", 140, 90, "hello from the guest");
    const std::string discovery = std::to_string(FreeLoopbackPort());
    const std::string status = dir.File("host.status");
    const std::string hostCommand =
        "(" +
        host.Command(discovery, "--host --port 0 --start-with 2 --player Host --frames 1500") +
        "; echo $? > '" + status + "') &";
    ASSERT_EQ(std::system(hostCommand.c_str()), 0);
    ASSERT_TRUE(
        PollFor([&] { return host.Log().find("hosting as ") != std::string::npos; }, 120000))
        << host.Log();
    const int code =
        std::system(guest.Command(discovery, "--join Test --player Guest --frames 900").c_str());
    ASSERT_TRUE(WIFEXITED(code));
    EXPECT_EQ(WEXITSTATUS(code), 0);
    ASSERT_TRUE(PollFor([&] { return !ReadFile(status).empty(); }, 120000));
    EXPECT_EQ(ReadFile(status), "0\n") << "the host runs on after the guest left";
    const std::string h = host.Log();
    const std::string g = guest.Log();
    EXPECT_NE(g.find("joined as Guest, player 2"), std::string::npos) << g;
    EXPECT_NE(h.find("network: the game starts"), std::string::npos) << h;
    EXPECT_NE(g.find("network: the game starts"), std::string::npos) << g;
    // The guest set its base time from the host's start; both read one clock here, so the offset
    // is the error: the wait of the start and of the pings for the next update at either end,
    // a few updates at most of a sanitizer build drawing each other's figure.
    int offset = 1000;
    ASSERT_TRUE(BaseOffset(g, &offset)) << g;
    EXPECT_LE(std::abs(offset), 50);
    std::printf("the guest's base time is %d ms off the host's\n", offset);
    EXPECT_NE(g.find("network: chat <Host> : hello from the host"), std::string::npos) << g;
    EXPECT_NE(h.find("network: chat <Guest> : hello from the guest"), std::string::npos) << h;
    // Each figure stopped where its owner's walk ended.
    float at[3];
    ASSERT_TRUE(LastStand(g, 1, at)) << g;
    std::printf("the guest saw the host stand at %.1f %.1f %.1f\n", at[0], at[1], at[2]);
    EXPECT_NEAR(at[0], 148.0f, 2.0f);
    EXPECT_NEAR(at[2], 40.0f, 2.0f);
    ASSERT_TRUE(LastStand(h, 2, at)) << h;
    EXPECT_NEAR(at[0], 90.0f, 2.0f);
    EXPECT_NEAR(at[2], 40.0f, 2.0f);
    // The host was told when the guest quit, and the guest was never told it left itself.
    EXPECT_NE(h.find("network: Guest (player 2) left"), std::string::npos) << h;
}

// The demo hosting a session, attacked by a hostile peer program of ours with 100,000 malformed
// and adversarial messages: afterwards it still lets a player in, answers its ping and shows its
// chat, and ends as asked.
TEST(GameNetwork, AHostilePeerLeavesTheHostingGamePlaying) {
    TempDir dir;
    namespace fs = std::filesystem;
    for (const char* f : {"libgrelmark.so", "duskhall.nop", "data"})
        fs::create_symlink(BinDir() + "/" + f, dir.File(f));
    const std::string log = dir.File("host.txt");
    const std::string status = dir.File("host.status");
    const std::string host = "cd '" + dir.Path() + "' && (DUSK_REGISTRY='" +
                             dir.File("registry.ini") + "' ALSOFT_DRIVERS=null timeout 200 '" +
                             BinDir() +
                             "/duskhall' --video SoftwareRenderer --mode WindowMode "
                             "--query 127.0.0.1 --discovery-port " +
                             std::to_string(FreeLoopbackPort()) +
                             " --host --port 0 --start-with 2 --player Host --frames 3600 2> '" +
                             log + "'; echo $? > '" + status + "') &";
    ASSERT_EQ(std::system(host.c_str()), 0);
    unsigned port = 0;
    ASSERT_TRUE(PollFor(
        [&] {
            const std::string text = ReadFile(log);
            const size_t p = text.find(" on port ");
            return p != std::string::npos &&
                   std::sscanf(text.c_str() + p, " on port %u", &port) == 1;
        },
        120000))
        << ReadFile(log);
    const std::string attack = "'" + BinDir() + "/hostile_peer' " + std::to_string(port) +
                               " 100000 2> '" + dir.File("peer.txt") + "'";
    const int code = std::system(attack.c_str());
    EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 0) << ReadFile(dir.File("peer.txt"));
    ASSERT_TRUE(PollFor([&] { return !ReadFile(status).empty(); }, 200000));
    EXPECT_EQ(ReadFile(status), "0\n") << ReadFile(log);
    EXPECT_NE(ReadFile(log).find("network: chat <Checker> : still here"), std::string::npos)
        << ReadFile(log);
}

TEST(GameNetwork, OptionsRefuseWhatCannotWork) {
    TempDir dir;
    for (const char* arguments :
         {"--host --join Test", "--port 70000", "--start-with 0", "--discovery-port x", "--join"}) {
        const std::string command = "cd '" + dir.Path() + "' && '" + BinDir() + "/duskhall' " +
                                    arguments + " > /dev/null 2> '" + dir.File("err.txt") + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2) << arguments;
        EXPECT_FALSE(ReadFile(dir.File("err.txt")).empty()) << arguments;
    }
}
