#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Vector.h"
#include "scene/Physics.h"

class Field;

// The root of one simulation: gravity and the world's down direction, a clock
// in milliseconds against which temporary constraints time out, and the
// fields that push bodies. The current world is held by a counted reference
// and named "Physics" among the global objects; every list container built
// while it is current adopts it and steps it from its own update. The world
// itself does not simulate: the solver derives from it.
class PhysicsWorld : public BodyWorld {
public:
    // With makeCurrent the world replaces the current one, which dies when
    // nothing else holds it.
    explicit PhysicsWorld(bool makeCurrent = true);
    ~PhysicsWorld() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Only "Gravity"; the other writes a body takes ("Scoot", "Turn",
    // "AxisLock", "Components") do nothing on a world.
    void SetProperty(const Property& handle, const void* value) override;
    // Binds only its own owner, and never descends into the owner's tree.
    int32_t Bind(Node* node) override;
    int32_t Unbind(Node* node) override;
    // One step over the engine clock's frame step.
    bool Update() override;

    // Stores the gravity and derives the down direction: (0, 1, 0) for no
    // gravity, else the gravity's direction at length 0.99995 unless its
    // length already lies between 0.9999 and 1.
    virtual void SetGravity(const Vector& g);
    // A field already listed is appended again.
    virtual void AddField(Field* field);
    // The last field drops off the end; any other is overwritten by the last.
    virtual void RemoveField(Field* field);
    virtual void Reset();
    // The solver's step; the base world moves nothing.
    virtual void Step(float seconds);

    // The current world, when it is a PhysicsWorld; null otherwise.
    static PhysicsWorld* Current();
    // Drops the current world's name and reference (shutting down, tests).
    static void ReleaseCurrent();
    // Makes this the current world, under its name: what read a file with
    // the current world set aside puts that world back so.
    void MakeCurrent();

    // World time in milliseconds.
    int32_t clock = 0;
    Vector gravity = {0.0f, -7.5f, 0.0f};
    Vector down = {0.0f, -1.0f, 0.0f};
    // Stored and copied; nothing limits speeds by it.
    float terminalVelocity = 0.0f;
    // Plain pointers: a field leaves the list when it leaves the scene.
    Array<Field*> fields;
    // Steps run so far.
    int32_t steps = 0;
};

// The current physics world, or null.
PhysicsWorld* CurrentPhysicsWorld();
