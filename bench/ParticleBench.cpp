/*
 * Times one particle tick two ways: through the engine's emitter, system and operators, and
 * through a plain loop over structs as the yardstick. Both start from 10,000 records with the same
 * spread of energies and use the same step, rate and size curve, so the two results compare
 * directly. Each sets the shared random seed first and fills its records before the timed loop
 * starts. Both report the records left at the end, which shows whether emission kept up with
 * decay.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/Angle.h"
#include "core/CosineTable.h"
#include "core/Random.h"
#include "object/Clock.h"
#include "particles/Emitter.h"
#include "particles/ParticleDataCurve.h"
#include "particles/ParticleOperators.h"
#include "particles/ParticleSystem.h"
#include "scene/ListContainer.h"
#include "scene/Renderer.h"

namespace {

constexpr int32_t kRecords = 10000;
// The same step in milliseconds for the clock's Time and in seconds for stepSeconds; change both
// together.
constexpr int32_t kStepMs = 16;
constexpr float kStep = 0.016f;
// Energies spread over (0, 10] decaying at 1 a second lose 16 records a
// tick, which the emitter's 1000 a second put back: the count holds.
constexpr float kTopEnergy = 10.0f;
constexpr float kRate = 1000.0f;
// Two keys as energy and size pairs: size 4 at energy 0, falling to 1 at energy 10.
const float kCurve[4] = {0.0f, 4.0f, 10.0f, 1.0f};

// One tick of a system of 10,000 records (Position, Velocity, Energy, Size,
// Colour) run by decay, motion, an oscillator and an animation curve, fed
// by a point emitter of 1000 a second.
void BM_ParticleTick(benchmark::State& state) {
    InitCosineTable();
    RandomSeed = 1;
    Ref<Particle> type = new Particle();
    Ref<ParticleDecay> decay = new ParticleDecay();
    decay->rate = 1.0f;
    Ref<ParticleMotion> motion = new ParticleMotion();
    motion->damping = 0.1f;
    motion->gravity = {0.0f, -9.8f, 0.0f};
    Ref<ParticleOscillator> oscillator = new ParticleOscillator();
    oscillator->Setup(nullptr);
    oscillator->target = static_cast<int32_t>(ParticleChannel::kColour);
    // Element 3 is the one the plain loop writes as colour[3].
    oscillator->targetElement = 3;
    Ref<ParticleAnimation> curve = new ParticleAnimation();
    curve->Setup(nullptr);
    curve->target = static_cast<int32_t>(ParticleChannel::kSize);
    curve->SetKeyCount(0, 2);
    curve->AddKey(&kCurve[0]);
    curve->AddKey(&kCurve[2]);
    type->SetChannels(ParticleChannel::kColour | ParticleChannel::kSize);
    for (Component* op : {static_cast<Component*>(curve.Get()), static_cast<Component*>(oscillator.Get()),
                          static_cast<Component*>(motion.Get()), static_cast<Component*>(decay.Get())}) {
        type->AddComponent(op, true);
    }

    Ref<ListContainer> room = new ListContainer();
    Ref<PointEmitter> emitter = new PointEmitter();
    emitter->Setup(nullptr);
    emitter->rate = {kRate, kRate};
    emitter->energy = {kTopEnergy, kTopEnergy};
    emitter->SetParticle(type);
    emitter->flags |= Emitter::kEnable;
    room->AddKid(emitter, ParentMode::kKeepLocal, nullptr, true);

    ParticleSystem* system = ParticleSystem::FindOrCreate(type, room);
    system->flags |= ParticleSystem::kKeepWhenEmpty;
    system->Allocate(kRecords);
    emitter->InitParticles(system, 0, kRecords);
    const int32_t energy = type->ChannelOffset(ParticleChannel::kEnergy);
    // Overwrites the energies: record 0 gets 0.001 and the last gets 10, so records run out a few
    // at a time instead of all at once.
    for (int32_t i = 0; i < kRecords; ++i) {
        *system->At(i, energy) = kTopEnergy * static_cast<float>(i + 1) / kRecords;
    }
    Renderer pass;
    Clock* clock = EngineClock();
    for (auto _ : state) {
        // The clock is moved by hand, so each iteration simulates 16 ms however long it really
        // took.
        clock->Time += kStepMs;
        clock->stepSeconds = kStep;
        emitter->Update();
        system->Draw(pass, IdentityMatrix);
    }
    state.counters["records"] = static_cast<double>(system->Count());
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ParticleTick);

// The peer: the same arithmetic written as a plain loop over an array of
// structs, with the same emission.
struct Spark {
    Vector position;
    Vector velocity;
    float energy;
    float size;
    float colour[4];
};

void Emit(std::vector<Spark>& sparks, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        Spark s = {};
        s.energy = kTopEnergy;
        const float arc = -180.0f + 360.0f * RandomReal();
        const float focus = 90.0f * RandomReal();
        const Angle a = AngleFromUnits(arc * kAngleUnitsPerDegree);
        const Angle f = AngleFromUnits(focus * kAngleUnitsPerDegree);
        // A unit vector: focus tilts it away from +y and arc turns it about y, so focus 0 points
        // straight up.
        s.velocity = {-TableSin(f) * TableSin(a), TableCos(f), TableSin(f) * TableCos(a)};
        sparks.push_back(s);
    }
}

void BM_ParticleTickPlainLoop(benchmark::State& state) {
    InitCosineTable();
    RandomSeed = 1;
    std::vector<Spark> sparks;
    // Room for twice the steady count keeps push_back from reallocating inside the timed loop.
    sparks.reserve(kRecords * 2);
    Emit(sparks, kRecords);
    for (int32_t i = 0; i < kRecords; ++i) {
        sparks[i].energy = kTopEnergy * static_cast<float>(i + 1) / kRecords;
    }
    float remainder = 0.5f;
    for (auto _ : state) {
        remainder += kStep * kRate;
        // Rounds to whole sparks and carries the error on. From 0.5 the first tick has 16.5, emits
        // 17 and keeps -0.5; the next has 15.5 and emits 16.
        const int32_t due = static_cast<int32_t>(remainder + 0.5f);
        remainder -= static_cast<float>(due);
        Emit(sparks, due);
        // Decay, walking down so a moved record is not met twice.
        const float d = 1.0f * kStep;
        for (int32_t i = static_cast<int32_t>(sparks.size()) - 1; i >= 0; --i) {
            sparks[i].energy -= d;
            // A spark at 0.010 falls to -0.006 and goes; one at exactly 0 stays.
            if (sparks[i].energy < 0.0f) {
                sparks[i] = sparks.back();
                sparks.pop_back();
            }
        }
        const float damp = 1.0f - 0.1f * kStep;
        const Vector fall = Vector{0.0f, -9.8f, 0.0f} * kStep;
        for (Spark& s : sparks) {
            // Position moves by the old velocity, before damping and gravity change it.
            s.position = s.position + s.velocity * kStep;
            s.velocity = s.velocity * damp + fall;
            s.colour[3] = 0.5f + 0.5f * TableSin(static_cast<int32_t>(s.energy * 65536.0f));
            const float t = s.energy;
            // Flat outside the keys, linear between them: energy 5 gives 4 + 0.5 * -3 = 2.5.
            s.size = t < kCurve[0] ? kCurve[1]
                     : t >= kCurve[2] ? kCurve[3]
                                      : kCurve[1] + (t - kCurve[0]) / (kCurve[2] - kCurve[0]) * (kCurve[3] - kCurve[1]);
        }
        benchmark::DoNotOptimize(sparks.data());
    }
    state.counters["records"] = static_cast<double>(sparks.size());
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ParticleTickPlainLoop);

}  // namespace
