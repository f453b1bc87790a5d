#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace dusk::test {

// Folder of the real outside data (maps, images, exports) beside the checkout.
std::string TestDataDir();
// Whether that folder is there; a fresh clone has nothing beside it.
bool HasTestData();
// The one line a test that needs the outside data skips with when it is absent.
std::string MissingTestDataLine();
// A file below TestDataDir(). Tests reading outside data belong to a suite whose name ends in
// "OutsideData": CTest gives those the label "outside-data" (ctest -L outside-data). A call from
// a test of another suite fails that test, so the label cannot drift from the tests.
std::string TestData(const std::string& relative);

// The fixture of tests that read outside data: skips the test with MissingTestDataLine() when
// the folder is absent. Name it per suite: using MapOutsideData = dusk::test::OutsideData;
class OutsideData : public testing::Test {
  protected:
    void SetUp() override {
        if (!HasTestData())
            GTEST_SKIP() << MissingTestDataLine();
    }
};
// The source checkout and the folder holding the programs and the plug-in of this build.
std::string SourceDir();
std::string BinDir();
// The build's folder for pictures that tests draw, to be looked at (created on first use).
std::string PictureDir();

// A fresh empty folder that is removed with its content when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path; }
    std::string File(const std::string& name) const { return path + "/" + name; }

  private:
    std::string path;
};

// Runs the rest of the test with the current directory set to a folder, restoring it after.
class ScopedChdir {
  public:
    explicit ScopedChdir(const std::string& dir);
    ~ScopedChdir();
    ScopedChdir(const ScopedChdir&) = delete;
    ScopedChdir& operator=(const ScopedChdir&) = delete;

  private:
    std::string previous;
};

// Polls a condition every few milliseconds until it holds (true) or the deadline passes (false).
// Tests wait on what they need to see, never for a fixed time.
bool WaitUntil(const std::function<bool()>& done, double deadlineSeconds = 20.0);

bool WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// Makes sure an X display is there: uses $DISPLAY when set, otherwise starts a private Xvfb
// (stopped at process exit). Returns false when no display could be had.
bool EnsureDisplay();

// Loads Mesa's software GL driver for the rest of the process, found beside the GL library that
// the loader picks (or on LIBGL_DRIVERS_PATH). Its lasting allocations are then reported against
// the driver, which the leak suppressions name, instead of an unloaded module. False when there
// is no such driver on this machine.
bool PinSoftwareGlDriver();

} // namespace dusk::test
