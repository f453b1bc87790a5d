/*
 * Checks ZList, a list of pointers with optional string keys, together with ZHashMap and the typed
 * ZListOf. First and Next move a cursor kept in the list itself, so several tests remove entries
 * during a walk and check where it goes on. The entries are addresses of the tests' local values,
 * compared by address.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/ZList.h"
#include "foundation/ZListOf.h"

namespace {

// Uses the list's own cursor, so calling it inside another walk of the same list would disturb
// that walk.
std::vector<int*> Walk(ZList& list) {
    std::vector<int*> out;
    for (void* v = list.First(); v; v = list.Next())
        out.push_back(static_cast<int*>(v));
    return out;
}

TEST(ZListTest, HashUsesLengthModFourAndLowNibbleOfFirstByte) {
    struct Case {
        const char* key;
        // The length modulo 4 times 16, plus the nibble: "ZObjPlayer" has 10 characters, giving 2,
        // and Z is 0x5A, giving 10, so 2 * 16 + 10 = 42.
        int32_t hash;
    } cases[] = {{"", 0}, {"a", 17}, {"ZObjPlayer", 42}, {"A", 17}, {"abcd", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ZList::Hash(c.key), c.hash) << c.key;
}

TEST(ZListTest, DuplicateKeyShadowsOlderEntryUntilRemoved) {
    ZHashMap map;
    int a = 1, b = 2;
    map.Append(&a, "door");
    map.Append(&b, "door");
    EXPECT_EQ(map.Find("door"), &b);
    map.Remove(&b);
    EXPECT_EQ(map.Find("door"), &a);
    EXPECT_EQ(map.Find("Door"), nullptr);
}

TEST(ZListTest, RemovingCurrentEntryContinuesWithItsSuccessor) {
    ZList list(32, 0);
    int v[4] = {0, 1, 2, 3};
    for (int& x : v)
        list.Append(&x);
    std::vector<int> seen;
    for (void* p = list.First(); p; p = list.Next()) {
        int* x = static_cast<int*>(p);
        seen.push_back(*x);
        // Next must still give 2 after this removal, neither skipping it nor ending the walk.
        if (*x == 1)
            list.Remove(x);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Walk(list), (std::vector<int*>{&v[0], &v[2], &v[3]}));
}

// Unlike a removal further in, this one makes Next return null, so a loop that removes each entry
// it visits stops after one. Clear is the way to empty a list.
TEST(ZListTest, RemovingHeadUnderCursorEndsTheWalk) {
    ZList list(32, 0);
    int v[3] = {0, 1, 2};
    for (int& x : v)
        list.Append(&x);
    int visits = 0;
    for (void* p = list.First(); p; p = list.Next()) {
        ++visits;
        list.Remove(p);
    }
    EXPECT_EQ(visits, 1);
    EXPECT_EQ(Walk(list), (std::vector<int*>{&v[1], &v[2]}));
}

TEST(ZListTest, RemoveOnlyEntryAndClearLeaveAnEmptyReusableList) {
    ZList list(4, 64);
    int a = 0, b = 1;
    list.Append(&a, "a");
    list.Remove(&a);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.First(), nullptr);
    list.Append(&a, "a");
    list.Append(&b);
    list.Clear();
    EXPECT_EQ(list.Find("a"), nullptr);
    EXPECT_EQ(list.First(), nullptr);
    // The same pointer may be appended repeatedly; each time makes an entry of its own.
    for (int i = 0; i < 10; ++i)
        list.Append(&a);
    EXPECT_EQ(Walk(list).size(), 10u);
    list.Remove(&b); // absent: nothing happens
    EXPECT_EQ(Walk(list).size(), 10u);
}

TEST(ZListOfTest, TypedValuesAndKeysWithoutCasts) {
    struct Record {
        const char* name;
        int value;
    };
    Record a{"a", 1}, b{"b", 2}, a2{"a", 3};
    ZListOf<Record> list(4, 64);
    EXPECT_TRUE(list.IsEmpty());
    list.Append(&a, a.name);
    list.Append(&b, b.name);
    list.Append(&a2, a2.name);
    EXPECT_EQ(list.Find("a"), &a2); // newest first, as ZList
    EXPECT_EQ(list.Find("c"), nullptr);
    int sum = 0;
    for (Record* r = list.First(); r; r = list.Next()) {
        sum += r->value;
        if (r == &b)
            list.Remove(r);
    }
    // 1 + 2 + 3: removing b during the walk did not lose a2, which follows it.
    EXPECT_EQ(sum, 6);
    EXPECT_EQ(list.Find("b"), nullptr);
    list.Clear();
    EXPECT_EQ(list.First(), nullptr);

    const Record fixed{"k", 7};
    ZListOf<const Record> constant(4, 64);
    constant.Append(&fixed, fixed.name);
    EXPECT_EQ(constant.Find("k"), &fixed);
}

} // namespace
