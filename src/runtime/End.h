#pragma once

#include <cstdint>

#include "core/String.h"
#include "scene/Locator.h"

// An end point placed in a map: when "In" fires, the current game loads the
// map named by "NextMap". It has no output.
class End : public Locator {
public:
    End() = default;
    // The node part only: the copy names no next map.
    End(const End& other) : Locator(other) {}
    ~End() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // End points never take the shadows flag.
    void Setup(Object* owner) override;

    // The work of "In"; the argument is not used. Always 1. An empty name
    // loads nothing.
    virtual int32_t In(intptr_t argument);

    // Data names a map file with its extension.
    String NextMap;
};
