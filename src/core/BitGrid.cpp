/*
 * Shifts, outlines, shrinks, grows and splits regions of a bit grid, and measures the distance
 * between two grids or the extent of one. The building operations size and clear this grid through
 * TakeSizeOf and then set cells from what they read in the source, so the source must be a
 * different object: clearing would otherwise wipe the input. Reading from the source and writing
 * here also keeps new cells from influencing later ones in the same pass.
 */
#include "core/BitGrid.h"

#include <climits>
#include <cstdlib>

#include "core/Array.h"
#include "core/Console.h"

BitGrid::BitGrid(int32_t newWidth, int32_t newHeight) {
    SetGridSize(newWidth, newHeight);
}

void BitGrid::SetGridSize(int32_t newWidth, int32_t newHeight) {
    // A negative side counts as 0, so two negative sides can't multiply into a positive cell
    // count.
    width = newWidth > 0 ? newWidth : 0;
    height = newHeight > 0 ? newHeight : 0;
    SetSize(width * height);
    ClearAll();
}

void BitGrid::TakeSizeOf(const BitGrid& source) {
    SetGridSize(source.width, source.height);
}

void BitGrid::Offset(const BitGrid& source, int32_t dx, int32_t dy) {
    TakeSizeOf(source);
    // The ranges hold the source cells whose target stays inside. With width 10, dx = 2 reads
    // columns 0 to 7 and writes 2 to 9, while dx = -2 reads 2 to 9 and writes 0 to 7. A shift of a
    // full side or more leaves the range empty.
    const int32_t y0 = dy < 0 ? -dy : 0;
    const int32_t y1 = dy > 0 ? height - dy : height;
    const int32_t x0 = dx < 0 ? -dx : 0;
    const int32_t x1 = dx > 0 ? width - dx : width;
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            if (source.Cell(x, y)) {
                SetCell(x + dx, y + dy, true);
            }
        }
    }
}

// Whether some cell of the clipped neighbourhood has the wanted state in the
// source; the scan stops at the first one.
bool BitGrid::Neighbourhood(const BitGrid& source, int32_t x, int32_t y, int32_t radius, bool diamond,
                            bool wanted) const {
    for (int32_t ny = y - radius; ny <= y + radius; ++ny) {
        // Positions outside the grid are skipped rather than taken as clear, so a region touching
        // the border gets no edge there and isn't eroded from that side.
        if (ny < 0 || ny >= height) {
            continue;
        }
        for (int32_t nx = x - radius; nx <= x + radius; ++nx) {
            if (nx < 0 || nx >= width) {
                continue;
            }
            if (diamond && std::abs(nx - x) + std::abs(ny - y) > radius) {
                continue;
            }
            if (source.Cell(nx, ny) == wanted) {
                return true;
            }
        }
    }
    return false;
}

void BitGrid::Edge(const BitGrid& source, int32_t radius, bool diamond) {
    TakeSizeOf(source);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Radius 0 looks only at the set cell itself, so it yields no edge.
            if (source.Cell(x, y) && Neighbourhood(source, x, y, radius, diamond, false)) {
                SetCell(x, y, true);
            }
        }
    }
}

void BitGrid::Erode(const BitGrid& source, int32_t radius, bool diamond) {
    TakeSizeOf(source);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // The exact complement of the test in Edge: for the same radius and diamond flag, each
            // set source cell lands in one of the two results.
            if (source.Cell(x, y) && !Neighbourhood(source, x, y, radius, diamond, false)) {
                SetCell(x, y, true);
            }
        }
    }
}

void BitGrid::Dilate(const BitGrid& source, int32_t radius, int32_t shape) {
    TakeSizeOf(source);
    const int32_t words = WordCount(Size());
    for (int32_t w = 0; w < words; ++w) {
        if (source.Word(w) == 0) {
            continue;  // 32 clear cells at once
        }
        // The last word may be partly used: with 40 cells, the second word stops at 40, not 64.
        const int32_t last = (w + 1) * 32 < Size() ? (w + 1) * 32 : Size();
        for (int32_t i = w * 32; i < last; ++i) {
            if (!source.Get(i)) {
                continue;
            }
            const int32_t x = i % width;
            const int32_t y = i / width;
            for (int32_t dy = -radius; dy <= radius; ++dy) {
                for (int32_t dx = -radius; dx <= radius; ++dx) {
                    bool inShape;
                    switch (shape) {
                        case 1: inShape = std::abs(dx) + std::abs(dy) <= radius; break;
                        case 2: inShape = dx == 0 || dy == 0; break;
                        // Using radius + 1 with a strict comparison rounds the disc outwards: at
                        // radius 3 the offset (3, 2) is in, as 13 < 16, and (3, 3) is out, as 18
                        // is not.
                        case 3: inShape = dx * dx + dy * dy < (radius + 1) * (radius + 1); break;
                        default: inShape = true; break;
                    }
                    if (inShape && Inside(x + dx, y + dy)) {
                        SetCell(x + dx, y + dy, true);
                    }
                }
            }
        }
    }
}

