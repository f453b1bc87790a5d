/*
 * Exercises the script value type by building operands, running its static operations and
 * comparing the outcome with expected text or fields. Small builders wrap plain numbers and
 * strings, Apply runs the operation named in a table row, and Show turns the result into a short
 * string so that rows of mixed kinds share one comparison. The static operations return pointers
 * into two shared scratch slots, so a result has to be read before later operations reuse its
 * slot. The other tests check comparison, truth, compound assignment, naming and float formatting.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "world/ZScriptValue.h"

namespace {

ZScriptValue I(int32_t n) {
    ZScriptValue v;
    v.SetInt(n);
    return v;
}
ZScriptValue F(float f) {
    ZScriptValue v;
    v.SetFloat(f);
    return v;
}
ZScriptValue S(const char* s) {
    ZScriptValue v;
    v.SetString(s);
    return v;
}
ZScriptValue V(float x, float y, float z) {
    ZScriptValue v;
    v.SetVector(x, y, z);
    return v;
}

// A readable form of a value for table comparisons: i:3, f:2.5, v:1,2,0, s:"ab".
std::string Show(const ZScriptValue& v) {
    char buffer[160];
    switch (v.kind) {
        case ZScriptValue::Int:
            return "i:" + std::to_string(v.intValue);
        case ZScriptValue::Float:
            // A float lives in x, the field that is also a vector's first component. %g keeps six
            // significant digits, one fewer than FormatFloat, so Show cannot reveal a difference
            // in the seventh digit.
            std::snprintf(buffer, sizeof buffer, "f:%g", static_cast<double>(v.x));
            return buffer;
        case ZScriptValue::Vector:
            std::snprintf(buffer, sizeof buffer, "v:%g,%g,%g", static_cast<double>(v.x),
                          static_cast<double>(v.y), static_cast<double>(v.z));
            return buffer;
        default:
            // The quotes keep text that looks like a number apart from a real one: s:"3" against
            // i:3.
            return std::string("s:\"") + v.Text() + "\"";
    }
}

enum Op { Add, Sub, Mul, Div, Rem };

// Returns a pointer into a scratch slot, so the caller does not free it and must read it before
// running more operations. Rem is reached through the default branch.
ZScriptValue* Apply(Op op, const ZScriptValue& a, const ZScriptValue& b) {
    switch (op) {
        case Add:
            return ZScriptValue::Add(a, b);
        case Sub:
            return ZScriptValue::Subtract(a, b);
        case Mul:
            return ZScriptValue::Multiply(a, b);
        case Div:
            return ZScriptValue::Divide(a, b);
        default:
            return ZScriptValue::Remainder(a, b);
    }
}

TEST(ZScriptValueTest, FreshValueIsIntegerZeroWithoutName) {
    ZScriptValue v;
    EXPECT_EQ(v.kind, ZScriptValue::Int);
    EXPECT_EQ(v.intValue, 0);
    EXPECT_STREQ(v.name, "");
    EXPECT_EQ(v.text, nullptr);
}

// The left operand sets the kind of the result, except that an int or vector plus a string becomes
// a string. Pairs that do not combine hand back the left operand: float 2 plus "a" stays 2, and
// int 1 plus a vector stays 1.
TEST(ZScriptValueTest, ArithmeticTable) {
    struct Case {
        const char* what;
        Op op;
        ZScriptValue a, b;
        // An int on the left truncates a float on the right before computing: 5 - 1.9 is 5 - 1 =
        // 4, not 3.1 cut to 3, and 3 * 2.9 is 3 * 2 = 6.
        const char* expected;
    } cases[] = {
        {"string plus int", Add, S("3"), I(4), "s:\"34\""},
        {"int plus string", Add, I(4), S("3"), "s:\"43\""},
        {"string plus string", Add, S("ab"), S("cd"), "s:\"abcd\""},
        {"string plus float", Add, S("x"), F(1.5f), "s:\"x1.5\""},
        {"string plus float 7 digits", Add, S(""), F(3.14159265f), "s:\"3.141593\""},
        {"string plus vector", Add, S("p"), V(1, 0, -2.5f), "s:\"p1 0 -2.5\""},
        {"vector plus string", Add, V(1, 2, 3), S("!"), "s:\"1 2 3!\""},
        {"float plus string unchanged", Add, F(2.0f), S("a"), "f:2"},
        {"int plus float truncates", Add, I(3), F(2.7f), "i:5"},
        {"float plus int", Add, F(0.5f), I(2), "f:2.5"},
        {"vector plus int", Add, V(1, 2, 3), I(1), "v:2,3,4"},
        {"vector plus vector", Add, V(1, 2, 3), V(1, 1, 1), "v:2,3,4"},
        {"int plus vector unchanged", Add, I(1), V(1, 1, 1), "i:1"},
        {"int minus float", Sub, I(5), F(1.9f), "i:4"},
        {"float minus int", Sub, F(5.5f), I(1), "f:4.5"},
        {"vector minus vector", Sub, V(3, 3, 3), V(1, 2, 3), "v:2,1,0"},
        {"string minus unchanged", Sub, S("a"), I(1), "s:\"a\""},
        {"int times float", Mul, I(3), F(2.9f), "i:6"},
        {"float times float", Mul, F(1.5f), F(2.0f), "f:3"},
        {"vector times vector", Mul, V(1, 2, 3), V(2, 2, 2), "v:2,4,6"},
        {"seven halves", Div, I(7), I(2), "i:3"},
        {"float divisor truncated", Div, I(7), F(2.9f), "i:3"},
        {"zero dividend", Div, I(0), I(5), "i:0"},
        {"zero divisor", Div, I(5), I(0), "i:5"},
        {"int zero over zero", Div, I(0), I(0), "i:0"},
        {"float over zero", Div, F(7.0f), I(0), "f:inf"},
        {"float zero over", Div, F(0.0f), I(3), "f:0"},
        {"vector with a zero component", Div, V(1, 2, 0), I(2), "v:1,2,0"},
        {"vector over int", Div, V(2, 4, 6), I(2), "v:1,2,3"},
        {"vector over vector", Div, V(2, 4, 6), V(2, 2, 3), "v:1,2,2"},
        {"negative remainder", Rem, I(-7), I(3), "i:-1"},
        {"remainder", Rem, I(7), I(3), "i:1"},
        {"remainder by zero", Rem, I(7), I(0), "i:7"},
        {"smallest over minus one", Div, I(INT32_MIN), I(-1), "i:-2147483648"},
        {"sum wraps", Add, I(INT32_MAX), I(1), "i:-2147483648"},
        {"huge float truncates", Add, I(0), F(1e30f), "i:2147483647"},
    };
    // Integer division or remainder by zero returns the left operand, while float 7 / 0 gives
    // infinity. A dividend vector with a zero component stays undivided, so (1,2,0) / 2 is still
    // (1,2,0). At the integer limits, INT32_MIN / -1 stays INT32_MIN, INT32_MAX + 1 wraps to
    // INT32_MIN, and 1e30 converts to INT32_MAX.
    for (const Case& c : cases) {
        ZScriptValue* r = Apply(c.op, c.a, c.b);
        EXPECT_EQ(Show(*r), c.expected) << c.what;
    }
}

TEST(ZScriptValueTest, ComparisonTable) {
    struct Case {
        const char* what;
        ZScriptValue a, b;
        // NotEqual is not the negation of Equal: two vectors, or a string against a number, answer
        // false to both, so the table states each result separately.
        bool eq, ne, lt;
    } cases[] = {
        {"strings ignore case", S("Door"), S("dOOR"), true, false, false},
        {"different strings", S("a"), S("b"), false, true, false},
        {"int and float", I(1), F(1.0f), true, false, false},
        {"int below float", I(1), F(1.5f), false, true, true},
        {"equal vectors are not equal", V(1, 2, 3), V(1, 2, 3), false, false, false},
        {"string against number", S("1"), I(1), false, false, false},
        {"ints", I(2), I(3), false, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZScriptValue::Equal(c.a, c.b), c.eq) << c.what;
        EXPECT_EQ(ZScriptValue::NotEqual(c.a, c.b), c.ne) << c.what;
        EXPECT_EQ(ZScriptValue::Less(c.a, c.b), c.lt) << c.what;
    }
    EXPECT_TRUE(ZScriptValue::LessEqual(I(2), F(2.0f)));
    EXPECT_TRUE(ZScriptValue::GreaterEqual(F(2.0f), I(2)));
    EXPECT_TRUE(ZScriptValue::Greater(F(2.5f), I(2)));
    // Strings have no order here: Less("a", "b") in the table is false, and so is the reverse
    // question.
    EXPECT_FALSE(ZScriptValue::Greater(S("b"), S("a")));
}

TEST(ZScriptValueTest, Truth) {
    EXPECT_TRUE(S("").IsTrue());
    EXPECT_FALSE(I(0).IsTrue());
    EXPECT_FALSE(F(0.0f).IsTrue());
    EXPECT_FALSE(V(0, 0, 0).IsTrue());
    EXPECT_TRUE(V(0, 0, 1).IsTrue());
    ZScriptValue none;
    none.SetString(nullptr);
    // A string value holding null text counts as false.
    EXPECT_FALSE(none.IsTrue());
    EXPECT_TRUE(S("Abc").IsString("aBC"));
    // IsString does not convert, so the number 3 does not match the text "3".
    EXPECT_FALSE(I(3).IsString("3"));
    EXPECT_TRUE(I(3).IsInt(3));
}

TEST(ZScriptValueTest, ResultUsesTheOtherScratchSlotWhenAnOperandIsTheFirst) {
    ZScriptValue* first = ZScriptValue::Add(I(1), I(2));
    EXPECT_EQ(first, ZScriptValue::Scratch(0));
    // The left operand sits in slot 0, so the sum must go to slot 1; writing it to slot 0 would
    // destroy an input that the caller still holds.
    ZScriptValue* second = ZScriptValue::Add(*first, I(10));
    EXPECT_EQ(second, ZScriptValue::Scratch(1));
    EXPECT_EQ(first->intValue, 3);
    EXPECT_EQ(second->intValue, 13);
    // Both slots as operands: the result goes to the second, which it may overwrite safely.
    ZScriptValue* third = ZScriptValue::Add(*first, *second);
    EXPECT_EQ(third, ZScriptValue::Scratch(1));
    EXPECT_EQ(third->intValue, 16);
    // Strings built in the slots are freed when the slot is reused.
    ZScriptValue* s = ZScriptValue::Add(S("a"), S("b"));
    // s is in slot 0 and is used for both operands, so "abab" is built in slot 1 while "ab" can
    // still be read.
    ZScriptValue* t = ZScriptValue::Add(*s, *s);
    EXPECT_STREQ(t->Text(), "abab");
}

TEST(ZScriptValueTest, UnaryAndCompound) {
    // Negating a zero component gives negative zero, which %g prints as -0.
    EXPECT_EQ(Show(*ZScriptValue::Negate(V(1, -2, 0))), "v:-1,2,-0");
    EXPECT_EQ(Show(*ZScriptValue::Negate(S("x"))), "s:\"x\"");
    ZScriptValue a = I(4);
    a.Increment();
    EXPECT_EQ(a.intValue, 5);
    ZScriptValue v = V(1, 1, 1);
    v.Decrement();
    EXPECT_EQ(Show(v), "v:0,0,0");

    ZScriptValue s = S("n=");
    s.SetName("$Label");
    // Compound assignment replaces the content but keeps the variable's name, so a named script
    // variable can still be found afterwards.
    s.AddAssign(I(12));
    EXPECT_STREQ(s.Text(), "n=12");
    EXPECT_STREQ(s.name, "$Label");
    ZScriptValue n = I(4);
    // The assignment may change the kind of the target: int 4 becomes the string "43".
    n.AddAssign(S("3"));
    EXPECT_EQ(Show(n), "s:\"43\"");
    ZScriptValue r = I(-7);
    r.RemainderAssign(I(3));
    EXPECT_EQ(r.intValue, -1);
    ZScriptValue d = F(9.0f);
    d.DivideAssign(I(2));
    EXPECT_FLOAT_EQ(d.x, 4.5f);
}

TEST(ZScriptValueTest, SettersAndNames) {
    ZScriptValue v;
    // Components absent from the text become 0, here the third.
    v.SetVector("1.5,2");
    EXPECT_EQ(Show(v), "v:1.5,2,0");
    v.SetVector("");
    EXPECT_EQ(Show(v), "v:0,0,0");
    v.SetName("$Counter");
    EXPECT_TRUE(v.HasName("$COUNTER"));
    ZScriptValue w = S("text");
    v.CopyFrom(w);
    EXPECT_STREQ(v.Text(), "text");
    // CopyFrom must give the target its own buffer; with a shared one, changing or freeing one
    // value would damage the other. The name is not copied.
    EXPECT_NE(v.text, w.text);
    EXPECT_STREQ(v.name, "$Counter");
    // Names are cut to 31 bytes without splitting a two-byte character.
    std::string longName(30, 'a');
    // 30 + 2 = 32 bytes, one over the limit. Cutting at 31 would leave half a character, so the
    // whole character goes and 30 bytes remain.
    longName += "\xB0\xA1"; // one Korean character straddling the limit
    v.SetName(longName.c_str());
    EXPECT_EQ(std::strlen(v.name), 30u);
    // The source pointer is the buffer being replaced, so the setter must not free it before its
    // content has been copied.
    v.SetString(v.Text()); // its own text
    EXPECT_STREQ(v.Text(), "text");
}

TEST(ZScriptValueTest, FloatFormattingHasSevenSignificantDigits) {
    struct Case {
        float f;
        const char* text;
    } cases[] = {{0.0f, "0"},
                 {-0.0f, "0"},
                 {1.0f, "1"},
                 {0.1f, "0.1"},
                 {1234567.0f, "1234567"},
                 {12345678.0f, "1.234568e+07"},
                 {-2.5f, "-2.5"}};
    // 12345678 has eight digits, so it is rounded to seven and takes exponent form, while 1234567
    // still prints in full. Negative zero loses its sign here, unlike in Show.
    for (const Case& c : cases) {
        char out[32];
        ZScriptValue::FormatFloat(c.f, out, sizeof out);
        EXPECT_STREQ(out, c.text);
    }
}

} // namespace
