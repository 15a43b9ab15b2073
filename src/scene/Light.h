#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "scene/Compound.h"

class LightSet;

// A light placed in the scene. Light sets count the enabled lights they hold
// by class code and by secondary code.
class Light : public Compound {
public:
    static constexpr int32_t kSetCode = 5;
    static constexpr int32_t kNoCode = -1;
    // The light counts as enabled.
    static constexpr uint32_t kEnabled = 0x40;

    Light() = default;
    Light(const Light& other);
    ~Light() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    int32_t classCode = 0;
    int32_t secondaryCode = kNoCode;
    uint32_t lightFlags = 0;
    // The set that holds the light; not counted.
    LightSet* set = nullptr;
};

// A group of lights, itself a light, so that sets nest: each set's counters
// add up the lights of the sets it holds.
class LightSet : public Light {
public:
    static constexpr int32_t kCounters = 8;

    LightSet();
    // A copy holds no lights.
    LightSet(const LightSet& other);
    ~LightSet() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // The set new rooms light their kids with, made on first use holding two
    // lights (the scene's directional pair) and kept for the whole run.
    static Ref<LightSet> Current();

    // Appends the light (no search for an earlier entry), links it to this
    // set and adds its contribution to this set and every set above it.
    void Add(Light* light);
    // Takes the light out (the last entry fills its place), unlinks it and
    // takes its contribution back along the chain, found or not.
    void Remove(Light* light);

    Array<Ref<Light>> lights;
    // The set this one lies in; not counted.
    LightSet* enclosing = nullptr;
    int8_t counters[kCounters] = {};

private:
    // Adds (sign 1) or subtracts (sign -1) the light's counts along the chain.
    void Count(const Light* light, int32_t sign);
};
