#include "backend/gles/GLContext.h"

#include <GLES/gl.h>
#include <SDL2/SDL.h>

#include "backend/GLDriver.h"
#include "core/ScreenSize.h"
#include "runtime/Game.h"

TQ_GL_LEAK_SUPPRESSIONS

bool GLContext::Open(std::string& reason) {
    KeepGLDriverLoaded();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        reason = std::string("no offscreen video driver: ") + SDL_GetError();
        return false;
    }
    video = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow("test", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    if (!window) {
        reason = std::string("no window: ") + SDL_GetError();
        return false;
    }
    context = SDL_GL_CreateContext(static_cast<SDL_Window*>(window));
    if (!context) {
        reason = std::string("no GL ES 1.1 context: ") + SDL_GetError();
        return false;
    }
    return true;
}

void GLContext::Close() {
    if (context) {
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (window) {
        SDL_DestroyWindow(static_cast<SDL_Window*>(window));
        window = nullptr;
    }
    if (video) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video = false;
    }
}

void GLContext::ReadPixel(int32_t x, int32_t y, uint8_t rgba[4]) {
    glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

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
    system = nullptr;
    CurrentSystem() = nullptr;
    ScreenSize = {0, 0};
    gl.Close();
}
