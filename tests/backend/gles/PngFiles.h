#pragma once

#include <cstdint>
#include <string>
#include <vector>

using PngBytes = std::vector<uint8_t>;

// A PNG file of the colour type and bit depth, from packed rows of samples
// (big-endian at depth 16; palette images get a grey ramp palette).
PngBytes EncodePng(int32_t width, int32_t height, int32_t colourType, int32_t bitDepth, const PngBytes& samples);

// Writes the bytes to the path; false when it cannot.
bool WriteFile(const std::string& path, const PngBytes& bytes);
