/*
 * Bends a bone away from its given pose each time it is posed. Bone::UpdateTransform tells the
 * bone's components before it poses the children; TransformChanged then works out a rotation from
 * angles or a target, and RebuildBone writes it into the bone's local, which the children inherit.
 * UpdateFade supplies the weight between pose and constraint and takes the constraint off when its
 * time is over. BoneLook differs: it steers its angles toward a target, without a fade, and writes
 * no matrix itself.
 */
#include "skeleton/BoneConstraints.h"

#include <cmath>
#include <cstdint>

#include "core/CosineTable.h"
#include "core/Quaternion.h"
#include "object/Class.h"
#include "object/Clock.h"
#include "skeleton/Bone.h"
#include "skeleton/Skeleton.h"

namespace {

// Below this the weight blends the constrained rotation with the pose's.
constexpr float kFullWeight = 0.99999995f;

int32_t FrameStep() {
    return EngineClock()->TimeStep;
}

// Maps 0 to whole onto 0 to 16384, the quarter turn in which the sine climbs from 0 to 1: part 250
// of 1000 gives 4096. The 64-bit part keeps the product from overflowing; whole must not be 0.
int32_t SineStep(int64_t part, int32_t whole) {
    return static_cast<int32_t>(part * 16384 / whole);
}

}  // namespace

// The common base.

bool SkeletonConstraint::Attach(Compound* owner) {
    if (!Component::Attach(owner)) {
        return false;
    }
    if (!bone) {
        bone = ObjectCast<Bone>(owner);
    }
    return true;
}

void SkeletonConstraint::Detach(Compound* owner) {
    if (bone && owner == bone) {
        bone = nullptr;
    }
    Component::Detach(owner);
}

// With fadeIn 200, hold 500 and fadeOut 300, elapsed 100 gives about 0.71, 700 still gives 1, 850
// about 0.29, and 1000 removes the constraint. Each call advances the time by one frame step. On
// false the caller must return at once, since Detach may have cleared bone.
bool SkeletonConstraint::UpdateFade() {
    if (fadeIn == 0 && hold == 0 && fadeOut == 0) {
        weight = 1.0f;
        return true;
    }
    elapsed += FrameStep();
    if (elapsed < fadeIn) {
        weight = TableSin(SineStep(elapsed, fadeIn));
        return true;
    }
    if (hold == 0 && fadeOut == 0) {
        weight = 1.0f;
        return true;
    }
    const int32_t endOfHold = fadeIn + hold;
    if (elapsed <= endOfHold) {
        weight = 1.0f;
        return true;
    }
    if (elapsed >= endOfHold + fadeOut) {
        weight = 0.0f;
        // The bone holds this part while it tells it, so it lives to return.
        bone->RemoveComponent(this);
        return false;
    }
    weight = 1.0f - TableSin(SineStep(elapsed - endOfHold, fadeOut));
    return true;
}

// Undoes the skeleton's world, then the parent's skeleton-space matrix, to reach the space in
// which the bone's position and rotation are given.
Vector SkeletonConstraint::InParentSpace(const Vector& world) const {
    Vector t = world;
    if (bone->skeleton) {
        bone->skeleton->InverseWorld().TransformInPlace(t);
    }
    const Matrix& parent = bone->ParentLocal();
    Matrix inverse = IdentityMatrix;
    parent.Inverse(inverse);
    inverse.TransformInPlace(t);
    return t;
}

// The matrix brings a rotation relative to the parent, and its row 3 is overwritten. The bone's
// position and rotation fields stay untouched, so the next pose starts from them and the
// constraint does not pile up from frame to frame.
void SkeletonConstraint::RebuildBone(Matrix& b) const {
    b.SetRow(3, bone->position);
    b.m[15] = 1.0f;
    b.MultiplyAffine(bone->ParentLocal(), bone->local);
    if (bone->HasComponents()) {
        bone->RecomputeBoneWorld();
    } else {
        bone->MarkWorldStale();
    }
}

// BoneRotate.

Class* BoneRotate::StaticClass() {
    return ClassRecordOf<BoneRotate>("BoneRotate", Component::StaticClass(), &BoneRotate::Create,
                                     &BoneRotate::CreateCopy);
}

Object* BoneRotate::Create() {
    return new BoneRotate();
}

Object* BoneRotate::CreateCopy(const Object* source) {
    return new BoneRotate(*static_cast<const BoneRotate*>(source));
}

// UpdateFade comes last in the test so that a change reported for another component does not
// advance the fade.
void BoneRotate::TransformChanged(Component* source, int32_t) {
    if (!bone || source != bone || !UpdateFade()) {
        return;
    }
    Matrix b = bone->local;
    if (mode & kAdditive) {
        const EulerAngles scaled = {static_cast<Angle>(static_cast<int32_t>(static_cast<float>(angles.x) * weight)),
                                    static_cast<Angle>(static_cast<int32_t>(static_cast<float>(angles.y) * weight)),
                                    static_cast<Angle>(static_cast<int32_t>(static_cast<float>(angles.z) * weight))};
        Matrix turn = IdentityMatrix;
        scaled.ToMatrix(turn);
        bone->rotation.ToRotationScale(b, 1.0f);
        b.MultiplyAddTranslation(turn, b);
    } else {
        angles.ToMatrix(b);
        if (weight < kFullWeight) {
            Matrix3 pose = IdentityMatrix3;
            bone->rotation.ToMatrix3(pose);
            b.BlendRotation(pose, 1.0f - weight, b);
        }
    }
    RebuildBone(b);
}

// BoneAim.

Class* BoneAim::StaticClass() {
    return ClassRecordOf<BoneAim>("BoneAim", Component::StaticClass(), &BoneAim::Create, &BoneAim::CreateCopy);
}

