#pragma once

#include "core/Array.h"

// A flat array of (key, value) pairs searched from the newest pair backwards,
// for small tables where the latest entries are the likeliest. Duplicate keys
// are allowed: the newest pair of a key wins. With plain pointers the map
// holds no references; with counted keys or values (Ref, String) each pair
// holds one of each, released value first.
template <class K, class V>
class Map {
public:
    using Pair = RefPair<K, V>;

    // The value of the newest pair with this key, or the empty value.
    V Find(const K& key) const {
        for (int32_t i = pairs.Count() - 1; i >= 0; --i) {
            if (pairs[i].key == key) {
                return pairs[i].value;
            }
        }
        return V();
    }

    // Whether some pair has this key; for values that may legitimately be empty.
    bool Contains(const K& key) const {
        for (int32_t i = pairs.Count() - 1; i >= 0; --i) {
            if (pairs[i].key == key) {
                return true;
            }
        }
        return false;
    }

    // Appends without looking for an existing pair of the key.
    void Add(const K& key, const V& value) {
        Pair pair{};
        pair.key = key;
        pair.value = value;
        pairs.Append(pair);
    }

    // Empties the map but keeps its storage for reuse.
    void Clear() { pairs.SetCount(0); }

    int32_t Count() const { return pairs.Count(); }
    const Pair& operator[](int32_t i) const { return pairs[i]; }
    Pair& operator[](int32_t i) { return pairs[i]; }
    int32_t Capacity() const { return pairs.Capacity(); }

private:
    Array<Pair> pairs;
};
