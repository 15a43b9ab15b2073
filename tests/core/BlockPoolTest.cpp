/*
 * Checks a pool that cuts fixed-size entries from larger blocks, and an object pool that draws on
 * such blocks. Block counts are worked out from how many entries fit a block, and Recycle must let
 * the same blocks serve the next round. The object pool hands out released objects before it cuts
 * fresh entries. The count of held blocks is shared by the process, so it is compared with a value
 * taken beforehand.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "core/Matrix.h"
#include "core/ObjectPool.h"

namespace {

TEST(BlockPoolTest, AFrameOfMatricesFillsWholeBlocksThatRecyclingReuses) {
    BlockPool pool(static_cast<int32_t>(sizeof(Matrix)));
    std::set<void*> first;
    for (int i = 0; i < 600; ++i) {
        Matrix* m = static_cast<Matrix*>(pool.Allocate());
        *m = IdentityMatrix;
        first.insert(m);
    }
    // 63 matrices to a block: 600 need 10.
    EXPECT_EQ(first.size(), 600u);
    EXPECT_EQ(pool.BlockCount(), 10);

    pool.Recycle();
    for (int i = 0; i < 600; ++i) {
        pool.Allocate();
    }
    EXPECT_EQ(pool.BlockCount(), 10);
}

TEST(BlockPoolTest, HeldBlocksFollowEveryPoolsPeakUntilThePoolIsFreed) {
    const int64_t before = BlockPool::HeldBlocks();
    {
        BlockPool pool(8);
        BlockPool other(8);
        // 511 entries of 8 bytes to a block.
        for (int i = 0; i < 600; ++i) {
            pool.Allocate();
        }
        other.Allocate();
        // Two blocks for the 600 entries, as one holds 511, and one for the other pool's single
        // entry.
        EXPECT_EQ(BlockPool::HeldBlocks(), before + 3);
        // A recycled pool reuses its blocks: the peak holds, never grows.
        pool.Recycle();
        pool.Allocate();
        EXPECT_EQ(BlockPool::HeldBlocks(), before + 3);
    }
    EXPECT_EQ(BlockPool::HeldBlocks(), before);
}

TEST(BlockPoolTest, EntriesDoNotOverlapAndStartAfterTheLinkWord) {
    BlockPool pool(8);
    uint8_t* previous = static_cast<uint8_t*>(pool.Allocate());
    // Starts at 1 because the first entry is already taken: 511 entries fill the block, and the
    // 512th below opens the second.
    for (int i = 1; i < 511; ++i) {
        uint8_t* next = static_cast<uint8_t*>(pool.Allocate());
        EXPECT_EQ(next, previous + 8);
        previous = next;
    }
    EXPECT_EQ(pool.BlockCount(), 1);
    pool.Allocate();
    EXPECT_EQ(pool.BlockCount(), 2);
}

struct Record {
    explicit Record(int v) : value(v) {}
    int value;
    double weight = 0.0;
};

TEST(ObjectPoolTest, ReleasedObjectsReturnNewestFirstBeforeFreshEntries) {
    ObjectPool<Record> pool;
    Record* a = pool.Take(1);
    Record* b = pool.Take(2);
    EXPECT_NE(a, b);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignof(Record), 0u);
    EXPECT_EQ(pool.TakeReleased(), nullptr);
    pool.Release(a);
    pool.Release(b);
    // The argument 3 has no effect here, because a reused object is not constructed again.
    EXPECT_EQ(pool.Take(3), b);
    // A reused object is handed back as it was released.
    EXPECT_EQ(b->value, 2);
    EXPECT_EQ(pool.Take(4), a);
    EXPECT_EQ(pool.ReleasedCount(), 0);
    Record* c = pool.Take(5);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    EXPECT_EQ(c->value, 5);
    EXPECT_EQ(pool.Blocks().BlockCount(), 1);
}

}  // namespace
