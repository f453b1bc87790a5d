#include <cstdio>

#include "tools/pettool/PetImport.h"

// Built when the asset import library is not installed.
int PetImport(const char*, const char*, const char*) {
    std::fprintf(stderr, "pettool: this build has no importer (libassimp-dev missing)\n");
    return 1;
}
