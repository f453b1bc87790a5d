/*
 * Maps a function name from a script to its ZScriptBuiltins::Id. The first call to Find hashes the
 * table's names; each call compares hashes first and confirms a match by text.
 */
#include "script/ZScriptBuiltinTable.h"

#include <array>

#include "foundation/ZText.h"
#include "script/ZScriptLexer.h"
#include "world/ZScriptValue.h"

namespace {

constexpr int32_t kBuiltinCount = ZScriptBuiltins::kBuiltinCount;

// Find returns the position as the Id, so the order must follow the enum; the assert below checks
// only the count.
const char* const kBuiltinNames[] = {
    "AddScriptFileList", "ChangeScript", "GetValue",  "SetValue", "LoadZed",     "LoadObject",
    "DeleteObject",      "SendMessage",  "Random",    "GetDelta", "SetObjValue", "GetObjValue",
    "GetKeyStatus",      "SetObjName",   "FindPoint", "Min",      "Max",         "GetObjPos",
    "GetCameraInfo",     "Restart",
};
static_assert(sizeof kBuiltinNames / sizeof kBuiltinNames[0] == kBuiltinCount);

} // namespace

int32_t ZScriptBuiltins::Find(const char* name, uint32_t hash) {
    static const auto hashes = [] {
        std::array<uint32_t, kBuiltinCount> h{};
        for (int32_t i = 0; i < kBuiltinCount; ++i)
            h[static_cast<size_t>(i)] = ZNameHash(kBuiltinNames[i], ZScriptValue::kNameCapacity);
        return h;
    }();
    for (int32_t i = 0; i < kBuiltinCount; ++i)
        if (hashes[static_cast<size_t>(i)] == hash && ZEqualsNoCase(kBuiltinNames[i], name))
            return i;
    return -1;
}
