/*
 * Spawns particles over time and gives them their starting values. Update asks CountDue how many
 * are owed, then Emit finds or creates a particle system, allocates a range of records at its end
 * and has InitParticles fill it. Point and disc emitters write the start channels first and run
 * the attached initialisers last, so those can override them. Two memberships are kept apart:
 * kRegistered records that a container updates the emitter, while system points to the particle
 * system it feeds.
 */
#include "particles/Emitter.h"

#include <cmath>
#include <cstring>

#include "core/Angle.h"
#include "core/CosineTable.h"
#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "core/Random.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "particles/Particle.h"
#include "particles/ParticleOperators.h"
#include "particles/ParticleSystem.h"
#include "scene/Container.h"
#include "scene/Physics.h"

namespace {

// These stay null until Emitter::StaticClass has registered the properties. SetProperty and
// GetProperty recognise their handles by comparing with them.
PropertyInfo* particleInfo = nullptr;
PropertyInfo* initialiserInfo = nullptr;
PropertyInfo* enableInfo = nullptr;

// An element is recognised by its record's owner, which is the record of the whole list.
bool IsInitialiserElement(const Property& handle) {
    return handle.info && handle.info->owner && handle.info->owner->SameAs(initialiserInfo) && handle.IsElement();
}

// Degrees to a 16-bit angle: the integer part of 0.5 + d x 182.0389.
Angle DegreesAngle(float degrees) {
    // 90 degrees gives about 16383.5, and the added half brings it to 16384, a quarter of a 16-bit
    // turn.
    return AngleFromUnits(degrees * kAngleUnitsPerDegree);
}

void Store3(float* to, const Vector& v) {
    to[0] = v.x;
    to[1] = v.y;
    to[2] = v.z;
}

// The channel offsets an emitter writes; -1 for a channel the type lacks.
struct StartChannels {
    // Looks the offsets up once per batch instead of once per particle. Callers must test for >= 0
    // before using one as an offset.
    explicit StartChannels(const Particle& type)
        : position(type.Has(ParticleChannel::kPosition) ? type.ChannelOffset(ParticleChannel::kPosition) : -1),
          velocity(type.Has(ParticleChannel::kVelocity) ? type.ChannelOffset(ParticleChannel::kVelocity) : -1),
          orientation(type.Has(ParticleChannel::kOrientation) ? type.ChannelOffset(ParticleChannel::kOrientation)
                                                               : -1),
          energy(type.Has(ParticleChannel::kEnergy) ? type.ChannelOffset(ParticleChannel::kEnergy) : -1) {}
    int32_t position;
    int32_t velocity;
    int32_t orientation;
    int32_t energy;
};

// The emitter's y axis turned by the angles (x, y, z), in world space.
Vector Direction(const Matrix& world, Angle x, Angle y, Angle z) {
    Matrix m = IdentityMatrix;
    EulerAngles{x, y, z}.ToMatrix(m);
    Vector dir = ZeroVector;
    world.Rotate(m.Row(1), dir);
    return dir;
}

}  // namespace

// A range with equal ends returns without drawing, so it does not advance the random sequence. The
// range 2 to 6 with a draw of 0.25 gives 3.
float DrawBetween(const Vector2& range) {
    return range.y == range.x ? range.x : range.x + (range.y - range.x) * RandomReal();
}

// The references are copied, so both emitters share the same particle and initialisers. The
// particle system and the fractional remainder are not taken over.
Emitter::Emitter(const Emitter& other)
    : Node(other), rate(other.rate), energy(other.energy), duration(other.duration), batchSize(other.batchSize),
      typeFlag(other.typeFlag), particle(other.particle), initialisers(other.initialisers) {
    // No container updates the copy yet. If the flag stayed set, enabling the copy would skip its
    // registration.
    flags &= ~kRegistered;
}

Emitter::~Emitter() {
    // The system must drop its pointer to this emitter before the memory goes away.
    LeaveSystem();
}

