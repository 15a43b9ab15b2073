#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "game/objects/Barrel.h"

// A barrel that fires the character it holds: on the player's tap, or by
// itself when AutoFire is set.
class Cannon : public Barrel {
public:
    // Bits of the flag word.
    static constexpr int32_t kAutoFire = 0x1;
    // The steps of the firing sequence.
    static constexpr int32_t kIdle = 0;

    Cannon() = default;
    // Power and AutoFire copied; idle.
    Cannon(const Cannon& other);

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    float power = 20.0f;
    int32_t cannonFlags = 0;
    int32_t step = kIdle;
};

// A cannon that fires copies of a prototype in a pattern of its own.
class ProjectileCannon : public Cannon {
public:
    // No prototype, empty pattern, next shot at time 0.
    ProjectileCannon() = default;
    // The same prototype, an empty pattern, the next shot now.
    ProjectileCannon(const ProjectileCannon& other);

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    Array<int32_t> firePattern;
    Ref<Node> prototype;
    // Game milliseconds.
    int32_t nextShot = 0;
};
