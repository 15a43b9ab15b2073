#pragma once

#include <cstdint>
#include <vector>

// The triangles one octree walk has met, each with a run of numbers the
// walker keeps for it (where its findings start, and how many). An open
// addressed table: it starts on the stack and moves to the heap only for a
// walk that meets very many, so a pair collision allocates nothing, and a
// lookup does not grow with the number already met.
class MetTriangles {
public:
    struct Entry {
        int32_t number;
        int32_t first;
        int32_t count;
    };

    MetTriangles() {
        for (Entry& slot : local) {
            slot.number = kFree;
        }
    }
    MetTriangles(const MetTriangles&) = delete;
    MetTriangles& operator=(const MetTriangles&) = delete;

    // The entry of a triangle met before, or null.
    const Entry* Find(int32_t number) const {
        for (uint32_t at = Hash(number);; at = (at + 1) & mask) {
            const Entry& slot = slots[at];
            if (slot.number == number) {
                return &slot;
            }
            if (slot.number == kFree) {
                return nullptr;
            }
        }
    }

    // Adds a triangle not met before.
    void Add(int32_t number, int32_t first, int32_t count) {
        if (2 * (used + 1) > static_cast<int32_t>(mask + 1)) {
            Grow();
        }
        Place({number, first, count});
        ++used;
    }

private:
    static constexpr int32_t kFree = -1;
    static constexpr uint32_t kOnStack = 512;

    uint32_t Hash(int32_t number) const { return (static_cast<uint32_t>(number) * 2654435761u) & mask; }

    void Place(const Entry& entry) {
        uint32_t at = Hash(entry.number);
        while (slots[at].number != kFree) {
            at = (at + 1) & mask;
        }
        slots[at] = entry;
    }

    void Grow() {
        std::vector<Entry> former(slots, slots + mask + 1);
        heap.assign(2 * former.size(), Entry{kFree, 0, 0});
        slots = heap.data();
        mask = static_cast<uint32_t>(heap.size()) - 1;
        for (const Entry& entry : former) {
            if (entry.number != kFree) {
                Place(entry);
            }
        }
    }

    Entry local[kOnStack];
    std::vector<Entry> heap;
    Entry* slots = local;
    uint32_t mask = kOnStack - 1;
    int32_t used = 0;
};
