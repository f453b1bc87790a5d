/*
 * Runs the tests under the C locale, with sanitizer settings exported for child programs.
 */
#include <clocale>

#include <gtest/gtest.h>

#include "tests/support/SanitizerDefaults.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    dusk::test::ExportSanitizerSettings();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
