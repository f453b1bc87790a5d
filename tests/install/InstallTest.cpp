/*
 * Installs the build into a scratch folder and checks the result from outside, through shell
 * commands and the files they leave. The fixture keeps two folders apart: one holds the installed
 * tree, the other the player's files, the logs and the folder the programs are started in. Tests
 * look for the expected files, run the installed programs with the environment pointed at the
 * player's folder, and compare the tree before and after a game. A separate test builds the Debian
 * package and reads its contents, dependencies and removal scripts. Where the needed Debian or
 * desktop tools are missing, those checks are left out with a printed note.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>

#include "tests/support/TestSupport.h"

using namespace dusk::test;
namespace fs = std::filesystem;

namespace {

// Runs a shell command; its exit code, or -1 when it did not exit.
int RunShell(const std::string& command) {
    const int status = std::system(command.c_str());
    // system() returns a wait status and not the exit code: on Linux an exit with 1 arrives as
    // 256.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Have(const char* program) {
    return RunShell(std::string("command -v ") + program + " > /dev/null 2>&1") == 0;
}

// Single quotes keep spaces and shell characters literal. The path itself must not contain a
// single quote, which would end the quoting.
std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// Every entry below a folder with its type, size and a checksum of its bytes.
std::map<std::string, std::string> Listing(const std::string& root) {
    std::map<std::string, std::string> listing;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        // The root is cut off, so names start with a slash and do not depend on where the tree
        // lies. The map sorts them, which makes two listings comparable whatever order the folders
        // are read in.
        const std::string name = e.path().string().substr(root.size());
        if (!e.is_regular_file()) {
            listing[name] = e.is_directory() ? "folder" : "other";
            continue;
        }
        uint64_t hash = 14695981039346656037ull; // FNV-1a
        for (unsigned char c : ReadFile(e.path().string()))
            hash = (hash ^ c) * 1099511628211ull;
        // The checksum also catches a change that leaves the size the same. Permissions are not
        // part of the entry, so SetWritable does not alter a listing.
        listing[name] = std::to_string(e.file_size()) + " " + std::to_string(hash);
    }
    return listing;
}

// Adding gives the write bit to owner and group; removing takes it from others as well. Links are
// passed over because changing permissions follows a link to its target, which may lie outside the
// tree.
void SetWritable(const std::string& root, bool writable) {
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write;
    const fs::perm_options how = writable ? fs::perm_options::add : fs::perm_options::remove;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        if (!e.is_symlink())
            fs::permissions(e.path(),
                            write | (writable ? fs::perms::none : fs::perms::others_write), how);
    // The iterator visits what is below the root but not the root itself.
    fs::permissions(root, write, how);
}

// Pixels of a 24- or 32-bit BMP that are not black; -1 when it is not such a picture.
int64_t LitPixels(const std::string& path, int32_t& width, int32_t& height) {
    const std::string b = ReadFile(path);
    // 54 bytes are the 14 of the file header and the 40 of the smallest usual picture header; the
    // fields read below all lie within them.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
        return -1;
    uint32_t offset;
    uint16_t bits;
    std::memcpy(&offset, b.data() + 10, 4);
    std::memcpy(&width, b.data() + 18, 4);
    std::memcpy(&height, b.data() + 22, 4);
    std::memcpy(&bits, b.data() + 28, 2);
    // A negative height means that the rows are stored from the top down. The order makes no
    // difference to a count, only the number of rows does.
    const int32_t rows = std::abs(height);
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and the
    // stride is 16.
    const size_t bytes = bits / 8, stride = (size_t(width) * bytes + 3) & ~size_t(3);
    // Checked before the first pixel is read: the rows have to fit in the file, or a truncated
    // picture would be read past its end.
    if ((bits != 24 && bits != 32) || width <= 0 || offset + stride * rows > b.size())
        return -1;
    int64_t lit = 0;
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const char* p = b.data() + offset + stride * y + x * bytes;
            // Blue, green and red only; the fourth byte of a 32-bit pixel is ignored, so a black
            // pixel with alpha set still counts as black.
            lit += (p[0] | p[1] | p[2]) != 0;
        }
    return lit;
}

// The build installed into a scratch prefix with DESTDIR, as a package manager would.
class InstalledGame : public ::testing::Test {
  protected:
    void SetUp() override {
        // DESTDIR is put in front of the prefix, so /usr lands in usr below the scratch folder.
        // The log goes to the player's folder to keep the installed tree free of anything else.
        ASSERT_EQ(RunShell("DESTDIR=" + Quoted(root.Path()) + " " + Quoted(DUSK_CMAKE) +
                           " --install " + Quoted(DUSK_BUILD_DIR) + " --prefix /usr > " +
                           Quoted(player.File("install.txt")) + " 2>&1"),
                  0)
            << ReadFile(player.File("install.txt"));
        prefix = root.File("usr");
    }
    // A test may have made the tree read-only, and entries of such a folder cannot be deleted.
    // TearDown also runs after a failed assertion and before the members are destroyed, so the
    // bits are back by then.
    void TearDown() override { SetWritable(root.Path(), true); }

    // Runs an installed program in the folder "elsewhere" with the player's folders of its own.
    int RunInstalled(const std::string& program, const std::string& arguments) {
        fs::create_directories(player.File("elsewhere"));
        // The data, config and home folders all point into the player's folder, and DUSK_REGISTRY
        // is removed so that a value from the caller's environment has no effect.
        // ALSOFT_DRIVERS=null selects OpenAL Soft's silent output, which needs no sound device.
        return RunShell("cd " + Quoted(player.File("elsewhere")) +
                        " && env -u DUSK_REGISTRY XDG_DATA_HOME=" + Quoted(player.File("data")) +
                        " XDG_CONFIG_HOME=" + Quoted(player.File("config")) +
                        " ALSOFT_DRIVERS=null HOME=" + Quoted(player.Path()) + " " +
                        Quoted(prefix + "/bin/" + program) + " " + arguments + " > " +
                        Quoted(player.File("out.txt")) + " 2> " + Quoted(player.File("err.txt")));
    }
    // Standard output comes first and errors after it, so the order between the two streams is not
    // kept. Both files are overwritten by the next run.
    std::string Output() {
        return ReadFile(player.File("out.txt")) + ReadFile(player.File("err.txt"));
    }

    TempDir root;
    TempDir player;
    std::string prefix;
};

TEST_F(InstalledGame, TheTreeHoldsTheGameInTheUsualPlaces) {
    for (const char* file :
         {"bin/duskhall", "bin/nopack", "bin/devlist", "bin/adpcmtool", "bin/bspside",
          "lib/duskhall/libgrelmark.so", "share/duskhall/duskhall.nop",
          "share/duskhall/data/map/school.bsp", "share/duskhall/data/map/texture/duskhall.wad",
          "share/duskhall/data/film/nightfall.avi",
          "share/applications/duskhall.desktop", "share/icons/hicolor/64x64/apps/duskhall.png",
          "share/icons/hicolor/256x256/apps/duskhall.png", "share/doc/duskhall/README.md",
          "share/doc/duskhall/copyright"})
        EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;
    // Nothing that belongs to a player, and no plug-in beside the programs.
    EXPECT_FALSE(fs::exists(prefix + "/bin/libgrelmark.so"));
    EXPECT_FALSE(fs::exists(prefix + "/share/duskhall/save"));
    // A PNG file starts with the byte 0x89 followed by these three letters.
    EXPECT_EQ(ReadFile(prefix + "/share/icons/hicolor/64x64/apps/duskhall.png").substr(1, 3),
              "PNG");
    // A missing tool ends the test early without failing it; the checks above have already run.
    if (!Have("desktop-file-validate")) {
        std::printf("desktop-file-validate is missing: the menu entries are not validated\n");
        return;
    }
    EXPECT_EQ(RunShell("desktop-file-validate " +
                       Quoted(prefix + "/share/applications/duskhall.desktop") + " " +
                       Quoted(SourceDir() + "/data/desktop/duskhall-launcher.desktop")),
              0);
}

TEST_F(InstalledGame, RunsFromAnotherFolderAndWritesOnlyThePlayersFiles) {
    // A modded start script in the overlay replaces the packed one: it builds the demo level
    // from the installed data folder, starts the game and saves it.
    fs::create_directories(player.File("data/duskhall/data/script"));
    ASSERT_TRUE(WriteFile(player.File("data/duskhall/data/script/_duskhall.scp"),
                          "ScriptMain() {\n"
                          "  LoadObject(\"ZObjSchool\", \"배경\", \"*map data/map/school.bsp\");\n"
                          "  SendMessage(\"main\", \"게임시작\", \"시작\");\n"
                          "  SendMessage(\"main\", \"savescene\", \"1\");\n"
                          "}\n"));
    // Read-only; root writes through the bits, so the tree is compared byte for byte as well.
    SetWritable(root.Path(), false);
    // Taken before the game starts and compared at the end, so an added, removed or altered entry
    // shows up.
    const std::map<std::string, std::string> before = Listing(root.Path());

    ASSERT_EQ(
        RunInstalled("duskhall", "--video SoftwareRenderer --mode WindowMode --frames 8 --shot 6"),
        0)
        << Output();
    EXPECT_NE(Output().find("STORE save/zsav1.sav !!!"), std::string::npos) << Output();

    const std::string save = ReadFile(player.File("data/duskhall/save/zsav1.sav"));
    ASSERT_GT(save.size(), 64u) << Output();
    // The length is given because a string built from the literal alone would stop at the zero
    // byte, and that byte is part of the comparison.
    EXPECT_EQ(save.substr(0, 8), std::string("unknown\0", 8));
    EXPECT_NE(save.find("school.bsp"), std::string::npos);
    // LitPixels leaves these untouched when it rejects the file early, so they start at values
    // that fail the checks below.
    int32_t width = 0, height = 0;
    // The picture has 640 x 480 = 307200 pixels; the bound below, 38400, asks for more than an
    // eighth of them to be lit.
    const int64_t lit = LitPixels(player.File("data/duskhall/capture/dusk000.bmp"), width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // The level is drawn: the map came from the installed data folder.
    EXPECT_GT(lit, 320 * 240 / 2) << Output();

    // The game was started in this folder, so a file written to a relative path would have ended
    // up here.
    EXPECT_TRUE(fs::is_empty(player.File("elsewhere")));
    EXPECT_EQ(Listing(root.Path()), before);
}

// The program starts in the player's folder, where no plug-in lies, so a search relative to the
// current folder would come up empty.
TEST_F(InstalledGame, ProgramsFindTheInstalledPlugins) {
    ASSERT_EQ(RunInstalled("devlist", ""), 0) << Output();
    EXPECT_NE(Output().find("SoftwareRenderer"), std::string::npos) << Output();
}

TEST(Package, BuildsWithItsFilesAndDependencies) {
    if (!Have("dpkg-deb") || !Have("dpkg-shlibdeps")) {
        std::printf("dpkg-deb or dpkg-shlibdeps is missing: the package is not built\n");
        return;
    }
    TempDir out;
    const auto start = std::chrono::steady_clock::now();
    // The configuration file is named without a path, hence the change into the build folder; -B
    // sends the package to the scratch folder instead.
    ASSERT_EQ(RunShell("cd " + Quoted(DUSK_BUILD_DIR) + " && " + Quoted(DUSK_CPACK) +
                       " --config CPackConfig.cmake -G DEB -B " + Quoted(out.Path()) + " > " +
                       Quoted(out.File("cpack.txt")) + " 2>&1"),
              0)
        << ReadFile(out.File("cpack.txt"));
    // Printed for information; no limit is set on the time.
    std::printf("cpack -G DEB took %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    std::string deb;
    for (const fs::directory_entry& e : fs::directory_iterator(out.Path()))
        if (e.path().extension() == ".deb")
            deb = e.path().string();
    // Without a package the string is still empty and the search fails here. The slash and the
    // underscore require the file name to start with exactly this package name, as in
    // name_version_architecture.
    ASSERT_NE(deb.find("/duskhall_"), std::string::npos) << deb;

    ASSERT_EQ(RunShell("dpkg-deb -c " + Quoted(deb) + " > " + Quoted(out.File("contents.txt"))), 0);
    // The newline added to each name below makes it match only at the end of a line. Otherwise
    // "./usr/bin/duskhall" would also be found in a longer file name that starts the same way.
    const std::string contents = ReadFile(out.File("contents.txt"));
    for (const char* file :
         {"./usr/bin/duskhall", "./usr/lib/duskhall/libgrelmark.so",
          "./usr/share/duskhall/duskhall.nop", "./usr/share/duskhall/data/map/school.bsp",
          "./usr/share/applications/duskhall.desktop",
          "./usr/share/icons/hicolor/64x64/apps/duskhall.png",
          "./usr/share/doc/duskhall/copyright"})
        EXPECT_NE(contents.find(std::string(file) + "\n"), std::string::npos) << file;

    // With more than one field asked for, dpkg-deb prints the field names too, which the search
    // for "Package: " relies on.
    ASSERT_EQ(RunShell("dpkg-deb -f " + Quoted(deb) + " Package Depends > " +
                       Quoted(out.File("control.txt"))),
              0);
    const std::string control = ReadFile(out.File("control.txt"));
    EXPECT_NE(control.find("Package: duskhall"), std::string::npos) << control;
    // Computed from what the programs and the plug-in link, plus the GL driver.
    for (const char* package : {"libc6", "libsdl2-2.0-0", "libopenal1", "libgl1-mesa-dri"})
        EXPECT_NE(control.find(package), std::string::npos) << package << "\n" << control;
    // Removing the package runs nothing but ldconfig: the player's files are left alone.
    ASSERT_EQ(RunShell("dpkg-deb -e " + Quoted(deb) + " " + Quoted(out.File("control"))), 0);
    // Both scripts are read line by line, and whatever is not plain shell framework has to be
    // ldconfig.
    for (const char* script : {"prerm", "postrm"}) {
        const std::string text = ReadFile(out.File(std::string("control/") + script));
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            // The last line may lack its newline. It then ends with the text, and moving one past
            // that ends the loop.
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(at, end - at);
            at = end + 1;
            // Removes the indentation. On a line of blanks nothing is found, the count becomes
            // npos and the whole line is erased, so it is skipped as empty.
            line.erase(0, line.find_first_not_of(" \t"));
            // Only comments, "set -e" and an if that opens and closes are let through. Another
            // form, such as "then" on a line of its own, would fail the check.
            if (line.empty() || line[0] == '#' || line == "set -e" || line == "fi" ||
                line.compare(0, 3, "if ") == 0)
                continue;
            EXPECT_EQ(line, "ldconfig") << script << ":\n" << text;
        }
    }
}

} // namespace
