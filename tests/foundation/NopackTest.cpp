/*
 * Runs the nopack tool as a child process and compares the packs, listings, extracted files and
 * exit statuses it leaves with the real input files. The fixture enters a temporary folder before
 * it copies the input tree to "in", so relative names in the commands and in the checks mean the
 * same place. One test mounts the tool's pack in this process and reads its members through the
 * engine's streams. Packs with hostile names or damaged data are built directly with ZPackWriter.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>

#include "foundation/ZFile.h"
#include "foundation/ZPack.h"
#include "foundation/ZPackWriter.h"
#include "tests/foundation/StreamCheck.h"
#include "tests/support/TestSupport.h"

using namespace dusk::test;
namespace fs = std::filesystem;

namespace {

// Runs nopack with the given arguments; returns its exit status, its output in *out.
int Nopack(const std::string& arguments, std::string* out = nullptr) {
    // Standard error goes to its own file, so *out holds standard output alone and a member
    // printed by cat can be compared byte for byte. Both files land in the current folder, and the
    // next call overwrites them.
    std::string command = BinDir() + "/nopack " + arguments + " > nopack.out 2> nopack.err";
    int status = std::system(command.c_str());
    if (out)
        *out = ReadFile("nopack.out");
    // std::system returns a wait status, not the exit code. A child that did not exit normally
    // gives -1, which matches no status the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A folder of real files: BMP and JPEG images, with a subfolder.
void MakeInput(const std::string& dir) {
    fs::create_directories(dir + "/g");
    fs::create_directories(dir + "/jpeg");
    for (const auto& e : fs::directory_iterator(TestData("bmp/g")))
        fs::copy_file(e.path(), dir + "/g/" + e.path().filename().string());
    for (const char* name : {"testorig.jpg", "testimgint.jpg", "testorig.ppm"})
        fs::copy_file(TestData(std::string("jpeg/") + name), dir + "/jpeg/" + name);
}

class NopackOutsideData : public OutsideData {
  protected:
    NopackOutsideData() : cd(dir.Path()) {}
    // Runs even when an assertion has left the test early, and before the members below are
    // destroyed, so the pack is unmounted ahead of the folder's own cleanup.
    ~NopackOutsideData() override { ZUnmountPacks(); }
    void SetUp() override {
        OutsideData::SetUp();
        // A skip in the base SetUp leaves only that function; without this check the copy would go
        // on without its source data.
        if (!IsSkipped())
            MakeInput("in");
    }
    // Declared before cd, which is built from its path; destruction runs the other way round.
    TempDir dir;
    ScopedChdir cd;
};

TEST_F(NopackOutsideData, CreateExtractRoundTripsByteForByte) {
    ASSERT_EQ(Nopack("create game.nop in"), 0);
    ASSERT_EQ(Nopack("extract game.nop out"), 0);
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator("in")) {
        if (!e.is_regular_file())
            continue;
        std::string rel = fs::relative(e.path(), "in").generic_string();
        EXPECT_EQ(ReadFile("out/" + rel), ReadFile(e.path().string())) << rel;
        ++files;
    }
    // Keeps an empty walk from passing: three files come from MakeInput's jpeg list and the other
    // 27 from bmp/g.
    EXPECT_EQ(files, 30);
    std::string report;
    EXPECT_EQ(Nopack("verify game.nop", &report), 0);
    EXPECT_NE(report.find("30 members, 0 damaged"), std::string::npos) << report;
    // The same folder gives the same pack.
    ASSERT_EQ(Nopack("create again.nop in"), 0);
    EXPECT_EQ(ReadFile("again.nop"), ReadFile("game.nop"));
}

TEST_F(NopackOutsideData, MembersReadThroughTheEngineStreams) {
    ASSERT_EQ(Nopack("create game.nop in"), 0);
    ZMountPack("game.nop");
    ASSERT_NE(ZMountedPacks(), nullptr);
    int compressed = 0;
    for (int32_t i = 0; i < ZMountedPacks()->EntryCount(); ++i) {
        const ZPackEntry& e = ZMountedPacks()->Entry(i);
        compressed += e.method == ZPackEntry::Lz;
        SCOPED_TRACE(e.name);
        std::string content = ReadFile(std::string("in/") + e.name);
        std::unique_ptr<ZFile> f(ZOpenFile(e.name, 4096)); // not on disk here: from the pack
        ASSERT_TRUE(f);
        ExerciseStream(f.get(), content);
    }
    // Makes sure the walk really went through compressed members and not just stored ones.
    EXPECT_GT(compressed, 20);
}

TEST_F(NopackOutsideData, ListAndCat) {
    ASSERT_EQ(Nopack("create game.nop in"), 0);
    std::string listing;
    ASSERT_EQ(Nopack("list game.nop", &listing), 0);
    EXPECT_NE(listing.find("g/pal8.bmp\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("jpeg/testorig.jpg\n"), std::string::npos);
    std::string member;
    // The member is stored as g/rgb24.bmp, so this lookup must ignore case.
    ASSERT_EQ(Nopack("cat game.nop G/RGB24.BMP", &member), 0);
    EXPECT_EQ(member, ReadFile("in/g/rgb24.bmp"));
    EXPECT_EQ(Nopack("cat game.nop nothing"), 1);
}

TEST_F(NopackOutsideData, ErrorsAndRefusals) {
    // Status 2 means an unusable command line, 1 a command that was understood but failed.
    EXPECT_EQ(Nopack(""), 2);
    EXPECT_EQ(Nopack("frobnicate x"), 2);
    EXPECT_EQ(Nopack("list missing.nop"), 1);
    EXPECT_EQ(Nopack("create x.nop missing-folder"), 1);
    WriteFile("junk.nop", "this is not a pack at all");
    EXPECT_EQ(Nopack("verify junk.nop"), 1);

    // Names that would leave the target folder are refused; the rest is extracted.
    ZPackWriter writer;
    const std::string text = "payload";
    // The target sub/out is two levels deep, so a climbing name would still land inside the
    // temporary folder: sub/out/a/../../up.txt is sub/up.txt. The last name ends in a separator
    // and so names no file.
    for (const char* name :
         {"../escape.txt", "/abs.txt", "a/../../up.txt", "ok/fine.txt", "\\\\share.txt", "dir/"})
        writer.AddRecord(name, 0, std::vector<uint8_t>(text.begin(), text.end()), 7);
    ASSERT_TRUE(writer.WriteTo("evil.nop"));
    EXPECT_EQ(Nopack("extract evil.nop sub/out"), 1);
    EXPECT_EQ(ReadFile("sub/out/ok/fine.txt"), text);
    EXPECT_FALSE(fs::exists("sub/escape.txt"));
    EXPECT_FALSE(fs::exists("/abs.txt"));
    EXPECT_FALSE(fs::exists("up.txt"));
    EXPECT_FALSE(fs::exists("sub/up.txt"));

    // A member whose LZ data ends early is reported by verify.
    ZPackWriter damaged;
    // One literal and a promised size of 1: this record is whole, and verify must not list it
    // beside the damaged one.
    damaged.AddRecord("short", 1, {0x00, 'a'}, 1);
    damaged.AddRecord("cut", 1, {0x00, 'a', 'b', 'c'}, 4); // three literals, four promised
    ASSERT_TRUE(damaged.WriteTo("damaged.nop"));
    std::string report;
    EXPECT_EQ(Nopack("verify damaged.nop", &report), 1);
    EXPECT_NE(report.find("damaged  cut"), std::string::npos) << report;
    EXPECT_EQ(report.find("damaged  short"), std::string::npos) << report;
}

} // namespace
