// Folder listing, library loading, code-page conversion and message boxes.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ZCodePage.h"
#include "platform/ZDirectory.h"
#include "platform/ZLibrary.h"
#include "platform/ZMessageBox.h"
#include "platform/ZMessageLoop.h"
#include "platform/ZMessages.h"
#include "tests/support/TestSupport.h"

using dusk::test::BinDir;
using dusk::test::ScopedChdir;
using dusk::test::TempDir;
using dusk::test::WriteFile;

// The order is by byte value, so "B.so" (0x42) comes before "a.so" (0x61). "x.so.1" only contains
// the suffix, and ".so" has nothing in front of it, so both are left out.
TEST(ZListFiles, OnlyFilesWithTheSuffixSortedByBytes) {
    TempDir dir;
    for (const char* name : {"b.so", "a.so", "B.so", "c.txt", "x.so.1", ".so", "zz.so"})
        ASSERT_TRUE(WriteFile(dir.File(name), "x"));
    // A matching name is not enough: the folder is left out, a link counts when it leads to a
    // file, and a link to nothing does not.
    std::filesystem::create_directory(dir.File("folder.so"));
    std::filesystem::create_symlink(dir.File("a.so"), dir.File("link.so"));
    std::filesystem::create_symlink(dir.File("missing"), dir.File("dangling.so"));
    EXPECT_EQ(ZListFiles(dir.Path().c_str(), ".so"),
              (std::vector<std::string>{"B.so", "a.so", "b.so", "link.so", "zz.so"}));
    // A folder that does not exist gives an empty list, the same answer as a folder without
    // matches.
    EXPECT_TRUE(ZListFiles(dir.File("none").c_str(), ".so").empty());
}

TEST(ZListFiles, EmptyFolderNameIsTheCurrentOne) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("one.so"), "x"));
    // Declared after dir, so it is destroyed first, while the temporary folder still exists.
    ScopedChdir here(dir.Path());
    EXPECT_EQ(ZListFiles("", ".so"), (std::vector<std::string>{"one.so"}));
}

// A missing symbol and a null handle both give null from the lookup, and freeing a null handle is
// allowed, so callers need no check of their own before either call.
TEST(ZLibrary, LoadsFindsAndFrees) {
    ZLibraryHandle plugin = ZLoadLibrary((BinDir() + "/libgrelmark.so").c_str());
    ASSERT_NE(plugin, nullptr);
    EXPECT_NE(ZGetLibrarySymbol(plugin, "ZEnumVideoDevices"), nullptr);
    EXPECT_EQ(ZGetLibrarySymbol(plugin, "NoSuchExport"), nullptr);
    EXPECT_EQ(ZGetLibrarySymbol(nullptr, "ZEnumVideoDevices"), nullptr);
    ZFreeLibrary(plugin);
    ZFreeLibrary(nullptr);
}

TEST(ZLibrary, BareNameMeansTheCurrentFolderOnly) {
    {
        // The inner block limits the change of folder to the first half of the test. The same kind
        // of bare name is then tried from an empty folder.
        ScopedChdir bin(BinDir());
        ZLibraryHandle plugin = ZLoadLibrary("libgrelmark.so");
        EXPECT_NE(plugin, nullptr);
        ZFreeLibrary(plugin);
    }
    TempDir dir;
    ScopedChdir empty(dir.Path());
    // On the system path, but not here.
    EXPECT_EQ(ZLoadLibrary("libc.so.6"), nullptr);
    EXPECT_EQ(ZLoadLibrary(""), nullptr);
    // A file that is there but is no library also gives null, just like a missing one.
    ASSERT_TRUE(WriteFile(dir.File("broken.so"), "not a library"));
    EXPECT_EQ(ZLoadLibrary("broken.so"), nullptr);
}

TEST(ZCodePage, KoreanCrossesToUtf8AndBack) {
    const char* cp949 = "\xC7\xD1\xB1\xDB"; // the word for the Korean script
    char utf8[16];
    // Each of the two characters takes two bytes in CP949 and three in UTF-8, so 4 bytes become 6
    // and come back as 4. The returned length leaves out the terminator.
    EXPECT_EQ(ZCp949ToUtf8(cp949, utf8, sizeof utf8), 6u);
    EXPECT_STREQ(utf8, "\xED\x95\x9C\xEA\xB8\x80");
    char back[16];
    EXPECT_EQ(ZUtf8ToCp949(utf8, back, sizeof back), 4u);
    EXPECT_STREQ(back, cp949);
}

