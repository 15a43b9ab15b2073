/*
 * Keeps particles as packed records in a buffer that grows on demand, moves them with operators
 * and draws them through shapes tied to the system. Records enter through Allocate, which may move
 * the buffer, so addresses have to be taken again after it. Binding a type leaves the records
 * alone; CheckLayout later compares record sizes and drops records that no longer fit, which is
 * why it runs before records are used. A draw checks the layout, runs the operators, checks again,
 * and then either leaves the parent or draws the shapes.
 */
#include "particles/ParticleSystem.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/Console.h"
#include "geometry/Curve.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "object/Property.h"
#include "particles/Emitter.h"
#include "particles/ParticleShapes.h"
#include "scene/Locator.h"
#include "scene/Renderer.h"
#include "scene/Visitor.h"

namespace {

// Null until StaticClass has registered the properties; SetProperty compares handles with it.
PropertyInfo* particleInfo = nullptr;

// Remembers the last system met whose type matches the wanted one.
class ParticleSystemVisitor : public Visitor {
public:
    explicit ParticleSystemVisitor(Particle* wanted_) : wanted(wanted_) {}

    bool VisitParticleSystem(Node* node) override {
        ParticleSystem* system = static_cast<ParticleSystem*>(node);
        const bool matches = system->Type() && Particle::Matches(system->Type(), wanted);
        if (matches) {
            // A later match overwrites an earlier one, which is what makes the last system visited
            // win.
            found = system;
        }
        return matches;
    }

    // Neither pointer is counted: the wanted type and the system found must be held by others
    // while the visitor is in use.
    Particle* wanted;
    ParticleSystem* found = nullptr;
};

}  // namespace

ParticleSystem::ParticleSystem() {
    // A virtual call in a constructor runs this class's own version, even when a derived class
    // overrides it.
    ComputeVolume();
}

ParticleSystem::ParticleSystem(const ParticleSystem& other) : Node(other), type(other.type) {
    ComputeVolume();
}

ParticleSystem::~ParticleSystem() {
    // Ends because LeaveSystem takes the emitter off this list; an emitter that stayed listed
    // would keep the loop going for ever.
    while (!emitters.IsEmpty()) {
        emitters.Last()->LeaveSystem();
    }
    // The copies were given this system through SetSystem, so they are dropped while its members
    // still exist.
    shapeCopies.SetCount(0);
}

Class* ParticleSystem::StaticClass() {
    ClassOrder::Ensure();
    static Class record("ParticleSystem", sizeof(ParticleSystem), Node::StaticClass(),
                        &CreateInstanceOf<ParticleSystem>, &CopyInstanceOf<ParticleSystem>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        record.SetCategory("Particles");
        particleInfo = new PropertyInfo("Particle", T::kObject, PropertyFlag::kSetter,
                                        MemberOffset(&ParticleSystem::type), &record, Particle::StaticClass());
        // Bit 19 of flags is kPersistent; the number here and the constant have to change
        // together.
        new PropertyInfo("Persistent", T::kBit + 19, 0, MemberOffset(&ParticleSystem::flags), &record);
    }
    return &record;
}

void ParticleSystem::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(particleInfo)) {
        Object* given = *static_cast<Object* const*>(value);
        // Held for the call: the binding may release what held it.
        Ref<Object> held(given);
        SetParticle(ObjectCast<Particle>(given));
        return;
    }
    Node::SetProperty(handle, value);
}

void ParticleSystem::ComputeVolume() {
    Log() << "**ERR** " << "Work out when/how to calculate ParticleSystem volume" << EndLine;
    radius = std::numeric_limits<float>::infinity();
}

void ParticleSystem::Accept(Visitor& visitor) {
    visitor.VisitParticleSystem(this);
}

int32_t ParticleSystem::GrownBytes(int32_t used, int32_t need) {
    // With 100 bytes used, a need of 120 gives 150 and a need of 200 gives 200.
    const int32_t grown = used + used / 2;
    return grown > need ? grown : need;
}

void ParticleSystem::CheckLayout() {
    const int32_t size = type ? type->Size() : 0;
    // Only the size is compared: a new type with records of the same size keeps them. The buffer
    // stays for reuse either way.
    if (size != madeSize) {
        count = 0;
        madeSize = size;
    }
}

