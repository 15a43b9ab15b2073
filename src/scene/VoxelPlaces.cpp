/*
 * Copies the positions, radii and flags of the nodes filed in a grid's cells into flat arrays, and
 * tests runs of them against a sphere. Read numbers the places cell after cell in the grid's own
 * order, so one Reached call can span neighbouring cells along x. The copies do not follow the
 * nodes: once one moves, changes radius or changes cell, Read has to run again before Reached is
 * asked. The overflow list is not copied.
 */
#include "scene/VoxelPlaces.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "scene/Node.h"
#include "scene/VoxelGrid.h"

void VoxelPlaces::Read(const VoxelGrid& grid) {
    const int32_t cells = grid.CellCount();
    starts.SetCount(cells + 1);
    int32_t total = 0;
    for (int32_t c = 0; c < cells; ++c) {
        // Running totals: three cells with 3, 0 and 10 nodes give starts 0, 3, 3 and 13. Cell c
        // owns the places from starts[c] up to, but not including, starts[c + 1], which is an
        // empty range for an empty cell.
        starts[c] = total;
        total += grid.cells[c].count + grid.cells[c].more.Count();
    }
    starts[cells] = total;
    xs.SetCount(total + kPadding);
    ys.SetCount(total + kPadding);
    zs.SetCount(total + kPadding);
    radii.SetCount(total + kPadding);
    kids.SetCount(total);
    flags.SetCount(total);
    float* x = xs.Data();
    float* y = ys.Data();
    float* z = zs.Data();
    float* r = radii.Data();
    Node** kid = kids.Data();
    uint32_t* flag = flags.Data();
    int32_t i = 0;
    const auto add = [&](Node* node) {
        const Vector at = node->WorldPosition();
        x[i] = at.x;
        y[i] = at.y;
        z[i] = at.z;
        r[i] = node->radius;
        kid[i] = node;
        flag[i] = node->flags;
        ++i;
    };
    for (int32_t c = 0; c < cells; ++c) {
        const VoxelCell& cell = grid.cells[c];
        // The order in which the cell's own walk meets them.
        for (int32_t k = cell.count - 1; k >= 0; --k) {
            add(cell.slots[k]);
        }
        for (int32_t k = cell.more.Count() - 1; k >= 0; --k) {
            add(cell.more[k]);
        }
    }
    // A radius that is not a number fails every test.
    for (int32_t k = total; k < total + kPadding; ++k) {
        x[k] = 0.0f;
        y[k] = 0.0f;
        z[k] = 0.0f;
        r[k] = NAN;
    }
}

// Bit i of the answer stands for place begin + i, so a run may hold no more places than the word
// has bits. The comparison is strict: spheres that just touch are not reported.
uint32_t VoxelPlaces::Reached(int32_t begin, int32_t end, const Vector& centre, float radius) const {
    const float* x = xs.Data();
    const float* y = ys.Data();
    const float* z = zs.Data();
    const float* r = radii.Data();
    uint32_t bits = 0;
#if defined(__SSE2__)
    // Four at a time, each lane with the operations of the one-by-one test
    // below in its order: the same bits.
    const __m128 cx = _mm_set1_ps(centre.x);
    const __m128 cy = _mm_set1_ps(centre.y);
    const __m128 cz = _mm_set1_ps(centre.z);
    const __m128 own = _mm_set1_ps(radius);
    for (int32_t i = begin, shift = 0; i < end; i += 4, shift += 4) {
        const __m128 reach = _mm_add_ps(_mm_loadu_ps(r + i), own);
        const __m128 dx = _mm_sub_ps(_mm_loadu_ps(x + i), cx);
        const __m128 dy = _mm_sub_ps(_mm_loadu_ps(y + i), cy);
        const __m128 dz = _mm_sub_ps(_mm_loadu_ps(z + i), cz);
        const __m128 apart = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        bits |= static_cast<uint32_t>(_mm_movemask_ps(_mm_cmplt_ps(apart, _mm_mul_ps(reach, reach)))) << shift;
    }
    // The lanes past the end read the next places (or the padding).
    const int32_t count = end - begin;
    // Six places take two rounds of four, so bits 6 and 7 belong to places outside the run and the
    // mask 63 removes them.
    return count < kRun ? bits & ((1u << count) - 1u) : bits;
#else
    for (int32_t i = begin; i < end; ++i) {
        const float reach = r[i] + radius;
        const float dx = x[i] - centre.x;
        const float dy = y[i] - centre.y;
        const float dz = z[i] - centre.z;
        bits |= static_cast<uint32_t>(reach * reach > dx * dx + dy * dy + dz * dz) << (i - begin);
    }
    return bits;
#endif
}
