/*
 * Pins down the ownership rules of Ref and Array: when a counted object dies, when two arrays
 * share a buffer, and when a buffer is replaced. Tracked objects write their names to a log as
 * they are destroyed, so the tests can compare the order of destruction as well as the counts.
 * Copying an Array copies a handle to the same buffer; appending within capacity is seen through
 * both handles, while growing past it moves the handle that grew. The last test bounds how often a
 * growing array changes buffers.
 */
#include "core/Array.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Ref.h"

namespace {

// An object that records its destruction in a shared log.
struct Tracked : RefCounter {
    Tracked(std::vector<std::string>* log_, const char* name_) : log(log_), name(name_) {}
    // The log is borrowed, so it must outlive the object. The tests declare it before the
    // references for this reason, as locals are destroyed in reverse order.
    ~Tracked() override { log->push_back(name); }
    std::vector<std::string>* log;
    std::string name;
};

TEST(Ref, CountsReferencesAndDestroysOnceAtZero) {
    std::vector<std::string> log;
    Tracked* object = new Tracked(&log, "a");
    // A new object has no holder yet; the first Ref brings the count to 1.
    EXPECT_EQ(object->GetRefCount(), 0);
    {
        Ref<Tracked> first(object);
        {
            Ref<Tracked> second = first;
            EXPECT_EQ(object->GetRefCount(), 2);
        }
        EXPECT_TRUE(log.empty());
        first.Assign(object);  // the object already held: count unchanged
        EXPECT_EQ(object->GetRefCount(), 1);
    }
    EXPECT_EQ(log, std::vector<std::string>{"a"});

    Ref<Tracked> held(new Tracked(&log, "b"));
    held.Assign(nullptr);
    EXPECT_EQ(held.Get(), nullptr);
    EXPECT_EQ(log.back(), "b");
}

TEST(Ref, ACopyStartsUncounted) {
    std::vector<std::string> log;
    Ref<Tracked> a(new Tracked(&log, "a")), b(a), c(a);
    Tracked* copy = new Tracked(*a);
    EXPECT_EQ(a->GetRefCount(), 3);
    // Had the count been copied along with the other fields, the copy would start at 3 and could
    // never fall to zero through its one holder.
    EXPECT_EQ(copy->GetRefCount(), 0);
    Ref<Tracked> holder(copy);
    EXPECT_EQ(copy->GetRefCount(), 1);
}

TEST(Ref, AssignTakesTheNewObjectBeforeDroppingTheOld) {
    // The old object alone keeps the new one alive.
    struct Holder : RefCounter {
        Ref<Holder> next;
    };
    Ref<Holder> ref(new Holder);
    ref->next = new Holder;
    Holder* inner = ref->next;
    // The inner object goes from one reference to two, then back to one as the old holder dies
    // with its next. Dropping the old first would take it to zero and leave ref with a destroyed
    // object.
    ref.Assign(inner);
    EXPECT_EQ(ref.Get(), inner);
    EXPECT_EQ(inner->GetRefCount(), 1);
}

TEST(Array, NullArrayIsEmpty) {
    Array<int> a;
    EXPECT_EQ(a.Count(), 0);
    a.Clear();
    EXPECT_EQ(a.GetBuffer(), nullptr);
}

TEST(Array, ReserveOnNullGivesOneHolder) {
    Array<int> a;
    a.Reserve(16);
    ASSERT_NE(a.GetBuffer(), nullptr);
    EXPECT_EQ(a.GetBuffer()->GetRefCount(), 1);
    EXPECT_EQ(a.Count(), 0);
}

TEST(Array, CopiesShareWithoutCopyOnWrite) {
    Array<int> a;
    a.Append(1);
    Array<int> b = a;
    b.Append(2);
    // The count belongs to the shared buffer and not to the handle, so a sees the element that b
    // appended.
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(a[1], 2);
    EXPECT_EQ(a.GetBuffer()->GetRefCount(), 2);
}

TEST(Array, ReserveOfASharedBufferCopiesReferencesOfAnUnsharedOneMovesThem) {
    std::vector<std::string> log;
    Ref<Tracked> x(new Tracked(&log, "x"));
    Array<Ref<Tracked>> a;
    a.Append(x);
    Array<Ref<Tracked>> b = a;
    ByteBuffer* old = a.GetBuffer();
    EXPECT_EQ(x->GetRefCount(), 2);

    b.Reserve(8192);
    // The three are x itself and one element in each of the two separate buffers.
    EXPECT_EQ(x->GetRefCount(), 3);
    EXPECT_EQ(a.GetBuffer(), old);
    EXPECT_EQ(old->GetRefCount(), 1);
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(b.Count(), 1);

    a.Reserve(8192);  // unshared: moved, no count changes
    EXPECT_EQ(x->GetRefCount(), 3);
    EXPECT_TRUE(log.empty());
}

TEST(Array, LastHolderDropsReferencesInIndexOrder) {
    std::vector<std::string> log;
    {
        Array<Ref<Tracked>> a;
        a.Append(new Tracked(&log, "first"));
        // A null reference between two objects must be passed over when the elements are dropped.
        a.Append(Ref<Tracked>());
        a.Append(new Tracked(&log, "second"));
        Array<Ref<Tracked>> shared = a;
        // Clearing one handle lets go of its share of the buffer; the elements stay, because a
        // still holds it.
        shared.Clear();
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

TEST(Array, PairsDropTheirValueBeforeTheirKey) {
    std::vector<std::string> log;
    using Pair = RefPair<Ref<Tracked>, Ref<Tracked>>;
    Array<Pair> pairs;
    for (const char* n : {"1", "2", "3"}) {
        Pair p;
        p.key = new Tracked(&log, (std::string("k") + n).c_str());
        p.value = new Tracked(&log, (std::string("v") + n).c_str());
        pairs.Append(p);
    }
    // Shrinking drops elements from the end backwards, so pair 3 goes before pair 2. The local p
    // has already ended in each round, which leaves the array as the sole owner.
    pairs.SetCount(1);
    EXPECT_EQ(log, (std::vector<std::string>{"v3", "k3", "v2", "k2"}));
    pairs.Clear();
    EXPECT_EQ(log.back(), "k1");
    EXPECT_EQ(log[log.size() - 2], "v1");
}

TEST(Array, ResizeOfPlainValues) {
    Array<uint8_t> a;
    a.Resize(12);
    EXPECT_EQ(a.GetBuffer()->GetRefCount(), 1);
    EXPECT_EQ(a.Length(), 12);
    EXPECT_GE(a.Capacity(), 1024);
    for (uint8_t byte : a) {
        EXPECT_EQ(byte, 0);
    }
    ByteBuffer* buffer = a.GetBuffer();
    const int32_t capacity = a.Capacity();
    // Shrinking changes the length and keeps the block, so the old buffer address and capacity
    // still hold.
    a.Resize(4);
    EXPECT_EQ(a.GetBuffer(), buffer);
    EXPECT_EQ(a.Capacity(), capacity);

    // Beyond the capacity of a shared buffer only the resizing handle moves.
    a[0] = 7;
    Array<uint8_t> b = a;
    b.Resize(capacity + 1);
    EXPECT_NE(b.GetBuffer(), buffer);
    EXPECT_EQ(b[0], 7);
    // This is the last element after growing to capacity + 1, and new elements read as zero.
    EXPECT_EQ(b[capacity], 0);
    EXPECT_EQ(a.Length(), 4);
    EXPECT_EQ(a.GetBuffer()->GetRefCount(), 1);
}

TEST(Array, AppendAnElementOfTheSameArrayWhileGrowing) {
    std::vector<std::string> log;
    Array<Ref<Tracked>> a;
    a.Append(new Tracked(&log, "x"));
    // Capacity is in bytes, so it is divided by the element size: 1024 bytes would hold 128
    // references of 8 bytes.
    const int32_t fits = a.Capacity() / static_cast<int32_t>(sizeof(Ref<Tracked>));
    while (a.Count() < fits) {
        a.Append(a[0]);
    }
    a.Append(a[0]);  // grows: the appended element lived in the old buffer
    EXPECT_EQ(a.Count(), fits + 1);
    EXPECT_EQ(a[fits].Get(), a[0].Get());
    EXPECT_EQ(a[0]->GetRefCount(), fits + 1);
}

TEST(Array, RemoveAndInsertKeepOrder) {
    Array<int> a;
    for (int i = 0; i < 5; ++i) {
        a.Append(i);
    }
    // 0 1 2 3 4 becomes 0 2 3 4, and then 9 0 2 3 4 after the insert. Find returns an index, and
    // the value 3 happens to sit at index 3.
    a.RemoveAt(1);
    a.Insert(0, 9);
    EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{9, 0, 2, 3, 4}));
    EXPECT_EQ(a.Find(3), 3);
    EXPECT_EQ(a.Find(1), -1);
}

}  // namespace

