#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <string>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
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

} // namespace

// Two copies of the game on this machine: one hosts with nobody at the keyboard and starts the
// game once a second player is in; the other finds the session by its query on the loopback
// address and joins. Both enter the shared game.
TEST(GameNetwork, AHostWaitsJoinerFindsItAndBothStart) {
    TempDir dir;
    namespace fs = std::filesystem;
    fs::create_symlink(BinDir() + "/libgrelmark.so", dir.File("libgrelmark.so"));
    fs::create_symlink(BinDir() + "/duskhall.nop", dir.File("duskhall.nop"));
    const std::string discovery = std::to_string(FreeLoopbackPort());
    const std::string game = "DUSK_REGISTRY='" + dir.File("registry.ini") +
                             "' ALSOFT_DRIVERS=null timeout 120 '" + BinDir() +
                             "/duskhall' --video SoftwareRenderer --mode WindowMode "
                             "--query 127.0.0.1 --discovery-port " + discovery + " ";
    // The host starts first, in the background; the guest looks for it once it listens.
    const std::string hostCommand = "cd '" + dir.Path() + "' && (" + game +
                                    "--host --port 0 --start-with 2 --player Host --frames 600 2> '" +
                                    dir.File("host.txt") + "'; echo $? > '" + dir.File("host.status") +
                                    "') &";
    ASSERT_EQ(std::system(hostCommand.c_str()), 0);
    ASSERT_TRUE(PollFor([&] { return ReadFile(dir.File("host.txt")).find("hosting as ") !=
                                       std::string::npos; }, 120000))
        << ReadFile(dir.File("host.txt"));
    const std::string guestCommand = "cd '" + dir.Path() + "' && " + game +
                                     "--join Test --player Guest --frames 240 2> '" +
                                     dir.File("guest.txt") + "'";
    const int status = std::system(guestCommand.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(PollFor([&] { return !ReadFile(dir.File("host.status")).empty(); }, 120000));
    EXPECT_EQ(ReadFile(dir.File("host.status")), "0\n");
    const std::string host = ReadFile(dir.File("host.txt"));
    const std::string guest = ReadFile(dir.File("guest.txt"));
    EXPECT_NE(host.find("hosting as "), std::string::npos) << host;
    EXPECT_NE(guest.find("joined as "), std::string::npos) << guest;
    EXPECT_NE(guest.find("player 2"), std::string::npos) << guest;
    EXPECT_NE(host.find("network: the game starts"), std::string::npos) << host;
    EXPECT_NE(guest.find("network: the game starts"), std::string::npos) << guest;
}

TEST(GameNetwork, OptionsRefuseWhatCannotWork) {
    TempDir dir;
    for (const char* arguments : {"--host --join Test", "--port 70000", "--start-with 0",
                                  "--discovery-port x", "--join"}) {
        const std::string command = "cd '" + dir.Path() + "' && '" + BinDir() + "/duskhall' " +
                                    arguments + " > /dev/null 2> '" + dir.File("err.txt") + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2) << arguments;
        EXPECT_FALSE(ReadFile(dir.File("err.txt")).empty()) << arguments;
    }
}
