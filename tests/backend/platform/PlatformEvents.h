#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

// The window's events as SDL queues them, for a test to push.

// The left button pressed or released at a window pixel, or the pointer
// moved there with it held.
inline SDL_Event PointerEvent(uint32_t type, int32_t x, int32_t y) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.state = SDL_BUTTON_LMASK;
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
    }
    return event;
}

// A finger down, moved or up at a place given as shares of the window.
inline SDL_Event FingerEvent(uint32_t type, int64_t id, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = id;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
}

inline SDL_Event WindowEvent(uint8_t what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    return event;
}
