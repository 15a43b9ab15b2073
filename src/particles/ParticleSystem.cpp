#include "particles/ParticleSystem.h"

#include "scene/Visitor.h"

void ParticleSystem::Accept(Visitor& visitor) {
    visitor.VisitParticleSystem(this);
}
