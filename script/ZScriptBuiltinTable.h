#pragma once

#include <cstdint>

// The names of the built-in functions through which scripts reach the world, found ignoring
// ASCII letter case as function names are.
class ZScriptBuiltins {
  public:
    enum Id : int32_t {
        kAddScriptFileList,
        kChangeScript,
        kGetValue,
        kSetValue,
        kLoadZed,
        kLoadObject,
        kDeleteObject,
        kSendMessage,
        kRandom,
        kGetDelta,
        kSetObjValue,
        kGetObjValue,
        kGetKeyStatus,
        kSetObjName,
        kFindPoint,
        kMin,
        kMax,
        kGetObjPos,
        kGetCameraInfo,
        kRestart,
        kBuiltinCount
    };

    // The built-in of that name, or -1; hash is ZNameHash (name, 32), as tokens carry it.
    static int32_t Find(const char* name, uint32_t hash);
};
