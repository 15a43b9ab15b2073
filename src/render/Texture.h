#pragma once

#include <cstdint>

#include "core/String.h"
#include "object/Object.h"

// An image that shapes, widgets and render passes draw with. The back end
// holds the pixels; what the engine keeps is the name and the size to draw at.
class Texture : public Object {
public:
    Texture() = default;
    Texture(const Texture& other) : Object(other), name(other.name), Width(other.Width), Height(other.Height) {}
    ~Texture() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // Its own name, else the class name.
    String GetName() const override;

    // Lets go of the back end's data; the texture stays usable and loads
    // again when next drawn. Nothing here.
    virtual void Unload();

    String name;
    int32_t Width = 0;
    int32_t Height = 0;
};
