#pragma once

#include <cstdint>

#include "core/Array.h"
#include "scene/Component.h"

class Particle;

// The keyed operators: a flat table of reals (the keys, KeyLength reals
// each) written into a run of floats of each record, from the Target
// channel's TargetElement on. The subclasses read the table in their own
// ways. Stored as a "Keys" group of "Key" elements.
class ParticleDataCurve : public Component {
public:
    ParticleDataCurve() = default;
    // The settings, and a copy of the keys of its own.
    ParticleDataCurve(const ParticleDataCurve& other);
    ~ParticleDataCurve() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // The properties, then the keys (unless the prototype has the same).
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override;
    // "Keys": the keys; the rest goes to the base.
    void Read(const String& name, ObjectStream* stream) override;
    // Adds Target to a particle type.
    bool Attach(Compound* owner) override;

    // Appends a key: the time, then the first KeyLength - 1 values.
    void AddKey(float time, const float* values);
    // Appends a key of KeyLength reals as they are.
    void AddKey(const float* values);
    // Sizes the table to count keys of keyLength reals (the leading reals
    // kept) and sets KeyLength.
    void SetKeyCount(int32_t count, int32_t keyLength);

    const Array<float>& Data() const { return data; }
    int32_t KeyLength() const { return keyLength; }

    int32_t target = 0;
    int32_t targetElement = 0;

protected:
    // The float index the values start at and how many of count fit in the
    // record.
    int32_t TargetIndex(const Particle& type) const;
    // Writes count values to the record's target floats (cut at the record's
    // end).
    static void WriteValues(float* record, int32_t index, int32_t room, const float* values, int32_t count);
    // The key of B and A around t in a table of keys stride reals apart whose
    // last key starts at last (the key of the first time below t, or the
    // first key).
    void FindKeys(float t, int32_t stride, int32_t last, int32_t& b, int32_t& a) const;

    int32_t keyLength = 0;
    Array<float> data;

private:
    void ReadKeys(ObjectStream& stream);
};

// Every record gets the first key's KeyLength values.
class ParticleSetData : public ParticleDataCurve {
public:
    ParticleSetData() = default;
    ParticleSetData(const ParticleSetData& other) = default;
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    int32_t ModifyParticles(ParticleSystem* system, int32_t first, int32_t end) override;
};

// Each value drawn between a lowest (the first KeyLength reals) and a
// highest (the next KeyLength).
class ParticleRandomise : public ParticleDataCurve {
public:
    ParticleRandomise() = default;
    ParticleRandomise(const ParticleRandomise& other) = default;
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    int32_t ModifyParticles(ParticleSystem* system, int32_t first, int32_t end) override;
};

// Keys of a time and KeyLength values: the key nearest a random time.
class ParticleRandomList : public ParticleDataCurve {
public:
    ParticleRandomList() = default;
    ParticleRandomList(const ParticleRandomList& other) = default;
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    int32_t ModifyParticles(ParticleSystem* system, int32_t first, int32_t end) override;
};

// Keys of a time and KeyLength - 1 values: interpolated at a random time.
class ParticleRandomCurve : public ParticleDataCurve {
public:
    ParticleRandomCurve() = default;
    ParticleRandomCurve(const ParticleRandomCurve& other) = default;
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    int32_t ModifyParticles(ParticleSystem* system, int32_t first, int32_t end) override;
};

// Keys of a source value and KeyLength - 1 values: interpolated at the
// record's Source float (its energy by default), held at the ends.
class ParticleAnimation : public ParticleDataCurve {
public:
    ParticleAnimation() = default;
    ParticleAnimation(const ParticleAnimation& other) = default;
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // Source "Energy".
    void Setup(Object* owner) override;
    // Adds Source and Target to a particle type.
    bool Attach(Compound* owner) override;
    int32_t ModifyParticles(ParticleSystem* system, int32_t first, int32_t end) override;

    int32_t source = 0;
    int32_t sourceElement = 0;
};
