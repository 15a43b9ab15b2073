#pragma once

#include <cstdint>

#include "core/CosineTable.h"
#include "core/Vector.h"
#include "scene/Component.h"

class Particle;

// Where an operator's run of floats lies in a record: the float index of
// element e of a channel (counted from the record's start when the type
// lacks the channel or none is chosen), and how many of the wanted floats
// from there lie inside the record (0 when the start is outside it).
int32_t ElementIndex(const Particle& type, uint32_t channel, int32_t element);
int32_t FloatsInRecord(const Particle& type, int32_t index, int32_t wanted);
// The engine clock's frame step in seconds.
float ParticleStep();
// Adds the channels to the owner when it is a particle type.
void AddChannelsTo(Compound* owner, uint32_t channels);

// The table sine of a phase in angle units: the phase is truncated toward
// zero and reduced modulo 2^32 (so any finite phase has a sine; a phase that
// is not finite counts as 0).
float WidePhaseSine(float x);
inline float PhaseSine(float x) {
    // Within the 32-bit range the truncation is exact as it stands.
    if (x > -2147483648.0f && x < 2147483648.0f) {
        return TableSin(static_cast<int32_t>(x));
    }
    return WidePhaseSine(x);
}

// Runs energy down by Rate per second and kills the records whose energy
// falls below 0 (exactly 0 survives).
class ParticleDecay : public Component {
public:
    ParticleDecay() = default;
    ParticleDecay(const ParticleDecay& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // Rate 0.25.
    void Setup(Object* owner) override;
    // Adds "Energy" to a particle type.
    bool Attach(Compound* owner) override;
    int32_t ModifyParticles(ParticleSystem* system, int32_t first, int32_t end) override;

    float rate = 0.0f;
};

// Moves records by their velocity and turns them by their spin, then damps
// the velocity and adds gravity (both felt from the next step on).
class ParticleMotion : public Component {
public:
    ParticleMotion() = default;
    ParticleMotion(const ParticleMotion& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // Adds "Position" and "Velocity" to a particle type.
    bool Attach(Compound* owner) override;
    int32_t ModifyParticles(ParticleSystem* system, int32_t first, int32_t end) override;

    // Share of the velocity lost per second.
    float damping = 0.0f;
    Vector gravity = ZeroVector;
};

// Sets or scales a run of target floats by a sine wave whose phase is a
// source float (or game time) times the frequency, in 16-bit angle units.
class ParticleOscillator : public Component {
public:
    enum Operation : int32_t { kSet = 0, kModulate = 1 };
    enum Function : int32_t { kSinX = 0, kXSinX = 1 };

    ParticleOscillator() = default;
    ParticleOscillator(const ParticleOscillator& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // Frequency 1, Range (0, 1), Source "Energy", Target "Size", one element.
    void Setup(Object* owner) override;
    // Adds Source and Target to a particle type.
    bool Attach(Compound* owner) override;
    int32_t ModifyParticles(ParticleSystem* system, int32_t first, int32_t end) override;

    // centre + half x f(x) for the phase x.
    float Value(float x, float centre, float half) const {
        const float wave = PhaseSine(x);
        return centre + half * (function == kXSinX ? x * wave : wave);
    }

    float frequency = 0.0f;
    Vector2 range = {0.0f, 0.0f};
    int32_t operation = kSet;
    int32_t function = kSinX;
    int32_t source = 0;
    int32_t sourceElement = 0;
    int32_t target = 0;
    int32_t targetElement = 0;
    int32_t numElements = 0;
};

