#pragma once

#include <cstdint>

// The one dynamically typed value of the script language: integer, float, vector or string. It
// is also the type of every object's named variables and of the named points of level files.
//
// Two-operand arithmetic never allocates for numbers: its result is written into one of two
// process-wide scratch values and a pointer to that is returned. The first scratch value is used
// unless an operand is the first scratch value, then the second is. A result is therefore valid
// until the next-but-one operation; callers copy it at once and never free it.
class ZScriptValue {
  public:
    enum Kind : int32_t { String = 1002, Int = 1003, Float = 1004, Vector = 1005 };
    static constexpr int32_t kNameCapacity = 32; // 31 bytes and the terminator

    // Fields in their fixed order.
    int32_t intValue = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f; // x is a float's value; x, y, z a vector's components
    char* text = nullptr;               // owned; null for every kind but string
    char name[kNameCapacity] = {};
    int32_t kind = Int;

    ZScriptValue() = default;
    ~ZScriptValue();
    // Copies take the kind, the value and the name.
    ZScriptValue(const ZScriptValue& other);
    ZScriptValue& operator=(const ZScriptValue& other);

    void SetInt(int32_t n);
    void SetFloat(float f);
    // A null text gives a string value whose text is null (still true by IsTrue).
    void SetString(const char* s);
    // Three numbers separated by commas ("1,2.5,-3"); missing parts read as 0.
    void SetVector(const char* s);
    void SetVector(float vx, float vy, float vz);
    // Takes v's kind and value (a string is duplicated); the name stays as it was.
    void CopyFrom(const ZScriptValue& v);
    // Copies s into the name, cut to 31 bytes on a character boundary.
    void SetName(const char* s);
    // Names are compared ignoring ASCII letter case.
    bool HasName(const char* s) const;

    bool IsTrue() const;
    bool IsString(const char* s) const; // string kind and equal ignoring ASCII case
    bool IsInt(int32_t n) const;

    // A string's text, or "" when the value holds none.
    const char* Text() const { return text ? text : ""; }

    // Two-operand arithmetic; the result lives in a scratch slot (see above).
    static ZScriptValue* Add(const ZScriptValue& a, const ZScriptValue& b);
    static ZScriptValue* Subtract(const ZScriptValue& a, const ZScriptValue& b);
    static ZScriptValue* Multiply(const ZScriptValue& a, const ZScriptValue& b);
    static ZScriptValue* Divide(const ZScriptValue& a, const ZScriptValue& b);
    // a - (a / b) * b with the operations above.
    static ZScriptValue* Remainder(const ZScriptValue& a, const ZScriptValue& b);
    // The integer rule of "/" and "%", for the operations above and the interpreter's fast path:
    // 0 / d is 0, a / 0 is a, the one quotient that overflows wraps, and a % d is
    // a - (a / d) x d, wrapping.
    static int32_t IntDivide(int32_t a, int32_t d) {
        if (a == 0)
            return 0;
        if (d == 0)
            return a;
        if (a == INT32_MIN && d == -1)
            return INT32_MIN;
        return a / d;
    }
    static int32_t IntRemainder(int32_t a, int32_t d) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) -
                                    static_cast<uint32_t>(IntDivide(a, d)) *
                                        static_cast<uint32_t>(d));
    }
    // Negation into a scratch slot: integer, float or each component times -1; strings unchanged.
    static ZScriptValue* Negate(const ZScriptValue& a);

    static bool Less(const ZScriptValue& a, const ZScriptValue& b);
    static bool LessEqual(const ZScriptValue& a, const ZScriptValue& b);
    static bool Greater(const ZScriptValue& a, const ZScriptValue& b);
    static bool GreaterEqual(const ZScriptValue& a, const ZScriptValue& b);
    static bool Equal(const ZScriptValue& a, const ZScriptValue& b);
    static bool NotEqual(const ZScriptValue& a, const ZScriptValue& b);

    // In-place forms; the name is kept.
    void Increment();
    void Decrement();
    void AddAssign(const ZScriptValue& b);
    void SubtractAssign(const ZScriptValue& b);
    void MultiplyAssign(const ZScriptValue& b);
    void DivideAssign(const ZScriptValue& b);
    void RemainderAssign(const ZScriptValue& b);

    // The two scratch slots (for tests and the interpreter's own bookkeeping).
    static ZScriptValue* Scratch(int index);

    // Formats a float with 7 significant digits, the way strings are built from numbers ("0" for
    // zero). Writes at most capacity bytes including the terminator.
    static void FormatFloat(float f, char* out, int capacity);

  private:
    void FreeText();
    // Moves src's kind and value into this value, leaving src an integer 0.
    void TakeValue(ZScriptValue& src);
    static ZScriptValue* ResultSlot(const ZScriptValue& a, const ZScriptValue& b);
    static ZScriptValue* Store(ZScriptValue& result, const ZScriptValue& a, const ZScriptValue& b);
};
