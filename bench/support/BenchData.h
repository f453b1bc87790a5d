#pragma once

#include <filesystem>
#include <system_error>

#include <benchmark/benchmark.h>

namespace zbench {

// Benchmarks of the real outside data beside the checkout (DUSK_TESTDATA_DIR). Without the
// folder a benchmark says so in one line and measures nothing, instead of failing.
inline bool HaveOutsideData(benchmark::State& state) {
    std::error_code ec;
    if (std::filesystem::is_directory(DUSK_TESTDATA_DIR, ec))
        return true;
    state.SkipWithError("outside test data not found at " DUSK_TESTDATA_DIR "; skipped");
    return false;
}

} // namespace zbench