Class* Emitter::StaticClass() {
    ClassOrder::Ensure();
    // Passes null where the point and disc classes pass their create and copy functions, so this
    // record gives no way to make a plain emitter.
    static Class record("Emitter", sizeof(Emitter), Node::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        record.SetCategory("Particles");
        // Writes go through the setter so that SetParticle can keep typeFlag in step with the
        // object.
        particleInfo = new PropertyInfo("Particle", T::kObject, F::kSetter, MemberOffset(&Emitter::particle),
                                        &record, Object::StaticClass());
        initialiserInfo = new PropertyInfo("Initialiser", T::kObjectList,
                                           F::kGetter | F::kSetter | F::kElementwise | F::kOwnsObjects, 0, &record,
                                           Component::StaticClass());
        // The bit is written straight into flags and the owner is notified afterwards, so
        // SetProperty looks at flags and ignores the value it is passed.
        enableInfo = new PropertyInfo("Enable", T::kBit + 19, F::kNotify, MemberOffset(&Emitter::flags), &record);
        new PropertyInfo("Rate", T::kVector2, 0, MemberOffset(&Emitter::rate), &record);
        new PropertyInfo("Energy", T::kVector2, 0, MemberOffset(&Emitter::energy), &record);
        new PropertyInfo("Duration", T::kReal, 0, MemberOffset(&Emitter::duration), &record);
        new PropertyInfo("InheritVelocity", T::kBit + 21, 0, MemberOffset(&Emitter::flags), &record);
        new PropertyInfo("BatchSize", T::kInteger, 0, MemberOffset(&Emitter::batchSize), &record);
    }
    return &record;
}

void Emitter::Setup(Object* owner) {
    Node::Setup(owner);
    rate = {10.0f, 10.0f};
    energy = {1.0f, 1.0f};
    // A negative duration never runs out, a positive one counts down, and 0 means a single burst.
    duration = -1.0f;
}

void Emitter::SetParticle(Object* given) {
    particle = given;
    // Remembers the checked cast, so that later code may use static_cast on particle. Other
    // objects are still stored, but nothing is emitted for them.
    typeFlag = ObjectCast<Particle>(given) ? 1 : 0;
}

void Emitter::AddInitialiser(Component* component) {
    if (!component) {
        return;
    }
    initialisers.Append(Ref<Component>(component));
    if (typeFlag) {
        component->Attach(static_cast<Particle*>(particle.Get()));
    }
}

void Emitter::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(particleInfo)) {
        SetParticle(*static_cast<Object* const*>(value));
    } else if (handle.Is(enableInfo)) {
        // Without a parent there is nothing to register with yet: gaining
        // one registers an enabled emitter.
        if ((flags & kEnable) && !(flags & kRegistered) && parent) {
            ChangeUpdateContainer(this, parent, nullptr);
            flags |= kRegistered;
        }
    } else if (IsInitialiserElement(handle)) {
        Object* given = *static_cast<Object* const*>(value);
        Component* component = ObjectCast<Component>(given);
        const int32_t i = handle.ElementIndex();
        const int32_t n = initialisers.Count();
        if (component) {
            if (i >= 0 && i < n) {
                initialisers[i] = component;
            } else {
                // An index outside the list appends, leaving no gap: index 7 in a list of three
                // becomes element 3.
                initialisers.Append(Ref<Component>(component));
            }
            if (typeFlag) {
                component->Attach(static_cast<Particle*>(particle.Get()));
            }
        } else if (!given && i >= 0 && i < n) {
            // The last entry fills the hole, so order is not kept: removing B from A, B, C, D
            // leaves A, D, C.
            if (i != n - 1) {
                initialisers[i] = initialisers[n - 1];
            }
            initialisers.SetCount(n - 1);
        }
    } else if (handle.Is(initialiserInfo)) {
        int32_t count = 0;
        std::memcpy(&count, value, sizeof(count));
        // Only a count of 0 has an effect. Larger lists come about as elements are set one by one,
        // so a resize ahead of that needs no work here.
        if (count == 0) {
            initialisers.SetCount(0);
        }
    } else {
        Node::SetProperty(handle, value);
    }
}

