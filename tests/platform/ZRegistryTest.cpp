// The settings file that stands in for the registry.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <ostream>

#include <gtest/gtest.h>

#include "platform/ZRegistry.h"
#include "tests/support/TestSupport.h"

using dusk::test::ReadFile;
using dusk::test::TempDir;
using dusk::test::WriteFile;

namespace {

// The key's path below a root, without the root's name. In the file the root comes first, as in
// the section headers of the hand-edited test below.
constexpr const char* Key = "Software\\Test\\Game";

// Points the settings at a file in a fresh folder for the test's duration.
class ZRegistryTest : public testing::Test {
  protected:
    // Only the path is set. Neither the file nor its two parent folders exist yet, so the first
    // write has to create them.
    void SetUp() override {
        path = dir.File("config/duskhall/registry.ini");
        setenv("DUSK_REGISTRY", path.c_str(), 1);
    }
    // The variable belongs to the whole process, so it is removed lest later tests keep using this
    // test's folder.
    void TearDown() override { unsetenv("DUSK_REGISTRY"); }

    // Gives a text for a failed read, so that a stored empty value and a missing one look
    // different. Values of 128 bytes or more do not fit the buffer and would read as missing too.
    std::string Read(const char* name, ZRegistryRoot root = ZRegistryRoot::CurrentUser) {
        char buffer[128];
        if (!ZRegistryRead(root, Key, name, buffer, sizeof buffer))
            return "<missing>";
        return buffer;
    }

    // GoogleTest builds a new fixture for each test, so no test sees settings written by another.
    TempDir dir;
    std::string path;
};

// The name serves twice: as the label of the row and as the name the value is stored under.
struct RoundTrip {
    const char* name;
    const char* value;
};

std::ostream& operator<<(std::ostream& out, const RoundTrip& c) {
    return out << c.name;
}

// Takes the file setup from ZRegistryTest and adds the parameter through the interface class,
// because the base is a plain fixture without one.
class ZRegistryRoundTrip : public ZRegistryTest, public testing::WithParamInterface<RoundTrip> {};

} // namespace

TEST_P(ZRegistryRoundTrip, ValueReadsBackByteForByte) {
    ASSERT_TRUE(ZRegistryWrite(ZRegistryRoot::CurrentUser, Key, GetParam().name, GetParam().value));
    EXPECT_EQ(Read(GetParam().name), GetParam().value);
}

// Each value could be damaged by careless parsing: spaces at the ends, further equals signs, bytes
// that are not UTF-8, or text that would be a section or a comment if it stood at the start of a
// line. After "name=" it is plain text.
INSTANTIATE_TEST_SUITE_P(Values, ZRegistryRoundTrip,
                         testing::Values(RoundTrip{"DefaultDevice", "SoftwareRenderer|WindowMode"},
                                         RoundTrip{"Mode", "w640 h480 b16"},
                                         RoundTrip{"Spaces", "  both ends  "},
                                         RoundTrip{"Equals", "a=b=c"}, RoundTrip{"Empty", ""},
                                         RoundTrip{"Korean", "\xC7\xD1\xB1\xDB"}, // CP949 bytes
                                         RoundTrip{"Brackets", "[not a section]"},
                                         RoundTrip{"Comment", "; not a comment"}));

TEST_F(ZRegistryTest, MissingFileKeyOrValueReadsAsMissing) {
    // At this point there is no file at all, and that reads as missing rather than as an error.
    EXPECT_EQ(Read("DefaultDevice"), "<missing>");
    ASSERT_TRUE(ZRegistryWrite(ZRegistryRoot::CurrentUser, Key, "A", "1"));
    EXPECT_EQ(Read("B"), "<missing>");
    char buffer[8];
    EXPECT_FALSE(ZRegistryRead(ZRegistryRoot::CurrentUser, "Software\\Other", "A", buffer, 8));
    // The two roots are separate.
    EXPECT_EQ(Read("A", ZRegistryRoot::LocalMachine), "<missing>");
}