uint8_t* ParticleSystem::Allocate(int32_t n) {
    CheckLayout();
    const int32_t size = madeSize;
    // Worked out in 64 bits, so that a large product cannot wrap round before the limit test.
    const int64_t used = static_cast<int64_t>(count) * size;
    const int64_t need = used + static_cast<int64_t>(n) * size;
    // With a record size of 0 the byte total stays 0 for any n, so the count needs a limit of its
    // own.
    if (n < 0 || need >= ByteBuffer::kMaxSize || count + static_cast<int64_t>(n) > INT32_MAX) {
        Log() << "**ERR** " << "ParticleSystem::Allocate cannot hold " << n << " more records" << EndLine;
        return nullptr;
    }
    if (need > 0 && (!buffer || buffer->Capacity() < need)) {
        // For 32-byte records, 100 live and 10 wanted: 3200 bytes used, 3520 needed, 4800
        // allocated, which is room for 150 records.
        int64_t bytes = GrownBytes(static_cast<int32_t>(used), static_cast<int32_t>(need));
        // Near the limit the spare half is given up and just the need is allocated.
        if (bytes >= ByteBuffer::kMaxSize) {
            bytes = need;
        }
        Ref<ByteBuffer> grown = ByteBuffer::Allocate(static_cast<int32_t>(bytes), false);
        // Bytes in use imply a buffer, so the old one is not touched when it may be null.
        if (used > 0) {
            std::memcpy(grown->Data(), buffer->Data(), static_cast<size_t>(used));
        }
        buffer = grown;
    }
    count += n;
    // used was taken before count rose, so it is the offset of the first new record.
    return buffer ? buffer->Data() + used : nullptr;
}

// i must be below count. Order is not kept: of 5 records, Kill(1) moves record 4 into place 1, so
// a loop going upwards has to look at the same index again.
void ParticleSystem::Kill(int32_t i) {
    --count;
    // The last record needs no move; copying it onto itself would break memcpy's rule against
    // overlap.
    if (i < count) {
        const int32_t size = type->Size();
        std::memcpy(Records() + static_cast<intptr_t>(i) * size, Records() + static_cast<intptr_t>(count) * size,
                    static_cast<size_t>(size));
    }
}

void ParticleSystem::KillAll() {
    count = 0;
    buffer = nullptr;
}

void ParticleSystem::SetParticle(Particle* particle) {
    type = particle;
    if (!particle) {
        shapeCopies.SetCount(0);
        return;
    }
    const Array<Ref<Object>>& shapes = particle->Shapes();
    const int32_t n = shapes.Count();
    shapeCopies.SetCount(n);
    for (int32_t k = n - 1; k >= 0; --k) {
        Object* shape = shapes[k];
        Ref<Object> made(shape);
        // A particle shape is cloned because it is tied to one system; other objects in the list
        // are shared with the type.
        if (ParticleShape* original = ObjectCast<ParticleShape>(shape)) {
            ParticleShape* copy = static_cast<ParticleShape*>(original->Clone(0));
            copy->SetSystem(this);
            made = copy;
        }
        shapeCopies[k] = made;
        if (Component* part = ObjectCast<Component>(shape)) {
            // One shape with the shadow bit is enough to set it on the system.
            flags |= part->flags & ComponentFlag::kCastsShadows;
        }
    }
}

void ParticleSystem::RemoveEmitter(Emitter* emitter) {
    const int32_t i = emitters.Find(emitter);
    // An emitter that is not listed is ignored.
    if (i < 0) {
        return;
    }
    const int32_t last = emitters.Count() - 1;
    // The last entry fills the gap, so the list's order is not kept.
    if (i != last) {
        emitters[i] = emitters[last];
    }
    emitters.SetCount(last);
    if (last == 0) {
        emitters.Clear();
    }
}

void ParticleSystem::RunOperators() {
    const int32_t now = EngineClock()->Time;
    // Drawing the system again in the same tick must not move its particles twice.
    if (stamp == now) {
        return;
    }
    // Held: an operator may drop the type's last other holder.
    Ref<Particle> held(type);
    for (int32_t i = held->ComponentCount() - 1; i >= 0; --i) {
        // An operator may shorten the list, so the index is tested again before use. count is also
        // read afresh for each call, so later operators see records added or killed by earlier
        // ones.
        if (i < held->ComponentCount()) {
            held->GetComponentAt(i)->ModifyParticles(this, 0, count);
        }
    }
    for (int32_t i = 0; i < components.Count(); ++i) {
        components[i]->ModifyParticles(this, 0, count);
    }
    stamp = now;
}