TEST(ZCodePage, CutsWholeCharactersAndLeavesOutWhatDoesNotConvert) {
    // The first character takes 3 bytes and the terminator 1, which leaves 1 of the 5 bytes. The
    // second character needs 3.
    char small[5];
    // Room for one three-byte character only: the second is left out, not split.
    EXPECT_EQ(ZCp949ToUtf8("\xC7\xD1\xB1\xDB", small, sizeof small), 3u);
    EXPECT_STREQ(small, "\xED\x95\x9C");
    char out[16];
    // 0xFF starts no CP949 character and is dropped, while the text after it is kept. The literal
    // is split because "\xFFb" would be read as one long hex escape.
    ZCp949ToUtf8("a\xFF"
                 "b",
                 out, sizeof out);
    EXPECT_STREQ(out, "ab");
    ZCp949ToUtf8("cut\xC7", out, sizeof out); // a lead byte with nothing after it
    EXPECT_STREQ(out, "cut");
    // The same rule the other way: an emoji and a stray byte CP949 cannot hold.
    char back[16];
    // Only "x" (1 byte) and the Korean character (2 bytes in CP949) get through, hence 3.
    EXPECT_EQ(ZUtf8ToCp949("\xF0\x9F\x98\x80x\x80\xED\x95\x9C", back, sizeof back), 3u);
    EXPECT_STREQ(back, "x\xC7\xD1");
    // Null input still terminates the buffer, so the old "cut" is gone. With a size of 0, as
    // below, there is no room even for the terminator.
    EXPECT_EQ(ZCp949ToUtf8(nullptr, out, sizeof out), 0u);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(ZCp949ToUtf8("x", out, 0), 0u);
}

TEST(ZMessageBox, WithoutDisplayTheTextGoesToStandardError) {
    // The variable turns the window off, so the box returns at once and the test needs no display
    // or user.
    setenv("DUSK_NO_MESSAGEBOX", "1", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZMessageBox(nullptr, "\xC7\xD1\xB1\xDB texture", "Warning", ZMessageBoxKind::Warning),
              1);
    std::string said = testing::internal::GetCapturedStderr();
    // Title and text are joined by a colon and end with a newline. The CP949 bytes given above
    // come out as UTF-8.
    EXPECT_EQ(said, "Warning: \xED\x95\x9C\xEA\xB8\x80 texture\n");
    unsetenv("DUSK_NO_MESSAGEBOX");
}

TEST(ZMessageQueue, PostedMessagesComeInOrderAndQuitComesLast) {
    // Quit is posted first on purpose: it must wait until the two ordinary messages have been
    // taken.
    ZPostQuitMessage(7);
    ZPostMessage(nullptr, ZMsg::User, 1, 2);
    ZPostMessage(nullptr, ZMsg::User + 1, 3, 4);
    // Peeking only reports that something is waiting. The first message is still there for the
    // next call.
    EXPECT_TRUE(ZPeekMessage());
    ZMessage m;
    ASSERT_TRUE(ZGetMessage(&m));
    EXPECT_EQ(m.message, ZMsg::User);
    ASSERT_TRUE(ZGetMessage(&m));
    EXPECT_EQ(m.lParam, 4);
    // Quit makes the call return false so that a message loop ends, yet the message is still
    // filled in, with the exit code 7 in wParam. Taking it also clears it, as the last check
    // shows.
    EXPECT_FALSE(ZGetMessage(&m));
    EXPECT_EQ(m.message, ZMsg::Quit);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(ZPeekMessage());
}

TEST(ZMessageQueue, FullQueueRefusesAndDropForgets) {
    int posted = 0;
    // The upper bound only ends the loop if the queue never refuses. The count comes out right
    // only when the queue is empty at the start.
    while (ZPostMessage(nullptr, ZMsg::User, 0, posted) && posted < 100000)
        ++posted;
    EXPECT_EQ(posted, 1024);
    // Removes the messages posted above for the null window, so none of them reach a later test.
    ZDropMessages(nullptr);
    EXPECT_FALSE(ZPeekMessage());
}
