#pragma once

#include <cstdint>

#include "core/BitField.h"

// A BitField seen as a width x height grid, row after row: the cell of
// column x, row y is bit x + y x width. Every operation that builds a grid
// first takes the source's size and clears itself; neighbourhoods are
// clipped to the grid.
class BitGrid : public BitField {
public:
    BitGrid() = default;
    BitGrid(int32_t width, int32_t height);

    int32_t Width() const { return width; }
    int32_t Height() const { return height; }
    // Sizes the grid and clears every cell.
    void SetGridSize(int32_t newWidth, int32_t newHeight);

    bool Cell(int32_t x, int32_t y) const { return Get(x + y * width); }
    void SetCell(int32_t x, int32_t y, bool value) { Put(x + y * width, value); }
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    void Offset(const BitGrid& source, int32_t dx, int32_t dy);
    // Cells set in the source with a clear source cell in their neighbourhood.
    void Edge(const BitGrid& source, int32_t radius, bool diamond);
    // Cells set in the source whose whole neighbourhood is set.
    void Erode(const BitGrid& source, int32_t radius, bool diamond);
    // Shape 1 diamond, 2 cross, 3 disc, anything else the square.
    void Dilate(const BitGrid& source, int32_t radius, int32_t shape);
    // Moves the region of set source cells 4-connected to (x, y) from the
    // source into this grid. Only connectivity 1 is carried out.
    void ExtractConnected(BitGrid& source, int32_t x, int32_t y, int32_t connectivity);
    // The smallest |dx| + |dy| that brings a set cell of this grid onto a set
    // cell of the other; 2147483647 (and both offsets so) when there is none.
    int32_t NearestOffset(const BitGrid& other, int32_t& dx, int32_t& dy) const;
    // The columns and rows of the set cells' bounds; false for an empty grid.
    bool Bounds(int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const;

    void Print(Console& log) const;

private:
    void TakeSizeOf(const BitGrid& source);
    bool Neighbourhood(const BitGrid& source, int32_t x, int32_t y, int32_t radius, bool diamond, bool wanted) const;

    int32_t width = 0;
    int32_t height = 0;
};
