#pragma once

#include <cstdint>

// The GL names the back end holds: every texture, framebuffer and
// renderbuffer it made and has not yet deleted. A long run shows with them
// that it ends holding as many as it began with. GL runs on the main
// thread only: plain counters are enough.
class GLNames {
public:
    // Each records the names made (non-zero) or deleted by one call.
    static void TexturesMade(int32_t count, const uint32_t* names);
    static void TexturesDeleted(int32_t count, const uint32_t* names);
    static void BuffersMade(int32_t count, const uint32_t* names);
    static void BuffersDeleted(int32_t count, const uint32_t* names);

    // Live textures; live framebuffers and renderbuffers together.
    static int64_t Textures() { return textures; }
    static int64_t Buffers() { return buffers; }

private:
    static int64_t NonZero(int32_t count, const uint32_t* names);

    static inline int64_t textures = 0;
    static inline int64_t buffers = 0;
};
