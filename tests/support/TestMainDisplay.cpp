/*
 * Runs tests that need an X display. Arguments are parsed before the display is sought, because
 * the listing flag decides whether one is needed at all.
 */
#include <clocale>
#include <cstdio>

#include <gtest/gtest.h>

#include "tests/support/SanitizerDefaults.h"
#include "tests/support/TestSupport.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    dusk::test::ExportSanitizerSettings();
    testing::InitGoogleTest(&argc, argv);
    // Listing tests needs no display; running them does.
    if (!testing::GTEST_FLAG(list_tests) && !dusk::test::EnsureDisplay()) {
        std::fprintf(stderr, "no X display and Xvfb could not be started\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
