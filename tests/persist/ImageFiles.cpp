/*
 * Builds PSD and DDS files in memory, byte by byte, for tests to feed to the readers. The Put
 * functions append integers in a fixed byte order whatever the host's, big-endian for PSD and
 * little-endian for DDS, and both Encode methods lay out their headers with them. Fields are cast
 * and written without being checked against each other, so a test can make a header that disagrees
 * with its data.
 */
#include "ImageFiles.h"

#include <algorithm>

#include "persist/DdsImage.h"

// Bits above the low 16 are dropped, which lets PutBig32 pass its whole value for the lower half.
void PutBig16(Bytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void PutBig32(Bytes& out, uint32_t value) {
    PutBig16(out, value >> 16);
    PutBig16(out, value);
}

void PutLittle32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// Each packet starts with a header byte: 257 - n for a byte repeated n times, n - 1 for n literal
// bytes. {5, 5, 5, 5, 1, 2} becomes 253, 5, then 1, 1, 2.
Bytes PackBits(const Bytes& data) {
    Bytes out;
    size_t i = 0;
    while (i < data.size()) {
        size_t run = 1;
        while (i + run < data.size() && run < 128 && data[i + run] == data[i]) {
            ++run;
        }
        // Runs of 3 to 128 give headers 254 down to 129; a pair stays in a literal.
        if (run >= 3) {
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        // A literal up to the next run of three.
        size_t end = i;
        while (end < data.size() && end - i < 128 &&
               !(end + 2 < data.size() && data[end] == data[end + 1] && data[end] == data[end + 2])) {
            ++end;
        }
        end = std::max(end, i + 1);
        out.push_back(static_cast<uint8_t>(end - i - 1));
        out.insert(out.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(end));
        i = end;
    }
    return out;
}

// The length byte and name together take an even number of bytes: "res" needs no padding, an empty
// name becomes two zeros. Odd data is padded too, but the stored size leaves the padding out.
Bytes ResourceBlock(uint16_t id, const Bytes& data, const std::string& name) {
    Bytes out = {'8', 'B', 'I', 'M'};
    PutBig16(out, id);
    out.push_back(static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    if (name.size() % 2 == 0) {
        out.push_back(0);
    }
    PutBig32(out, static_cast<uint32_t>(data.size()));
    Append(out, data);
    if (data.size() % 2 == 1) {
        out.push_back(0);
    }
    return out;
}

Bytes PsdFile::Encode() const {
    Bytes out = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    PutBig16(out, static_cast<uint16_t>(channels));
    PutBig32(out, static_cast<uint32_t>(height));
    PutBig32(out, static_cast<uint32_t>(width));
    PutBig16(out, static_cast<uint16_t>(depth));
    PutBig16(out, static_cast<uint16_t>(mode));
    for (const Bytes* section : {&colourModeData, &resources, &layers}) {
        PutBig32(out, static_cast<uint32_t>(section->size()));
        Append(out, *section);
    }
    PutBig16(out, compression);
    if (compression != 1) {
        for (const Bytes& plane : planes) {
            Append(out, plane);
        }
        return out;
    }
    // Bitmap rows are whole bytes of eight pixels.
    const size_t rowBytes = (static_cast<size_t>(width) * static_cast<size_t>(depth) + 7) / 8;
    // The lengths of every plane's rows come before the first packed row, so the two are gathered
    // apart.
    Bytes table;
    Bytes rows;
    for (const Bytes& plane : planes) {
        // Width 5 at depth 16 makes rows of 10 bytes. Bytes after the last whole row are left out,
        // and the row size must not be zero or the loop would not end.
        for (size_t start = 0; start + rowBytes <= plane.size(); start += rowBytes) {
            const Bytes packed = PackBits(Bytes(plane.begin() + static_cast<long>(start),
                                                plane.begin() + static_cast<long>(start + rowBytes)));
            PutBig16(table, static_cast<uint32_t>(packed.size()));
            Append(rows, packed);
        }
    }
    Append(out, table);
    Append(out, rows);
    return out;
}

Bytes DdsFile::Encode() const {
    Bytes out = {'D', 'D', 'S', ' '};
    PutLittle32(out, 124);
    PutLittle32(out, flags);
    PutLittle32(out, static_cast<uint32_t>(height));
    PutLittle32(out, static_cast<uint32_t>(width));
    PutLittle32(out, linearSize);
    PutLittle32(out, static_cast<uint32_t>(depth));
    // Seven words end at offset 28; zeros fill the gap up to the pixel format at 76.
    out.resize(76, 0);
    PutLittle32(out, 32);  // the pixel format's own size
    PutLittle32(out, formatFlags);
    PutLittle32(out, fourCC);
    PutLittle32(out, bitCount);
    for (uint32_t mask : masks) {
        PutLittle32(out, mask);
    }
    out.resize(128, 0);
    Append(out, data);
    return out;
}

DdsFile UncompressedHeaderAlone() {
    DdsFile file;
    file.width = 8192;
    file.height = 8191;
    file.formatFlags = DdsImage::kUncompressedRGB | DdsImage::kAlphaPixels;
    file.bitCount = 32;
    const uint32_t bgra[4] = {0xff0000, 0xff00, 0xff, 0xff000000};
    std::copy(bgra, bgra + 4, file.masks);
    return file;
}

Bytes ColourBlock(uint16_t c0, uint16_t c1, const int (&indices)[16]) {
    Bytes out = {static_cast<uint8_t>(c0), static_cast<uint8_t>(c0 >> 8), static_cast<uint8_t>(c1),
                 static_cast<uint8_t>(c1 >> 8)};
    for (int r = 0; r < 4; ++r) {
        uint8_t row = 0;
        for (int x = 0; x < 4; ++x) {
            // The leftmost pixel takes the lowest bits: indices 0, 1, 2, 3 give 0xE4.
            row = static_cast<uint8_t>(row | (indices[4 * r + x] & 3) << (2 * x));
        }
        out.push_back(row);
    }
    return out;
}

Bytes ColourBlock(uint16_t c0, uint16_t c1, int index) {
    int indices[16];
    std::fill(indices, indices + 16, index);
    return ColourBlock(c0, c1, indices);
}
