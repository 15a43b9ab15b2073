/*
 * Decay, motion and oscillation of particle records, each done as one pass over the range from
 * first up to but not including end. Attach puts the channels an operator needs on the particle
 * type. ModifyParticles then asks the type for their byte offsets and walks the system's raw
 * buffer in strides of the type's Size. The operators keep nothing between passes: the changing
 * state lives in the records, and time comes from the engine clock. The helpers at the top hold
 * the offset arithmetic, the bounds check and the clock access.
 */
#include "particles/ParticleOperators.h"

#include <cmath>

#include "core/CosineTable.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "object/Property.h"
#include "particles/Particle.h"
#include "particles/ParticleSystem.h"

int32_t ElementIndex(const Particle& type, uint32_t channel, int32_t element) {
    // Offsets are in bytes and a record is made of 4-byte floats, so a channel at byte 12 with
    // element 1 gives float index 4. The element is not checked here, so the result needs
    // FloatsInRecord before it is used.
    return type.OffsetOrStart(channel) / 4 + element;
}

// In a record of 32 bytes (8 floats), index 6 with 4 wanted gives 2, while index 8 or -1 gives 0.
// Comparing wanted with floats - index, instead of adding index and wanted, cannot overflow when
// wanted is large.
int32_t FloatsInRecord(const Particle& type, int32_t index, int32_t wanted) {
    const int32_t floats = type.Size() / 4;
    if (index < 0 || index >= floats || wanted <= 0) {
        return 0;
    }
    return wanted < floats - index ? wanted : floats - index;
}

float ParticleStep() {
    return EngineClock()->stepSeconds;
}

void AddChannelsTo(Compound* owner, uint32_t channels) {
    if (Particle* type = ObjectCast<Particle>(owner)) {
        type->AddChannels(channels);
    }
}

float WidePhaseSine(float x) {
    // fmod of an infinity is NaN, and converting NaN to an integer is undefined, so these values
    // must leave before the reduction.
    if (!std::isfinite(x)) {
        return TableSin(0);
    }
    // A double holds every float and 2^32 exactly, so the reduction loses nothing. The remainder
    // keeps the sign of x: -2147483904 stays as it is and becomes 2147483392 once 2^32 is added,
    // which is the same phase modulo 2^32.
    double turns = std::fmod(std::trunc(static_cast<double>(x)), 4294967296.0);
    if (turns < 0.0) {
        turns += 4294967296.0;
    }
    // Going through uint32_t is needed because the remainder can reach past the int32_t range,
    // where a direct conversion from double is undefined.
    return TableSin(static_cast<int32_t>(static_cast<uint32_t>(turns)));
}

// Decay.

Class* ParticleDecay::StaticClass() {
    ClassOrder::Ensure();
    static Class record("ParticleDecay", sizeof(ParticleDecay), Component::StaticClass(),
                        &CreateInstanceOf<ParticleDecay>, &CopyInstanceOf<ParticleDecay>);
    // The record is a static built on the first call, and later calls return the same one. The
    // properties are added only when BeginRegistration lets this call do it.
    if (record.BeginRegistration()) {
        record.SetCategory("Particles");
        new PropertyInfo("Rate", PropertyType::kReal, 0, MemberOffset(&ParticleDecay::rate), &record);
    }
    return &record;
}

void ParticleDecay::Setup(Object*) {
    rate = 0.25f;
}

// Without the energy channel the offset used in ModifyParticles would fall back to the record's
// start, and the decay would run down whatever float lies there.
bool ParticleDecay::Attach(Compound* owner) {
    AddChannelsTo(owner, ParticleChannel::kEnergy);
    return true;
}

int32_t ParticleDecay::ModifyParticles(ParticleSystem* system, int32_t first, int32_t end) {
    const Particle& type = *system->Type();
    // With a rate of 0.25 and a step of 0.5 seconds, d is 0.125: an energy of 1 reaches 0 after
    // eight steps, and the ninth kills the record.
    const float d = rate * ParticleStep();
    const int32_t size = type.Size();
    const int32_t energy = type.OffsetOrStart(ParticleChannel::kEnergy);
    uint8_t* records = system->Records();
    // Running from the end down leaves only indexes below i to visit, so a Kill that rearranges
    // records from i upward cannot make the loop skip one. The records pointer is fetched once, so
    // the loop also relies on Kill leaving the buffer in place.
    for (int32_t i = end - 1; i >= first; --i) {
        float* value = reinterpret_cast<float*>(records + static_cast<intptr_t>(i) * size + energy);
        *value -= d;
        if (*value < 0.0f) {
            system->Kill(i);
        }
    }
    return 1;
}

