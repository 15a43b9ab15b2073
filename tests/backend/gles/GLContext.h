#pragma once

#include <cstdint>
#include <string>

// A GL ES 1.1 context on SDL's "offscreen" video driver (an EGL pbuffer, no
// display server), current once opened: the GL tests' (of kWidth x kHeight,
// through GLTest) and the frame benchmark's.
class GLContext {
public:
    static constexpr int32_t kWidth = 128;
    static constexpr int32_t kHeight = 96;

    // False, with the reason, when the driver gives no context.
    bool Open(std::string& reason, int32_t width = kWidth, int32_t height = kHeight);
    // The context, window and video subsystem go; the System stays current
    // until the fixture lets it go.
    void Close();
    ~GLContext() { Close(); }

    // The pixel at (x, y) counted from the top left of a context of the
    // tests' size, as RGBA bytes.
    static void ReadPixel(int32_t x, int32_t y, uint8_t rgba[4]);

private:
    void* window = nullptr;
    void* context = nullptr;
    bool video = false;
};
