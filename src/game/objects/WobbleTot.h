#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Vector.h"
#include "scene/Node.h"
#include "skeleton/Bone.h"

class Contact;
class Physics;
class Tumblequince;

// The soft character the player launches: a node whose content (shapes,
// bones, bodies, animators) comes from a character resource, with a rigid
// body of its own. It is locked to the plane, blinks and waves while it
// waits in the tee, takes the spin the player forces on it, collides and
// collects stars only once it has left the tee, and keeps the list of its
// contacts with the rest of the hole for the game. The game builds the
// characters; data cannot make one.
class WobbleTot : public Node {
public:
    // The resource a character without content of its own is built from.
    static constexpr const char* kDefaultContent = "WobbleTot#GreenTot";
    // Milliseconds in the tee before the first wave; each next wave comes
    // kWaveDelay plus up to kWaveSpread later.
    static constexpr int32_t kWaveDelay = 7000;
    static constexpr int32_t kWaveSpread = 5001;
    // The tee's stretch from which the character no longer counts as idle.
    static constexpr float kIdleStretch = 0.075f;
    static constexpr float kInertiaScale = 1.75f;

    // Takes over the prototype's name and content; without one, or when that
    // fails, the default content. Adds its own rigid body, finds and locks
    // its bodies, keeps the skeleton's rest pose and starts blinking.
    WobbleTot(Tumblequince* owner, Node* prototype);
    WobbleTot(const WobbleTot&) = delete;
    WobbleTot& operator=(const WobbleTot&) = delete;
    ~WobbleTot() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    int32_t Receive(Message* message) override;
    // Waves now and then while idle in the tee, then forces the spin.
    bool Update() override;
    // Lets go of the forced spin, the celebration, the spin voice and the
    // contact list, and moves its update registration with it.
    void ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode,
                       const Matrix* transfer) override;
    // Only once the tee is empty.
    void Collide(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                 int32_t count) override;
    void CollideShapes(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                       int32_t count) override;
    // Moves, then sweeps the stars over the move.
    bool Move(const float motion[6], float dt, Physics* mover) override;

    // Feeds the spin voice and, once the tee is empty, collects every shown
    // star within reach of the segment from one point to the other. Any star
    // collected ends the play, once.
    void SweepTokens(const Vector& from, const Vector& to);
    // Lists the contacts of its bodies with bodies outside it.
    void UpdateContacts();
    // Kicks the bones that carry bodies apart: up, and outwards by the side
    // they sit on.
    void Jolt();

    // Starts (on) or stops the "Blink" behaviour.
    void Blink(int32_t on);
    // Ends the behaviours the character asked for as their recipient
    // ("Blink", "HelmetOff"). A playing request holds its recipient, and the
    // character holds the animator that plays it, so a character that no
    // frame advances any more (one not in the hole) would keep itself alive
    // for good; whoever lets a character go retires it first.
    void Retire();
    // Puts the helmet on or takes it off by playing "HelmetOff" backwards or
    // forwards, at once when immediate. Animated, a helmet already in that
    // state is left alone.
    void SetHelmet(bool on, bool immediate);
    // The end of a shot; nothing.
    virtual void ShotEnded();

    // The body the character adds to its content; null when the registry
    // made none.
    Physics* OwnBody() const { return ownBody; }

    // Not counted: the game owns the character.
    Tumblequince* game = nullptr;
    // Every physics component of the character; not counted.
    Array<Physics*> bodies;
    // The skeleton's pose after construction; empty without a skeleton.
    Array<BonePose> restPose;
    // Radians per second about z forced on the body each frame; +infinity
    // (or NaN) forces nothing.
    float spinOverride;
    // Its bodies' contacts with bodies outside it; not counted. Emptied on
    // every change of parent, so it never names contacts of a world gone.
    Array<Contact*> contacts;
    // The game time of the last rebuild of the contacts.
    int32_t contactStamp = 0;
    // Milliseconds to the next wave.
    int32_t waveTimer = kWaveDelay;
    int32_t idleInTee = 1;
    int32_t helmetOn = 1;

private:
    // Not counted: a part of the character.
    Physics* ownBody = nullptr;
};