// Motion.

Class* ParticleMotion::StaticClass() {
    ClassOrder::Ensure();
    static Class record("ParticleMotion", sizeof(ParticleMotion), Component::StaticClass(),
                        &CreateInstanceOf<ParticleMotion>, &CopyInstanceOf<ParticleMotion>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        record.SetCategory("Particles");
        new PropertyInfo("Damping", T::kReal, 0, MemberOffset(&ParticleMotion::damping), &record);
        new PropertyInfo("Gravity", T::kVector, 0, MemberOffset(&ParticleMotion::gravity), &record);
    }
    return &record;
}

// Spin and orientation are not added here: turning is optional and happens only when the type
// already has both channels.
bool ParticleMotion::Attach(Compound* owner) {
    AddChannelsTo(owner, ParticleChannel::kPosition | ParticleChannel::kVelocity);
    return true;
}

int32_t ParticleMotion::ModifyParticles(ParticleSystem* system, int32_t first, int32_t end) {
    const Particle& type = *system->Type();
    const float dt = ParticleStep();
    const int32_t size = type.Size();
    const int32_t position = type.OffsetOrStart(ParticleChannel::kPosition);
    const int32_t velocity = type.OffsetOrStart(ParticleChannel::kVelocity);
    // Spin turns the orientation; a type without an orientation has nothing
    // for it to turn.
    const bool spins = type.Has(ParticleChannel::kSpin) && type.Has(ParticleChannel::kOrientation);
    const int32_t orientation = spins ? type.ChannelOffset(ParticleChannel::kOrientation) : 0;
    const int32_t spin = spins ? type.ChannelOffset(ParticleChannel::kSpin) : 0;
    // f is the share of velocity kept over this step. A damping at or below the threshold,
    // negative ones included, leaves it at 1 and the scaling below is skipped.
    float f = 1.0f;
    if (damping > 5e-8f) {
        f = 1.0f - damping * dt;
        // A damping of 4 over a step of 0.5 seconds gives 1 - 2 = -1, which would reverse the
        // velocity; the clamp stops the record instead.
        if (f < 0.0f) {
            f = 0.0f;
        }
    }
    const Vector g = gravity * dt;
    // Each record on its own, in the order of the steps: moved by the
    // velocity it had, turned, then damped and pulled.
    uint8_t* record = system->Records() + static_cast<intptr_t>(first) * size;
    for (int32_t i = first; i < end; ++i, record += size) {
        float* p = reinterpret_cast<float*>(record + position);
        float* v = reinterpret_cast<float*>(record + velocity);
        p[0] += dt * v[0];
        p[1] += dt * v[1];
        p[2] += dt * v[2];
        if (spins) {
            float* o = reinterpret_cast<float*>(record + orientation);
            const float* w = reinterpret_cast<const float*>(record + spin);
            o[0] += dt * w[0];
            o[1] += dt * w[1];
            o[2] += dt * w[2];
        }
        if (f != 1.0f) {
            v[0] *= f;
            v[1] *= f;
            v[2] *= f;
        }
        v[0] += g.x;
        v[1] += g.y;
        v[2] += g.z;
    }
    return 1;
}

// Oscillator.

