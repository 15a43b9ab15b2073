#pragma once

#include <cstdint>

#include "core/Angle.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "scene/Component.h"
#include "scene/Node.h"

class Bone;

// A part on a bone that overrides the bone's pose after posing: the bone
// tells its parts when it rebuilds its matrix, before its child bones are
// posed, so a constraint rewrites the bone's matrices and the children
// follow. The weight fades in, holds and fades out over game time; with
// every duration 0 the constraint acts at full weight for ever. The pose
// (position and rotation) itself is never changed. On a node that is not a
// bone a constraint does nothing.
class SkeletonConstraint : public Component {
public:
    SkeletonConstraint() = default;
    SkeletonConstraint(const SkeletonConstraint& other) : Component(other) {}
    ~SkeletonConstraint() override = default;

    bool Attach(Compound* owner) override;
    void Detach(Compound* owner) override;

    void SetTimes(int32_t fadeInMs, int32_t holdMs, int32_t fadeOutMs) {
        fadeIn = fadeInMs;
        hold = holdMs;
        fadeOut = fadeOutMs;
    }
    Bone* GetBone() const { return bone; }
    float Weight() const { return weight; }
    int32_t Elapsed() const { return elapsed; }

protected:
    // Advances the fade by the clock's frame step and sets the weight; false
    // when the fade-out has ended and the constraint has left its bone.
    bool UpdateFade();
    // The point, given in world space, in the space of the bone's parent.
    Vector InParentSpace(const Vector& world) const;
    // The rotation part of b becomes the bone's local matrix with the bone's
    // position as translation, placed under its parent; the world follows.
    void RebuildBone(Matrix& b) const;

    // Not counted: the bone holds the constraint.
    Bone* bone = nullptr;
    float weight = 0.0f;
    int32_t elapsed = 0;
    int32_t hold = 0;
    int32_t fadeIn = 0;
    int32_t fadeOut = 0;
};

// Turns its bone to three fixed angles: in place of the pose's rotation,
// blended by the weight (absolute), or on top of it, scaled by the weight
// (additive, mode bit 0).
class BoneRotate : public SkeletonConstraint {
public:
    static constexpr int32_t kAdditive = 0x1;
    static constexpr int32_t kAbsolute = 0x2;

    explicit BoneRotate(int32_t mode_ = kAbsolute) : mode(mode_) {}
    // The mode only.
    BoneRotate(const BoneRotate& other) : SkeletonConstraint(other), mode(other.mode) {}
    ~BoneRotate() override = default;

    static Class* StaticClass();
    static Object* Create();
    static Object* CreateCopy(const Object* source);
    Class* GetClass() const override { return StaticClass(); }
    void TransformChanged(Component* source, int32_t kind) override;

    void SetAngles(Angle x, Angle y, Angle z) { angles = {x, y, z}; }
    const EulerAngles& Angles() const { return angles; }
    void SetMode(int32_t m) { mode = m; }
    int32_t Mode() const { return mode; }

protected:
    EulerAngles angles = {0, 0, 0};
    int32_t mode = kAbsolute;
};

// Points its bone's z axis at a target node's point (or a world point), the
// y axis kept as near the pose's as is square to it.
class BoneAim : public SkeletonConstraint {
public:
    BoneAim() = default;
    // Takes nothing from the source.
    BoneAim(const BoneAim&) : SkeletonConstraint() {}
    ~BoneAim() override = default;

    static Class* StaticClass();
    static Object* Create();
    static Object* CreateCopy(const Object* source);
    Class* GetClass() const override { return StaticClass(); }
    void TransformChanged(Component* source, int32_t kind) override;

    // The point: the offset in the target's space, or in world space
    // without a target.
    void SetTarget(Node* node, const Vector& offset_);

private:
    Ref<Node> target;
    Vector offset = ZeroVector;
};

// Tracks a point with a pitch and a yaw kept inside limits, turning at a
// limited, smoothed rate, as a head follows what it looks at. The angles
// are BoneRotate's first two; the look itself does not turn the bone.
class BoneLook : public BoneRotate {
public:
    explicit BoneLook(int32_t mode_ = kAbsolute);
    // Mode, limits and speed; no target.
    BoneLook(const BoneLook& other);
    ~BoneLook() override = default;

    static Class* StaticClass();
    static Object* Create();
    static Object* CreateCopy(const Object* source);
    Class* GetClass() const override { return StaticClass(); }
    // Also clears the turn rates and makes the mode absolute.
    bool Attach(Compound* owner) override;
    void TransformChanged(Component* source, int32_t kind) override;

    void SetTarget(Node* node, const Vector& offset_);
    void SetLimits(const EulerAngles& lowest, const EulerAngles& highest) {
        low = lowest;
        high = highest;
    }
    // Angle units per millisecond; 0 jumps to the wanted angles.
    void SetSpeed(int16_t unitsPerMs) { speed = unitsPerMs; }

private:
    // Moves the angle one smoothed step toward the wanted one.
    void Turn(Angle& current, Angle wanted, int16_t& rate, int32_t dt) const;

    Ref<Node> target;
    Vector offset = ZeroVector;
    EulerAngles low = {-8192, -18432, -16384};
    EulerAngles high = {12288, 18432, 16384};
    int16_t speed = 10;
    int16_t rates[3] = {0, 0, 0};
};