void BitGrid::ExtractConnected(BitGrid& source, int32_t x, int32_t y, int32_t connectivity) {
    TakeSizeOf(source);
    // This grid has already been sized and cleared, so the refusal leaves it empty and the source
    // unchanged.
    if (connectivity != 1) {
        Log() << "**ERR** " << "8-way extract connected not implemented yet!" << EndLine;
        return;
    }
    if (!Inside(x, y)) {
        return;
    }
    // An explicit stack: a large region would overflow the call stack if each
    // cell recursed into its neighbours.
    Array<int32_t> pending;
    pending.Append(x + y * width);
    SetCell(x, y, true);
    source.SetCell(x, y, false);
    while (pending.Count() > 0) {
        const int32_t cell = pending[pending.Count() - 1];
        // Pops the cell just read. Resize counts bytes, and shrinking keeps the buffer for later
        // pushes.
        pending.Resize(pending.Length() - static_cast<int32_t>(sizeof(int32_t)));
        const int32_t cx = cell % width;
        const int32_t cy = cell / width;
        const int32_t neighbours[4][2] = {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}};
        for (const auto& n : neighbours) {
            if (Inside(n[0], n[1]) && source.Cell(n[0], n[1])) {
                // Clearing the source cell as it is pushed, not when it is popped, marks it as
                // taken. A cell reached from several neighbours is therefore stacked once, and the
                // stack can't outgrow the grid.
                source.SetCell(n[0], n[1], false);
                SetCell(n[0], n[1], true);
                // Arrays grow to the exact size; a stack that may reach the
                // grid's size doubles instead, to stay linear.
                if (pending.Capacity() < pending.Length() + static_cast<int32_t>(sizeof(int32_t))) {
                    pending.Reserve(2 * pending.Capacity());
                }
                pending.Append(n[0] + n[1] * width);
            }
        }
    }
}

int32_t BitGrid::NearestOffset(const BitGrid& other, int32_t& dx, int32_t& dy) const {
    // An overlap in place is distance 0, which lets the search below leave out the offset (0, 0).
    // The count matches bit indices, so both grids need the same width.
    if (CountCommon(other) > 0) {
        dx = dy = 0;
        return 0;
    }
    int32_t best = INT_MAX;
    dx = dy = INT_MAX;
    if (height < 1) {
        return best;
    }
    // Offsets are tried by rising v, then rising h, and only while h + v is below the best so far.
    // A hit at v = 0, h = 5 can still give way to v = 1, h = 3, distance 4; the search then ends
    // when v reaches 4. Among equal distances the one with the smaller vertical part stays.
    for (int32_t v = 0; v < height && v < best; ++v) {
        for (int32_t h = v == 0 ? 1 : 0; h < width && h + v < best; ++h) {
            int32_t candidates[4][2];
            int32_t n = 0;
            // On an axis one part is 0 and has no mirror image, so two candidates suffice instead
            // of four.
            if (v == 0) {
                candidates[n][0] = h, candidates[n++][1] = 0;
                candidates[n][0] = -h, candidates[n++][1] = 0;
            } else if (h == 0) {
                candidates[n][0] = 0, candidates[n++][1] = v;
                candidates[n][0] = 0, candidates[n++][1] = -v;
            } else {
                candidates[n][0] = h, candidates[n++][1] = v;
                candidates[n][0] = h, candidates[n++][1] = -v;
                candidates[n][0] = -h, candidates[n++][1] = v;
                candidates[n][0] = -h, candidates[n++][1] = -v;
            }
            for (int32_t y = 0; y < height && h + v < best; ++y) {
                for (int32_t x = 0; x < width && h + v < best; ++x) {
                    if (!Cell(x, y)) {
                        continue;
                    }
                    for (int32_t c = 0; c < n; ++c) {
                        const int32_t tx = x + candidates[c][0];
                        const int32_t ty = y + candidates[c][1];
                        if (other.Inside(tx, ty) && other.Cell(tx, ty)) {
                            // Lowering best to h + v also ends the scans over y and x, whose
                            // conditions test it.
                            best = h + v;
                            dx = candidates[c][0];
                            dy = candidates[c][1];
                            break;
                        }
                    }
                }
            }
        }
    }
    return best;
}

bool BitGrid::Bounds(int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const {
    minX = minY = INT_MAX;
    maxX = maxY = -1;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (Cell(x, y)) {
                minX = x < minX ? x : minX;
                maxX = x > maxX ? x : maxX;
                minY = y < minY ? y : minY;
                maxY = y > maxY ? y : maxY;
            }
        }
    }
    // maxX is still -1 only if no cell was set. The zeros written then equal the bounds of a lone
    // cell at (0, 0), so callers must tell the two apart by the return value.
    if (maxX < 0) {
        minX = minY = maxX = maxY = 0;
        return false;
    }
    return true;
}

void BitGrid::Print(Console& log) const {
    for (int32_t y = 0; y < height; ++y) {
        log.AppendText("\t");
        for (int32_t x = 0; x < width; ++x) {
            log.AppendChar(Cell(x, y) ? '1' : '0');
        }
        log.AppendText("\n");
    }
}
