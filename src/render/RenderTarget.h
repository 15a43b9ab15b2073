#pragma once

#include <cstdint>

#include "render/Texture.h"

// A surface that render passes draw into: buffers of its own, or the window
// itself. The generic class makes nothing; the graphics back end registers
// its own class under the name "RenderTarget".
class RenderTarget : public Texture {
public:
    RenderTarget() = default;
    RenderTarget(const RenderTarget& other)
        : Texture(other), ScaleToScreen(other.ScaleToScreen), screen(other.screen) {}
    ~RenderTarget() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Draws to the window: no buffers of its own are ever made.
    void MarkAsScreen() { screen = 1; }
    bool IsScreen() const { return screen != 0; }

    // The size as a fraction of the screen's; 0 keeps Width and Height.
    float ScaleToScreen = 0.0f;
    int32_t screen = 0;
};
