/*
 * Checks how reference-counted byte buffers are sized, pooled, reused and given back. A buffer
 * comes from Allocate or Wrap with a count of 0, so a test takes a reference first and then
 * releases it to send the buffer back. Small blocks then wait in a free list that the whole
 * process shares, which is why the fixture empties it before a test and some tests empty it again
 * between cases. Buffers that must stay out of the list are parked in the fixture with one
 * reference until the test ends.
 */
#include "core/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The pool is process-wide: each test starts by draining the free list so
// that its expectations about which block comes back hold.
class ByteBufferTest : public ::testing::Test {
protected:
    // A request for one byte fits whatever block is waiting, so each round takes one off the list
    // until none is left. Tests also call this midway to get an empty list again; the blocks
    // simply join those already held.
    void SetUp() override {
        while (ByteBuffer::FreeBlockCount() > 0) {
            ByteBuffer* b = ByteBuffer::Allocate(1, false);
            // Hold on to whatever the pool hands out until the test ends.
            b->AddRef();
            held.push_back(b);
        }
    }
    // Drops the one reference taken for each held block. Small ones go back to the free list, so
    // the next test has to drain it again.
    void TearDown() override {
        for (ByteBuffer* b : held) {
            b->Release();
        }
    }
    std::vector<ByteBuffer*> held;
};

TEST_F(ByteBufferTest, AllocationSizesRoundToWholeKilobytes) {
    EXPECT_EQ(ByteBuffer::Allocate(0, false), nullptr);

    // Sizes are rounded up to the next multiple of 1024: 1025 gives 2048 and 4097 gives 5120. A
    // negative size gets the smallest block, while 0 gives no buffer at all.
    struct Case {
        int32_t size;
        int32_t capacity;
    } cases[] = {{1, 1024}, {-5, 1024}, {256, 1024}, {1024, 1024}, {1025, 2048}, {4096, 4096}, {4097, 5120}, {5000, 5120}};
    for (const Case& c : cases) {
        // Takes away the block released by the previous case, so that this one cannot be served
        // with it.
        SetUp();
        ByteBuffer* b = ByteBuffer::Allocate(c.size, false);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Capacity(), c.capacity) << c.size;
        EXPECT_EQ(b->Length(), 0);
        EXPECT_EQ(b->GetRefCount(), 0);
        // The first byte is 0 even though no zero fill was asked for.
        EXPECT_EQ(b->Data()[0], 0);
        // The count starts at 0, so a reference must be taken before Release can bring it back to
        // 0 and give the block up.
        b->AddRef();
        b->Release();
    }
}

// 4096 is the largest capacity that is pooled. One byte more rounds to 5120, and that block leaves
// no trace in the free list.
TEST_F(ByteBufferTest, LargeBlocksGoBackToTheHeapSmallOnesToTheFreeList) {
    ByteBuffer* big = ByteBuffer::Allocate(4097, false);
    big->AddRef();
    big->Release();
    EXPECT_EQ(ByteBuffer::FreeBlockCount(), 0);

    ByteBuffer* small = ByteBuffer::Allocate(4096, false);
    small->AddRef();
    small->Release();
    EXPECT_EQ(ByteBuffer::FreeBlockCount(), 1);
}

TEST_F(ByteBufferTest, FreeListIsSortedAndNewestEqualFirst) {
    ByteBuffer* k1 = ByteBuffer::Allocate(1000, false);
    ByteBuffer* k3 = ByteBuffer::Allocate(3000, false);
    // The larger block is released first, so the list must sort by capacity for the requests below
    // to find the right ones.
    k3->AddRef();
    k3->Release();
    k1->AddRef();
    k1->Release();
    // 2000 takes the 3072 block and leaves the 1024 one; 100 takes the 1024.
    EXPECT_EQ(ByteBuffer::Allocate(2000, false), k3);
    EXPECT_EQ(ByteBuffer::Allocate(100, false), k1);

    ByteBuffer* a = k1;
    // Both earlier blocks are handed out by now, so this is a new one with the same capacity as a,
    // 1024.
    ByteBuffer* b = ByteBuffer::Allocate(10, false);
    a->AddRef();
    b->AddRef();
    a->Release();
    b->Release();
    EXPECT_EQ(ByteBuffer::Allocate(10, false), b);
    EXPECT_EQ(ByteBuffer::Allocate(10, false), a);
    // These came out of the pool with a count of 0; the reference taken here is the one TearDown
    // drops.
    for (ByteBuffer* taken : {a, b, k3}) {
        taken->AddRef();
        held.push_back(taken);
    }
}

