/*
 * Checks which folders ZFindDataPaths picks for data, plugins and writing, and which writes the
 * resulting ZDataPaths refuses. The fixture lays out a prefix in a scratch folder, with the pack
 * under usr/share/duskhall, and Find asks as a program in usr/bin. A program in a bin folder with
 * that pack beside it counts as installed and writes to the player's own folder; otherwise all
 * folders are the one passed in. WritePath only works out a path, while PrepareWrite also makes
 * its folders.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ZDataPaths.h"
#include "platform/ZDirectory.h"
#include "tests/support/TestSupport.h"

using namespace dusk::test;

namespace {

// A prefix with the game installed in it.
class DataPathsTest : public ::testing::Test {
  protected:
    // Only the pack is written. The program file is never made, so the search depends on the
    // program's path and on the pack, not on the program being there.
    void SetUp() override {
        std::filesystem::create_directories(dir.File("usr/share/duskhall"));
        WriteFile(dir.File("usr/share/duskhall/duskhall.nop"), "pack");
    }
    // "/somewhere" is the folder for a game that is not installed; it must not show up in an
    // installed result.
    ZDataPaths Find(const char* xdg, const char* home = "/home/player") {
        return ZFindDataPaths(dir.File("usr/bin/duskhall"), "/somewhere", xdg, home);
    }
    TempDir dir;
};

TEST_F(DataPathsTest, AGameBesideItsInstalledPackIsInstalled) {
    const ZDataPaths paths = Find("/xdg/data");
    ASSERT_TRUE(paths.IsInstalled());
    EXPECT_EQ(paths.DataFolder(), dir.File("usr/share/duskhall"));
    EXPECT_EQ(paths.PluginFolder(), dir.File("usr/lib/duskhall"));
    EXPECT_EQ(paths.WriteFolder(), "/xdg/data/duskhall");
    const ZReadOrder order = paths.ReadOrder({"level.bsp"});
    // The player's folder comes first, so a file there is found before the installed one. The pack
    // is looked for in the installed folder alone.
    EXPECT_EQ(order.folders,
              (std::vector<std::string>{"/xdg/data/duskhall", dir.File("usr/share/duskhall")}));
    EXPECT_EQ(order.packFolder, dir.File("usr/share/duskhall"));
    EXPECT_EQ(order.playerFiles, std::vector<std::string>{"level.bsp"});
    // Without XDG_DATA_HOME, or with a relative one, the player's home is used.
    EXPECT_EQ(Find(nullptr).WriteFolder(), "/home/player/.local/share/duskhall");
    EXPECT_EQ(Find("relative/data").WriteFolder(), "/home/player/.local/share/duskhall");
}

TEST_F(DataPathsTest, OtherLayoutsRunInTheirFolder) {
    // The build folder: no installed pack beside bin/, or the program not in a bin/ folder.
    for (const std::string& program :
         {dir.File("build/bin/duskhall"), dir.File("usr/share/duskhall/duskhall"),
          dir.File("usr/sbin/duskhall"), std::string("duskhall"), std::string()}) {
        // The second program lies right beside the pack and the third in sbin, yet neither folder
        // is called bin. A bare name and an empty one give no folder to search from.
        const ZDataPaths paths = ZFindDataPaths(program, ".", "/xdg", "/home/player");
        EXPECT_FALSE(paths.IsInstalled()) << program;
        EXPECT_EQ(paths.WriteFolder(), "") << program;
        EXPECT_EQ(paths.PluginFolder(), ".") << program;
        EXPECT_EQ(paths.ReadOrder().folders, std::vector<std::string>{""}) << program;
    }
    // The program path is the one that counted as installed before; taking away the pack is enough
    // to change the answer.
    std::filesystem::remove(dir.File("usr/share/duskhall/duskhall.nop"));
    EXPECT_FALSE(Find("/xdg").IsInstalled());
    const ZDataPaths there = ZDataPaths::InFolder("game");
    EXPECT_EQ(there.DataFolder(), "game");
    EXPECT_EQ(there.PluginFolder(), "game");
}

TEST_F(DataPathsTest, WritesGoBelowThePlayersFolder) {
    const ZDataPaths paths = Find(dir.File("xdg").c_str());
    std::string path, reason;
    ASSERT_TRUE(paths.WritePath("save/zsav1.sav", path, &reason)) << reason;
    EXPECT_EQ(path, dir.File("xdg/duskhall/save/zsav1.sav"));
    // Backslashes in a name are taken as folder separators and come out as slashes.
    ASSERT_TRUE(paths.WritePath("save\\zsav2.sav", path, &reason)) << reason;
    EXPECT_EQ(path, dir.File("xdg/duskhall/save/zsav2.sav"));
    // The key files go to the overlay too, where reads look first; the folders are made.
    ASSERT_TRUE(paths.PrepareWrite("data/misc/menu/userkey.ini", path, &reason)) << reason;
    EXPECT_EQ(path, dir.File("xdg/duskhall/data/misc/menu/userkey.ini"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("xdg/duskhall/data/misc/menu")));
    // In place, a name stays relative to the current directory.
    ASSERT_TRUE(ZDataPaths::InFolder(".").WritePath("capture/dusk000.bmp", path, &reason));
    EXPECT_EQ(path, "capture/dusk000.bmp");
}

TEST_F(DataPathsTest, WritesThatWouldLeaveOrHitTheInstalledTreeAreRefused) {
    // reason is a fragment that has to appear in the message, not the whole text.
    struct Case {
        const char* xdg;
        const char* name;
        const char* reason;
    };
    const std::string share = dir.File("usr/share");
    const std::string lib = dir.File("usr/lib");
    const std::string xdg = dir.File("xdg");
    // The game's folder name is added to xdg, so usr/share leads to the installed data folder
    // itself and usr/lib to the plugin folder.
    const Case cases[] = {
        {xdg.c_str(), "../escape.txt", "climbs out of"},
        {xdg.c_str(), "save/../../escape.txt", "climbs out of"},
        {xdg.c_str(), "/etc/passwd", "climbs out of"},
        {xdg.c_str(), "", "climbs out of"},
        // An overlay pointed into the installed tree is not written either.
        {share.c_str(), "save/zsav1.sav", "never written"},
        {lib.c_str(), "libx.so", "never written"},
    };
    for (const Case& c : cases) {
        // Starts with a leftover value to show that a refusal empties path, so a caller cannot go
        // on with an old one.
        std::string path = "stale", reason;
        EXPECT_FALSE(Find(c.xdg).PrepareWrite(c.name, path, &reason)) << c.xdg << " " << c.name;
        EXPECT_EQ(path, "");
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
    // A refused PrepareWrite must not have made any folders on the way.
    EXPECT_FALSE(std::filesystem::exists(dir.File("usr/share/duskhall/save")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("escape.txt")));
    // The refusal names the folder in full.
    std::string path, reason;
    EXPECT_FALSE(Find(xdg.c_str()).WritePath("../x", path, &reason));
    EXPECT_NE(reason.find(xdg + "/duskhall"), std::string::npos) << reason;
    // No folder of the player's at all: nothing is written anywhere.
    const ZDataPaths homeless = ZDataPaths::Installed(dir.File("usr"), "");
    EXPECT_FALSE(homeless.WritePath("save/zsav1.sav", path, &reason));
    EXPECT_NE(reason.find("no folder"), std::string::npos) << reason;
}

TEST(ZFullPath, RelativePathsAreTakenFromTheCurrentFolder) {
    TempDir dir;
    ScopedChdir cd(dir.Path());
    // Read back from the system and not taken from dir, since the two texts can differ when the
    // scratch path goes through a symbolic link.
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(ZFullPath("save/zsav1.sav"), here + "/save/zsav1.sav");
    // A leading "./" and a lone "." leave no trace in the full path, and an absolute path comes
    // back unchanged.
    EXPECT_EQ(ZFullPath("./a"), here + "/a");
    EXPECT_EQ(ZFullPath("."), here);
    EXPECT_EQ(ZFullPath("/abs/x"), "/abs/x");
}

} // namespace
