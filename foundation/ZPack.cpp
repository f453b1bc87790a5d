#include "foundation/ZPack.h"

ZFile* ZOpenPackMember(const char* path, int32_t bufferSize) {
    return nullptr;
}

void ZMountPack(const char* path) {}

void ZUnmountPacks() {}