TEST_F(ByteBufferTest, AReleasedBlockServesEveryRequestItFitsWithItsCapacityKept) {
    // Requests of each size take the smallest released block that fits,
    // whatever order the blocks were released in.
    struct Case {
        int32_t request;
        int32_t capacity;
    } cases[] = {{1, 1024}, {1024, 1024}, {1025, 2048}, {2500, 3072}, {3073, 4096}, {4096, 4096}};
    for (const Case& c : cases) {
        SetUp();
        ByteBuffer* blocks[4];
        // blocks[k] has a capacity of (k + 1) * 1024. They are made from the largest down, so that
        // a smaller request never finds a larger block to reuse, and released from the smallest
        // up.
        for (int32_t k = 3; k >= 0; --k) {
            blocks[k] = ByteBuffer::Allocate((k + 1) * 1024, false);
        }
        for (ByteBuffer* b : blocks) {
            b->AddRef();
            b->Release();
        }
        ByteBuffer* given = ByteBuffer::Allocate(c.request, false);
        // Turns the capacity back into an index: a request for 2500 needs 3072, and 3072 / 1024 -
        // 1 is blocks[2].
        EXPECT_EQ(given, blocks[c.capacity / 1024 - 1]) << c.request;
        EXPECT_EQ(given->Capacity(), c.capacity) << c.request;
        EXPECT_EQ(ByteBuffer::FreeBlockCount(), 3) << c.request;
        given->AddRef();
        held.push_back(given);
    }
    // With only a smaller block released, a fresh one is made.
    SetUp();
    ByteBuffer* small = ByteBuffer::Allocate(1000, false);
    small->AddRef();
    small->Release();
    ByteBuffer* fresh = ByteBuffer::Allocate(2000, false);
    EXPECT_NE(fresh, small);
    EXPECT_EQ(fresh->Capacity(), 2048);
    // With an argument, only the waiting blocks of that capacity are counted.
    EXPECT_EQ(ByteBuffer::FreeBlockCount(1024), 1);
    fresh->AddRef();
    fresh->Release();
}

TEST_F(ByteBufferTest, EachFreeListKeepsAMegabyteAndGivesTheRestBack) {
    for (const int32_t capacity : {1024, 3072}) {
        const int32_t kept = ByteBuffer::kPoolKeep / capacity;
        std::vector<ByteBuffer*> blocks;
        // Takes 50 more than the list may keep, all at once, so that the releases below run past
        // the limit.
        for (int32_t i = 0; i < kept + 50; ++i) {
            blocks.push_back(ByteBuffer::Allocate(capacity, false));
            blocks.back()->AddRef();
        }
        for (ByteBuffer* b : blocks) {
            // The first kept releases fill the list and the last 50 blocks are freed. From here on
            // only pointers below index kept still refer to live buffers.
            b->Release();
        }
        EXPECT_EQ(ByteBuffer::FreeBlockCount(capacity), kept) << capacity;
        // What is kept is handed out again, the newest first.
        ByteBuffer* again = ByteBuffer::Allocate(capacity, false);
        EXPECT_EQ(again, blocks[static_cast<size_t>(kept - 1)]) << capacity;
        again->AddRef();
        again->Release();
        SetUp();
    }

    static const char text[] = "w";
    const int kept = ByteBuffer::kPoolKeep / static_cast<int>(sizeof(ByteBuffer));
    std::vector<ByteBuffer*> wrappers;
    // SetUp does not drain waiting wrappers. Any left by earlier tests are used up first here, so
    // the final count is still exactly the limit.
    for (int i = 0; i < kept + 50; ++i) {
        wrappers.push_back(ByteBuffer::Wrap(text, 1));
        wrappers.back()->AddRef();
    }
    for (ByteBuffer* w : wrappers) {
        w->Release();
    }
    EXPECT_EQ(ByteBuffer::FreeWrapperCount(), kept);
}

TEST_F(ByteBufferTest, ZeroFillOfAReusedBlockClearsItsWholeCapacity) {
    ByteBuffer* b = ByteBuffer::Allocate(2048, false);
    std::memset(b->Data(), 0xAB, 2048);
    b->AddRef();
    b->Release();
    // Asks for 10 bytes but gets the 2048 block, so clearing only the requested part would leave
    // 0xAB from byte 10 on.
    ByteBuffer* again = ByteBuffer::Allocate(10, true);
    ASSERT_EQ(again, b);
    for (int i = 0; i < again->Capacity(); ++i) {
        ASSERT_EQ(again->Data()[i], 0) << i;
    }
    again->AddRef();
    again->Release();
}

