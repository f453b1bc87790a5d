#pragma once

// Sanitizer settings compiled into every test program. The test list hands only the first of
// several environment variables to discovered tests, so the settings must not depend on the
// environment; variables that are set still take precedence.
extern "C" {
const char* __asan_default_options() {
    return "detect_leaks=1:abort_on_error=0:strict_string_checks=1";
}
const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}
const char* __lsan_default_options() {
    return "suppressions=" DUSK_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0";
}
}
