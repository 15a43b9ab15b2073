#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/BoundingBox.h"
#include "core/Vector.h"

class Node;
struct RayQuery;

// One cell of a voxel grid: its box (the cell grown by the grid's margin on
// every side), eight nodes inline and, once those are taken, a list of the
// rest. Plain pointers: the container's kid list holds the nodes.
struct VoxelCell {
    static constexpr int32_t kSlots = 8;

    BoundingBox box;
    Node* slots[kSlots];
    int32_t count;
    // Used only while all eight slots are taken; empty (no buffer) otherwise.
    Array<Node*> more;

    // Whether the sphere lies inside the cell's box.
    bool Holds(const Vector& centre, float radius) const;
    void Put(Node* node);
    // Takes the node out: the last of the more-list, else the last slot,
    // fills its place. False when the cell does not hold it.
    bool Take(const Node* node);
};

// A loose uniform grid of cells over a container's small kids: a node is
// filed in the cell that holds its centre when its whole sphere fits that
// cell's box, otherwise in the one overflow list. Each filed node keeps its
// cell in its cell field (null for the overflow list).
struct VoxelGrid {
    // More cells than this make the cells larger instead, so that a scene
    // of huge extent cannot take all memory for its grid.
    static constexpr int32_t kMaxCells = 1 << 16;
    // The most cells asked for along one axis; a longer row is not covered
    // (its far kids overflow).
    static constexpr int32_t kMaxRow = 1 << 20;

    Vector min = ZeroVector;
    Vector max = ZeroVector;
    Vector cellSize = ZeroVector;
    // 1 / size per axis; 0 for an axis whose size is not positive, whose
    // one cell every node then falls in.
    Vector inverseSize = ZeroVector;
    int32_t xCount = 0;
    int32_t zCount = 0;
    int32_t yCount = 0;
    Array<VoxelCell> cells;
    float margin = 0.0f;
    Array<Node*> overflow;

    // Lays out the cells around the centre (counts capped by kMaxRow and, by
    // growing the cells, their product by kMaxCells) and
    // gives each its box; no node is filed.
    void Layout(const Vector& centre, const Vector& size, float grow, int32_t x, int32_t y, int32_t z);
    // Files the node by its centre and radius: the cell, or null for the
    // overflow list. The node's cell field is set either way.
    VoxelCell* Insert(Node* node, const Vector& position, float radius);
    // Takes the node out of its cell or of the overflow list.
    void Remove(Node* node);
    // Releases the cells and the overflow list.
    void Clear();

    VoxelCell& CellAt(int32_t x, int32_t y, int32_t z) { return cells[x + xCount * (y + yCount * z)]; }
    const VoxelCell& CellAt(int32_t x, int32_t y, int32_t z) const { return cells[x + xCount * (y + yCount * z)]; }
    int32_t CellCount() const { return xCount * yCount * zCount; }
    // The cell index along an axis: the truncation of value x inverse size,
    // pinned far outside the grid for values that an integer cannot hold.
    static int32_t IndexOf(float offset, float inverse);
};

// Walks a ray through a voxel grid: the overflow list once, then every cell
// of the block that covers the ray clipped to the grid, z outermost, whose
// box the ray enters before the query's nearest hit.
class VoxelRayWalker {
public:
    VoxelRayWalker(const RayQuery& ray_, RayQuery& query_) : ray(ray_), query(query_) {}
    virtual ~VoxelRayWalker() = default;

    // The OR of the visits' answers.
    bool Walk(const VoxelGrid& grid);
    // Casts into the nodes; true on a nearer hit.
    virtual bool Visit(Node* const* nodes, int32_t count, const RayQuery& ray, RayQuery& query) = 0;

protected:
    const RayQuery& ray;
    RayQuery& query;
};