TEST_F(ByteBufferTest, WrappersAreRecycled) {
    static const char text[] = "hello";
    EXPECT_EQ(ByteBuffer::Wrap(nullptr, 5), nullptr);
    EXPECT_EQ(ByteBuffer::Wrap(text, 0), nullptr);
    // A wrapper points at the caller's bytes without copying them, so they must outlive it; static
    // arrays do.
    ByteBuffer* w = ByteBuffer::Wrap(text, 5);
    EXPECT_TRUE(w->IsWrapper());
    EXPECT_EQ(w->Data(), reinterpret_cast<const uint8_t*>(text));
    w->AddRef();
    w->Release();
    static const char other[] = "xy";
    ByteBuffer* again = ByteBuffer::Wrap(other, 2);
    EXPECT_EQ(again, w);
    EXPECT_EQ(again->Data(), reinterpret_cast<const uint8_t*>(other));
    EXPECT_EQ(again->Length(), 2);
    again->AddRef();
    again->Release();
}

TEST_F(ByteBufferTest, PoolHeldBytesCountWaitingBlocksAndWrappersOnly) {
    // Wrappers may already be waiting here, so the figures are compared with this start value and
    // not with 0.
    const int64_t empty = ByteBuffer::PoolHeldBytes();
    const int64_t live = RefCounter::LiveCount();
    ByteBuffer* block = ByteBuffer::Allocate(3000, false);
    block->AddRef();
    // Handed out: nothing more waits.
    EXPECT_EQ(ByteBuffer::PoolHeldBytes(), empty);
    block->Release();
    const int64_t oneBlock = ByteBuffer::PoolHeldBytes() - empty;
    // 3000 rounds to 3072; the rest of the figure, under 64 bytes, is what the block costs beyond
    // its capacity.
    EXPECT_GE(oneBlock, 3072);
    EXPECT_LT(oneBlock, 3072 + 64);
    // A waiting block is still constructed, so it stays among the live objects.
    EXPECT_EQ(RefCounter::LiveCount(), live + 1);

    // 5000 rounds to 5120, too large for the pool, so its release changes neither the waiting
    // bytes nor the live count.
    ByteBuffer* big = ByteBuffer::Allocate(5000, false);
    big->AddRef();
    big->Release();
    EXPECT_EQ(ByteBuffer::PoolHeldBytes() - empty, oneBlock);
    EXPECT_EQ(RefCounter::LiveCount(), live + 1);

    // Taken again, the block leaves the pool's figure.
    ByteBuffer* again = ByteBuffer::Allocate(3000, false);
    EXPECT_EQ(again, block);
    EXPECT_EQ(ByteBuffer::PoolHeldBytes(), empty);
    held.push_back(again);
    again->AddRef();
}

// Writes its id to the log when destroyed, which shows both that it died and in which order. The
// log must outlive the object.
struct Counted : RefCounter {
    explicit Counted(std::vector<int>* log_, int id_) : log(log_), id(id_) {}
    ~Counted() override { log->push_back(id); }
    std::vector<int>* log;
    int id;
};

TEST_F(ByteBufferTest, ReleaseReferencesSkipsNullsAndDestroysInOrder) {
    std::vector<int> destroyed;
    Counted* a = new Counted(&destroyed, 1);
    Counted* b = new Counted(&destroyed, 2);
    Counted* kept = new Counted(&destroyed, 3);
    a->AddRef();
    b->AddRef();
    kept->AddRef();
    // The second reference lets this object survive the list: its count goes from 2 to 1.
    kept->AddRef();
    ByteBuffer* list = ByteBuffer::Allocate(64, true);
    RefCounter** slots = reinterpret_cast<RefCounter**>(list->Data());
    slots[0] = a;
    slots[1] = nullptr;
    slots[2] = kept;
    slots[3] = b;
    // The length is in bytes, not in slots: four pointers are 32 bytes where a pointer takes 8.
    list->SetLength(4 * sizeof(RefCounter*));
    ByteBuffer::ReleaseReferences(list);
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
    EXPECT_EQ(kept->GetRefCount(), 1);
    kept->Release();
    // ReleaseReferences gives up what the slots refer to but leaves the list buffer itself to its
    // user, who returns it here.
    list->AddRef();
    list->Release();
}

#ifndef NDEBUG
// The second Release finds the count already at 0. EXPECT_DEATH runs the block in a child process,
// so this process and its pool live on.
TEST_F(ByteBufferTest, DoubleReleaseIsCaughtInDebugBuilds) {
    EXPECT_DEATH(
        {
            ByteBuffer* b = ByteBuffer::Allocate(10, false);
            b->AddRef();
            b->Release();
            b->Release();
        },
        "released more often");
}
#endif

}  // namespace
