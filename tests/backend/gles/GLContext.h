#pragma once

#include <gtest/gtest.h>

#include "backend/gles/GLTestSystem.h"
#include "backend/gles/OpenGLES.h"
#include "core/Ref.h"

// A GL ES 1.1 context on SDL's "offscreen" video driver (an EGL pbuffer, no
// display server), current for the test, and a System drawing into it. A
// test calls Open in its set-up and skips when no context can be had.
class GLContext {
public:
    static constexpr int32_t kWidth = 128;
    static constexpr int32_t kHeight = 96;

    // False, with the reason, when the driver gives no context.
    bool Open(std::string& reason);
    // The context, window and video subsystem go; the System stays current
    // until the fixture lets it go.
    void Close();
    ~GLContext() { Close(); }

    // The pixel at (x, y) counted from the top left, as RGBA bytes.
    static void ReadPixel(int32_t x, int32_t y, uint8_t rgba[4]);

private:
    void* window = nullptr;
    void* context = nullptr;
    bool video = false;
};

// A current context of kWidth x kHeight, the GL defaults set and the state
// cache reset, and a System whose screen is that size.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    GLContext gl;
    Ref<GLTestSystem> system;
};
