#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Vector.h"

class Node;
struct VoxelGrid;

// The filed kids of a voxel grid as one collision pass reads them: each
// kid's place, radius and flags copied out once, cell by cell in the order
// the grid's own walk meets them (each cell's kids last to first), so that a
// body turns most of the kids of the cells around it away without reading a
// node. Kept column by column, so that the sphere test runs over several
// kids at once.
class VoxelPlaces {
public:
    // Reads every kid filed in the grid's cells; the overflow list is not
    // read.
    void Read(const VoxelGrid& grid);

    // The places of the cells from first to last of a row of the grid (the
    // row's index times its length): one run.
    int32_t RunBegin(int32_t row, int32_t first) const { return starts[row + first]; }
    int32_t RunEnd(int32_t row, int32_t last) const { return starts[row + last + 1]; }
    // The places from begin to end whose spheres the sphere reaches, as the
    // sphere test of a kid met in the cells decides it: one bit each, from
    // the bit of begin up; at most 32 places.
    uint32_t Reached(int32_t begin, int32_t end, const Vector& centre, float radius) const;

    Node* Kid(int32_t i) const { return kids[i]; }
    // The kid's flags as the pass left them: a body the pass has parked
    // takes no further part, and its node need not be read to learn that.
    // Bits are only taken away while a pass runs, so a kid these turn away
    // the node's own flags would turn away too.
    uint32_t Flags(int32_t i) const { return flags[i]; }
    void SetFlags(int32_t i, uint32_t value) { flags[i] = value; }

    // The places Reached tests at once.
    static constexpr int32_t kRun = 32;

private:
    // Past the last place, room for a whole group of four that no sphere
    // reaches.
    static constexpr int32_t kPadding = 4;

    Array<float> xs;
    Array<float> ys;
    Array<float> zs;
    Array<float> radii;
    Array<Node*> kids;
    Array<uint32_t> flags;
    // Where each cell's places begin, and the end.
    Array<int32_t> starts;
};
