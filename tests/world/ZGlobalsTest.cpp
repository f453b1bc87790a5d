#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TestSupport.h"
#include "world/ZColorTable.h"
#include "world/ZCommands.h"
#include "world/ZGlobals.h"
#include "world/ZItemTable.h"

namespace {

using dusk::test::ScopedChdir;
using dusk::test::TempDir;
using dusk::test::WriteFile;

int gResets = 0;
int gReleases = 0;

// The start-up runs once per process, so this is the only test of this program that acquires the
// globals.
TEST(GlobalsTest, FirstAcquisitionLoadsTheTablesAndTheVerbs) {
    TempDir dir;
    std::filesystem::create_directories(dir.File("data/misc/gui"));
    ASSERT_TRUE(WriteFile(dir.File("data/misc/gui/color.ini"), "1\ncolor_phone 255 1 2 3\n"));
    ASSERT_TRUE(WriteFile(dir.File("data/misc/item.ini"),
                          "1\n열쇠\t1 key null null null key.pet 열쇠다\n"));
    ScopedChdir cd(dir.Path());
    ZSetScriptStateHooks([] { ++gResets; }, [] { ++gReleases; });

    AcquireGlobals();
    AcquireGlobals();
    EXPECT_EQ(GlobalsUseCount(), 2);
    EXPECT_EQ(gResets, 1);
    EXPECT_EQ(VerbCode("Play"), 12);
    EXPECT_EQ(ZGlobalColorTable().Lookup("color_phone"), 0xFF010203u);
    EXPECT_NE(ZGlobalItemTable().Find("열쇠"), nullptr);

    ReleaseGlobals();
    EXPECT_EQ(gReleases, 0);
    ReleaseGlobals();
    EXPECT_EQ(gReleases, 1);
    ReleaseGlobals(); // one release too many changes nothing
    EXPECT_EQ(GlobalsUseCount(), 0);
    EXPECT_EQ(gReleases, 1);

    // A later first holder resets the interpreter's state again; the tables stay.
    AcquireGlobals();
    EXPECT_EQ(gResets, 2);
    EXPECT_EQ(VerbCode("연주"), 12);
    ReleaseGlobals();
    ZSetScriptStateHooks(nullptr, nullptr);
}

} // namespace