intptr_t Emitter::GetProperty(const Property& handle, intptr_t* word) {
    if (IsInitialiserElement(handle)) {
        const int32_t i = handle.ElementIndex();
        // Converted to Object* before becoming a word, because readers turn the word back into an
        // Object*, and that address could differ from the Component's.
        return i >= 0 && i < initialisers.Count()
                   ? reinterpret_cast<intptr_t>(static_cast<Object*>(initialisers[i].Get()))
                   : 0;
    }
    if (handle.Is(initialiserInfo)) {
        return initialisers.Count();
    }
    return Node::GetProperty(handle, word);
}

void Emitter::Unregister() {
    // The flag makes a second call harmless. kEnable is left alone, so an emitter can be enabled
    // without being registered.
    if (flags & kRegistered) {
        ChangeUpdateContainer(this, nullptr, parent);
        flags &= ~kRegistered;
    }
}

void Emitter::LeaveSystem() {
    if (system) {
        ParticleSystem* left = system;
        // Cleared before the call, so that if RemoveEmitter leads back here, there is nothing left
        // to leave.
        system = nullptr;
        left->RemoveEmitter(this);
    }
}

void Emitter::ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) {
    Node::ParentChanged(node, newParent, oldParent, mode, transfer);
    // Registration moves only when the emitter's own parent changes, not when the report concerns
    // another node.
    if (node == this && (flags & kEnable)) {
        ChangeUpdateContainer(this, newParent, oldParent);
        if (newParent) {
            flags |= kRegistered;
        } else {
            flags &= ~kRegistered;
        }
    }
    // Emit picks its system by the nearest Container above, which may now be another one, so the
    // old system is left on every report and looked up again at the next emission.
    LeaveSystem();
}

int32_t Emitter::CountDue() {
    if (duration == 0.0f) {
        // A burst takes the upper rate as a count, rounded: 10 gives 10 at once, whatever the
        // step.
        return static_cast<int32_t>(rate.y + 0.5f);
    }
    // Fractions carry over between steps. At rate 10 and step 0.03 the remainder goes 0.3, then
    // 0.6, which rounds to 1 due; Update subtracts that and leaves -0.4, so the average rate
    // holds.
    remainder += ParticleStep() * DrawBetween(rate);
    return static_cast<int32_t>(remainder + 0.5f);
}

bool Emitter::Update() {
    int32_t due = CountDue();
    // Clearing kEnable takes effect here and not in SetProperty: the emitter stays registered
    // until an update owes something, then leaves and returns false.
    if (due != 0 && !(flags & kEnable)) {
        Unregister();
        return false;
    }
    // A burst never added to the remainder, so nothing may be subtracted for it.
    if (duration != 0.0f) {
        remainder -= static_cast<float>(due);
        if (duration > 0.0f) {
            duration -= ParticleStep();
            // The duration must stop at exactly 0, because a value below 0 would count as endless.
            if (duration < 0.0f) {
                duration = 0.0f;
            }
        }
    }
    // A negative rate is no rate: nothing is taken back from the records.
    if (due < 0) {
        due = 0;
    }
    if (due == 0) {
        return true;
    }
    // The due count is used up even without a valid particle type, so setting one later does not
    // release a backlog.
    if (typeFlag) {
        Emit(due);
    }
    if (duration != 0.0f) {
        return true;
    }
    // The duration stays 0, so enabling the emitter again registers it and gives one more burst.
    if (flags & kEnable) {
        Unregister();
        flags &= ~kEnable;
    }
    return true;
}

