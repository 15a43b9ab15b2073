#include "core/RefCounter.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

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

std::vector<std::pair<RefCounter*, bool>>& Told() {
    static std::vector<std::pair<RefCounter*, bool>> told;
    return told;
}

void Note(RefCounter* object, bool born) {
    Told().emplace_back(object, born);
}

TEST(RefCounterTest, AnInstalledWatcherIsToldOfEveryBirthAndDeathUntilRemoved) {
    Told().clear();
    RefCounter::WatchLives(&Note);
    Holder* holder = new Holder();
    Plain* part = holder->part.Get();
    Ref<Holder> copy = new Holder(*holder);
    Holder* copied = copy.Get();
    delete holder;
    RefCounter::WatchLives(nullptr);
    copy = nullptr;

    // The holder's base is built before its part; the copy shares the part,
    // which outlives the holder; nothing is told once the watcher is gone.
    const std::vector<std::pair<RefCounter*, bool>> expected = {
        {holder, true}, {part, true}, {copied, true}, {holder, false}};
    EXPECT_EQ(Told(), expected);
}

}  // namespace
