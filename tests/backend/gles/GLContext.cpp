/*
 * Opens SDL video, a window and a GL ES context in that order, and closes them in reverse. Each
 * step is recorded in a member as soon as it succeeds, so Close also cleans up after an Open that
 * stopped half way, and a second Close finds nothing left to do.
 */
#include "backend/gles/GLContext.h"

#include <GLES/gl.h>
#include <SDL2/SDL.h>

#include "backend/GLDriver.h"

bool GLContext::Open(std::string& reason, int32_t width, int32_t height) {
    KeepGLDriverLoaded();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        reason = std::string("no offscreen video driver: ") + SDL_GetError();
        return false;
    }
    video = true;
    // SDL applies these attributes when the window and context are created, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL);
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
    // GL counts rows from the bottom: with a height of 96, y = 0 from the top is row 95.
    glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}
