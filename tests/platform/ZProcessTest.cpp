// Programs started without a shell: arguments arrive whole, failures are told apart, and the end
// of a program is seen without waiting for it.
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/ZProcess.h"
#include "tests/support/TestSupport.h"

using dusk::test::ReadFile;
using dusk::test::TempDir;
using dusk::test::WriteFile;

namespace {

// Polls until the program ends; -1 when it is still running after the deadline.
int32_t WaitForExit(ZProcessId process) {
    // The steady clock does not jump when the system time is changed, so the deadline holds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int32_t code = -1;
    while (std::chrono::steady_clock::now() < deadline) {
        const ZProcessState state = ZPollProcess(process, &code);
        // A state that is neither running nor exited gives -2, which keeps it apart from the -1 of
        // a missed deadline. Real exit codes are not negative, so neither can be mistaken for one.
        if (state != ZProcessState::Running)
            return state == ZProcessState::Exited ? code : -2;
    }
    return -1;
}

// Writes a shell script into the test's folder and marks it executable. Without that mode the
// script could not be started directly by its path.
std::string Script(TempDir& dir, const std::string& name, const std::string& body) {
    const std::string path = dir.File(name);
    WriteFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
}

} // namespace

TEST(ZProcess, ArgumentsArriveWholeAndTheFolderIsSet) {
    TempDir dir;
    const std::string record = dir.File("args.txt");
    // The script writes its working folder first, then each argument on its own line in brackets,
    // so that an empty argument or inner spaces stay visible. The exit code 3 shows that the code
    // is passed on and is not just a default.
    const std::string program = Script(
        dir, "record.sh",
        "pwd > '" + record + "'; for a; do echo \"[$a]\"; done >> '" + record + "'\nexit 3\n");
    std::filesystem::create_directory(dir.File("work"));
    // A shell would split, run or expand these texts. The list ends with a null pointer and leaves
    // out the program's own name: the script sees the first entry as its first argument.
    const char* arguments[] = {"a b;c 'd' \"e\" $(f) `g`", "", "*", nullptr};
    ZSpawnRequest request;
    request.program = program.c_str();
    request.arguments = arguments;
    request.folder = dir.File("work").c_str();
    const std::string folder = dir.File("work");
    request.folder = folder.c_str();
    // Starts at a value other than None, so the check below proves that a successful start writes
    // it too.
    ZSpawnError error = ZSpawnError::Other;
    const ZProcessId process = ZSpawnProcess(request, &error);
    ASSERT_NE(process, 0);
    EXPECT_EQ(error, ZSpawnError::None);
    EXPECT_EQ(WaitForExit(process), 3);
    EXPECT_EQ(ReadFile(record), folder + "\n[a b;c 'd' \"e\" $(f) `g`]\n[]\n[*]\n");
    // Once seen ended, it is gone.
    EXPECT_EQ(ZPollProcess(process, nullptr), ZProcessState::Unknown);
}