TEST_F(ZRegistryTest, NamesAndKeysIgnoreLetterCaseValuesDoNot) {
    ASSERT_TRUE(ZRegistryWrite(ZRegistryRoot::CurrentUser, Key, "DefaultDevice", "Mixed|Case"));
    char buffer[32];
    ASSERT_TRUE(ZRegistryRead(ZRegistryRoot::CurrentUser, "software\\TEST\\game", "defaultdevice",
                              buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "Mixed|Case");
    // Writing under another spelling replaces the value, it does not add one.
    ASSERT_TRUE(ZRegistryWrite(ZRegistryRoot::CurrentUser, Key, "DEFAULTDEVICE", "new"));
    EXPECT_EQ(Read("DefaultDevice"), "new");
    // The value was replaced under the spelling first written, so the new spelling never reaches
    // the file.
    EXPECT_EQ(ReadFile(path).find("DEFAULTDEVICE"), std::string::npos);
}

TEST_F(ZRegistryTest, ValueThatDoesNotFitIsNotHandedOutCut) {
    ASSERT_TRUE(ZRegistryWrite(ZRegistryRoot::CurrentUser, Key, "Long", "0123456789"));
    // Ten characters and the terminator need 11 bytes. With 10 the read fails, so a caller never
    // mistakes a cut value for the whole one.
    char exact[11], small[10];
    EXPECT_TRUE(ZRegistryRead(ZRegistryRoot::CurrentUser, Key, "Long", exact, sizeof exact));
    EXPECT_FALSE(ZRegistryRead(ZRegistryRoot::CurrentUser, Key, "Long", small, sizeof small));
}

TEST_F(ZRegistryTest, OtherValuesSurviveWritesAndDeletes) {
    ASSERT_TRUE(ZRegistryWrite(ZRegistryRoot::CurrentUser, Key, "A", "1"));
    ASSERT_TRUE(ZRegistryWrite(ZRegistryRoot::LocalMachine, Key, "Directory", "/games/dusk"));
    ASSERT_TRUE(ZRegistryWrite(ZRegistryRoot::CurrentUser, Key, "B", "2"));
    ASSERT_TRUE(ZRegistryDelete(ZRegistryRoot::CurrentUser, Key, "A"));
    // The second delete finds nothing and says so with false.
    EXPECT_FALSE(ZRegistryDelete(ZRegistryRoot::CurrentUser, Key, "A"));
    EXPECT_EQ(Read("A"), "<missing>");
    EXPECT_EQ(Read("B"), "2");
    EXPECT_EQ(Read("Directory", ZRegistryRoot::LocalMachine), "/games/dusk");
    // Written whole through a temporary file: nothing else is left in the folder.
    int files = 0;
    // Counts the entries as well as checking the name, so an empty folder would fail too.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
        ++files;
        EXPECT_EQ(entry.path().filename(), "registry.ini");
    }
    EXPECT_EQ(files, 1);
}

// A write that must be refused. Name and value may be null here, since null is one of the inputs
// tried.
struct BadWrite {
    const char* key;
    const char* name;
    const char* value;
};

// Null is replaced by a word because streaming a null character pointer is undefined.
std::ostream& operator<<(std::ostream& out, const BadWrite& c) {
    return out << (c.name ? c.name : "null") << "=" << (c.value ? c.value : "null");
}

class ZRegistryRefusal : public ZRegistryTest, public testing::WithParamInterface<BadWrite> {};

TEST_P(ZRegistryRefusal, TextsThatCannotBeStoredFaithfullyAreRefused) {
    // Puts a value in the file first, so there is content that a refused write could damage. The
    // file must stay the same byte for byte.
    ASSERT_TRUE(ZRegistryWrite(ZRegistryRoot::CurrentUser, Key, "Kept", "yes"));
    std::string before = ReadFile(path);
    EXPECT_FALSE(ZRegistryWrite(ZRegistryRoot::CurrentUser, GetParam().key, GetParam().name,
                                GetParam().value));
    EXPECT_EQ(ReadFile(path), before);
}

