/*
 * Implements script values: an integer, a float, a string owning its heap text, or a vector in x,
 * y and z. Binary arithmetic builds its result in a local value, and Store moves it into one of
 * two shared scratch slots, whose address is returned. Unsupported pairs of kinds give back a copy
 * of the left operand. The assigning forms run the operator and take the value out of the slot. A
 * later operation can overwrite a slot, so a caller that keeps a result must copy or take it
 * first, and two threads must not calculate at once.
 */
#include "world/ZScriptValue.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/ZText.h"

namespace {

ZScriptValue gScratch[2];

// Float to integer truncation toward zero, saturating instead of leaving the range undefined.
int32_t Trunc(float f) {
    if (std::isnan(f))
        return 0;
    // The constant rounds to 2147483648.0f as a float, so this catches all values from 2^31 up,
    // which the cast could not represent.
    if (f >= 2147483647.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(f);
}

// Integer arithmetic wraps as the machine does rather than being undefined.
int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t WrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

bool IsNumber(const ZScriptValue& v) {
    return v.kind == ZScriptValue::Int || v.kind == ZScriptValue::Float;
}
// Reads x for every kind but Int, so callers check IsNumber first; otherwise a vector would pass
// as its first component.
float AsFloat(const ZScriptValue& v) {
    return v.kind == ZScriptValue::Int ? static_cast<float>(v.intValue) : v.x;
}
// The integer meaning of an integer or float operand (floats are truncated).
int32_t AsInt(const ZScriptValue& v) {
    return v.kind == ZScriptValue::Int ? v.intValue : Trunc(v.x);
}

// Writes the text form of a number or vector (not a string) into out.
void NumberText(const ZScriptValue& v, char* out, int capacity) {
    if (v.kind == ZScriptValue::Int) {
        std::snprintf(out, static_cast<size_t>(capacity), "%d", v.intValue);
    } else if (v.kind == ZScriptValue::Float) {
        ZScriptValue::FormatFloat(v.x, out, capacity);
    } else {
        // "%.7g" writes at most 13 characters, as in -1.234567e-38, so three numbers and two
        // blanks need 41 and fit the 128 bytes that Add passes.
        char a[32], b[32], c[32];
        ZScriptValue::FormatFloat(v.x, a, sizeof a);
        ZScriptValue::FormatFloat(v.y, b, sizeof b);
        ZScriptValue::FormatFloat(v.z, c, sizeof c);
        std::snprintf(out, static_cast<size_t>(capacity), "%s %s %s", a, b, c);
    }
}

char* Concatenate(const char* a, const char* b) {
    size_t la = std::strlen(a), lb = std::strlen(b);
    char* out = new char[la + lb + 1];
    std::memcpy(out, a, la);
    std::memcpy(out + la, b, lb);
    out[la + lb] = '\0';
    return out;
}

// A null text stays null, which IsTrue tells apart from an empty one.
char* Duplicate(const char* s) {
    return s ? Concatenate(s, "") : nullptr;
}

// Does not free text, so it is meant for values that hold none: fresh results, values just
// cleared, and vectors.
void SetComponents(ZScriptValue& r, float x, float y, float z) {
    r.kind = ZScriptValue::Vector;
    r.x = x;
    r.y = y;
    r.z = z;
}

} // namespace

ZScriptValue::~ZScriptValue() {
    FreeText();
}

ZScriptValue::ZScriptValue(const ZScriptValue& other) {
    CopyFrom(other);
    // CopyFrom leaves the name alone, so a full copy has to add it.
    std::memcpy(name, other.name, sizeof name);
}

ZScriptValue& ZScriptValue::operator=(const ZScriptValue& other) {
    if (this != &other) {
        CopyFrom(other);
        std::memcpy(name, other.name, sizeof name);
    }
    return *this;
}

void ZScriptValue::FreeText() {
    delete[] text;
    text = nullptr;
}

void ZScriptValue::SetInt(int32_t n) {
    FreeText();
    kind = Int;
    intValue = n;
}

void ZScriptValue::SetFloat(float f) {
    FreeText();
    kind = Float;
    x = f;
}

void ZScriptValue::SetString(const char* s) {
    char* copy = Duplicate(s); // s may be this value's own text
    FreeText();
    kind = String;
    text = copy;
}

void ZScriptValue::SetVector(const char* s) {
    float c[3] = {0.0f, 0.0f, 0.0f};
    // Reads up to three numbers separated by commas. "1,2.5" gives 1, 2.5 and 0: the missing
    // second comma sets s to null, which ends the loop.
    for (int i = 0; i < 3 && s; ++i) {
        c[i] = std::strtof(s, nullptr);
        s = std::strchr(s, ',');
        if (s)
            ++s;
    }
    SetVector(c[0], c[1], c[2]);
}

void ZScriptValue::SetVector(float vx, float vy, float vz) {
    FreeText();
    SetComponents(*this, vx, vy, vz);
}

// Copies kind and value but not the name, so a variable that is assigned to keeps its own. The
// text is duplicated, and each value deletes its own copy.
void ZScriptValue::CopyFrom(const ZScriptValue& v) {
    if (this == &v)
        return;
    char* copy = v.kind == String ? Duplicate(v.text) : nullptr;
    FreeText();
    kind = v.kind;
    intValue = v.intValue;
    x = v.x;
    y = v.y;
    z = v.z;
    text = copy;
}

// Moves the value without allocating: the text changes owner and src becomes the integer 0, so
// just one of the two deletes it. Neither name changes.
void ZScriptValue::TakeValue(ZScriptValue& src) {
    if (this == &src)
        return;
    FreeText();
    kind = src.kind;
    intValue = src.intValue;
    x = src.x;
    y = src.y;
    z = src.z;
    text = src.text;
    src.text = nullptr;
    src.kind = Int;
    src.intValue = 0;
}

void ZScriptValue::SetName(const char* s) {
    ZCopyText(name, sizeof name, s);
}

bool ZScriptValue::HasName(const char* s) const {
    return s && ZEqualsNoCase(name, s);
}

bool ZScriptValue::IsTrue() const {
    switch (kind) {
        case String:
            // An empty string counts as true; only a missing text is false.
            return text != nullptr;
        case Int:
            return intValue != 0;
        case Float:
            return x != 0.0f;
        case Vector:
            return x != 0.0f || y != 0.0f || z != 0.0f;
        default:
            return false;
    }
}

bool ZScriptValue::IsString(const char* s) const {
    return kind == String && s && ZEqualsNoCase(Text(), s);
}

bool ZScriptValue::IsInt(int32_t n) const {
    return kind == Int && intValue == n;
}

void ZScriptValue::FormatFloat(float f, char* out, int capacity) {
    if (capacity <= 0)
        return;
    // Also catches -0.0, which would otherwise print as "-0".
    if (f == 0.0f)
        std::snprintf(out, static_cast<size_t>(capacity), "0");
    else
        std::snprintf(out, static_cast<size_t>(capacity), "%.7g", static_cast<double>(f));
}

ZScriptValue* ZScriptValue::Scratch(int index) {
    return &gScratch[index & 1];
}

// Picks the slot by address. In a + b + c with ordinary variables, the first sum lands in slot 0,
// and the second, having slot 0 as its left operand, goes to slot 1. If both slots are operands,
// slot 1 is replaced.
ZScriptValue* ZScriptValue::ResultSlot(const ZScriptValue& a, const ZScriptValue& b) {
    return (&a == &gScratch[0] || &b == &gScratch[0]) ? &gScratch[1] : &gScratch[0];
}

ZScriptValue* ZScriptValue::Store(ZScriptValue& result, const ZScriptValue& a,
                                  const ZScriptValue& b) {
    ZScriptValue* slot = ResultSlot(a, b);
    // The result is complete at this point, so replacing a slot that was also an operand cannot
    // change it.
    slot->TakeValue(result);
    return slot;
}

ZScriptValue* ZScriptValue::Add(const ZScriptValue& a, const ZScriptValue& b) {
    ZScriptValue r;
    char number[128];
    if (a.kind == String) {
        if (b.kind == String) {
            r.kind = String;
            r.text = Concatenate(a.Text(), b.Text());
        } else {
            // Numbers and vectors are appended in their text form: "hp" + 5 gives "hp5".
            NumberText(b, number, sizeof number);
            r.kind = String;
            r.text = Concatenate(a.Text(), number);
        }
    } else if (b.kind == String) {
        if (a.kind == Int || a.kind == Vector) {
            NumberText(a, number, sizeof number);
            r.kind = String;
            r.text = Concatenate(number, b.Text());
        } else {
            r.CopyFrom(a);
        }
    } else if (a.kind == Int) {
        // The left kind wins: 5 + 2.9 truncates the right side and gives 7, while 5.5 + 2 gives
        // 7.5.
        if (IsNumber(b))
            r.SetInt(WrapAdd(a.intValue, AsInt(b)));
        else
            r.CopyFrom(a);
    } else if (a.kind == Float) {
        if (IsNumber(b))
            r.SetFloat(a.x + AsFloat(b));
        else
            r.CopyFrom(a);
    } else { // vector
        if (IsNumber(b)) {
            float f = AsFloat(b);
            SetComponents(r, a.x + f, a.y + f, a.z + f);
        } else {
            SetComponents(r, a.x + b.x, a.y + b.y, a.z + b.z);
        }
    }
    return Store(r, a, b);
}

// Follows the left operand's kind as Add does, but has no string form: with a string on either
// side the left operand comes back unchanged. Integers wrap, so -2147483648 - 1 gives 2147483647.
ZScriptValue* ZScriptValue::Subtract(const ZScriptValue& a, const ZScriptValue& b) {
    ZScriptValue r;
    if (a.kind == Int && IsNumber(b)) {
        r.SetInt(WrapSub(a.intValue, AsInt(b)));
    } else if (a.kind == Float && IsNumber(b)) {
        r.SetFloat(a.x - AsFloat(b));
    } else if (a.kind == Vector && IsNumber(b)) {
        float f = AsFloat(b);
        SetComponents(r, a.x - f, a.y - f, a.z - f);
    } else if (a.kind == Vector && b.kind == Vector) {
        SetComponents(r, a.x - b.x, a.y - b.y, a.z - b.z);
    } else {
        r.CopyFrom(a);
    }
    return Store(r, a, b);
}

ZScriptValue* ZScriptValue::Multiply(const ZScriptValue& a, const ZScriptValue& b) {
    ZScriptValue r;
    if (a.kind == Int && IsNumber(b)) {
        // The right side is truncated before multiplying: 3 * 2.5 gives 6, but 2.5 * 3 gives 7.5.
        r.SetInt(WrapMul(a.intValue, AsInt(b)));
    } else if (a.kind == Float && IsNumber(b)) {
        r.SetFloat(a.x * AsFloat(b));
    } else if (a.kind == Vector && IsNumber(b)) {
        float f = AsFloat(b);
        SetComponents(r, a.x * f, a.y * f, a.z * f);
    } else if (a.kind == Vector && b.kind == Vector) {
        // Component by component, not a dot product: (1, 2, 3) * (4, 5, 6) gives (4, 10, 18).
        SetComponents(r, a.x * b.x, a.y * b.y, a.z * b.z);
    } else {
        r.CopyFrom(a);
    }
    return Store(r, a, b);
}

ZScriptValue* ZScriptValue::Divide(const ZScriptValue& a, const ZScriptValue& b) {
    ZScriptValue r;
    bool allNonZero = a.x != 0.0f && a.y != 0.0f && a.z != 0.0f;
    if (a.kind == Int && IsNumber(b)) {
        // IntDivide receives the right operand already truncated, so 2.9 arrives as 2 and 0.9 as
        // 0.
        r.SetInt(ZScriptValue::IntDivide(a.intValue, AsInt(b)));
    } else if (a.kind == Float && IsNumber(b) && a.x != 0.0f) {
        r.SetFloat(a.x / AsFloat(b));
    } else if (a.kind == Vector && IsNumber(b) && allNonZero) {
        float f = AsFloat(b);
        SetComponents(r, a.x / f, a.y / f, a.z / f);
    } else if (a.kind == Vector && b.kind == Vector && allNonZero) {
        SetComponents(r, a.x / b.x, a.y / b.y, a.z / b.z);
    } else {
        r.CopyFrom(a);
    }
    return Store(r, a, b);
}

// Computes a - (a / b) * b with the three operators above, so the kind rules of each step apply in
// turn.
ZScriptValue* ZScriptValue::Remainder(const ZScriptValue& a, const ZScriptValue& b) {
    // Locals keep the intermediate results clear of the two scratch slots.
    ZScriptValue quotient;
    quotient.CopyFrom(*Divide(a, b));
    ZScriptValue product;
    product.CopyFrom(*Multiply(quotient, b));
    return Subtract(a, product);
}

// Negating -2147483648 wraps back to the same number. A string is returned unchanged.
ZScriptValue* ZScriptValue::Negate(const ZScriptValue& a) {
    ZScriptValue r;
    if (a.kind == Int)
        r.SetInt(WrapMul(a.intValue, -1));
    else if (a.kind == Float)
        r.SetFloat(-a.x);
    else if (a.kind == Vector)
        SetComponents(r, -a.x, -a.y, -a.z);
    else
        r.CopyFrom(a);
    return Store(r, a, a);
}

// Two integers are compared as integers, since as floats 16777217 and 16777216 would be equal. A
// mixed pair is compared as floats, and a string or vector on either side gives false.
bool ZScriptValue::Less(const ZScriptValue& a, const ZScriptValue& b) {
    if (a.kind == Int && b.kind == Int)
        return a.intValue < b.intValue;
    return IsNumber(a) && IsNumber(b) && AsFloat(a) < AsFloat(b);
}

bool ZScriptValue::LessEqual(const ZScriptValue& a, const ZScriptValue& b) {
    if (a.kind == Int && b.kind == Int)
        return a.intValue <= b.intValue;
    return IsNumber(a) && IsNumber(b) && AsFloat(a) <= AsFloat(b);
}

bool ZScriptValue::Greater(const ZScriptValue& a, const ZScriptValue& b) {
    if (a.kind == Int && b.kind == Int)
        return a.intValue > b.intValue;
    return IsNumber(a) && IsNumber(b) && AsFloat(a) > AsFloat(b);
}

// Not the same as !Less: with a string, a vector or NaN among the operands both give false.
bool ZScriptValue::GreaterEqual(const ZScriptValue& a, const ZScriptValue& b) {
    if (a.kind == Int && b.kind == Int)
        return a.intValue >= b.intValue;
    return IsNumber(a) && IsNumber(b) && AsFloat(a) >= AsFloat(b);
}

bool ZScriptValue::Equal(const ZScriptValue& a, const ZScriptValue& b) {
    if (a.kind == String && b.kind == String)
        return ZEqualsNoCase(a.Text(), b.Text());
    if (a.kind == Int && b.kind == Int)
        return a.intValue == b.intValue;
    return IsNumber(a) && IsNumber(b) && AsFloat(a) == AsFloat(b);
}

// Not simply !Equal: a pair without a comparison, such as a string and a number or two vectors,
// gives false in both.
bool ZScriptValue::NotEqual(const ZScriptValue& a, const ZScriptValue& b) {
    bool strings = a.kind == String && b.kind == String;
    bool numbers = IsNumber(a) && IsNumber(b);
    return (strings || numbers) && !Equal(a, b);
}

// Works in place and leaves the scratch slots alone. The integer 2147483647 wraps to -2147483648,
// and a string stays as it is.
void ZScriptValue::Increment() {
    if (kind == Int)
        intValue = WrapAdd(intValue, 1);
    else if (kind == Float)
        x += 1.0f;
    else if (kind == Vector)
        SetComponents(*this, x + 1.0f, y + 1.0f, z + 1.0f);
}

void ZScriptValue::Decrement() {
    if (kind == Int)
        intValue = WrapSub(intValue, 1);
    else if (kind == Float)
        x -= 1.0f;
    else if (kind == Vector)
        SetComponents(*this, x - 1.0f, y - 1.0f, z - 1.0f);
}

// Taking the value out of the slot keeps this value's name and spares a second copy of the text. b
// may be this same value, because the sum is complete before anything here is overwritten.
void ZScriptValue::AddAssign(const ZScriptValue& b) {
    TakeValue(*Add(*this, b));
}
void ZScriptValue::SubtractAssign(const ZScriptValue& b) {
    TakeValue(*Subtract(*this, b));
}
void ZScriptValue::MultiplyAssign(const ZScriptValue& b) {
    TakeValue(*Multiply(*this, b));
}
void ZScriptValue::DivideAssign(const ZScriptValue& b) {
    TakeValue(*Divide(*this, b));
}
// Remainder stores into the slots three times; the value taken here is that of its final
// subtraction.
void ZScriptValue::RemainderAssign(const ZScriptValue& b) {
    TakeValue(*Remainder(*this, b));
}
