#pragma once

#include <cstdint>

#include "foundation/ZFile.h"

// Looks a path up in the mounted packs (newest first, ASCII case ignored); null when absent.
ZFile* ZOpenPackMember(const char* path, int32_t bufferSize);