// Each text would read back differently from a file of name=value lines. A line break ends the
// value, and a carriage return at the end would be taken as part of the line ending. An equals
// sign ends the name early, and a leading space is trimmed from it. A semicolon or bracket in
// front turns the line into a comment or a section, and a closing bracket in a key ends its header
// early.
INSTANTIATE_TEST_SUITE_P(Texts, ZRegistryRefusal,
                         testing::Values(BadWrite{Key, "Name", "two\nlines"},
                                         BadWrite{Key, "Name", "cr\r"}, BadWrite{Key, "Na=me", "v"},
                                         BadWrite{Key, "", "v"}, BadWrite{Key, " Name", "v"},
                                         BadWrite{Key, ";Name", "v"}, BadWrite{Key, "[Name]", "v"},
                                         BadWrite{"Soft]ware", "Name", "v"},
                                         BadWrite{"", "Name", "v"}, BadWrite{Key, nullptr, "v"},
                                         BadWrite{Key, "Name", nullptr}));

TEST_F(ZRegistryTest, HandEditedFileIsRead) {
    // The lines end in CR LF, as some editors write them, and the last has no line ending at all
    // but still counts. Lines that fit no form are passed over and do not spoil the ones after
    // them.
    ASSERT_TRUE(WriteFile(path, "junk before any section\r\n"
                                "Orphan=ignored\r\n"
                                "[HKEY_CURRENT_USER\\Software\\Test\\Game]\r\n"
                                "; a comment\r\n"
                                "# another\r\n"
                                "  Spaced Name  =kept as is \r\n"
                                "no equals sign here\r\n"
                                "=no name\r\n"
                                "DefaultDevice=first\r\n"
                                "DefaultDevice=second\r\n"
                                "  [HKEY_CURRENT_USER\\Software\\Other]  \r\n"
                                "DefaultDevice=elsewhere"));
    // Spaces around the name are trimmed, but the value is kept up to the line ending, including
    // its last space. Only the carriage return is taken off.
    EXPECT_EQ(Read("Spaced Name"), "kept as is ");
    // When a name appears twice in a section, the later line wins.
    EXPECT_EQ(Read("DefaultDevice"), "second");
    EXPECT_EQ(Read("Orphan"), "<missing>");
    char buffer[32];
    // The header of this section has spaces on both sides and is still recognised.
    ASSERT_TRUE(ZRegistryRead(ZRegistryRoot::CurrentUser, "Software\\Other", "DefaultDevice",
                              buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "elsewhere");
}

TEST_F(ZRegistryTest, UnreadableFileIsNotReplaced) {
    // A folder where the file should be: it can be neither read nor replaced.
    std::filesystem::create_directories(path);
    // The write has to fail rather than treat a file it cannot read as empty, which would lose the
    // settings in it. The folder is still there afterwards.
    EXPECT_FALSE(ZRegistryWrite(ZRegistryRoot::CurrentUser, Key, "A", "1"));
    EXPECT_EQ(Read("A"), "<missing>");
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(ZRegistryPath, EnvironmentChoosesTheFile) {
    const char* saved[3] = {std::getenv("DUSK_REGISTRY"), std::getenv("XDG_CONFIG_HOME"),
                            std::getenv("HOME")};
    // The texts are copied before anything changes, because setenv and unsetenv may invalidate the
    // pointers from getenv. After that, saved only tells whether a variable was set, which a copy
    // alone could not tell from an empty one.
    std::string keep[3];
    for (int i = 0; i < 3; ++i)
        keep[i] = saved[i] ? saved[i] : "";
    setenv("HOME", "/home/player", 1);
    unsetenv("DUSK_REGISTRY");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(ZRegistryFilePath(), "/home/player/.config/duskhall/registry.ini");
    // An absolute XDG_CONFIG_HOME takes the place of the .config folder under HOME.
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(ZRegistryFilePath(), "/cfg/duskhall/registry.ini");
    setenv("XDG_CONFIG_HOME", "relative", 1); // not absolute: ignored, as the convention says
    EXPECT_EQ(ZRegistryFilePath(), "/home/player/.config/duskhall/registry.ini");
    // This names the file itself, not a folder, and goes before the other two variables.
    setenv("DUSK_REGISTRY", "/tmp/own.ini", 1);
    EXPECT_EQ(ZRegistryFilePath(), "/tmp/own.ini");
    // The names must stand in the same order as in saved, since the loop pairs them by index.
    const char* names[3] = {"DUSK_REGISTRY", "XDG_CONFIG_HOME", "HOME"};
    for (int i = 0; i < 3; ++i) {
        if (saved[i])
            setenv(names[i], keep[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}
