#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "game/objects/Barrel.h"
#include "scene/Signal.h"

class Animation;
class Animator;
class Projectile;

// A barrel that fires what it captures along its own y axis, with its Power
// and a random tumble. Its animations drive the firing sequence: "Ready",
// then "Aim" (or a quick "Loaded"), "Fire", and back through "Aim" and
// "Ready" to "Idle"; a step whose animation is missing passes at once. With
// AutoFire it fires by itself 150 ms after "Ready"; otherwise the player's
// tap fires it, and a tap during "Ready" fires as soon as "Ready" ends.
class Cannon : public Barrel {
public:
    // Bits of the flag word.
    static constexpr int32_t kAutoFire = 0x1;
    // The steps of the firing sequence.
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kReadying = 1;
    static constexpr int32_t kLoaded = 2;
    static constexpr int32_t kFired = 3;
    static constexpr int32_t kAimGoingBack = 4;
    static constexpr int32_t kReadyGoingBack = 5;
    // Its hole was cleared: the sequence moves no more.
    static constexpr int32_t kRetired = 6;
    // Milliseconds from the end of "Ready" to an automatic shot.
    static constexpr int32_t kAutoFireDelay = 150;
    // The fired node tumbles at kLeastSpin up to kLeastSpin + kSpinSpread
    // either way.
    static constexpr float kLeastSpin = 2.5f;
    static constexpr float kSpinSpread = 12.5f;

    Cannon() = default;
    // Power and AutoFire copied; idle.
    Cannon(const Cannon& other);

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // The end of an animation it asked for moves the sequence on; "Start"
    // finds its animator and "Aim"; the hole cleared retires it.
    int32_t Receive(Message* message) override;
    // Nothing while the shot leaves: the fired node passes its shapes.
    void Collide(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                 int32_t count) override;
    void CollideShapes(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                       int32_t count) override;
    // The held node taken away: a cannon readying goes back to idle, a
    // loaded one fires empty.
    void RemoveKid(Node* kid) override;
    // Captures only while idle, and starts the sequence.
    void Enter(Node* node) override;
    // Nothing: the cannon's own sequence plays instead of "Activate".
    void Leave(Node* node) override;

    // One step of the firing sequence.
    void Fire();
    // Leaves the sequence for good and stops its steps. A step plays with
    // the cannon as its recipient, which the play holds counted until it
    // ends; a cleared hole is never animated again, so a step still running
    // would keep the cannon, its animator and their parts alive forever.
    void Retire();
    // The player's tap, the pending action of a manual cannon: remembered
    // while readying, otherwise a shot now.
    void Trigger(intptr_t argument);
    // Throws the held node, turns the emitter on for the shot and plays
    // "Fire".
    void Launch();

    int32_t FireState() const { return fireState; }
    Animator* CannonAnimator() const { return animator.Get(); }
    Animation* AimAnimation() const { return aimAnimation.Get(); }

    float power = 20.0f;
    int32_t cannonFlags = 0;

protected:
    // Plays the step's animation with the cannon told of its end; a missing
    // one moves the sequence on at once.
    void PlayStep(Signal signal, float speed);
    // The emitter for the shot (the first one among the parts), or null.
    Node* ShotEmitter();
    // Takes the game's pending action back when it is this cannon's.
    void LetGoOfTap();

    int32_t fireRequested = 0;
    int32_t fireState = kIdle;
    // Where the cannon stood once loaded; the launch puts it back there,
    // since "Loaded" may shake it. Unset until the first load.
    Vector loadPosition = {0.0f, 0.0f, 0.0f};
    int32_t loadPositionSet = 0;
    Ref<Animator> animator;
    Ref<Animation> aimAnimation;
};

// A cannon without a sensor that fires a copy of its cannonball prototype
// from its centre every 500 ms, whatever its sequence is doing. FirePattern
// is kept with the object but does not steer the firing.
class ProjectileCannon : public Cannon {
public:
    // The library's cannonball every projectile cannon copies.
    static constexpr const char* kCannonball = "World#Cannonball";
    // Milliseconds between shots.
    static constexpr int32_t kShotInterval = 500;

    // The next shot at time 0: at the first update.
    ProjectileCannon();
    // The same prototype and pattern, the next shot now.
    ProjectileCannon(const ProjectileCannon& other);

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Fires when the shot is due.
    bool Update() override;
    // Its updates move with it from container to container.
    void ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) override;
    // Always collides, even while its shot leaves.
    void Collide(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                 int32_t count) override;
    void CollideShapes(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                       int32_t count) override;
    // Loads the prototype when it has none, and keeps no capture sensor.
    void BuildSensor(bool reset) override;

    // Copied for every shot; null when the library has no cannonball.
    Ref<Projectile> prototype;
    Array<int32_t> firePattern;
    // Game milliseconds.
    int32_t nextShot = 0;

private:
    [[maybe_unused]] int32_t spare = 0;
};
