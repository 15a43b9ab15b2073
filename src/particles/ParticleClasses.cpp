// The particle classes, in the order they register (see ClassOrder.h).
#include "object/ClassOrder.h"
#include "particles/Emitter.h"
#include "particles/Particle.h"
#include "particles/ParticleDataCurve.h"
#include "particles/ParticleOperators.h"
#include "particles/ParticleShapes.h"
#include "particles/ParticleSystem.h"

namespace {

// Bases come before the classes built on them: ParticleDataCurve ahead of the random, set and
// animation operators, Emitter ahead of PointEmitter and DiscEmitter. Keep that order when adding
// a getter.
const ClassGetter kClasses[] = {
    &Particle::StaticClass,
    &ParticleSystem::StaticClass,
    &ParticleShape::StaticClass,
    &SpriteParticles::StaticClass,
    &ShapeParticles::StaticClass,
    &ParticleDecay::StaticClass,
    &ParticleMotion::StaticClass,
    &ParticleOscillator::StaticClass,
    &ParticleDataCurve::StaticClass,
    &ParticleRandomList::StaticClass,
    &ParticleRandomCurve::StaticClass,
    &ParticleRandomise::StaticClass,
    &ParticleSetData::StaticClass,
    &ParticleAnimation::StaticClass,
    &Emitter::StaticClass,
    &PointEmitter::StaticClass,
    &DiscEmitter::StaticClass,
};

// Constructing this object hands the table over under the particles group, so the table must stay
// defined above it.
const ClassList kList(ClassGroup::kParticles, kClasses);

}  // namespace
