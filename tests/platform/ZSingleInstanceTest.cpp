// One holder per name; a later instance calls it and is told it is not the first.
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/ZSingleInstance.h"

// Checks that one object at a time holds a name, that a second one only wakes the holder, and that
// the call is taken once. The process id in the names keeps test runs at the same time apart.
TEST(ZSingleInstance, TheFirstHoldsTheNameAndHearsTheOthers) {
    const std::string name = "test-" + std::to_string(getpid());
    ZSingleInstance first(name);
    ASSERT_TRUE(first.First());
    ASSERT_GE(first.WakeHandle(), 0);
    EXPECT_FALSE(first.TakeCalls());
    {
        ZSingleInstance second(name);
        EXPECT_FALSE(second.First());
        EXPECT_LT(second.WakeHandle(), 0);
    }
    EXPECT_TRUE(first.TakeCalls());
    EXPECT_FALSE(first.TakeCalls());
    ZSingleInstance other(name + "-other");
    EXPECT_TRUE(other.First());
}

TEST(ZSingleInstance, TheNameIsFreeAgainWhenTheHolderGoes) {
    const std::string name = "test-again-" + std::to_string(getpid());
    { ZSingleInstance holder(name); }
    // The holder was destroyed at the end of its block, which gave up the name.
    ZSingleInstance next(name);
    EXPECT_TRUE(next.First());
}