void Emitter::Emit(int32_t due) {
    Particle* type = static_cast<Particle*>(particle.Get());
    if (!system) {
        Node* place = this;
        // The search starts at the emitter itself and climbs to the nearest Container; place ends
        // up null if there is none.
        while (place && !ObjectCast<Container>(place)) {
            place = place->GetParent();
        }
        system = ParticleSystem::FindOrCreate(type, place);
        if (system) {
            system->AddEmitter(this);
        }
    }
    if (!system) {
        return;
    }
    // Each due count stands for a batch, and a batch size of 0 or less counts as 1. The product is
    // 64 bits wide, and a total beyond int32_t emits nothing.
    const int64_t wanted = batchSize > 0 ? static_cast<int64_t>(due) * batchSize : due;
    if (wanted > INT32_MAX) {
        return;
    }
    const int32_t n = static_cast<int32_t>(wanted);
    system->CheckLayout();
    // Must be read before Allocate: the new records follow the existing ones, so 100 records plus
    // 20 new ones gives the range 100 to 119.
    const int32_t first = system->Count();
    if (system->Allocate(n)) {
        InitParticles(system, first, first + n);
    }
}

void Emitter::RunInitialisers(ParticleSystem* into, int32_t first, int32_t end) {
    for (int32_t i = 0; i < initialisers.Count(); ++i) {
        initialisers[i]->ModifyParticles(into, first, end);
    }
}

void Emitter::InitParticles(ParticleSystem* into, int32_t first, int32_t end) {
    RunInitialisers(into, first, end);
}

// Point emitters.

Class* PointEmitter::StaticClass() {
    ClassOrder::Ensure();
    static Class record("PointEmitter", sizeof(PointEmitter), Emitter::StaticClass(),
                        &CreateInstanceOf<PointEmitter>, &CopyInstanceOf<PointEmitter>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        record.SetCategory("Particles");
        new PropertyInfo("Velocity", T::kVector2, 0, MemberOffset(&PointEmitter::velocity), &record);
        new PropertyInfo("Focus", T::kVector2, 0, MemberOffset(&PointEmitter::focus), &record);
        new PropertyInfo("Arc", T::kVector2, 0, MemberOffset(&PointEmitter::arc), &record);
        new PropertyInfo("Twist", T::kVector2, 0, MemberOffset(&PointEmitter::twist), &record);
    }
    return &record;
}

void PointEmitter::Setup(Object* owner) {
    Emitter::Setup(owner);
    velocity = {1.0f, 1.0f};
    focus = {0.0f, 90.0f};
    arc = {-180.0f, 180.0f};
    twist = {0.0f, 0.0f};
}

namespace {

// The emitter's rotation as a rotation vector (axis times angle, radians),
// its half angle passed through a 16-bit angle.
Vector RotationVector(const Matrix& world) {
    Quaternion q = IdentityQuaternion;
    Quaternion::FromMatrix(q, world);
    // Rounding can push w slightly beyond 1, where acos would return NaN.
    const float w = q.w > 1.0f ? 1.0f : (q.w < -1.0f ? -1.0f : q.w);
    const float h = std::acos(w);
    const float turned = static_cast<float>(RadiansToAngle(h)) * kRadiansPerAngleUnit;
    // This is sin(h) / h; near zero the series takes over to avoid dividing 0 by 0.
    const float s = turned < 1e-4f ? 1.0f - turned * turned / 6.0f : std::sin(turned) / turned;
    // The quaternion's vector part is axis times sin(h), so a factor of 2h / sin(h) gives axis
    // times the full angle. For 90 degrees about z, k is about 2.221 and 2.221 x 0.7071 is 1.571.
    const float k = 2.0f / s;
    return {k * q.x, k * q.y, k * q.z};
}

}  // namespace

