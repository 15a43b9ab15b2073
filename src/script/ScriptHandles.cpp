/*
 * Turns engine pointers into 32-bit handles and back through two structures that must agree: the
 * entries, indexed by slot, and a hash table from address to slot. Of records a thing in both, and
 * Forget removes it from both, whether called directly or by the destruction callback set up when
 * the buckets are first made. Freed slots wait on a list threaded through nextFree until NewSlot
 * gives them out again.
 */
#include "script/ScriptHandles.h"

#include <cstdlib>
#include <cstring>

#include "core/ByteBuffer.h"
#include "core/DestructionWatch.h"
#include "object/Object.h"

namespace {

using ScriptHandles::Table::Entry;
using ScriptHandles::Table::entries;
using ScriptHandles::Table::entryCount;
using ScriptHandles::Table::kSlotBits;
using ScriptHandles::Table::kSlotMask;

// A slot whose generation is used up is retired, so no handle is ever made
// twice, and the top generation is never given, so no handle reads as -1.
constexpr uint32_t kLastGeneration = (1u << (32 - kSlotBits)) - 2;

uint32_t entryCapacity = 0;
// Head of the free list. 0 can end it because slot 0 is never given out.
uint32_t freeSlot = 0;
int32_t live = 0;

// Open addressing from a thing's address to its slot; 0 marks an empty
// bucket. Removal shifts the run back, so there are no tombstones.
uint32_t* buckets = nullptr;
// The bucket count less one. The count is a power of two, so masking wraps a probe from the last
// bucket to the first.
uint32_t bucketMask = 0;

// The shifts and the multiplication spread the whole address into the low bits, the ones the mask
// keeps.
uint32_t Hash(const void* thing) {
    uint64_t x = reinterpret_cast<uintptr_t>(thing);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<uint32_t>(x) & bucketMask;
}

void Watch(const void* thing) {
    ScriptHandles::Forget(thing);
}

// The entry's thing must be set already, since it is what gets hashed, and a bucket must be empty
// or the probe would not end.
void InsertBucket(uint32_t slot) {
    uint32_t b = Hash(entries[slot].thing);
    while (buckets[b]) {
        b = (b + 1) & bucketMask;
    }
    buckets[b] = slot;
}

void GrowBuckets() {
    const uint32_t oldSize = buckets ? bucketMask + 1 : 0;
    uint32_t* old = buckets;
    const uint32_t size = oldSize ? oldSize * 2 : 1024;
    buckets = static_cast<uint32_t*>(std::calloc(size, sizeof(uint32_t)));
    bucketMask = size - 1;
    for (uint32_t b = 0; b < oldSize; ++b) {
        if (old[b]) {
            // The wider mask changes where a thing belongs, so slots are inserted afresh, not
            // copied.
            InsertBucket(old[b]);
        }
    }
    std::free(old);
    if (!DestructionWatch::installed) {
        DestructionWatch::Install(&Watch);
    }
}

// The bucket holding the thing, or -1.
int64_t FindBucket(const void* thing) {
    if (!buckets) {
        return -1;
    }
    uint32_t b = Hash(thing);
    while (const uint32_t slot = buckets[b]) {
        if (entries[slot].thing == thing) {
            return b;
        }
        b = (b + 1) & bucketMask;
    }
    return -1;
}

// If A and B both hash to 5, they sit in 5 and 6. Emptying 5 alone would hide B, as a search stops
// at the first empty bucket, so the rest of the run is lifted and inserted again.
void RemoveBucket(uint32_t b) {
    buckets[b] = 0;
    uint32_t next = (b + 1) & bucketMask;
    while (const uint32_t slot = buckets[next]) {
        buckets[next] = 0;
        InsertBucket(slot);
        next = (next + 1) & bucketMask;
    }
}

uint32_t NewSlot() {
    if (freeSlot) {
        const uint32_t slot = freeSlot;
        freeSlot = entries[slot].nextFree;
        return slot;
    }
    // Slot numbers must fit the handle's low bits; past that the answer is 0, which Of passes on
    // as a null handle.
    if (entryCount > kSlotMask) {
        return 0;
    }
    if (entryCount >= entryCapacity) {
        entryCapacity = entryCapacity ? entryCapacity * 2 : 1024;
        entries = static_cast<Entry*>(std::realloc(entries, entryCapacity * sizeof(Entry)));
    }
    // Generation 0 is only a start: Of raises it to 1 before the first handle is made.
    entries[entryCount] = Entry{nullptr, 0, 0, 0};
    return entryCount++;
}

uint32_t HandleOf(uint32_t slot) {
    // Slot 5 in generation 3 gives 3 * 4194304 + 5 = 12582917.
    return entries[slot].generation << kSlotBits | slot;
}

// The slot of a live handle, or 0.
uint32_t LiveSlot(uint32_t handle) {
    const Entry* e = ScriptHandles::Table::Live(handle);
    return e ? static_cast<uint32_t>(e - entries) : 0;
}

}  // namespace