TEST(Array, FillingALargeArrayMovesItABoundedNumberOfTimes) {
    // Growing a kilobyte at a time would move a 400 KB array some 400 times.
    struct Filled {
        const char* how;
        std::function<void(Array<int32_t>&, int32_t)> add;
    };
    const Filled ways[] = {
        {"Append", [](Array<int32_t>& a, int32_t i) { a.Append(i); }},
        {"SetCount", [](Array<int32_t>& a, int32_t i) { a.SetCount(i + 1); a[i] = i; }},
    };
    for (const Filled& way : ways) {
        Array<int32_t> a;
        int32_t moves = 0;
        const ByteBuffer* last = nullptr;
        for (int32_t i = 0; i < 100000; ++i) {
            way.add(a, i);
            // A changed address counts as a move, including the first allocation. Doubling from
            // 1024 bytes would pass the final 400,000 after nine steps, so 30 leaves room for
            // gentler growth but not for a fixed step.
            if (a.GetBuffer() != last) {
                ++moves;
                last = a.GetBuffer();
            }
        }
        EXPECT_LT(moves, 30) << way.how;
        EXPECT_EQ(a.Count(), 100000) << way.how;
        EXPECT_EQ(a[99999], 99999) << way.how;
        EXPECT_EQ(a.Capacity() % ByteBuffer::kBlock, 0) << way.how;
    }
}
