#pragma once

#include <cstdint>

#include "core/Quaternion.h"
#include "core/Vector.h"
#include "scene/MassProperties.h"
#include "scene/Compound.h"

class Shape;

// The physics component of a body: it moves the body's root node (its owner)
// and the nodes bound to it. The simulation derives from it; the base keeps
// the body's state and the binding of nodes.
class Physics : public Compound {
public:
    // The physics flag bit that switches collision off.
    static constexpr uint32_t kCollisionOff = 0x100;
    // The mode bits: held, weightless and no collision.
    static constexpr uint32_t kModeBits = 0x1C0;

    Physics() = default;
    Physics(const Physics& other) : Compound(other) {}
    ~Physics() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Becomes the node's physics when the node has none; non-zero when it did.
    virtual int32_t Bind(Node* node);
    // Stops being the node's physics; zero when it was not.
    virtual int32_t Unbind(Node* node);
    virtual void Enable();
    virtual void Disable();
    // Rebuilds the body's mass when a part of it changed; nothing here.
    virtual void UpdateMassProperties(Node* node, Component* component, int32_t kind);
    // A motion for the next step: linear x, y, z, then angular x, y, z.
    virtual void AddMotion(const float motion[6]);
    // Sets the orientation and stops the spin.
    virtual void SetOrientation(const Quaternion& rotation);
    // Told when a solid shape joins or leaves the body.
    virtual bool AttachShape(Node* node, Shape* shape);
    virtual bool DetachShape(Node* node, Shape* shape);
    // Replaces the mode bits with those of the mode and keeps every other
    // flag. The second word is for the simulation's own bodies.
    virtual void SetMode(int32_t mode, int32_t extra);

    // Sets the node's physics link to this body (a world adopts its
    // containers this way).
    void Adopt(Node* node);
    // Clears the node's physics link, whatever it points to.
    void Disown(Node* node);

    // The body's root node; not counted.
    Node* owner = nullptr;
    Vector velocity = ZeroVector;
    Vector spin = ZeroVector;
    Quaternion orientation = IdentityQuaternion;
    MassProperties mass;
    uint32_t physicsFlags = 0;
    bool enabled = true;
};

// The world that adopts every list container made while it is current: the
// physics layer's current world, which sets it; null when none.
Physics* AdoptingWorld();
void SetAdoptingWorld(Physics* world);
