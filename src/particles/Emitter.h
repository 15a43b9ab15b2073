#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "scene/Node.h"

class Particle;
class ParticleSystem;

// A node that makes particles of its type: while enabled it is updated each
// frame by the container above it, works out how many particles are due
// (at a rate, or all at once as a burst), has the system of its type in the
// nearest container append the records, sets them up and runs its
// "Initialiser" operators over them.
class Emitter : public Node {
public:
    // Flags bits.
    static constexpr uint32_t kEnable = 1u << 19;
    static constexpr uint32_t kRegistered = 1u << 20;
    static constexpr uint32_t kInheritVelocity = 1u << 21;

    Emitter() = default;
    // Shares the Initialiser list; the remainder starts again; no system, not
    // registered.
    Emitter(const Emitter& other);
    ~Emitter() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    // Rate (10, 10), Energy (1, 1), Duration -1.
    void Setup(Object* owner) override;
    // Emits what is due; 0 when it took a disabled emitter off the list.
    bool Update() override;
    // Moves the update registration of an enabled emitter and leaves the
    // system: the next emission finds the one of the new surroundings.
    void ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) override;

    // Sets up the records [first, end) just allocated: here, only the
    // Initialisers run.
    virtual void InitParticles(ParticleSystem* system, int32_t first, int32_t end);

    // The type emitted (any object; only a Particle type emits).
    void SetParticle(Object* particle);
    // Forgets the system fed, and is taken off its list.
    void LeaveSystem();

    Object* GetParticle() const { return particle.Get(); }
    ParticleSystem* System() const { return system; }
    const Array<Ref<Component>>& Initialisers() const { return initialisers; }
    // Appends an operator run on new records (attached to the type).
    void AddInitialiser(Component* component);

    Vector2 rate = {0.0f, 0.0f};
    Vector2 energy = {0.0f, 0.0f};
    float duration = 0.0f;
    int32_t batchSize = 0;
    float remainder = 0.5f;

protected:
    // The Initialisers over [first, end), in list order.
    void RunInitialisers(ParticleSystem* system, int32_t first, int32_t end);
    // The number of particles due this update.
    int32_t CountDue();
    // Emits the due particles into the system of the type.
    void Emit(int32_t due);
    // Off the update list, when on it.
    void Unregister();

    // 1 when the particle is a Particle type.
    int32_t typeFlag = 0;
    Ref<Object> particle;
    // Shared with copies (the same buffer).
    Array<Ref<Component>> initialisers;
    // Not counted: the system's emitter list names this emitter in turn.
    ParticleSystem* system = nullptr;
};

// Starts particles at the emitter and sends them into a cone about its y
// axis: Focus is the angle from the axis, Arc the angle around it, Twist a
// further turn about z, all in degrees.
class PointEmitter : public Emitter {
public:
    PointEmitter() = default;
    PointEmitter(const PointEmitter& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // The base defaults, then Velocity (1, 1), Focus (0, 90), Arc (-180, 180).
    void Setup(Object* owner) override;
    void InitParticles(ParticleSystem* system, int32_t first, int32_t end) override;

    Vector2 focus = {0.0f, 0.0f};
    Vector2 arc = {0.0f, 0.0f};
    Vector2 twist = {0.0f, 0.0f};
    Vector2 velocity = {0.0f, 0.0f};
};

// Starts particles on a disc in the emitter's x-y plane, sent along its y
// axis turned by Focus (about x) and Twist (about z).
class DiscEmitter : public Emitter {
public:
    DiscEmitter() = default;
    DiscEmitter(const DiscEmitter& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // The base defaults, then Velocity (1, 1), Radii (0, 1).
    void Setup(Object* owner) override;
    void InitParticles(ParticleSystem* system, int32_t first, int32_t end) override;

    Vector2 radii = {0.0f, 0.0f};
    Vector2 focus = {0.0f, 0.0f};
    Vector2 twist = {0.0f, 0.0f};
    Vector2 velocity = {0.0f, 0.0f};
};

// lowest + (highest - lowest) x r, drawing r only when the two differ.
float DrawBetween(const Vector2& range);
