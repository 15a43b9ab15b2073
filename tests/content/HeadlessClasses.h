#pragma once

#include <cstdint>

#include "core/Colour.h"
#include "geometry/Sprite.h"
#include "render/Materials.h"
#include "render/RenderTarget.h"
#include "render/Texture.h"

// The classes the platform registers for drawing, as the headless System has
// none: a program that reads the content module without a display (the
// content tests, the soak, the object-file tool) compiles this file, and its
// class list makes these take the platform's names.

// The screen of the headless System: counts its clears.
class CountingScreen : public RenderTarget {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    void Clear(const Colour& colour, int32_t clearFlags) override;
    int32_t clears = 0;
    int32_t lastFlags = 0;
};

// The sprite the platform draws.
class PlainSprite : public Sprite {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};

// The general material the platform draws with.
class PlainShader : public UberShader {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};

// A texture read from a file (the tests look for the files themselves).
class PlainTexture : public FileTexture {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};