Class* ParticleOscillator::StaticClass() {
    ClassOrder::Ensure();
    static Class record("ParticleOscillator", sizeof(ParticleOscillator), Component::StaticClass(),
                        &CreateInstanceOf<ParticleOscillator>, &CopyInstanceOf<ParticleOscillator>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        using O = ParticleOscillator;
        record.SetCategory("Particles");
        new PropertyInfo("Frequency", T::kReal, 0, MemberOffset(&O::frequency), &record);
        new PropertyInfo("Range", T::kVector2, 0, MemberOffset(&O::range), &record);
        PropertyInfo* operationInfo = new PropertyInfo("Operation", T::kEnum, 0, MemberOffset(&O::operation), &record);
        operationInfo->AddEnumerator("Set", kSet);
        operationInfo->AddEnumerator("Modulate", kModulate);
        PropertyInfo* functionInfo = new PropertyInfo("Function", T::kEnum, 0, MemberOffset(&O::function), &record);
        functionInfo->AddEnumerator("SinX", kSinX);
        functionInfo->AddEnumerator("XSinX", kXSinX);
        AddParticleChannelValues(new PropertyInfo("Source", T::kEnum, 0, MemberOffset(&O::source), &record));
        AddParticleChannelValues(new PropertyInfo("Target", T::kEnum, 0, MemberOffset(&O::target), &record));
        new PropertyInfo("SourceElement", T::kInteger, 0, MemberOffset(&O::sourceElement), &record);
        new PropertyInfo("TargetElement", T::kInteger, 0, MemberOffset(&O::targetElement), &record);
        new PropertyInfo("NumElements", T::kInteger, 0, MemberOffset(&O::numElements), &record);
    }
    return &record;
}

void ParticleOscillator::Setup(Object*) {
    frequency = 1.0f;
    range = {0.0f, 1.0f};
    source = static_cast<int32_t>(ParticleChannel::kEnergy);
    target = static_cast<int32_t>(ParticleChannel::kSize);
    numElements = 1;
}

bool ParticleOscillator::Attach(Compound* owner) {
    // The channel values are bits, so both can be added in one call. A source or target of 0 adds
    // nothing.
    AddChannelsTo(owner, static_cast<uint32_t>(source | target));
    return true;
}

int32_t ParticleOscillator::ModifyParticles(ParticleSystem* system, int32_t first, int32_t end) {
    const Particle& type = *system->Type();
    // The wave swings by half around centre: a range of (2, 6) gives centre 4 and half 2, so SinX
    // stays between 2 and 6. XSinX multiplies the wave by the phase and can leave the range.
    const float centre = range.x + (range.y - range.x) * 0.5f;
    const float half = (range.y - range.x) * 0.5f;
    // One full turn is 65536 units, so at frequency 1 a source of 0.25 gives phase 16384, a
    // quarter turn, where the sine peaks.
    const float k = 65536.0f * frequency;
    const int32_t to = ElementIndex(type, static_cast<uint32_t>(target), targetElement);
    const int32_t n = FloatsInRecord(type, to, numElements);
    if (n == 0) {
        return 1;
    }
    const int32_t size = type.Size();
    uint8_t* records = system->Records() + static_cast<intptr_t>(first) * size;
    // A source of 0 means no channel is chosen, and the clock drives the wave. The value is then
    // the same for the whole pass and is worked out once, before the loop.
    const bool timed = source == 0;
    float v = 0.0f;
    if (timed) {
        // A float holds 24-bit integers exactly, so the mask keeps the conversion free of
        // rounding. The time fed to the wave starts again from 0 whenever the clock passes a
        // multiple of 16777216.
        const float s = static_cast<float>(EngineClock()->Time & 0xFFFFFF) * 0.001f;
        v = Value(s * k, centre, half);
    }
    const int32_t from = ElementIndex(type, static_cast<uint32_t>(source), sourceElement);
    // A source float outside the record leaves the targets untouched. The timed case never reads
    // from, so it needs no such check.
    if (!timed && FloatsInRecord(type, from, 1) == 0) {
        return 1;
    }
    const bool modulate = operation == kModulate;
    if (!timed && !modulate && n == 1) {
        // One target float set from the record's own source, the common
        // shape: a loop without the general case's branches.
        for (int32_t i = first; i < end; ++i, records += size) {
            float* record = reinterpret_cast<float*>(records);
            record[to] = Value(record[from] * k, centre, half);
        }
        return 1;
    }
    for (int32_t i = first; i < end; ++i, records += size) {
        float* record = reinterpret_cast<float*>(records);
        if (!timed) {
            // The source is read before the run is written, so a source lying inside the target
            // run still gives one value for all n floats.
            v = Value(record[from] * k, centre, half);
        }
        float* values = record + to;
        for (int32_t j = 0; j < n; ++j) {
            // Modulate scales what the record already holds and so builds up from pass to pass:
            // with v at 0.5, a 4 becomes 2, then 1. Set overwrites it.
            values[j] = modulate ? values[j] * v : v;
        }
    }
    return 1;
}
