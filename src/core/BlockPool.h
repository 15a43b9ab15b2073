#pragma once

#include <cstdint>

class ByteBuffer;

// Fixed-size entries cut from large blocks, for storage that lives one frame
// or one step: entries are never freed one by one; the whole pool is
// recycled at once and its blocks reused. Blocks are byte buffers whose first
// word links them into the pool's used or free list; a block holds
// (capacity - 8) / entry size entries.
class BlockPool {
public:
    static constexpr int32_t kBlockSize = 4076;

    explicit BlockPool(int32_t entrySize, int32_t blockSize = kBlockSize);
    // Frees every block, used or free.
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // The next entry, from a recycled block before a new one.
    void* Allocate();
    // Every entry handed out becomes invalid; the next allocation starts a
    // fresh block.
    void Recycle();

    int32_t EntrySize() const { return entrySize; }
    // Blocks the pool has taken from the allocator so far (used or free).
    int32_t BlockCount() const { return blockCount; }
    // The blocks every pool holds (used or free): each pool's rise to the
    // most entries it ever handed out at once, less those freed with a pool.
    static int64_t HeldBlocks() { return heldBlocks; }

private:
    // Room for the link word at the start of every block.
    static constexpr int32_t kLinkBytes = 8;

    static ByteBuffer*& Link(ByteBuffer* block);
    static void FreeList(ByteBuffer* block);

    uint8_t* cursor = nullptr;
    int32_t entriesLeft = 0;
    int32_t entrySize;
    int32_t blockSize;
    ByteBuffer* freeBlocks = nullptr;
    ByteBuffer* usedBlocks = nullptr;
    // The oldest used block, so the used list joins the free list in one step.
    ByteBuffer* usedTail = nullptr;
    int32_t blockCount = 0;
    static inline int64_t heldBlocks = 0;
};
