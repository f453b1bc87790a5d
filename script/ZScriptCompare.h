#pragma once

#include <cstdint>

#include "script/ZScriptLexer.h"
#include "world/ZScriptValue.h"

// Whether the comparison op (ZCmpEqual to ZCmpGreater) holds between a and b by the rules of
// Rules: ZScriptValue for values of any kind, IntRules for the integer fast path.
template <typename Rules, typename T> bool Holds(char op, const T& a, const T& b) {
    switch (op) {
        case ZCmpEqual:
            return Rules::Equal(a, b);
        case ZCmpNotEqual:
            return Rules::NotEqual(a, b);
        case ZCmpLessEqual:
            return Rules::LessEqual(a, b);
        case ZCmpLess:
            return Rules::Less(a, b);
        case ZCmpGreaterEqual:
            return Rules::GreaterEqual(a, b);
        case ZCmpGreater:
            return Rules::Greater(a, b);
    }
    return false;
}

struct IntRules {
    static bool Equal(int32_t a, int32_t b) { return a == b; }
    static bool NotEqual(int32_t a, int32_t b) { return a != b; }
    static bool LessEqual(int32_t a, int32_t b) { return a <= b; }
    static bool Less(int32_t a, int32_t b) { return a < b; }
    static bool GreaterEqual(int32_t a, int32_t b) { return a >= b; }
    static bool Greater(int32_t a, int32_t b) { return a > b; }
};

// Whether the comparison op holds between two script values (integers without a call).
inline bool ZHolds(char op, const ZScriptValue& a, const ZScriptValue& b) {
    if (a.kind == ZScriptValue::Int && b.kind == ZScriptValue::Int)
        return Holds<IntRules>(op, a.intValue, b.intValue);
    return Holds<ZScriptValue>(op, a, b);
}
