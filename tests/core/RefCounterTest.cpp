#include "core/RefCounter.h"

#include <gtest/gtest.h>

#include "core/Ref.h"

namespace {

struct Plain : RefCounter {};

struct Holder : RefCounter {
    Ref<Plain> part = new Plain();
};

TEST(RefCounterTest, LiveCountFollowsEveryConstructionAndDestruction) {
    const int64_t before = RefCounter::LiveCount();
    {
        Ref<Holder> holder = new Holder();
        // The holder and its part.
        EXPECT_EQ(RefCounter::LiveCount(), before + 2);
        // A copy is an object of its own, sharing the part.
        Ref<Holder> copy = new Holder(*holder);
        EXPECT_EQ(RefCounter::LiveCount(), before + 3);
    }
    EXPECT_EQ(RefCounter::LiveCount(), before);

    // On the stack, never held: counted while in scope.
    {
        Plain local;
        EXPECT_EQ(RefCounter::LiveCount(), before + 1);
    }
    EXPECT_EQ(RefCounter::LiveCount(), before);
}

}  // namespace