void ParticleSystem::Draw(Renderer& renderer, const Matrix&) {
    if (!type) {
        return;
    }
    // The walk that draws the system may hold its last reference through the
    // parent: leaving the parent below must not end the system mid-call.
    KeepAlive self(this);
    // Comes before the operators, so they are not handed records of an older layout.
    CheckLayout();
    RunOperators();
    // An operator may have bound another type, or none, which can leave the records unusable.
    CheckLayout();
    if (count == 0) {
        if (!(flags & kKeepWhenEmpty) && !GetComponent(Emitter::StaticClass()) && parent) {
            SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
        }
        return;
    }
    const uint16_t inherited = renderer.inheritedMask;
    // Narrowed by the low 16 bits of flags for the shapes, then put back so that what is drawn
    // next does not inherit it.
    renderer.inheritedMask = static_cast<uint16_t>(inherited & flags);
    for (int32_t i = shapeCopies.Count() - 1; i >= 0; --i) {
        if (Component* shape = ObjectCast<Component>(shapeCopies[i].Get())) {
            shape->Draw(renderer, world.matrix);
        }
    }
    renderer.inheritedMask = inherited;
}

// Runs no operators and never leaves the parent, so it can be called several times for one Draw.
// It checks the layout itself because Draw need not have come first.
void ParticleSystem::DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t, intptr_t extra) {
    CheckLayout();
    if (!type || count <= 0) {
        return;
    }
    const uint16_t inherited = renderer.inheritedMask;
    renderer.inheritedMask = static_cast<uint16_t>(inherited & flags);
    for (int32_t i = shapeCopies.Count() - 1; i >= 0; --i) {
        if (Component* shape = ObjectCast<Component>(shapeCopies[i].Get())) {
            shape->DrawTransformed(renderer, matrix, 1, extra);
        }
    }
    renderer.inheritedMask = inherited;
}

// Returns true for a curve or locator even when no record could be made: neither is ever passed on
// to the node.
bool ParticleSystem::AddComponent(Component* component, bool put) {
    Curve* curve = ObjectCast<Curve>(component);
    Locator* locator = curve ? nullptr : ObjectCast<Locator>(component);
    if (!curve && !locator) {
        return Node::AddComponent(component, put);
    }
    // The seed is not kept, whoever else holds it.
    Ref<Component> held(component);
    if (!type || !type->Has(ParticleChannel::kPosition)) {
        Log() << "**ERR** " << "ParticleSystem::AddComponent " << (curve ? "a Curve" : "a Locator")
              << " seeds particles without a type that has \"Position\"" << EndLine;
        return true;
    }
    // A curve without points asks for 0 records and adds none.
    const int32_t n = curve ? curve->PointCount() : 1;
    const int32_t first = count;
    uint8_t* made = Allocate(n);
    if (!made) {
        return true;
    }
    std::memset(made, 0, static_cast<size_t>(n) * static_cast<size_t>(type->Size()));
    for (int32_t i = 0; i < n; ++i) {
        const Vector p = curve ? curve->Point(i) : locator->WorldPosition();
        // Offset 0 relies on the position being the first channel of a record.
        float* position = At(first + i, 0);
        position[0] = p.x;
        position[1] = p.y;
        position[2] = p.z;
    }
    return true;
}

ParticleSystem* ParticleSystem::FindOrCreate(Particle* particle, Node* node) {
    if (!node) {
        return nullptr;
    }
    ParticleSystemVisitor visitor(particle);
    node->Accept(visitor);
    if (visitor.found) {
        return visitor.found;
    }
    ParticleSystem* system = new ParticleSystem();
    system->SetParent(node, ParentMode::kKeepLocal, nullptr);
    system->SetParticle(particle);
    // The world position is set first and the local transform derived from it, which puts the
    // system at the origin wherever its parent stands.
    system->world.matrix.SetRow(3, ZeroVector);
    system->world.inverse.m[15] = 0.0f;
    system->UpdateLocalFromWorld();
    system->TransformChanged(system, 1);
    return system;
}

uint32_t ParticleSystem::PersistentChannels() const {
    return (flags & kPersistent) && type ? type->Channels() : 0;
}
