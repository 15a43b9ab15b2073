#include "game/ParticlePresets.h"

#include "core/String.h"
#include "object/Object.h"
#include "persist/ResourceManager.h"

namespace {

// The library's own type, not a copy; null, quietly, when it has none.
Ref<Particle> SharedEffect(const char* name) {
    const Ref<Object> found = ResourceManager::CreateNode(String::Wrap(name), ResourceManager::kShared, true, false);
    return ObjectCast<Particle>(found.Get());
}

}  // namespace

Sparkler::Sparkler() {
    flags |= kKeepWhenEmpty;
    SetParticle(SharedEffect("Effects#Sparkle"));
}

Juicer::Juicer() {
    flags |= kKeepWhenEmpty;
    SetParticle(SharedEffect("Effects#Juice"));
    // A member: the Juicer's own reference keeps any release from freeing it.
    emitter.AddRef();
    emitter.SetParticle(Type());
    emitter.rate = {0.25f, 3.0f};
    emitter.energy = {1.0f, 1.0f};
    emitter.duration = -1.0f;
    emitter.velocity = {10.5f, 12.0f};
}
