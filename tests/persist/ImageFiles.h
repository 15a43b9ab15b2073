#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

void PutBig16(Bytes& out, uint32_t value);
void PutBig32(Bytes& out, uint32_t value);
void PutLittle32(Bytes& out, uint32_t value);
void Append(Bytes& out, const Bytes& more);

// A run-length (PackBits) encoding of the bytes: runs of three or more equal
// bytes repeat, the rest go in literal runs of up to 128.
Bytes PackBits(const Bytes& data);

// An image resource block "8BIM", id, name, data.
Bytes ResourceBlock(uint16_t id, const Bytes& data, const std::string& name = "");

// A PSD file from its parts. The planes are the channels' samples as stored
// (big-endian for depth 16), width x height x depth / 8 bytes each; run-length
// files compress them a row at a time and list the rows' lengths.
struct PsdFile {
    int16_t channels = 3;
    int32_t height = 2;
    int32_t width = 2;
    int16_t depth = 8;
    int16_t mode = 3;
    Bytes colourModeData;
    Bytes resources;
    Bytes layers;
    uint16_t compression = 0;
    std::vector<Bytes> planes;

    Bytes Encode() const;
};

// A DDS file: the 128-byte header, then the data as given.
struct DdsFile {
    uint32_t flags = 0;
    int32_t height = 4;
    int32_t width = 4;
    uint32_t linearSize = 0;
    int32_t depth = 0;
    uint32_t formatFlags = 0;
    uint32_t fourCC = 0;
    uint32_t bitCount = 0;
    uint32_t masks[4] = {};  // red, green, blue, alpha
    Bytes data;

    Bytes Encode() const;
};

// A header of 8192 x 8191 uncompressed pixels of four bytes, with no data:
// all but 32 KB of the largest image a buffer holds.
DdsFile UncompressedHeaderAlone();

// A DXT1 block of two 565 colours and one 2-bit index per pixel, row by row.
Bytes ColourBlock(uint16_t c0, uint16_t c1, const int (&indices)[16]);
// The same index for all 16 pixels.
Bytes ColourBlock(uint16_t c0, uint16_t c1, int index);