Object* BoneAim::Create() {
    return new BoneAim();
}

Object* BoneAim::CreateCopy(const Object*) {
    return new BoneAim();
}

void BoneAim::SetTarget(Node* node, const Vector& offset_) {
    target = node;
    offset = offset_;
}

void BoneAim::TransformChanged(Component* source, int32_t) {
    if (!bone || source != bone || !UpdateFade()) {
        return;
    }
    // Without a target, offset is itself a world point; with one, it is a point in the target's
    // space.
    Vector world = offset;
    if (target) {
        target->WorldMatrix().Transform(offset, world);
    }
    const Vector t = InParentSpace(world);
    const Vector& p = bone->position;
    Matrix3 pose = IdentityMatrix3;
    bone->rotation.ToMatrix3(pose);
    Vector z = t - p;
    z.Normalise();
    const Vector poseY = {pose.m[3], pose.m[4], pose.m[5]};
    // Taking out the part along z leaves a y square to it that stays near the pose's, which
    // settles the roll. With z = (0, 0, 1) and poseY = (0, 0.8, 0.6) the dot is 0.6, y becomes (0,
    // 1, 0) and x (1, 0, 0).
    Vector y = poseY - z * poseY.Dot(z);
    y.Normalise();
    Vector x = ZeroVector;
    y.Cross(z, x);
    Matrix b = bone->local;
    b.SetRow(0, x);
    b.SetRow(1, y);
    b.SetRow(2, z);
    if (weight < kFullWeight) {
        b.BlendRotation(pose, 1.0f - weight, b);
    }
    RebuildBone(b);
}

// BoneLook.

Class* BoneLook::StaticClass() {
    return ClassRecordOf<BoneLook>("BoneLook", BoneRotate::StaticClass(), &BoneLook::Create, &BoneLook::CreateCopy);
}

Object* BoneLook::Create() {
    return new BoneLook();
}

Object* BoneLook::CreateCopy(const Object* source) {
    return new BoneLook(*static_cast<const BoneLook*>(source));
}

BoneLook::BoneLook(int32_t mode_) : BoneRotate(mode_) {}

BoneLook::BoneLook(const BoneLook& other)
    : BoneRotate(other), low(other.low), high(other.high), speed(other.speed) {}

bool BoneLook::Attach(Compound* owner) {
    SkeletonConstraint::Attach(owner);
    rates[0] = rates[1] = rates[2] = 0;
    mode = kAbsolute;
    return true;
}

void BoneLook::SetTarget(Node* node, const Vector& offset_) {
    target = node;
    offset = offset_;
}

// While the goal is far, speed bounds how much the turn changes per call, and step bounds the turn
// itself. With speed 2, dt 10, rate 0 and d 10000, most is 20 and step 157: the first call turns
// 20 and leaves rate 2, the next turns 40, and so on up to 157. Once d - carried lies within most,
// the turn is exactly d.
void BoneLook::Turn(Angle& current, Angle wanted, int16_t& rate, int32_t dt) const {
    const int32_t d = static_cast<int32_t>(wanted) - static_cast<int32_t>(current);
    const int32_t g = 2 * (d < 0 ? -d : d);
    // The factor shrinks with the distance left, which slows the approach. The constant is (0.05 +
    // 1) * 7.5, the curve's value where the sine reaches 1.
    const float h = g < 16384 ? (0.05f + TableSin(g)) * 7.5f : 7.8749995f;
    const int32_t most = static_cast<int16_t>(speed * dt);
    const int32_t carried = static_cast<int16_t>(rate * dt);
    const int32_t step = static_cast<int16_t>(static_cast<int32_t>(static_cast<float>(dt) * h * static_cast<float>(speed)));
    int32_t turn = d - carried;
    if (d - carried > most) {
        turn = step - carried < most ? step - carried : most;
    } else if (d - carried < -most) {
        turn = -carried - step > -most ? -carried - step : -most;
    }
    const int16_t v = static_cast<int16_t>(carried + turn);
    current = static_cast<Angle>(current + v);
    const float perMs = dt > 0 ? 1.0f / static_cast<float>(dt) : 0.0f;
    rate = static_cast<int16_t>(static_cast<int32_t>(static_cast<float>(v) * perMs));
}

void BoneLook::TransformChanged(Component* source, int32_t) {
    if (!bone || source != bone) {
        return;
    }
    Vector world = offset;
    if (target) {
        target->WorldMatrix().Transform(offset, world);
    }
    const Vector t = InParentSpace(world);
    const Angle yaw = RadiansToAngle(std::atan2(t.x, t.z));
    const Angle pitch = RadiansToAngle(std::atan2(-t.y, std::sqrt(t.x * t.x + t.z * t.z)));
    const int32_t dt = FrameStep();
    // An axis with equal limits is switched off and keeps its angle. Otherwise the wanted angle is
    // clamped, and speed 0 takes it over at once instead of through Turn.
    if (low.y != high.y) {
        const Angle wanted = yaw < low.y ? low.y : (yaw > high.y ? high.y : yaw);
        if (speed == 0) {
            angles.y = wanted;
        } else {
            Turn(angles.y, wanted, rates[1], dt);
        }
    }
    if (low.x != high.x) {
        const Angle wanted = pitch < low.x ? low.x : (pitch > high.x ? high.x : pitch);
        if (speed == 0) {
            angles.x = wanted;
        } else {
            Turn(angles.x, wanted, rates[0], dt);
        }
    }
    // The look tracks its angles; turning the bone by them is left to
    // whoever reads them.
    Component::ModifyNode(bone);
}
