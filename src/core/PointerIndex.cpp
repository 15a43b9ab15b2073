#include "core/PointerIndex.h"

namespace {

// Addresses of heap records differ mostly in their middle bits: a
// multiplicative hash spreads them over the whole word, the top bits chosen.
size_t Spread(const void* key, size_t mask) {
    const uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
    return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

const PointerIndex::Slot* PointerIndex::Lookup(const void* key) const {
    if (slots.empty() || !key) {
        return nullptr;
    }
    const size_t mask = slots.size() - 1;
    for (size_t i = Spread(key, mask);; i = (i + 1) & mask) {
        const Slot& slot = slots[i];
        if (slot.key == key) {
            return &slot;
        }
        if (!slot.key) {
            return nullptr;
        }
    }
}

int32_t PointerIndex::Find(const void* key) const {
    const Slot* slot = Lookup(key);
    return slot ? slot->value : -1;
}

PointerIndex::Slot& PointerIndex::Place(const void* key) {
    const size_t mask = slots.size() - 1;
    size_t i = Spread(key, mask);
    while (slots[i].key && slots[i].key != key) {
        i = (i + 1) & mask;
    }
    return slots[i];
}

void PointerIndex::Grow() {
    // At most half full, so that every probe ends soon.
    if (static_cast<size_t>(count + 1) * 2 <= slots.size()) {
        return;
    }
    std::vector<Slot> old;
    old.swap(slots);
    slots.assign(old.empty() ? 64 : old.size() * 2, Slot{nullptr, 0});
    for (const Slot& slot : old) {
        if (slot.key) {
            Place(slot.key) = slot;
        }
    }
}

void PointerIndex::Set(const void* key, int32_t value) {
    if (!key) {
        return;
    }
    Grow();
    Slot& slot = Place(key);
    if (!slot.key) {
        slot.key = key;
        ++count;
    }
    slot.value = value;
}

bool PointerIndex::Add(const void* key, int32_t value) {
    if (!key) {
        return false;
    }
    Grow();
    Slot& slot = Place(key);
    if (slot.key) {
        return false;
    }
    slot.key = key;
    slot.value = value;
    ++count;
    return true;
}

void PointerIndex::Clear() {
    // The block goes too: a cleared table holds no memory.
    std::vector<Slot>().swap(slots);
    count = 0;
}
