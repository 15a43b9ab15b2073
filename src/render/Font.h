#pragma once

#include <cstdint>

#include "core/String.h"
#include "object/Object.h"

// A bitmap font made from a font description file. The engine caches fonts by
// name and by the size they were made with.
class Font : public Object {
public:
    Font() = default;
    Font(const String& name_, int32_t size_) : name(name_), size(size_) {}
    ~Font() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    String GetName() const override { return name; }

    String name;
    int32_t size = 0;
};
