#pragma once

#include <cstdint>
#include <vector>

// The whole content of a font file (disk first, then the mounted packs); false when it cannot
// be opened or is larger than any font of the repertoire can be.
bool ZReadFontFile(const char* path, std::vector<uint8_t>& bytes);
