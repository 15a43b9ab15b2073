#pragma once

#include <cstdint>

#include "core/String.h"

// The elements one vertex holds, as a bit set: each element's bit number is
// its element number, and the present elements lie in a vertex in bit order,
// one after another with no gaps.
namespace Format {
constexpr uint32_t kSurfaceNormal = 1;  // normals computed from the triangles; takes no room
constexpr uint32_t kPosition = 2;
constexpr uint32_t kNormal = 4;
constexpr uint32_t kUV0 = 8;
constexpr uint32_t kUV1 = 16;
constexpr uint32_t kRGB0 = 32;
constexpr uint32_t kRGBA0 = 64;
constexpr uint32_t kRGB1 = 128;
constexpr uint32_t kRGBA1 = 256;
constexpr uint32_t kIndex16 = 512;
constexpr uint32_t kIndex32 = 1024;
// What a name that is no element's sets; it takes no room.
constexpr uint32_t kUnknown = 2048;

// Element numbers.
constexpr int32_t kSurfaceNormalElement = 0;
constexpr int32_t kPositionElement = 1;
constexpr int32_t kNormalElement = 2;
constexpr int32_t kUV0Element = 3;
constexpr int32_t kIndex16Element = 9;
// The named elements, and the number that stands for none of them.
constexpr int32_t kElementCount = 11;
constexpr int32_t kNoElement = 11;

// Bytes of element n (0 to 11; 11 is the unnamed bit and takes none).
int32_t ElementSize(int32_t element);
// Bytes of one vertex: the sizes of every present element.
int32_t Stride(uint32_t format);
// Where element n lies in a vertex of the format: the sizes of the present
// elements below it.
int32_t Offset(uint32_t format, int32_t element);
const String& ElementName(int32_t element);
// The element whose name equals the text ignoring case; kNoElement for none.
int32_t ElementFromName(const String& name);
// The present elements' names in bit order, joined by "," without blanks.
String ToNames(uint32_t format);
// ORs in the bits the text names (separated by "," and blanks); a name that
// is no element's, the empty one at a leading separator included, adds
// kUnknown.
void FromNames(uint32_t& format, const String& text);

inline bool Holds(uint32_t format, int32_t element) {
    return element >= 0 && element < 32 && (format & (1u << element)) != 0;
}
}  // namespace Format
