/*
 * Exercises BitField, a sized run of bits, and BitGrid, which treats such bits as rows of cells.
 * WithBits builds a field from bit numbers and Grid builds one from rows of text, so expected
 * results can be written out and compared directly. The field tests cover where the bits are
 * stored, resizing, copying and random picks; the grid tests cover shifting, growing, shrinking,
 * region extraction and distance. Where a call reports through the log, a LogCapture is set up
 * first to collect the lines.
 */
#include "core/BitField.h"
#include "core/BitGrid.h"

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "core/Random.h"

namespace {

BitField WithBits(int32_t size, std::initializer_list<int32_t> set) {
    BitField field(size);
    for (int32_t i : set) {
        field.Set(i);
    }
    return field;
}

TEST(BitField, StorageMovesBetweenInlineAndBuffer) {
    BitField field;
    field.SetSize(32);
    // Up to 32 bits live inside the object itself, so the address of the bits is the address of
    // the field.
    EXPECT_EQ(field.Bytes(), reinterpret_cast<uint8_t*>(&field));  // inline
    field.SetSize(33);
    const uint8_t* storage = field.Bytes();
    EXPECT_NE(storage, reinterpret_cast<uint8_t*>(&field));
    field.SetSize(64);
    EXPECT_EQ(field.Bytes(), storage);  // the 1024-byte block still fits
    const int freeBefore = ByteBuffer::FreeBlockCount();
    field.SetSize(20);
    // Going back to 20 bits returns the block to the free list, which is why the count rises by
    // one.
    EXPECT_EQ(ByteBuffer::FreeBlockCount(), freeBefore + 1);
}

TEST(BitField, CountMasksBitsBeyondTheSize) {
    BitField field = WithBits(40, {0, 31, 32, 39});
    EXPECT_EQ(field.Count(), 4);
    field.Bytes()[5] = 0xFF;  // bits 40..47 lie outside the field
    EXPECT_EQ(field.Count(), 4);
    EXPECT_EQ(field.CountCommon(WithBits(40, {31, 39, 5})), 2);
}

TEST(BitField, ResizeKeepsTheCommonBitsAndFillsTheRest) {
    BitField field = WithBits(40, {0, 19, 20, 39});
    field.Resize(20, false);
    EXPECT_EQ(field, WithBits(20, {0, 19}));
    field.Resize(40, true);
    EXPECT_TRUE(field.Get(0) && field.Get(19) && field.Get(20) && field.Get(39));
    EXPECT_FALSE(field.Get(1));
    // Bits 0 and 19 survive, and the 20 new bits 20 to 39 are filled with ones: 22. Bit 39 was cut
    // off by the first resize and is set again by the fill.
    EXPECT_EQ(field.Count(), 22);
}

TEST(BitField, CopiesNeverShareABuffer) {
    BitField a = WithBits(100, {3, 99});
    BitField b;
    b = a;
    b.Clear(3);
    EXPECT_TRUE(a.Get(3));
    // Assigning a field to itself must not lose the bits it is about to copy.
    b = b;
    EXPECT_TRUE(b.Get(99));
    BitField small = WithBits(8, {1});
    b = small;
    EXPECT_EQ(b, small);
}

TEST(BitField, RandomSetBitPicksAmongTheSetBitsOnly) {
    // The seed is global, so it is set here to make the draws repeatable and to show below whether
    // one was taken.
    RandomSeed = 1;
    BitField none(70);
    EXPECT_EQ(none.RandomSetBit(0), 0);
    EXPECT_EQ(RandomSeed, 1u);  // no draw for an empty field

    BitField field = WithBits(70, {2, 40, 69});
    for (int i = 0; i < 50; ++i) {
        const int32_t bit = field.RandomSetBit(field.Count());
        EXPECT_TRUE(bit == 2 || bit == 40 || bit == 69) << bit;
    }
    // Overstating the set bits stops at the end of the field.
    for (int i = 0; i < 50; ++i) {
        const int32_t bit = field.RandomSetBit(1000);
        // Zero is accepted although bit 0 is clear: it is also the answer when the count passed in
        // is too high, so a caller needs the true count to trust a zero.
        EXPECT_TRUE(bit == 0 || bit == 2 || bit == 40 || bit == 69) << bit;
    }
}

BitGrid Grid(const std::vector<const char*>& rows) {
    // The width comes from the first row, so there must be at least one row and the others must be
    // as long. {"101", "011"} gives a grid 3 wide and 2 high.
    BitGrid grid(static_cast<int32_t>(strlen(rows[0])), static_cast<int32_t>(rows.size()));
    for (int32_t y = 0; y < grid.Height(); ++y) {
        for (int32_t x = 0; x < grid.Width(); ++x) {
            grid.SetCell(x, y, rows[y][x] == '1');
        }
    }
    return grid;
}

TEST(BitGrid, OffsetEdgeErode) {
    BitGrid shifted;
    shifted.Offset(Grid({"101", "011"}), 1, 0);
    // Cells move one to the right: the set cell at x = 2 falls off the end, and the column left
    // open at x = 0 is clear.
    EXPECT_EQ(shifted, Grid({"010", "001"}));

    BitGrid full = Grid({"11111", "11111", "11111", "11111", "11111"});
    BitGrid edge;
    edge.Edge(full, 1, false);
    EXPECT_EQ(edge.Count(), 0);  // cells outside the grid are not clear cells
    BitGrid eroded;
    eroded.Erode(full, 1, false);
    EXPECT_EQ(eroded.Count(), 25);

    BitGrid single = Grid({"000", "010", "000"});
    edge.Edge(single, 1, false);
    EXPECT_EQ(edge, single);
    eroded.Erode(single, 1, true);
    EXPECT_EQ(eroded.Count(), 0);
}

TEST(BitGrid, DilateShapes) {
    BitGrid centre = Grid({"00000", "00000", "00100", "00000", "00000"});
    struct Case {
        int32_t shape;
        int32_t cells;
    } cases[] = {{1, 5}, {2, 5}, {3, 9}, {0, 9}};
    for (const Case& c : cases) {
        BitGrid grown;
        grown.Dilate(centre, 1, c.shape);
        EXPECT_EQ(grown.Count(), c.cells) << c.shape;
    }
}

TEST(BitGrid, ExtractConnectedMovesOneRegion) {
    BitGrid source = Grid({"1100", "0101", "0011"});
    BitGrid region;
    region.ExtractConnected(source, 0, 0, 1);
    // The region spreads through shared sides. The cell at (2, 2) touches (1, 1) by a corner
    // alone, so it stays in the source.
    EXPECT_EQ(region, Grid({"1100", "0100", "0000"}));
    EXPECT_EQ(source, Grid({"0000", "0001", "0011"}));

    // A seed outside the grid moves nothing.
    region.ExtractConnected(source, 9, 9, 1);
    EXPECT_EQ(region.Count(), 0);
    EXPECT_EQ(source.Count(), 3);

    LogCapture capture;
    region.ExtractConnected(source, 3, 1, 2);
    EXPECT_EQ(capture.Count("**ERR** 8-way extract connected not implemented yet!"), 1);
    // The refused call must leave the source as it was, with its three cells.
    EXPECT_EQ(source.Count(), 3);
}

TEST(BitGrid, ExtractConnectedOfALargeRegionNeedsNoDeepRecursion) {
    BitGrid source(1000, 1000);
    // A million bits are exactly 125,000 bytes, so the fill sets every cell with no odd bits left
    // over.
    memset(source.Bytes(), 0xFF, static_cast<size_t>(source.Size() / 8));
    BitGrid region;
    // One nested call per cell could go a million deep here and run out of stack.
    region.ExtractConnected(source, 500, 500, 1);
    EXPECT_EQ(region.Count(), 1000 * 1000);
    EXPECT_EQ(source.Count(), 0);
}

TEST(BitGrid, NearestOffset) {
    int32_t dx, dy;
    EXPECT_EQ(Grid({"1000"}).NearestOffset(Grid({"1001"}), dx, dy), 0);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(Grid({"1000"}).NearestOffset(Grid({"0001"}), dx, dy), 3);
    EXPECT_EQ(dx, 3);
    EXPECT_EQ(dy, 0);
    // One step across and one down give 2, so the distance is the sum of the steps along both
    // axes.
    EXPECT_EQ(Grid({"100", "000"}).NearestOffset(Grid({"000", "010"}), dx, dy), 2);
    EXPECT_EQ(dx, 1);
    EXPECT_EQ(dy, 1);
    // With no set cell to reach, the distance and the offset both come back as the largest 32-bit
    // integer, so a caller must test for it before using the offset.
    EXPECT_EQ(Grid({"100"}).NearestOffset(Grid({"000"}), dx, dy), 2147483647);
    EXPECT_EQ(dx, 2147483647);
}

TEST(BitGrid, PrintsRowsWithTabs) {
    LogCapture capture;
    Grid({"10", "01"}).Print(Log());
    Log() << EndLine;
    // Both rows arrive as one log entry, since the line is ended once, after the whole grid is
    // printed.
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{"\t10\n\t01\n"});
}

}  // namespace
