#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "core/Array.h"
#include "core/BlockPool.h"

// Objects of one class kept for reuse: released objects wait in an array and
// are handed out again newest first; only when none waits is a fresh entry
// cut from the blocks. A released object is still constructed: the taker
// sets it up anew. Objects are never destroyed one by one; the pool's blocks
// are freed with it, so objects left in them must own nothing that needs
// their destructor.
template <class T>
class ObjectPool {
public:
    ObjectPool() : blocks(EntrySize()) {}
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // The newest released object, or null when none waits.
    T* TakeReleased() {
        const int32_t count = released.Count();
        if (count == 0) {
            return nullptr;
        }
        T* object = released[count - 1];
        released.SetCount(count - 1);
        if (count == 1) {
            released.Clear();
        }
        return object;
    }
    // A released object when one waits, else a new one built in a fresh entry.
    template <class... Args>
    T* Take(Args&&... args) {
        if (T* object = TakeReleased()) {
            return object;
        }
        ++made;
        return new (blocks.Allocate()) T(std::forward<Args>(args)...);
    }
    void Release(T* object) { released.Append(object); }

    int32_t ReleasedCount() const { return released.Count(); }
    // Every object the pool has built, in use or waiting.
    int32_t MadeCount() const { return made; }
    const BlockPool& Blocks() const { return blocks; }

private:
    // Entries keep the class's alignment.
    static int32_t EntrySize() {
        const int32_t align = static_cast<int32_t>(alignof(T));
        return (static_cast<int32_t>(sizeof(T)) + align - 1) / align * align;
    }

    BlockPool blocks;
    Array<T*> released;
    int32_t made = 0;
};
