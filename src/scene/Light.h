#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Colour.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "scene/Compound.h"

class LightSet;

// Bits of a light's flags word.
namespace LightFlag {
// The light lights geometry (the sets count only these).
constexpr uint32_t kGeometry = 0x40;
// The light casts shadows.
constexpr uint32_t kShadows = 0x80;
}  // namespace LightFlag

// What a light is, as the sets count it and the drawing applies it.
namespace LightKind {
constexpr int32_t kDirectional = 1;
constexpr int32_t kPoint = 2;
constexpr int32_t kSpot = 3;
constexpr int32_t kSet = 5;
}  // namespace LightKind

// How a light falls off; a set has none.
namespace LightingModel {
constexpr int32_t kNone = -1;
constexpr int32_t kDirectional = 0;
constexpr int32_t kPointWithoutRange = 1;
constexpr int32_t kPointWithRange = 2;
constexpr int32_t kSpot = 3;
}  // namespace LightingModel

// A light placed in the scene: colours and a position. Lights gather in
// light sets, which count them by kind and by lighting model. Its class is
// listed under "Object", so its registered properties are only its own.
class Light : public Compound {
public:
    Light() = default;
    // The light's own fields, not its components nor its set.
    Light(const Light& other);
    ~Light() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    virtual void SetDiffuse(const Colour& colour);
    virtual void SetSpecular(const Colour& colour);
    virtual void SetAmbient(const Colour& colour);
    virtual void SetPosition(const Vector& position);

    bool LightsGeometry() const { return (lightFlags & LightFlag::kGeometry) != 0; }

    int32_t kind = 0;
    int32_t lightingModel = LightingModel::kNone;
    uint32_t lightFlags = LightFlag::kGeometry;
    Colour Diffuse = {0.0f, 0.0f, 0.0f, 0.0f};
    Colour Specular = {0.0f, 0.0f, 0.0f, 0.0f};
    Colour Ambient = {0.0f, 0.0f, 0.0f, 0.0f};
    Vector Position = ZeroVector;
    // The set that holds the light; not counted.
    LightSet* ownerSet = nullptr;
};

// A light from infinitely far away, travelling along its Direction (kept
// unit length).
class DirectionalLight : public Light {
public:
    DirectionalLight();
    DirectionalLight(const DirectionalLight& other) = default;
    ~DirectionalLight() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // Direction is normalised after every write.
    void SetProperty(const Property& handle, const void* value) override;

    Vector Direction = ZeroVector;
};

// A light at its Position; a Range above 0 makes it fall off.
class PointLight : public Light {
public:
    PointLight();
    PointLight(const PointLight& other) = default;
    ~PointLight() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // The lighting model follows Range after every write.
    void SetProperty(const Property& handle, const void* value) override;
    void SetRange(float range);

    float Range = 0.0f;

private:
    void ModelFromRange();
};

// A cone of light from its Position towards its Target; Focus is the cosine
// of the cone's half angle.
class SpotLight : public Light {
public:
    SpotLight();
    SpotLight(const SpotLight& other) = default;
    ~SpotLight() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // The aim follows every write.
    void SetProperty(const Property& handle, const void* value) override;
    void SetPosition(const Vector& position) override;

    Vector Target = ZeroVector;
    float Focus = 0.0f;
    // Normalise(Target - Position).
    Vector aim = ZeroVector;

private:
    void Aim();
};

// A group of lights, itself a light, so that sets nest: each set's counters
// add up the lights of the sets it holds. It is no class of its own: it
// answers the class "Light".
class LightSet : public Light {
public:
    static constexpr int32_t kCounters = 8;
    // Counters 1 to 3 count by kind, 4 + model by lighting model.
    static constexpr int32_t kModelCounters = 4;

    LightSet();
    // A copy holds no lights.
    LightSet(const LightSet& other);
    ~LightSet() override;

    // The set new rooms light their kids with, made on first use holding the
    // two default directional lights; a new reference each call.
    static Ref<LightSet> Current();
    // The set becomes current (none: made again on the next use).
    static void SetCurrent(LightSet* set);

    // Appends the light (no search for an earlier entry), makes this set its
    // owner and adds its contribution to this set and every set above it.
    void Add(Light* light);
    // Takes the light out (the last entry fills its place), unlinks it and
    // takes its contribution back along the chain, found or not.
    void Remove(Light* light);

    Array<Ref<Light>> lights;
    int8_t counters[kCounters] = {};

private:
    // Adds (sign 1) or subtracts (sign -1) the light's counts along the chain.
    void Count(const Light* light, int32_t sign);
};
