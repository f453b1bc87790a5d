#pragma once

#include <cstdlib>

// Sanitizer settings compiled into every test and fuzz program. The test list hands only the
// first of several environment variables to discovered tests, so the settings must not depend on
// the environment; variables that are set still take precedence.
//
// intercept_tls_get_addr=0: Mesa's GL driver hands out thread-local storage through
// __tls_get_addr in a way that makes the intercepted ranges bogus, and LeakSanitizer's tracer
// then dies with "Tracer caught signal 11" in runs that use a GL device.
#define DUSK_ASAN_SETTINGS                                                                         \
    "detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"
#define DUSK_UBSAN_SETTINGS "print_stacktrace=1:halt_on_error=1"
#define DUSK_LSAN_SETTINGS "suppressions=" DUSK_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0"

extern "C" {
const char* __asan_default_options() {
    return DUSK_ASAN_SETTINGS;
}
const char* __ubsan_default_options() {
    return DUSK_UBSAN_SETTINGS;
}
const char* __lsan_default_options() {
    return DUSK_LSAN_SETTINGS;
}
}

namespace dusk::test {

// Programs a test starts (the game, the tools) get the same settings through their environment;
// without them a child's leak check misses the suppressions and fails the test.
inline void ExportSanitizerSettings() {
    setenv("ASAN_OPTIONS", DUSK_ASAN_SETTINGS, 0);
    setenv("UBSAN_OPTIONS", DUSK_UBSAN_SETTINGS, 0);
    setenv("LSAN_OPTIONS", DUSK_LSAN_SETTINGS, 0);
}

} // namespace dusk::test
