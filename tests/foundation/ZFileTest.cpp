/*
 * Exercises the engine's file functions over disk files, mounted packs and files held in memory,
 * all seen through the ZFile interface. Most tests enter a temporary folder, write small files
 * there and open them by relative path; the larger ones then go through the shared walk in
 * ExerciseStream. ZOpenFile's second argument sets the buffer window, and a negative one asks for
 * a memory stream, whose position is not clamped. The file log and the mounted packs are shared
 * state, so the test that sets them up also clears them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/ZDiskFile.h"
#include "foundation/ZFile.h"
#include "foundation/ZFileLog.h"
#include "foundation/ZFileScan.h"
#include "foundation/ZPackWriter.h"
#include "tests/foundation/StreamCheck.h"
#include "tests/support/TestSupport.h"

using dusk::test::ScopedChdir;
using dusk::test::TempDir;
using dusk::test::WriteFile;

using namespace dusk::test;

namespace {

TEST(ZOpenFile, MissingFileAndFolderGiveNull) {
    TempDir dir;
    ScopedChdir cd(dir.Path());
    std::filesystem::create_directory("folder");
    EXPECT_EQ(ZOpenFile("nothing.txt", kFileReadBlock), nullptr);
    EXPECT_EQ(ZOpenFile("folder", kFileReadBlock), nullptr);
    EXPECT_EQ(ZOpenFile("", kFileReadBlock), nullptr);
    EXPECT_EQ(ZOpenFile(nullptr, kFileReadBlock), nullptr);
}

// The file log names where each opened file came from and what was asked for in vain.
TEST(ZFileLog, RecordsDiskPackAndMissingFiles) {
    TempDir dir;
    ScopedChdir in(dir.Path());
    ASSERT_TRUE(WriteFile("data/on_disk.txt", "disk"));
    ZPackWriter pack;
    const uint8_t member[] = {'p', 'a', 'c', 'k'};
    ASSERT_TRUE(pack.Add("data/in_pack.txt", member, sizeof member));
    ASSERT_TRUE(pack.WriteTo("test.nop"));
    ZMountPack("test.nop");
    std::string log;
    // The lambda captures nothing; the string it appends to travels through the context pointer.
    // The string is local, so the log has to be switched off before the test returns.
    ZSetFileLog(
        [](ZFileEvent event, const char* path, void* context) {
            *static_cast<std::string*>(context) +=
                std::string(ZFileEventWord(event)) + " " + path + "\n";
        },
        &log);
    EXPECT_NE(ZOpenFile("data/on_disk.txt", kFileReadBlock), nullptr);
    EXPECT_NE(ZOpenFile("data/in_pack.txt", kFileReadBlock), nullptr);
    EXPECT_EQ(ZOpenFile("data/nowhere.txt", kFileReadBlock), nullptr);
    // Only reports an event; no file is written by this test under that name.
    ZLogFileEvent(ZFileEvent::Write, "save/zsav1.sav");
    ZSetFileLog(nullptr, nullptr);
    EXPECT_EQ(ZOpenFile("data/on_disk.txt", kFileReadBlock) != nullptr, true); // not logged
    ZUnmountPacks();
    EXPECT_EQ(log, "disk data/on_disk.txt\npack data/in_pack.txt\nmissing data/nowhere.txt\n"
                   "write save/zsav1.sav\n");
}

TEST(ZOpenCountedTable, ReadsTheLeadingCount) {
    TempDir dir;
    ScopedChdir cd(dir.Path());
    WriteFile("table.ini", "  3\r\nfirst");
    // Starts at -1 so that both the count read here and the zero for a missing file are seen to be
    // written.
    int32_t count = -1;
    std::unique_ptr<ZFile> f = ZOpenCountedTable("table.ini", count);
    ASSERT_TRUE(f);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(ReadAll(f.get()), "\nfirst"); // the line feed is left to the next conversion
    count = -1;
    EXPECT_EQ(ZOpenCountedTable("missing.ini", count), nullptr);
    // With no table the count is zero, so a loop over the entries does not run.
    EXPECT_EQ(count, 0);
}

TEST(ZOpenFile, BackslashesAreSeparators) {
    TempDir dir;
    ScopedChdir cd(dir.Path());
    WriteFile("data/misc/a.txt", "hello");
    // On POSIX systems a backslash is an ordinary character in a name, so the path must be
    // converted before it reaches the disk.
    std::unique_ptr<ZFile> f(ZOpenFile("data\\misc\\a.txt", kFileReadBlock));
    ASSERT_TRUE(f);
    EXPECT_EQ(ReadAll(f.get()), "hello");
}

TEST(ZOpenFile, BufferedFileAcrossWindows) {
    TempDir dir;
    ScopedChdir cd(dir.Path());
    std::string content = Pattern(10000);
    WriteFile("big.bin", content);
    // Windows of 1 and 7 put edges inside nearly every read. Neither 7 nor 4096 divides 10000, so
    // the last window is only partly filled.
    for (int32_t window : {1, 7, 100, 4096, kFileReadBlock, 0}) {
        std::unique_ptr<ZFile> f(ZOpenFile("big.bin", window));
        ASSERT_TRUE(f);
        ExerciseStream(f.get(), content);
    }
}

TEST(ZOpenFile, NegativeBufferReadsWholeFileIntoMemory) {
    TempDir dir;
    ScopedChdir cd(dir.Path());
    std::string content = Pattern(300000);
    WriteFile("big.bin", content);
    std::unique_ptr<ZFile> f(ZOpenFile("big.bin", -1));
    ASSERT_TRUE(f);
    // The walk alone could not tell the kind of stream, so the type is checked as well.
    ASSERT_NE(dynamic_cast<ZMemFile*>(f.get()), nullptr);
    ExerciseStream(f.get(), content, false);
}

TEST(ZOpenFile, EmptyFile) {
    TempDir dir;
    ScopedChdir cd(dir.Path());
    WriteFile("empty", "");
    for (int32_t window : {kFileReadBlock, -1}) {
        std::unique_ptr<ZFile> f(ZOpenFile("empty", window));
        ASSERT_TRUE(f);
        char c;
        EXPECT_EQ(f->Read(&c, 1), 0);
        EXPECT_EQ(f->GetChar(), -1);
        f->Seek(5, 0);
        // The buffered stream clamps the seek to its size, 0, while the memory stream keeps 5.
        // Both then read as ended.
        EXPECT_EQ(f->Tell(), window < 0 ? 5 : 0);
        EXPECT_EQ(f->GetChar(), -1);
    }
}

// A memory stream's position is set as asked; outside the data it reads nothing.
TEST(ZMemFile, PositionOutsideTheDataReadsAsEnd) {
    std::string content = "0123456789";
    ZMemFile f(content.data(), 10);
    char buffer[4] = {'x', 'x', 'x', 'x'};
    struct Case {
        // Origin 2 counts from the end: 10 + 5 gives 15, and 10 - 11 gives -1.
        int32_t offset, origin, tell;
    } cases[] = {{-5, 0, -5}, {20, 0, 20}, {5, 2, 15}, {-11, 2, -1}, {INT32_MAX, 0, INT32_MAX}};
    for (const Case& c : cases) {
        f.Seek(c.offset, c.origin);
        EXPECT_EQ(f.Tell(), c.tell);
        EXPECT_EQ(f.Read(buffer, 4), 0);
        EXPECT_EQ(f.GetChar(), -1);
    }
    f.Seek(INT32_MAX, 0);
    // Adding the offset to the position in 32 bits would overflow; the position stays at the
    // largest value instead.
    f.Seek(INT32_MAX, 1); // no overflow
    EXPECT_EQ(f.Tell(), INT32_MAX);
    EXPECT_EQ(buffer[0], 'x');
    // Leaves position 7 of 10, so a read of four bytes returns the three that remain. The stream
    // is usable again after positions outside its data.
    f.Seek(-3, 2);
    EXPECT_EQ(f.Read(buffer, 4), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
}

} // namespace

TEST(ZReadWholeFileTest, ReadsRefusesTooLargeAndTellsMissing) {
    dusk::test::TempDir dir;
    ASSERT_TRUE(dusk::test::WriteFile(dir.File("a.bin"), std::string("\x01\x02\x03", 3)));
    std::vector<uint8_t> bytes;
    // The limit is inclusive: three bytes pass with 3 and are refused with 2.
    EXPECT_EQ(ZReadWholeFile(dir.File("a.bin").c_str(), 3, bytes), ZWholeFile::Read);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(ZReadWholeFile(dir.File("a.bin").c_str(), 2, bytes), ZWholeFile::TooLarge);
    // A refusal also empties the vector, so the bytes of the earlier read do not linger.
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(ZReadWholeFile(dir.File("none.bin").c_str(), 10, bytes), ZWholeFile::Missing);
    EXPECT_EQ(ZReadWholeFile(nullptr, 10, bytes), ZWholeFile::Missing);
}
