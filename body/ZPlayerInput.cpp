/*
 * Holds one program-wide input pointer, null until set and never deleted here.
 */
#include "body/ZPlayerInput.h"

namespace {
ZPlayerInput* installed = nullptr;
}

ZPlayerInput* ZThePlayerInput() {
    return installed;
}

void ZSetPlayerInput(ZPlayerInput* input) {
    installed = input;
}
