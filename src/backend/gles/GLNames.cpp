/*
 * Keeps running counts of live GL names, raised and lowered by the calls that report names made
 * and deleted. Zero names no object and is skipped, so 5, 0, 7 counts as 2.
 */
#include "backend/gles/GLNames.h"

int64_t GLNames::NonZero(int32_t count, const uint32_t* names) {
    int64_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (names[i] != 0) {
            ++n;
        }
    }
    return n;
}

void GLNames::TexturesMade(int32_t count, const uint32_t* names) {
    textures += NonZero(count, names);
}

void GLNames::TexturesDeleted(int32_t count, const uint32_t* names) {
    textures -= NonZero(count, names);
}

void GLNames::BuffersMade(int32_t count, const uint32_t* names) {
    buffers += NonZero(count, names);
}

void GLNames::BuffersDeleted(int32_t count, const uint32_t* names) {
    buffers -= NonZero(count, names);
}
