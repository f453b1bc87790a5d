/*
 * Checks which copy of a data file ZOpenFile returns when a read order is set: the folders in
 * their listed order, then the mounted pack. Names that would leave those folders are refused,
 * except for listed player files and files beside them that share their base name. The read order
 * and the mounted packs are global, so the fixture sets both up before each test and clears both
 * afterwards, and the test without a fixture clears the order itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/ZDataName.h"
#include "foundation/ZFile.h"
#include "foundation/ZPackWriter.h"
#include "foundation/ZReadOrder.h"
#include "tests/foundation/StreamCheck.h"
#include "tests/support/TestSupport.h"

using namespace dusk::test;

namespace {

// The table separates ".." as a whole path part, which is refused even where the path would come
// back inside, from dots within a name such as "a..b". Both slash directions count as separators.
TEST(ZIsContainedName, NamesThatStayBelowTheirFolder) {
    struct Case {
        const char* name;
        bool contained;
    };
    const Case cases[] = {
        {"data/script/_duskhall.scp", true},
        {"save\\zsav1.sav", true},
        {"a..b/c", true},
        {"./a", true},
        {"a//b", true},
        {"..", false},
        {"../a", false},
        {"data/../../a", false},
        {"data\\..\\a", false},
        {"data/..", false},
        {"/etc/passwd", false},
        {"\\a", false},
        {"c:a", false},
        {"data/", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZIsContainedName(c.name), c.contained) << c.name;
    EXPECT_FALSE(ZIsContainedName(static_cast<const char*>(nullptr)));
}

// A game laid out as installed: overlay, installed data folder, pack.
class ReadOrderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        fs::create_directories(dir.File("overlay/data"));
        fs::create_directories(dir.File("share/data"));
        ZPackWriter pack;
        // a.txt exists in three places, b.txt in two and c.txt in the pack alone, and each text
        // names its source, so the text read tells which place won.
        for (const char* name : {"data/a.txt", "data/b.txt", "data/c.txt"}) {
            const std::string text = std::string("pack ") + name;
            pack.Add(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        }
        ASSERT_TRUE(pack.WriteTo(dir.File("share/game.nop")));
        WriteFile(dir.File("overlay/data/a.txt"), "overlay a");
        WriteFile(dir.File("share/data/a.txt"), "share a");
        WriteFile(dir.File("share/data/b.txt"), "share b");
        WriteFile(dir.File("outside.txt"), "outside");
        ZReadOrder order;
        order.folders = {dir.File("overlay"), dir.File("share")};
        order.packFolder = dir.File("share");
        // The maps folder does not exist yet at this point; the test that needs it creates the
        // files later.
        order.playerFiles = {dir.File("maps/level.bsp")};
        ZSetReadOrder(order);
        // The bare name is found through packFolder, so the read order has to be set before the
        // pack is mounted.
        ZMountPack("game.nop");
    }
    void TearDown() override {
        ZUnmountPacks();
        ZClearReadOrder();
    }

    static std::string Text(const char* name) {
        std::unique_ptr<ZFile> f = ZOpenFile(name, kFileReadBlock);
        return f ? ReadAll(f.get()) : "(none)";
    }

    TempDir dir;
};

TEST_F(ReadOrderTest, OverlayThenInstalledFolderThenPack) {
    EXPECT_EQ(Text("data/a.txt"), "overlay a");
    EXPECT_EQ(Text("data\\b.txt"), "share b");
    EXPECT_EQ(Text("DATA/C.TXT"), "pack data/c.txt"); // the pack ignores letter case
    EXPECT_EQ(Text("data/d.txt"), "(none)");
}

TEST_F(ReadOrderTest, NamesClimbingOutAreRefusedOnDiskAndInThePack) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(Text("../outside.txt"), "(none)");
    EXPECT_EQ(Text("data/../../outside.txt"), "(none)");
    // The file does exist, so "(none)" here means that its absolute path was refused.
    EXPECT_EQ(Text(dir.File("outside.txt").c_str()), "(none)");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\"../outside.txt\" refused"), std::string::npos) << err;
}

TEST_F(ReadOrderTest, PlayerFilesAndTheirSideFilesAreReadWhereTheyLie) {
    std::filesystem::create_directories(dir.File("maps"));
    WriteFile(dir.File("maps/level.bsp"), "map");
    WriteFile(dir.File("maps/level.lts"), "lights");
    WriteFile(dir.File("maps/other.bsp"), "other");
    EXPECT_EQ(Text(dir.File("maps/level.bsp").c_str()), "map");
    // level.lts is not listed itself; it is accepted through level.bsp. other.bsp lies in the same
    // folder but has another base name, so it is refused.
    EXPECT_EQ(Text(dir.File("maps/level.lts").c_str()), "lights");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Text(dir.File("maps/other.bsp").c_str()), "(none)");
    // Ends the capture and drops the text; a capture left open would make the next CaptureStderr
    // fail.
    testing::internal::GetCapturedStderr();
}

TEST(ZReadOrder, WithoutOneNamesAreOpenedAsGiven) {
    ZClearReadOrder();
    TempDir dir;
    WriteFile(dir.File("x.txt"), "x");
    std::unique_ptr<ZFile> f = ZOpenFile(dir.File("x.txt").c_str(), kFileReadBlock);
    ASSERT_TRUE(f);
    EXPECT_EQ(ReadAll(f.get()), "x");
    EXPECT_EQ(ZPackDiskPath("a\\b.nop"), "a/b.nop");
}

} // namespace
