/*
 * Works out vertex layouts from a format's bits and turns formats into name lists and back. The
 * size table and the name table share one index, the element number, so a change to the element
 * order must reach both. Offset does the summing that Stride relies on, while ToNames and
 * FromNames go through the same name list.
 */
#include "geometry/VertexFormat.h"

namespace Format {

namespace {

// The extra last entry keeps ElementSize(kNoElement) inside the table, giving 0.
const int16_t kSizes[kElementCount + 1] = {0, 12, 12, 8, 8, 12, 16, 12, 16, 2, 4, 0};

const char* const kNames[kElementCount] = {"SurfaceNormal", "Position", "Normal", "UV0", "UV1", "RGB0",
                                           "RGBA0",         "RGB1",     "RGBA1",  "Index16", "Index32"};

// Built once, at first use, and kept for the life of the process.
const String* NameList() {
    static const String* names = [] {
        String* list = new String[kElementCount];
        for (int32_t i = 0; i < kElementCount; ++i) {
            list[i] = String::Wrap(kNames[i]);
        }
        return list;
    }();
    return names;
}

bool IsSeparator(char c) {
    return c == ',' || c == ' ';
}

}  // namespace

int32_t ElementSize(int32_t element) {
    return element >= 0 && element <= kElementCount ? kSizes[element] : 0;
}

int32_t Stride(uint32_t format) {
    return Offset(format, kElementCount);
}

// For Position, Normal and UV0, element 3 lies at 0 + 12 + 12 = 24. Passing kElementCount sums the
// whole vertex, here 32.
int32_t Offset(uint32_t format, int32_t element) {
    int32_t offset = 0;
    for (int32_t i = 0; i < element && i < kElementCount; ++i) {
        if (Holds(format, i)) {
            offset += kSizes[i];
        }
    }
    return offset;
}

const String& ElementName(int32_t element) {
    static const String none;
    return element >= 0 && element < kElementCount ? NameList()[element] : none;
}

// A failed search returns kNoElement, which equals kElementCount, so FromNames can detect it with
// one comparison.
int32_t ElementFromName(const String& name) {
    for (int32_t i = 0; i < kElementCount; ++i) {
        if (name.EqualsNoCase(NameList()[i])) {
            return i;
        }
    }
    return kNoElement;
}

String ToNames(uint32_t format) {
    String text;
    for (int32_t i = 0; i < kElementCount; ++i) {
        if (Holds(format, i)) {
            if (!text.IsEmpty()) {
                text.AppendChar(',');
            }
            text.Append(NameList()[i]);
        }
    }
    return text;
}

void FromNames(uint32_t& format, const String& text) {
    const char* at = text.Text();
    const int32_t length = text.Length();
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        while (i < length && !IsSeparator(at[i])) {
            ++i;
        }
        const int32_t element = ElementFromName(String::Copy(at + start, i - start));
        format |= element < kElementCount ? 1u << element : kUnknown;
        // Skipping the whole run of separators means ", " yields no empty name between two
        // elements, and trailing separators add nothing: "Position, UV0" sets 2 | 8 = 10.
        while (i < length && IsSeparator(at[i])) {
            ++i;
        }
    }
}

}  // namespace Format
