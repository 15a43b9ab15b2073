#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "core/CosineTable.h"
#include "core/Random.h"
#include "core/Ref.h"
#include "object/Clock.h"
#include "particles/Particle.h"
#include "particles/ParticleSystem.h"
#include "scene/Component.h"

// Each test starts from a known clock, seed and cosine table and leaves the
// clock and seed as it found them.
class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCosineTable();
        Clock* clock = EngineClock();
        savedTime = clock->Time;
        savedStep = clock->stepSeconds;
        savedSeed = RandomSeed;
        clock->Time = 1000;
        clock->stepSeconds = 0.1f;
        RandomSeed = 12345;
    }
    void TearDown() override {
        Clock* clock = EngineClock();
        clock->Time = savedTime;
        clock->stepSeconds = savedStep;
        RandomSeed = savedSeed;
    }

    static void Tick(int32_t ms) {
        EngineClock()->Time += ms;
        EngineClock()->stepSeconds = static_cast<float>(ms) * 0.001f;
    }

    // A type of the channels, with the operators attached in order.
    static Ref<Particle> TypeOf(uint32_t channels, std::initializer_list<Component*> operators = {}) {
        Ref<Particle> type = new Particle();
        type->SetChannels(channels);
        for (Component* op : operators) {
            type->AddComponent(op, true);
        }
        return type;
    }

    // A system of the type holding n zeroed records.
    static Ref<ParticleSystem> SystemOf(Particle* type, int32_t n) {
        Ref<ParticleSystem> system = new ParticleSystem();
        system->SetParticle(type);
        if (n > 0) {
            uint8_t* records = system->Allocate(n);
            std::fill(records, records + static_cast<intptr_t>(n) * type->Size(), uint8_t{0});
        }
        return system;
    }

    // Record i's float at the channel's offset plus j floats.
    static float& F(ParticleSystem* system, int32_t i, uint32_t channel, int32_t j = 0) {
        return system->At(i, system->Type()->ChannelOffset(channel))[j];
    }

private:
    int32_t savedTime = 0;
    float savedStep = 0.0f;
    uint32_t savedSeed = 0;
};