namespace ScriptHandles {

Table::Entry* Table::entries = nullptr;
uint32_t Table::entryCount = 1;

uint32_t Of(const void* thing, uint8_t kind) {
    if (!thing) {
        return 0;
    }
    const int64_t b = FindBucket(thing);
    if (b >= 0) {
        if (entries[buckets[b]].kind == kind) {
            return HandleOf(buckets[b]);
        }
        // Two live things never share an address: the one recorded (a
        // description, which tells no one when it goes) is gone.
        Forget(thing);
    }
    // Kept at most half full.
    if (!buckets || static_cast<uint32_t>(live + 1) * 2 > bucketMask + 1) {
        // With 1024 buckets, the 513th thing doubles them, since 513 * 2 is over 1024.
        GrowBuckets();
    }
    const uint32_t slot = NewSlot();
    if (!slot) {
        return 0;
    }
    Entry& e = entries[slot];
    e.thing = thing;
    e.kind = kind;
    // Handles of the slot's former thing stop matching from here on.
    ++e.generation;
    InsertBucket(slot);
    ++live;
    return HandleOf(slot);
}

uint32_t Find(const void* thing) {
    const int64_t b = thing ? FindBucket(thing) : -1;
    return b >= 0 ? HandleOf(buckets[b]) : 0;
}

ScriptNativeHandler GetNative(uint32_t handle) {
    return reinterpret_cast<ScriptNativeHandler>(Get(handle, HandleKind::kNative));
}

void AddRef(uint32_t handle) {
    const uint32_t slot = LiveSlot(handle);
    if (!slot) {
        return;
    }
    const Entry& e = entries[slot];
    if (e.kind == HandleKind::kObject) {
        const_cast<Object*>(static_cast<const Object*>(e.thing))->AddRef();
    } else if (e.kind == HandleKind::kBuffer) {
        const_cast<ByteBuffer*>(static_cast<const ByteBuffer*>(e.thing))->AddRef();
    }
}

void Release(uint32_t handle) {
    const uint32_t slot = LiveSlot(handle);
    if (!slot) {
        return;
    }
    const Entry& e = entries[slot];
    if (e.kind == HandleKind::kObject) {
        const_cast<Object*>(static_cast<const Object*>(e.thing))->Release();
    } else if (e.kind == HandleKind::kBuffer) {
        const_cast<ByteBuffer*>(static_cast<const ByteBuffer*>(e.thing))->Release();
    }
}

void Forget(const void* thing) {
    const int64_t b = FindBucket(thing);
    if (b < 0) {
        return;
    }
    const uint32_t slot = buckets[b];
    RemoveBucket(static_cast<uint32_t>(b));
    Entry& e = entries[slot];
    e.thing = nullptr;
    // Kind 0 makes the old handles read null at once, before the slot is used again.
    e.kind = 0;
    --live;
    // The generation has 10 bits, so the last one given is 1022. A slot forgotten in it stays off
    // the free list.
    if (e.generation < kLastGeneration) {
        e.nextFree = freeSlot;
        freeSlot = slot;
    }
}

int32_t Count() {
    return live;
}

}  // namespace ScriptHandles
