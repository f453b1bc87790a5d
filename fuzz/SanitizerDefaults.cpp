// The sanitizer settings of the tests, compiled into every fuzz target as well, so that a
// libFuzzer run started by hand gets them too.
#include "tests/support/SanitizerDefaults.h"
