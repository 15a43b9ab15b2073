#pragma once

#include "particles/Emitter.h"
#include "particles/ParticleSystem.h"

// The game's two ready-made particle systems. Each takes its particle type,
// shared, from the "Effects" library, so the look lives in data; a missing
// effect leaves an empty system. Both stay in the scene when their last
// particle has died, so the game can put them into each hole once. Neither
// is a class of its own: to the registry and to data they are particle
// systems.

// The sparkle effect: "Effects#Sparkle".
class Sparkler : public ParticleSystem {
public:
    Sparkler();
    Sparkler(const Sparkler&) = delete;
    Sparkler& operator=(const Sparkler&) = delete;
};

// The juice effect: "Effects#Juice", with a disc emitter of its own, held
// by value, that emits the same type.
class Juicer : public ParticleSystem {
public:
    Juicer();
    Juicer(const Juicer&) = delete;
    Juicer& operator=(const Juicer&) = delete;

    DiscEmitter& OwnEmitter() { return emitter; }

private:
    DiscEmitter emitter;
};