void PointEmitter::InitParticles(ParticleSystem* into, int32_t first, int32_t end) {
    const Particle& type = *into->Type();
    const StartChannels at(type);
    const Matrix& m = WorldMatrix();
    const Vector p = WorldPosition();
    Vector inherited = ZeroVector;
    if ((flags & kInheritVelocity) && physics) {
        inherited = physics->velocity * 1000.0f;
    }
    const bool oriented = at.orientation >= 0;
    // Computed once, since all particles of the batch start with the emitter's orientation.
    const Vector turn = oriented ? RotationVector(m) : ZeroVector;
    for (int32_t i = first; i < end; ++i) {
        // Values are drawn whether or not the type has the channel, so the random sequence does
        // not depend on the particle's layout.
        const float e = DrawBetween(energy);
        if (at.energy >= 0) {
            *into->At(i, at.energy) = e;
        }
        if (at.position >= 0) {
            Store3(into->At(i, at.position), p);
        }
        const float a = DrawBetween(arc);
        const float f = DrawBetween(focus);
        const float t = DrawBetween(twist);
        const Vector dir = Direction(m, DegreesAngle(f), DegreesAngle(a), DegreesAngle(t));
        const float speed = DrawBetween(velocity);
        if (at.velocity >= 0) {
            Store3(into->At(i, at.velocity), inherited + dir * speed);
        }
        if (oriented) {
            Store3(into->At(i, at.orientation), turn);
        }
    }
    RunInitialisers(into, first, end);
}

// Disc emitters.

Class* DiscEmitter::StaticClass() {
    ClassOrder::Ensure();
    static Class record("DiscEmitter", sizeof(DiscEmitter), Emitter::StaticClass(), &CreateInstanceOf<DiscEmitter>,
                        &CopyInstanceOf<DiscEmitter>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        record.SetCategory("Particles");
        new PropertyInfo("Velocity", T::kVector2, 0, MemberOffset(&DiscEmitter::velocity), &record);
        new PropertyInfo("Radii", T::kVector2, 0, MemberOffset(&DiscEmitter::radii), &record);
        new PropertyInfo("Focus", T::kVector2, 0, MemberOffset(&DiscEmitter::focus), &record);
        new PropertyInfo("Twist", T::kVector2, 0, MemberOffset(&DiscEmitter::twist), &record);
    }
    return &record;
}

void DiscEmitter::Setup(Object* owner) {
    Emitter::Setup(owner);
    velocity = {1.0f, 1.0f};
    radii = {0.0f, 1.0f};
    focus = {0.0f, 0.0f};
    twist = {0.0f, 0.0f};
}

void DiscEmitter::InitParticles(ParticleSystem* into, int32_t first, int32_t end) {
    const Particle& type = *into->Type();
    const StartChannels at(type);
    const Matrix& m = WorldMatrix();
    for (int32_t i = first; i < end; ++i) {
        const float e = DrawBetween(energy);
        if (at.energy >= 0) {
            *into->At(i, at.energy) = e;
        }
        // The same angle places the particle on the disc and goes into its direction below.
        const Angle a = static_cast<Angle>(RandomNext() % 65537u);
        // The radius is drawn with no correction for area. With radii 0 to 1 and an even draw,
        // half of the particles land within the inner quarter of the disc.
        const float r = DrawBetween(radii);
        Vector p = ZeroVector;
        // The disc lies in the emitter's local xy plane, and the world matrix carries the point to
        // its final place.
        m.Transform({r * TableCos(a), r * TableSin(a), 0.0f}, p);
        if (at.position >= 0) {
            Store3(into->At(i, at.position), p);
        }
        const float f = DrawBetween(focus);
        const float t = DrawBetween(twist);
        const Vector dir = Direction(m, DegreesAngle(f), a, DegreesAngle(t));
        const float speed = DrawBetween(velocity);
        if (at.velocity >= 0) {
            // Holds only the drawn direction and speed; the motion of the emitter is not added as
            // it can be for point emitters.
            Store3(into->At(i, at.velocity), dir * speed);
        }
    }
    RunInitialisers(into, first, end);
}
