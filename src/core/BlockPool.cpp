/*
 * Hands out entries by moving a cursor through the newest used block, and takes another block only
 * when that one is spent. Blocks sit on a used or a free list and keep the reference taken at
 * creation until the destructor releases them.
 */
#include "core/BlockPool.h"

#include <cassert>

#include "core/ByteBuffer.h"

static_assert(sizeof(ByteBuffer*) <= 8, "a block's link word must fit its header");

BlockPool::BlockPool(int32_t entrySize_, int32_t blockSize_) : entrySize(entrySize_), blockSize(blockSize_) {
    assert(entrySize > 0 && entrySize <= blockSize - kLinkBytes);
}

BlockPool::~BlockPool() {
    Recycle();
    FreeList(freeBlocks);
}

ByteBuffer*& BlockPool::Link(ByteBuffer* block) {
    return *reinterpret_cast<ByteBuffer**>(block->Data());
}

void BlockPool::FreeList(ByteBuffer* block) {
    while (block) {
        // Read before the release, which can reuse this same word for the buffer's own free list.
        ByteBuffer* next = Link(block);
        block->Release();
        --heldBlocks;
        block = next;
    }
}

void* BlockPool::Allocate() {
    if (entriesLeft == 0) {
        ByteBuffer* block = freeBlocks;
        if (block) {
            freeBlocks = Link(block);
        } else {
            block = ByteBuffer::Allocate(blockSize, false);
            block->AddRef();
            ++blockCount;
            ++heldBlocks;
        }
        Link(block) = usedBlocks;
        if (!usedBlocks) {
            usedTail = block;
        }
        usedBlocks = block;
        cursor = block->Data() + kLinkBytes;
        // Counts from the real capacity, which is rounded up: 4076 becomes 4096, so 16-byte
        // entries give 4088 / 16 = 255.
        entriesLeft = (block->Capacity() - kLinkBytes) / entrySize;
    }
    void* entry = cursor;
    cursor += entrySize;
    --entriesLeft;
    return entry;
}

void BlockPool::Recycle() {
    if (usedBlocks) {
        Link(usedTail) = freeBlocks;
        freeBlocks = usedBlocks;
        usedBlocks = nullptr;
        usedTail = nullptr;
    }
    entriesLeft = 0;
    cursor = nullptr;
}
