/*
 * Gives each GL test a fresh system on an open context, or skips the test with the reason.
 */
#include "backend/gles/GLTest.h"

#include <GLES/gl.h>

#include "backend/GLDriver.h"
#include "core/ScreenSize.h"
#include "runtime/Game.h"

TQ_GL_LEAK_SUPPRESSIONS

void GLTest::SetUp() {
    std::string reason;
    if (!gl.Open(reason)) {
        GTEST_SKIP() << reason;
    }
    system = new GLTestSystem();
    system->SetScreenSize(GLContext::kWidth, GLContext::kHeight, Angle(0));
    glViewport(0, 0, GLContext::kWidth, GLContext::kHeight);
    OpenGLES::InitGL();
    glGetError();
}

void GLTest::TearDown() {
    // Both references are cleared while the context is still open.
    system = nullptr;
    CurrentSystem() = nullptr;
    ScreenSize = {0, 0};
    gl.Close();
}