TEST(ZProcess, OnlyTheStandardStreamsPassOn) {
    TempDir dir;
    // A high number, clear of the ones the shell uses for itself; no close-on-exec flag.
    const int opened = open(dir.File("open.txt").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(opened, 0);
    // dup2 gives a copy without the close-on-exec flag, so the program would inherit number 150
    // unless the spawn itself keeps it out.
    const int kept = dup2(opened, 150);
    close(opened);
    ASSERT_EQ(kept, 150);
    const std::string record = dir.File("fds.txt");
    // The entry /dev/fd/150 exists for the shell only if that descriptor is open in it, so the
    // script reports what it was really handed.
    const std::string program =
        Script(dir, "fds.sh",
               "if [ -e /dev/fd/" + std::to_string(kept) +
                   " ]; then echo open; else echo closed; fi > '" + record + "'\n");
    ZSpawnRequest request;
    request.program = program.c_str();
    const ZProcessId process = ZSpawnProcess(request, nullptr);
    ASSERT_NE(process, 0);
    EXPECT_EQ(WaitForExit(process), 0);
    EXPECT_EQ(ReadFile(record), "closed\n");
    close(kept);
}

TEST(ZProcess, FailuresAreToldApart) {
    TempDir dir;
    WriteFile(dir.File("plain.txt"), "not a program");
    chmod(dir.File("plain.txt").c_str(), 0644);
    // One way to fail and the error it should give. A path that runs through a plain file is
    // NoPath rather than NotFound, and a file that exists without execute permission is
    // NotAProgram. An empty name falls under Other.
    struct Case {
        std::string program;
        bool searchPath;
        ZSpawnError expected;
    } cases[] = {
        {dir.File("missing"), false, ZSpawnError::NotFound},
        {"dusk-no-such-program-anywhere", true, ZSpawnError::NotFound},
        {dir.File("plain.txt/below"), false, ZSpawnError::NoPath},
        {dir.File("plain.txt"), false, ZSpawnError::NotAProgram},
        {"", false, ZSpawnError::Other},
    };
    for (const Case& c : cases) {
        ZSpawnRequest request;
        request.program = c.program.c_str();
        request.searchPath = c.searchPath;
        // Starts at None so that a failure which forgot to set the error would be noticed.
        ZSpawnError error = ZSpawnError::None;
        // A process id of 0 means that nothing was started.
        EXPECT_EQ(ZSpawnProcess(request, &error), 0) << c.program;
        EXPECT_EQ(error, c.expected) << c.program;
    }
}

TEST(ZProcess, ARunningProgramIsNotWaitedFor) {
    const char* arguments[] = {"5", nullptr};
    ZSpawnRequest request;
    request.program = "sleep";
    request.arguments = arguments;
    request.searchPath = true;
    const ZProcessId process = ZSpawnProcess(request, nullptr);
    ASSERT_NE(process, 0);
    const auto before = std::chrono::steady_clock::now();
    // The program sleeps for five seconds, so a poll that waited for its end would break the
    // one-second limit below.
    EXPECT_EQ(ZPollProcess(process, nullptr), ZProcessState::Running);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    kill(process, SIGTERM);
    // A program ended by a signal counts as exited, with 128 plus the signal number as its code,
    // as shells report it. For SIGTERM, which is 15, that is 143.
    EXPECT_EQ(WaitForExit(process), 128 + SIGTERM);
}

TEST(ZProcess, ProgramFolderAndSystemLibraries) {
    // Both paths are resolved first, so links or a different spelling of the same folder do not
    // matter.
    EXPECT_EQ(std::filesystem::canonical(ZProgramFolder()),
              std::filesystem::canonical(dusk::test::BinDir()));
    EXPECT_TRUE(ZSystemLibraryExports("libc.so.6", "printf"));
    EXPECT_FALSE(ZSystemLibraryExports("libc.so.6", "dusk_no_such_symbol"));
    // A library that cannot be found gives false, the same answer as a missing symbol.
    EXPECT_FALSE(ZSystemLibraryExports("libdusk-no-such-library.so", "printf"));
}

TEST(ZProcess, ARunProgramHandsBackItsOutputAndItsEnd) {
    TempDir dir;
    // The script prints its first argument, then "two", and exits with its second argument, so
    // each row below picks its own exit code.
    const std::string talker = Script(dir, "talk.sh", "echo \"$1\"; echo two\nexit \"$2\"\n");
    // The full output is 8 bytes. A limit of 5 keeps "one", the newline and "t" and still counts
    // as success, while exit code 4 makes the call return false but keeps the output.
    struct Case {
        const char* code;
        size_t limit;
        bool ok;
        std::string output;
    } cases[] = {
        {"0", 4096, true, "one\ntwo\n"},
        {"0", 5, true, "one\nt"}, // the rest is read and dropped
        {"4", 4096, false, "one\ntwo\n"},
    };
    for (const Case& c : cases) {
        const char* arguments[] = {"one", c.code, nullptr};
        ZSpawnRequest request;
        request.program = talker.c_str();
        request.arguments = arguments;
        // Old content shows that the output is replaced and not added to. It is cleared even when
        // the program cannot be started, as the last case checks.
        std::string output = "old";
        EXPECT_EQ(ZRunProgram(request, output, c.limit), c.ok) << c.code << " " << c.limit;
        EXPECT_EQ(output, c.output) << c.code << " " << c.limit;
    }
    ZSpawnRequest missing;
    const std::string absent = dir.File("absent");
    missing.program = absent.c_str();
    std::string output = "old";
    EXPECT_FALSE(ZRunProgram(missing, output, 64));
    EXPECT_EQ(output, "");
}

// WaitForExit serves here only as an address inside this test program; it is not called. A null
// address gives an empty folder name.
TEST(ZProcess, ModuleFolderOfLinkedCode) {
    // This program's own code lies in the program's folder.
    EXPECT_EQ(
        std::filesystem::canonical(ZModuleFolder(reinterpret_cast<const void*>(&WaitForExit))),
        std::filesystem::canonical(ZProgramFolder()));
    EXPECT_EQ(ZModuleFolder(nullptr), "");
}
