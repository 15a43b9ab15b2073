/*
 * Sorts nodes into a loose uniform grid of overlapping boxes and walks a ray through it. Layout
 * has to come first, since Insert takes its cell index from the minimum, counts and inverse sizes
 * derived there. Insert leaves the chosen cell's address in the node and Remove follows it back,
 * so the cell array must stay put while nodes are filed. Walk visits the overflow list before the
 * cells, and reads the query's distance afresh at each box test, so that a hit already found rules
 * out farther cells.
 */
#include "scene/VoxelGrid.h"

#include <cmath>

#include "core/RayQuery.h"
#include "scene/Node.h"

namespace {

// Serves twice in Walk: direction components this small are never divided by, and the clipped
// stretch may end this much before it starts.
constexpr float kEpsilon = 5e-8f;
// Far outside any grid, and still an integer.
constexpr float kFarIndex = 1.0e9f;

// Takes the node out of a list, the last entry filling its place; a list
// left empty gives up its buffer.
bool TakeFrom(Array<Node*>& list, const Node* node) {
    const int32_t place = list.Find(const_cast<Node*>(node));
    if (place < 0) {
        return false;
    }
    const int32_t last = list.Count() - 1;
    list[place] = list[last];
    list.SetCount(last);
    if (list.IsEmpty()) {
        list.Clear();
    }
    return true;
}

float Axis(const Vector& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

}  // namespace

// Inclusive at both ends. Along one axis, with cells 2 wide and a margin of 1, the first box runs
// from -1 to 3 past the grid's minimum, so a radius of 1.5 fits at 1.5 but not at 1.9. A NaN fails
// the test, which sends the node to the overflow list.
bool VoxelCell::Holds(const Vector& centre, float radius) const {
    return box.min.x <= centre.x - radius && box.min.y <= centre.y - radius && box.min.z <= centre.z - radius &&
           box.max.x >= centre.x + radius && box.max.y >= centre.y + radius && box.max.z >= centre.z + radius;
}

void VoxelCell::Put(Node* node) {
    if (count < kSlots) {
        slots[count++] = node;
    } else {
        more.Append(node);
    }
}

bool VoxelCell::Take(const Node* node) {
    for (int32_t i = count - 1; i >= 0; --i) {
        if (slots[i] != node) {
            continue;
        }
        // The slots must stay full while the extra list has entries, because Walk looks at that
        // list only when count equals kSlots. With eight slots and two extras, taking slot 3 moves
        // the last extra there and leaves eight and one.
        if (!more.IsEmpty()) {
            slots[i] = more.Last();
            more.SetCount(more.Count() - 1);
            if (more.IsEmpty()) {
                more.Clear();
            }
        } else {
            --count;
            slots[i] = slots[count];
            slots[count] = nullptr;
        }
        return true;
    }
    return TakeFrom(more, node);
}

int32_t VoxelGrid::IndexOf(float offset, float inverse) {
    const float index = offset * inverse;
    // Written as a negation so that NaN lands here too and gives 0. Truncation also sends offsets
    // less than one cell below the minimum to index 0: with cells 2 wide, -0.5 becomes -0.25 and
    // then 0, and Insert's Holds test decides whether the margin covers the node.
    if (!(index > -kFarIndex)) {
        return index != index ? 0 : -static_cast<int32_t>(kFarIndex);
    }
    return index < kFarIndex ? static_cast<int32_t>(index) : static_cast<int32_t>(kFarIndex);
}

void VoxelGrid::Layout(const Vector& centre, const Vector& size, float grow, int32_t x, int32_t y, int32_t z) {
    cellSize = size;
    int32_t counts[3] = {x, y, z};
    for (int32_t& count : counts) {
        count = count < 1 ? 1 : (count > kMaxRow ? kMaxRow : count);
    }
    float* sizes[3] = {&cellSize.x, &cellSize.y, &cellSize.z};
    for (int axis = 0; axis < 3; ++axis) {
        // An axis without a usable size has one cell that holds everything.
        if (!(*sizes[axis] > 0.0f) || !std::isfinite(*sizes[axis])) {
            *sizes[axis] = 0.0f;
            counts[axis] = 1;
        }
    }
    // Too many cells: the longest row's cells double until they fit.
    while (static_cast<int64_t>(counts[0]) * counts[1] * counts[2] > kMaxCells) {
        int axis = 0;
        for (int a = 1; a < 3; ++a) {
            if (counts[a] > counts[axis]) {
                axis = a;
            }
        }
        // Rounding up keeps the row at least as long as before: 5 cells of 2 span 10, 3 cells of 4
        // span 12. Counts of 100 x 100 x 100 end as 25 x 50 x 50, or 62500 cells.
        counts[axis] = (counts[axis] + 1) / 2;
        *sizes[axis] *= 2.0f;
    }
    xCount = counts[0];
    yCount = counts[1];
    zCount = counts[2];
    margin = grow;
    inverseSize = {cellSize.x > 0.0f ? 1.0f / cellSize.x : 0.0f, cellSize.y > 0.0f ? 1.0f / cellSize.y : 0.0f,
                   cellSize.z > 0.0f ? 1.0f / cellSize.z : 0.0f};
    const Vector half = {static_cast<float>(xCount) * cellSize.x * 0.5f, static_cast<float>(yCount) * cellSize.y * 0.5f,
                         static_cast<float>(zCount) * cellSize.z * 0.5f};
    min = centre - half;
    max = centre + half;
    cells.Clear();
    cells.SetCount(CellCount());
    const Vector reach = {margin, margin, margin};
    for (int32_t k = 0; k < zCount; ++k) {
        for (int32_t j = 0; j < yCount; ++j) {
            for (int32_t i = 0; i < xCount; ++i) {
                const Vector corner = min + Vector{static_cast<float>(i) * cellSize.x, static_cast<float>(j) * cellSize.y,
                                                   static_cast<float>(k) * cellSize.z};
                VoxelCell& cell = CellAt(i, j, k);
                cell.box.min = corner - reach;
                cell.box.max = corner + cellSize + reach;
            }
        }
    }
}

VoxelCell* VoxelGrid::Insert(Node* node, const Vector& position, float radius) {
    const int32_t x = IndexOf(position.x - min.x, inverseSize.x);
    const int32_t z = IndexOf(position.z - min.z, inverseSize.z);
    const int32_t y = IndexOf(position.y - min.y, inverseSize.y);
    if (x >= 0 && x < xCount && y >= 0 && y < yCount && z >= 0 && z < zCount) {
        VoxelCell& cell = CellAt(x, y, z);
        if (cell.Holds(position, radius)) {
            cell.Put(node);
            node->cell = &cell;
            return &cell;
        }
    }
    overflow.Append(node);
    node->cell = nullptr;
    return nullptr;
}

void VoxelGrid::Remove(Node* node) {
    if (node->cell) {
        static_cast<VoxelCell*>(node->cell)->Take(node);
    } else {
        TakeFrom(overflow, node);
    }
    node->cell = nullptr;
}

// The nodes' cell fields are not touched, so one that pointed into the cells must be set anew
// before Remove sees that node.
void VoxelGrid::Clear() {
    cells.Clear();
    overflow.Clear();
}

bool VoxelRayWalker::Walk(const VoxelGrid& grid) {
    bool result = false;
    if (!grid.overflow.IsEmpty()) {
        result = Visit(grid.overflow.Data(), grid.overflow.Count(), ray, query);
    }
    if (grid.cells.IsEmpty()) {
        return result;
    }
    const Vector& o = ray.origin;
    const Vector& d = ray.direction;
    float t0 = 0.0f;
    float t1 = query.distance;
    for (int axis = 0; axis < 3; ++axis) {
        const float oa = Axis(o, axis);
        const float da = Axis(d, axis);
        const float lo = Axis(grid.min, axis);
        const float hi = Axis(grid.max, axis);
        // Where the ray stands after the axes clipped so far. If that is already beyond the side
        // it would leave by, it cannot come back in. From 12 with direction -0.5 through a slab
        // from 0 to 10, t0 becomes 4 and exit 24.
        const float p = oa + t0 * da;
        float exit = 0.0f;
        if (da < -kEpsilon) {
            if (p < lo) {
                return result;
            }
            if (p > hi) {
                t0 = (hi - oa) / da;
            }
            exit = (lo - oa) / da;
        } else if (da > kEpsilon) {
            if (p > hi) {
                return result;
            }
            if (p < lo) {
                t0 = (lo - oa) / da;
            }
            exit = (hi - oa) / da;
        } else {
            continue;
        }
        t1 = std::isinf(t1) || exit < t1 ? exit : t1;
    }
    // Also stops a ray that is not a number.
    if (!(t0 <= t1 + kEpsilon)) {
        return result;
    }
    const Vector p0 = o + d * t0;
    const Vector p1 = o + d * t1;
    const int32_t counts[3] = {grid.xCount, grid.yCount, grid.zCount};
    const Vector& inverse = grid.inverseSize;
    int32_t first[3];
    int32_t end[3];
    for (int axis = 0; axis < 3; ++axis) {
        const float a = Axis(p0, axis);
        const float b = Axis(p1, axis);
        const float lo = a < b ? a : b;
        const float hi = a < b ? b : a;
        const float base = Axis(grid.min, axis);
        // The boxes reach a margin beyond their cells, so the range is widened by it. With cells
        // of 2, a margin of 1 and a stretch from 3.5 to 5 past the minimum, from is 1 and to is 3.
        const int32_t from = VoxelGrid::IndexOf(lo - base - grid.margin, Axis(inverse, axis));
        const int32_t to = VoxelGrid::IndexOf(hi - base + grid.margin, Axis(inverse, axis));
        first[axis] = from > 0 ? from : 0;
        end[axis] = to >= counts[axis] ? counts[axis] : to + 1;
    }
    for (int32_t z = first[2]; z < end[2]; ++z) {
        for (int32_t y = first[1]; y < end[1]; ++y) {
            for (int32_t x = first[0]; x < end[0]; ++x) {
                const VoxelCell& cell = grid.CellAt(x, y, z);
                if (cell.count == 0 || !cell.box.RayTest(ray, query.distance)) {
                    continue;
                }
                // The visit stands left of the || so that an earlier hit cannot short-circuit it.
                result = Visit(cell.slots, cell.count, ray, query) || result;
                if (cell.count == VoxelCell::kSlots && !cell.more.IsEmpty()) {
                    result = Visit(cell.more.Data(), cell.more.Count(), ray, query) || result;
                }
            }
        }
    }
    return result;
}
