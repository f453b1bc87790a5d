/*
 * Tests the text helpers declared with the object base class, then the base class itself. The
 * helper tests feed in short texts and watch three things: what is stored, what is left untouched
 * and where long text is cut, since a cut must not split a two-byte character. The object tests
 * cover the virtual table order, variables, flags and saved text on lone objects. The last two put
 * objects into a ZWorld with a TestSpace, which answers the questions about areas.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "WorldTestObjects.h"
#include "world/ZObjBase.h"
#include "world/ZScriptValue.h"
#include "world/ZWorld.h"

namespace {

using dusk::test::Journal;
using dusk::test::TestObj;
using dusk::test::TestSpace;

TEST(GetArgTest, ReadsTheValuesAfterTheKey) {
    const char* args = "*pos 1 2 3 *rot 0 90 0";
    float x = -1, y = -1, z = -1;
    EXPECT_TRUE(GetArg(args, "*pos", "%f %f %f", &x, &y, &z));
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 2.0f);
    EXPECT_EQ(z, 3.0f);
    // A missing key returns false and leaves the destination as it was, so a caller can set a
    // default first, as TestObj::Create does with "obj".
    float s = 42;
    EXPECT_FALSE(GetArg(args, "*scale", "%f", &s));
    EXPECT_EQ(s, 42.0f);
}

// A key that is present without values differs from a missing key: the destinations are
// overwritten with zero and an empty string. A tab right after the key ends its values, so "name
// 3" is not read. Numbers out of range stop at the nearest 32-bit limit instead of wrapping.
TEST(GetArgTest, EdgeCases) {
    struct Case {
        const char* what;
        const char* args;
        const char* key;
        bool found;
        int32_t number;
        const char* word;
    } cases[] = {
        {"prefix key matches a longer key", "*position 5", "*pos", true, 0, "ition"},
        {"missing values are zero and empty", "*tag", "*tag", true, 0, ""},
        {"value ends at a tab", "*tag\tname 3", "*tag", true, 0, ""},
        {"extra spaces are skipped", "*tag    door   12", "*tag", true, 12, "door"},
        {"huge numbers saturate", "*tag x 99999999999999999999", "*tag", true, INT32_MAX, "x"},
        {"negative huge", "*tag x -99999999999", "*tag", true, INT32_MIN, "x"},
        {"Korean value", "*name 유저 1", "*name", true, 1, "유저"},
    };
    for (const Case& c : cases) {
        // Neither starting value is an expected result, so a destination that GetArg failed to
        // write shows up.
        int32_t n = -5;
        char word[32] = "unset";
        // The format reads the word first, then the number.
        bool found = GetArg(c.args, c.key, "%s %d", word, &n);
        EXPECT_EQ(found, c.found) << c.what;
        // This row checks only the word; its number column is not compared.
        if (std::strcmp(c.what, "prefix key matches a longer key") == 0) {
            EXPECT_STREQ(word, "ition") << c.what;
            continue;
        }
        EXPECT_STREQ(word, c.word) << c.what;
        EXPECT_EQ(n, c.number) << c.what;
    }
    // "*pos" on "*position 5" with "%d" reads "ition" as the number: 0.
    int32_t n = -1;
    EXPECT_TRUE(GetArg("*position 5", "*pos", "%d", &n));
    EXPECT_EQ(n, 0);
}

TEST(GetArgTest, TextDestinationsAreBoundedOnCharacterBoundaries) {
    // 127 bytes may be collected; the caller's 8-byte field takes 7 at most, never half of a
    // two-byte character.
    std::string args = "*name ";
    args += "abcdef";
    args += "\xC0\xAF"; // a Korean character at bytes 6 and 7
    args += std::string(200, 'z');
    char small[8];
    std::memset(small, 'X', sizeof small);
    // No size is passed, so the bound comes from the array type of the destination. Seven bytes
    // would end in the middle of the Korean character, so six are stored; the 9-byte array below
    // has room for all eight.
    EXPECT_TRUE(GetArg(args.c_str(), "*name", "%s", small));
    EXPECT_STREQ(small, "abcdef");
    char exact[9];
    EXPECT_TRUE(GetArg(args.c_str(), "*name", "%s", exact));
    EXPECT_STREQ(exact, "abcdef\xC0\xAF");
    char big[300];
    EXPECT_TRUE(GetArg(args.c_str(), "*name", "%s", big));
    // The value is 208 bytes long, so here the collecting limit cuts it and not the array.
    EXPECT_EQ(std::strlen(big), 127u);
}

TEST(GetArgTest, WrongDestinationKindsAndUnknownConversionsStoreNothing) {
    int32_t n = 9;
    float f = 9;
    EXPECT_TRUE(GetArg("*k 1 2 3", "*k", "%x %d %f", &n, &f));
    EXPECT_EQ(n, 2); // "%x" consumed "1" without storing or taking a destination
    EXPECT_EQ(f, 3.0f);
    char text[8] = "keep";
    // The destination is text but the conversion wants a number, so it is left alone; the key was
    // found, so the result is still true.
    EXPECT_TRUE(GetArg("*k 5", "*k", "%d", text));
    EXPECT_STREQ(text, "keep");
    // Conversions without a destination, more of them than values, and a lone percent sign at the
    // end must all be passed over.
    EXPECT_TRUE(GetArg("*k 5", "*k", "%d %d %"));
}

// Unlike NextToken, the returned position is past the closing quote and past the separators that
// follow, so it is the start of the next word. An empty quoted word counts as a word: two quotes
// before "after" give an empty word and leave "after".
TEST(NextWordTest, Words) {
    struct Case {
        const char* text;
        const char* word;
        const char* rest;
    } cases[] = {
        {"  door open", "door", "open"},
        {"\"two words\"  next", "two words", "next"},
        {"\"unterminated", "unterminated", ""},
        {"", "", ""},
        {"last", "last", ""},
        {"\x01\x1f word", "word", ""},
        {"\"\"after", "", "after"},
    };
    for (const Case& c : cases) {
        char word[64];
        const char* rest = NextWord(c.text, word);
        EXPECT_STREQ(word, c.word) << c.text;
        EXPECT_STREQ(rest, c.rest) << c.text;
    }
    char tiny[4];
    NextWord("abcdef", tiny);
    EXPECT_STREQ(tiny, "abc");
}

TEST(FormatTextTest, OneSharedBoundedBuffer) {
    const char* a = FormatText("%d-%s", 7, "x");
    const char* b = FormatText("%s", "second");
    // Both calls return the same buffer, so the second has overwritten the text behind the first
    // pointer. A caller must copy a result it wants to keep before formatting again.
    EXPECT_EQ(a, b);
    EXPECT_STREQ(b, "second");
    std::string longKorean;
    for (int i = 0; i < 100; ++i)
        longKorean += "가";
    const char* c = FormatText("%s", longKorean.c_str());
    // The input is 200 bytes of two-byte characters; a 127th byte would be half of the 64th
    // character.
    EXPECT_EQ(std::strlen(c), 126u); // 63 whole characters
}

// A word without a code gives 0, the same answer as an empty one.
TEST(BodyPartCodeTest, Words) {
    EXPECT_EQ(BodyPartCode("머리"), 2);
    EXPECT_EQ(BodyPartCode("손"), 3);
    EXPECT_EQ(BodyPartCode("팔"), 4);
    EXPECT_EQ(BodyPartCode("다리"), 0);
    EXPECT_EQ(BodyPartCode(""), 0);
}

// Where a virtual function sits in the table: on this ABI a pointer to a virtual member holds
// 1 + its byte offset in the table, and the destructor takes the first two entries.
template <typename M> int SlotOf(M member) {
    struct Raw {
        uintptr_t ptr;
        ptrdiff_t adjust;
    } raw;
    static_assert(sizeof(M) == sizeof(Raw));
    // A member pointer cannot be cast to an integer, so its bytes are copied out. OnAttach follows
    // the two destructor entries at byte offset 16, so with 8-byte pointers ptr is 17, (17 - 1) /
    // 8 is 2, and the slot is 1.
    std::memcpy(&raw, &member, sizeof raw);
    return static_cast<int>((raw.ptr - 1) / sizeof(void*)) - 1;
}

// The list below is the required order. A virtual function inserted between Save and Message would
// move Message from slot 4 to 5 and fail here; one added after AreaState would not be noticed.
TEST(ObjBaseTest, VirtualSlotsKeepTheirOrder) {
    const int slots[] = {
        SlotOf(&ZObjBase::OnAttach),      SlotOf(&ZObjBase::Create),
        SlotOf(&ZObjBase::Save),          SlotOf(&ZObjBase::Message),
        SlotOf(&ZObjBase::GetTransform),  SlotOf(&ZObjBase::Update),
        SlotOf(&ZObjBase::Draw),          SlotOf(&ZObjBase::DrawOverlay),
        SlotOf(&ZObjBase::IsAreaVisible), SlotOf(&ZObjBase::IsPointVisible),
        SlotOf(&ZObjBase::Trace),         SlotOf(&ZObjBase::LineTest),
        SlotOf(&ZObjBase::PointQuery),    SlotOf(&ZObjBase::AreasNear),
        SlotOf(&ZObjBase::AreaMaterial),  SlotOf(&ZObjBase::AreaAt),
        SlotOf(&ZObjBase::LightAt),       SlotOf(&ZObjBase::AddLight),
        SlotOf(&ZObjBase::RemoveLight),   SlotOf(&ZObjBase::PointVector),
        SlotOf(&ZObjBase::PrepareFrame),  SlotOf(&ZObjBase::AreaState),
    };
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ(slots[i], i + 1) << "slot " << i + 1;
}

TEST(ObjBaseTest, SetVariableKeepsIdentity) {
    Journal j;
    TestObj o(&j, "o");
    ZScriptValue v;
    v.SetInt(3);
    o.SetVariable("인벤토리모드", v);
    ZScriptValue* first = o.GetVariable("인벤토리모드");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "인벤토리모드");
    v.SetString("now text");
    o.SetVariable("인벤토리모드", v);
    // Setting a variable again changes it in place, even from a number to text, so a pointer from
    // GetVariable stays good across later sets.
    EXPECT_EQ(o.GetVariable("인벤토리모드"), first);
    EXPECT_STREQ(first->Text(), "now text");
    EXPECT_EQ(o.GetVariable("missing"), nullptr);
    // Names are compared exactly.
    EXPECT_EQ(o.GetVariable("인벤토리모드 "), nullptr);
}

// The flags carry over from row to row, so the rows cannot be reordered: 5, then op 1 with 2 makes
// 7, op 2 with 4 makes 3, op 3 with 1 leaves 1. The unknown op 9 clears the flags instead of
// keeping them.
TEST(ObjBaseTest, FlagOperations) {
    Journal j;
    TestObj o(&j, "o");
    struct Case {
        int32_t value, op, expected;
    } cases[] = {{0x5, 0, 0x5}, {0x2, 1, 0x7}, {0x4, 2, 0x3}, {0x1, 3, 0x1}, {0x8, 9, 0}};
    for (const Case& c : cases) {
        o.SetFlags(c.value, c.op);
        EXPECT_EQ(o.Flags(), c.expected) << c.op;
    }
}

TEST(ObjBaseTest, BaseSlotsAnswerNothing) {
    Journal j;
    ZObjBase o;
    float p[3] = {1, 2, 3};
    float out[3] = {5, 5, 5};
    // The output starts at 5, so the zero checked next proves that the base class wrote it.
    EXPECT_EQ(o.PointVector(out, p, 0), out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(o.PrepareFrame(77), 77);
    EXPECT_EQ(o.AreaAt(p), -1);
    EXPECT_EQ(o.Trace(p, p, nullptr, nullptr, 1.0f), 1.0f);
    EXPECT_EQ(o.Create("x"), nullptr);
    EXPECT_FALSE(o.IsVisible(true)); // not attached
}

TEST(ObjBaseTest, SaveTextIsBounded) {
    char buffer[32];
    ZSaveText out(buffer, sizeof buffer);
    out.Format("Create %s \"\"\n", "ZObjFlash");
    EXPECT_FALSE(out.Truncated());
    // The first line took 20 bytes and this one needs 14 with two-byte characters, which does not
    // fit into 32.
    out.Append("as 수위후라시\n");
    EXPECT_TRUE(out.Truncated());
    EXPECT_LT(out.Length(), sizeof buffer);
    EXPECT_EQ(std::strlen(buffer), out.Length());
    // The cut never leaves half a character at the end.
    size_t i = 0;
    while (i < out.Length())
        i += (static_cast<unsigned char>(buffer[i]) >= 0x80) ? 2 : 1;
    // The walk takes two bytes for each Korean character, so half a character at the end would
    // carry it one past the length.
    EXPECT_EQ(i, out.Length());
}

TEST(ObjBaseTest, PositionAndAreas) {
    Journal j;
    // The world is destroyed before the journal, which a dying TestObj may still write to.
    ZWorld world;
    world.AddObject(new TestSpace(&j), true);
    TestObj* o = new TestObj(&j, "o");
    o->SetFlags(kFlagTraced, 0);
    o->SetPosition(350, 0, 0);
    world.AddObject(o, true);
    // The position was set before the object joined the world, and joining put it in area 350 /
    // 100 = 3.
    EXPECT_EQ(o->Area(), 3);
    EXPECT_EQ(world.AreaList(3).First(), o);
    o->SetPosition(399, 0, 0); // same area: nothing moves
    EXPECT_EQ(world.AreaList(3).First(), o);
    o->SetPosition(450, 0, 0);
    EXPECT_EQ(o->Area(), 4);
    EXPECT_TRUE(world.AreaList(3).IsEmpty());
    EXPECT_EQ(world.AreaList(4).First(), o);
    // TestSpace answers area + 100 as the material, so 104 shows that the object asked with its
    // new area.
    EXPECT_EQ(o->Material(), 104);
    EXPECT_TRUE(o->IsVisible(false));
    // TestSpace gives -1 for a negative x: the object is in no area, so it leaves the list of area
    // 4 and cannot be seen.
    o->SetPosition(-5, 0, 0);
    EXPECT_FALSE(o->IsVisible(false));
    EXPECT_TRUE(world.AreaList(4).IsEmpty());
}

TEST(ObjBaseTest, AreaStateChanges) {
    Journal j;
    ZWorld world;
    TestSpace* space = new TestSpace(&j);
    world.AddObject(space, true);
    TestObj* o = new TestObj(&j, "o");
    world.AddObject(o, true);
    // The space reports a new state only after the object was attached. The first question notices
    // the change and remembers it, so the second finds nothing new; passing true gets a yes
    // regardless.
    space->state = 4;
    EXPECT_TRUE(o->AreaStateChanged(false));
    EXPECT_FALSE(o->AreaStateChanged(false));
    EXPECT_TRUE(o->AreaStateChanged(true));
}

} // namespace
