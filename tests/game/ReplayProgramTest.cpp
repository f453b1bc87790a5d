// The built game making and playing recordings, in a folder of its own under a private display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "app/ZRecording.h"
#include "app/ZStateLog.h"
#include "tests/game/WalkRecording.h"
#include "tests/support/TestSupport.h"

namespace dusk::test {
namespace {

// Runs the built game through the shell and judges it from outside, by its exit code, its printed
// text and its state logs. Each test gets a fresh folder linked to the built files, and the
// command changes into it first, so recordings and logs are given by bare name. A test either has
// the game record and then replays the result, or puts encoded bytes there with Write before
// calling RunGame. Each run overwrites out.txt and err.txt, so their text must be read before the
// next run.
constexpr const char* kDevice = "--video SoftwareRenderer --mode WindowMode --new-game --unpaced ";

class ReplayProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        for (const char* name : {"libgrelmark.so", "duskhall.nop", "data"})
            fs::create_symlink(BinDir() + "/" + name, dir.File(name));
    }

    // Runs the game in the folder; its exit code, or -1 when it did not exit by itself.
    int RunGame(const std::string& arguments) {
        // The null driver of OpenAL Soft lets the game run on a machine without sound hardware.
        const std::string command =
            "cd '" + dir.Path() + "' && DUSK_REGISTRY='" + dir.File("registry.ini") +
            "' ALSOFT_DRIVERS=null timeout 120 '" + BinDir() + "/duskhall' " + kDevice + arguments +
            " > '" + dir.File("out.txt") + "' 2> '" + dir.File("err.txt") + "'";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not the code itself: on Linux an exit with 2 arrives
        // as 512, and WEXITSTATUS turns it back into 2. A run that reaches the time limit gives
        // timeout's own code, 124.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Err() { return ReadFile(dir.File("err.txt")); }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        // A failed assertion here leaves only Write; the calling test goes on.
        ASSERT_TRUE(WriteFile(dir.File(name), std::string(bytes.begin(), bytes.end())));
    }
    // Counts line ends, so a last line without one is left out: "a\nb" gives 1.
    static long Lines(const std::string& text) {
        return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    }

    TempDir dir;
};

TEST_F(ReplayProgram, AGameRecordedIsReplayedIdentically) {
    ASSERT_EQ(RunGame("--record made.rec --state-log live.txt --frames 90"), 0) << Err();
    EXPECT_NE(ReadFile(dir.File("out.txt")).find("recorded 90 updates"), std::string::npos);
    ZRecording made;
    std::string reason;
    ASSERT_TRUE(ZLoadRecording(dir.File("made.rec").c_str(), nullptr, made, reason)) << reason;
    EXPECT_EQ(made.updates.size(), 90u);
    EXPECT_EQ(made.rate, 60u);

    // No --frames this time: the 90 lines expected below show that the replay stops where the
    // recording does.
    ASSERT_EQ(RunGame("--replay made.rec --state-log replay.txt"), 0) << Err();
    const std::string live = ReadFile(dir.File("live.txt"));
    const std::string replay = ReadFile(dir.File("replay.txt"));
    EXPECT_EQ(Lines(live), 90);
    EXPECT_EQ(ZFirstDifferentUpdate(live, replay), -1) << "the replay left the recorded game";
}

TEST_F(ReplayProgram, TheWalkReplaysTheSameTwiceAndEndsWithTheRecording) {
    const ZRecording walk = MakeRecording(Walk(), 11);
    Write("walk.rec", ZEncodeRecording(walk));
    ASSERT_EQ(RunGame("--replay walk.rec --state-log one.txt"), 0) << Err();
    ASSERT_EQ(RunGame("--replay walk.rec --state-log two.txt"), 0) << Err();
    const std::string one = ReadFile(dir.File("one.txt"));
    EXPECT_EQ(Lines(one), static_cast<long>(walk.updates.size())) << "ends with the recording";
    EXPECT_EQ(ZFirstDifferentUpdate(one, ReadFile(dir.File("two.txt"))), -1);
}

TEST_F(ReplayProgram, BadRecordingsAreRefusedWithALine) {
    ZRecording other = MakeRecording(Walk(), 1);
    // Changed before encoding, so the file stays well formed and only its build name differs.
    other.build = "DuskHall 0.0 elsewhere";
    Write("other.rec", ZEncodeRecording(other));
    std::vector<uint8_t> cut = ZEncodeRecording(MakeRecording(Walk(), 1));
    cut.resize(cut.size() / 2);
    Write("cut.rec", cut);
    Write("noise.rec", {1, 2, 3, 4, 5});
    struct Case {
        const char* arguments;
        const char* line;
    };
    const Case cases[] = {
        {"--replay other.rec", "recorded by the build \"DuskHall 0.0 elsewhere\""},
        {"--replay cut.rec", "truncated"},
        {"--replay noise.rec", "not a recording of this game"},
        {"--replay missing.rec", "no such recording"},
        {"--record no/such/folder/x.rec", "x.rec"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunGame(c.arguments), 2) << c.arguments;
        const std::string err = Err();
        EXPECT_NE(err.find(c.line), std::string::npos) << c.arguments << ": " << err;
        // A second message, or one without its line end, fails here.
        EXPECT_EQ(Lines(err), 1) << c.arguments << ": " << err;
    }
}

} // namespace
} // namespace dusk::test
