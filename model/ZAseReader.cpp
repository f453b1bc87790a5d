#include "model/ZModel.h"

int32_t ZModel::LoadImported(const char* name) {
    error = "ASCII scene exports are not read yet";
    return 1;
}

int32_t ZModel::LoadImportedBytes(const char*, size_t, const char*) {
    error = "ASCII scene exports are not read yet";
    return 1;
}
