/*
 * Builds the paths tests work with from folders fixed at compile time, and does their file work.
 * The destructors clean up through error codes, so a folder that cannot be removed or restored
 * raises no file-system exception while a test unwinds.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <unistd.h>

#include "tests/support/TestSupport.h"

namespace dusk::test {

std::string TestDataDir() {
    return DUSK_TESTDATA_DIR;
}
bool HasTestData() {
    std::error_code ec;
    return std::filesystem::is_directory(TestDataDir(), ec);
}

std::string MissingTestDataLine() {
    return "outside test data not found at " + TestDataDir() + "; skipped";
}

// Outside a running test there is no current test info, so the suite name goes unchecked. A wrong
// suite is only recorded as a failure; the path is still returned.
std::string TestData(const std::string& relative) {
    static constexpr std::string_view kSuffix = "OutsideData";
    if (const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info()) {
        const std::string_view suite = test->test_suite_name();
        // The length is tested first: for a shorter name the subtraction would wrap and substr
        // would throw.
        if (suite.size() < kSuffix.size() || suite.substr(suite.size() - kSuffix.size()) != kSuffix)
            ADD_FAILURE() << "test suite " << suite << " reads outside data (" << relative
                          << "): name it ...OutsideData so that it carries the outside-data label";
    }
    return TestDataDir() + "/" + relative;
}
std::string SourceDir() {
    return DUSK_SOURCE_DIR;
}
std::string BinDir() {
    return DUSK_BIN_DIR;
}

std::string PictureDir() {
    std::string dir = BinDir() + "/test_pictures";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dusk-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer. On failure the
    // path stays empty, which tells the destructor to remove nothing.
    char* made = mkdtemp(pattern.data());
    path = made ? made : "";
}

TempDir::~TempDir() {
    if (!path.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
}

ScopedChdir::ScopedChdir(const std::string& dir) {
    // Read before the change, or the folder to return to would be lost.
    previous = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
}

ScopedChdir::~ScopedChdir() {
    std::error_code ec;
    std::filesystem::current_path(previous, ec);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(p.parent_path(), ec);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace dusk::test
