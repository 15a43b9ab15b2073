#pragma once

#include <cstdint>

#include "core/Vector.h"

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

class Node;

// The octree of an octree container. Nothing fills it yet: every node
// would stay in the cell it is given to.
class NodeOctree : public Octree<Node*> {
public:
    NodeOctree() : Octree<Node*>(32, 0.001f, 0, 0.0005f) {}

    int32_t OctantMask(Node* const&, const Vector&) const override { return 0; }
};
