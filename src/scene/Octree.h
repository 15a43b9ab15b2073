#pragma once

#include <cstdint>

#include "core/Vector.h"

template <class T>
class Octree;

// One cell of an octree: its box, its eight children (one per octant, null
// when absent) and the items it keeps itself.
template <class T>
struct OctCell {
    OctCell() = default;
    OctCell(const OctCell&) = delete;
    OctCell& operator=(const OctCell&) = delete;
    // Deletes the children (each its own first), then the items.
    ~OctCell() {
        for (OctCell*& child : children) {
            delete child;
            child = nullptr;
        }
        delete[] items;
    }

    // Puts the item into this cell or below it, splitting a full leaf while
    // the depth budget allows (a budget of 0 sets no limit).
    void Insert(const T& item, const Octree<T>& tree, int32_t depth);
    // Moves the split point to the lower side of every axis too thin to
    // divide, narrowing the octant mask to match.
    void Collapse(float minExtent);

    OctCell* parent = nullptr;
    // The cell's place in its parent; -1 for the root.
    int32_t octant = -1;
    int32_t split = 0;
    Vector minimum = ZeroVector;
    Vector maximum = ZeroVector;
    Vector middle = ZeroVector;
    OctCell* children[8] = {};
    // One bit per octant that may hold a child.
    int32_t childMask = 0xFF;
    T* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

// An octree: its own root cell, and how it splits.
template <class T>
class Octree : public OctCell<T> {
public:
    Octree(int32_t maxItems_, float minExtent_, int32_t maxDepth_, float tolerance_)
        : maxItems(maxItems_), minExtent(minExtent_), maxDepth(maxDepth_), tolerance(tolerance_) {}
    virtual ~Octree() = default;

    // The octants an item overlaps around a cell's centre.
    virtual int32_t OctantMask(const T& item, const Vector& middle) const = 0;

    // Items a cell keeps before it splits.
    int32_t maxItems;
    // A cell is not split along an axis shorter than this.
    float minExtent;
    // The depth budget of an insertion; 0 sets no limit.
    int32_t maxDepth;
    // Added to an item's extent when its octants are decided.
    float tolerance;
};

template <class T>
void OctCell<T>::Collapse(float minExtent) {
    int32_t mask = 0xFF;
    if (maximum.x - middle.x < minExtent) {
        middle.x = minimum.x;
        mask = 0xAA;
    }
    if (maximum.y - middle.y < minExtent) {
        middle.y = minimum.y;
        mask &= 0xCC;
    }
    if (maximum.z - middle.z < minExtent) {
        middle.z = minimum.z;
        mask &= 0xF0;
    }
    childMask = mask == 0x80 ? 0 : mask;
}

template <class T>
void OctCell<T>::Insert(const T& item, const Octree<T>& tree, int32_t depth) {
    auto append = [this, &tree](const T& value) {
        if (count == capacity) {
            const int32_t first = tree.maxItems < 4 ? 2 : tree.maxItems / 2;
            const int32_t growth = tree.maxItems < 8 ? 2 : tree.maxItems / 4;
            const int32_t grown = capacity == 0 ? first : capacity + growth;
            T* larger = new T[grown];
            for (int32_t i = 0; i < count; ++i) {
                larger[i] = items[i];
            }
            delete[] items;
            items = larger;
            capacity = grown;
        }
        items[count++] = value;
    };
    if (!split) {
        if (count < tree.maxItems || depth == 1 || childMask == 0) {
            append(item);
            return;
        }
        // Split: the former items go down again in their stored order.
        T* former = items;
        const int32_t formerCount = count;
        items = nullptr;
        count = 0;
        capacity = 0;
        split = 1;
        for (int32_t i = 0; i < formerCount; ++i) {
            Insert(former[i], tree, depth);
        }
        delete[] former;
    }
    const int32_t mask = tree.OctantMask(item, middle) & childMask;
    if (!mask) {
        append(item);
        return;
    }
    for (int32_t k = 0; k < 8; ++k) {
        if (!(mask & (1 << k))) {
            continue;
        }
        if (!children[k]) {
            OctCell* child = new OctCell();
            child->parent = this;
            child->octant = k;
            child->minimum = {k & 1 ? middle.x : minimum.x, k & 2 ? middle.y : minimum.y, k & 4 ? middle.z : minimum.z};
            child->maximum = {k & 1 ? maximum.x : middle.x, k & 2 ? maximum.y : middle.y, k & 4 ? maximum.z : middle.z};
            child->middle = {(child->minimum.x + child->maximum.x) * 0.5f, (child->minimum.y + child->maximum.y) * 0.5f,
                             (child->minimum.z + child->maximum.z) * 0.5f};
            child->Collapse(tree.minExtent);
            children[k] = child;
        }
        children[k]->Insert(item, tree, depth > 0 ? depth - 1 : 0);
    }
}

class Node;

// The octree of an octree container. Nothing fills it yet: every node
// would stay in the cell it is given to.
class NodeOctree : public Octree<Node*> {
public:
    NodeOctree() : Octree<Node*>(32, 0.001f, 0, 0.0005f) {}

    int32_t OctantMask(Node* const&, const Vector&) const override { return 0; }
};
