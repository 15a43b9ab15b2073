#pragma once

#include <cstdint>

#include "scene/Physics.h"

// The simulation root. Every list container made while a world is current is
// adopted by it: the container's physics link points to the world (a plain
// pointer), and the container's per-frame update steps the world. The world
// is nobody's body, so it binds no node.
class PhysicsWorld : public Physics {
public:
    // With makeCurrent the world becomes the current one.
    explicit PhysicsWorld(bool makeCurrent = true);
    // Stops being the current world when it is.
    ~PhysicsWorld() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    int32_t Bind(Node* node) override;
    // One step over the engine clock's frame step; there is no fixed step.
    bool Update() override;
    // The solver's step; the base world moves nothing.
    virtual void Step(float seconds);

    void MakeCurrent();

    // Steps run so far.
    int32_t steps = 0;
};

// The current physics world, or null.
PhysicsWorld* CurrentPhysicsWorld();
