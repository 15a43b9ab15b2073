// The animator's output each tick: bones posed from the sampled keys, and the
// motion an animation gives the skeleton node itself.
#include <cmath>
#include <cstring>

#include "core/Angle.h"
#include "object/Clock.h"
#include "scene/Motion.h"
#include "scene/Physics.h"
#include "skeleton/Bone.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonAnimator.h"

namespace {

// A bone's stored position is rewritten only when some axis differs from the new value by at least
// this much.
constexpr float kTolerance = 5e-8f;

// The bytes are copied out because the pointer into a key promises neither alignment nor a Vector
// at that place. The caller must have a non-zero TargetBytes first; nothing is checked here.
Vector PositionAt(const uint8_t* value) {
    Vector p = ZeroVector;
    std::memcpy(&p, value, sizeof(p));
    return p;
}

Quaternion RotationAt(const uint8_t* value) {
    Quaternion q = IdentityQuaternion;
    std::memcpy(&q, value, sizeof(q));
    return q;
}

// The bytes one target of curve e takes in a key, or 0 when the keys are too
// short for what the channel word says they hold.
int32_t TargetBytes(const SkeletonPlayRecord& record, int32_t e) {
    const BoneEntry& entry = record.Entries()[e];
    // This also keeps the division below from dividing by zero.
    if (entry.targetCount <= 0) {
        return 0;
    }
    // The key's value is shared out evenly: 56 bytes for 2 targets give 28 each, so target 1
    // starts at byte 28.
    const int32_t size = record.curves->items[static_cast<size_t>(e)].curve.ValueBytes() / entry.targetCount;
    return size >= BoneCurve::TargetSize(entry.channels) ? size : 0;
}

// The comparison is exact. A quaternion of four zeros counts as no rotation too, so an animation
// whose rotation was left at zero does not turn the node.
bool IsIdentity(const Quaternion& q) {
    return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && (q.w == 1.0f || q.w == 0.0f);
}

// A value between the from key (the start value during the blend-in) and
// the to key.
Vector Between(const Vector& start, const Vector& end, float f) {
    // f = 0 gives start and f = 1 gives end; from 2 to 6 with f = 0.25 the result is 3.
    return start + (end - start) * f;
}

}  // namespace

bool SkeletonAnimator::ModifySkeleton(Node* target) {
    if (!records) {
        // While nothing plays the stamp still follows the clock, so a record added later does not
        // meet a stamp from before the idle stretch.
        stamp = EngineClock()->Time;
        return false;
    }
    if (!skeleton || target != skeleton) {
        return false;
    }
    // Advance is skipped when the stamp already equals the clock's time. ModifyBody makes the same
    // test, so the two share the sampler state of a tick.
    if (stamp != EngineClock()->Time && !Advance()) {
        return false;
    }
    // The member is tested again because Advance has run since the first test.
    if (!skeleton) {
        return false;
    }
    // With a physics body the motion goes through ModifyBody instead. It must not be computed in
    // both places, since ComputeMotion moves the reference it measures from.
    if ((channelsInUse & 1u) && !skeleton->physics) {
        MotionDelta motion;
        ComputeMotion(motion, skeleton, nullptr);
        float words[6];
        motion.ToWords(words);
        skeleton->Move(words, 1.0f, nullptr);
    }
    // Records are posed in list order: where two drive the same bone, the later one overwrites it,
    // or blends from what the earlier one wrote when it has no from key.
    for (SkeletonPlayRecord* r = records; r; r = r->next) {
        PoseRecord(*r);
    }
    return true;
}

// Blends each target between the from and to keys of its curve and writes the result straight into
// the bone. Entries without a to key, or with keys too short for their channels, leave their bones
// as they are.
void SkeletonAnimator::PoseRecord(SkeletonPlayRecord& record) {
    for (int32_t e = 0; e < record.entryCount; ++e) {
        const BoneEntry& entry = record.Entries()[e];
        const int32_t size = TargetBytes(record, e);
        const uint8_t* to = entry.sampler.To();
        if (size == 0 || !to) {
            continue;
        }
        // Without a from key the start is the bone's present value, which the previous call may
        // itself have written.
        const uint8_t* from = entry.sampler.From();
        const float f = entry.sampler.fraction;
        const bool positions = (entry.channels & NodeAnimation::kPosition) != 0;
        const bool rotations = (entry.channels & NodeAnimation::kRotation) != 0;
        // A target's rotation follows the 12 bytes of its position; when only rotations are keyed
        // it starts at 0.
        const int32_t rotationOffset = positions ? 12 : 0;
        // Target 0 of a node motion curve belongs to ComputeMotion. Posing it here as well would
        // apply the movement to both the node and the bone.
        const int32_t first = (entry.channels & BoneCurve::kNodeMotion) ? 1 : 0;
        for (int32_t t = first; t < entry.targetCount; ++t) {
            Bone* bone = SlotBone(entry.targets[t]);
            if (!bone) {
                continue;
            }
            // With 28 bytes a target, target 2 has its position at byte 56 and its rotation at
            // byte 68.
            const int32_t at = t * size;
            if (positions) {
                const Vector start = from ? PositionAt(from + at) : bone->position;
                bone->position = Between(start, PositionAt(to + at), f);
            }
            if (rotations) {
                // Into the bone itself: a copy of a just-written value stalls.
                const Quaternion start = from ? RotationAt(from + at + rotationOffset) : bone->rotation;
                // start is a copy, so the bone's rotation can be input and destination at once.
                start.Slerp(RotationAt(to + at + rotationOffset), f, bone->rotation);
            }
        }
    }
}

bool SkeletonAnimator::ModifyBody(Physics* body) {
    // Cleared ahead of the early returns, so the flag does not outlast the animation that needed
    // it; BoneMotion sets it again while vertical motion is playing.
    body->physicsFlags &= ~PhysicsFlag::kWeightless;
    if (!records) {
        return false;
    }
    if (stamp != EngineClock()->Time && !Advance()) {
        return false;
    }
    if (!(channelsInUse & 1u)) {
        return false;
    }
    MotionDelta motion;
    // The motion is measured in the frame of the body's owner and handed to the body, where
    // ModifySkeleton moves the node directly.
    ComputeMotion(motion, body->owner, body);
    float words[6];
    motion.ToWords(words);
    body->AddMotion(words);
    return true;
}

// Gathers the node's motion from the records into one delta. BoneMotion adds its translation but
// assigns its rotation, so among records taking that path translations sum and the last rotation
// stands. The result is true even if no record contributed.
bool SkeletonAnimator::ComputeMotion(MotionDelta& motion, Node* node, Physics* body) {
    for (SkeletonPlayRecord* r = records; r; r = r->next) {
        if (!(r->motion & BoneCurve::kNodeMotion) || r->entryCount == 0 || !node) {
            continue;
        }
        if (r->motion & BoneCurve::kBoneMotion) {
            BoneMotion(*r, motion, node, body);
        } else if (TargetBytes(*r, 0) > 0) {
            r->play.SampleWith(r->Entries()[0].sampler, motion, node, body);
        }
    }
    return true;
}

// Splits the movement of one bone between node and bone. The node gets the difference between the
// present sample and the reference kept in the record, so a call both reads and advances that
// reference and must run once a tick.
void SkeletonAnimator::BoneMotion(SkeletonPlayRecord& record, MotionDelta& motion, Node* node, Physics* body) {
    BoneEntry& entry = record.Entries()[0];
    AnimationSampler& sampler = entry.sampler;
    const uint8_t* to = sampler.To();
    Bone* bone = entry.targetCount > 0 ? SlotBone(entry.targets[0]) : nullptr;
    if (sampler.speed == 0.0f || !to || !bone || TargetBytes(record, 0) == 0) {
        return;
    }
    const SkeletonAnimation& animation = *record.Animation();
    const Vector& T = animation.translation;
    const float f = sampler.fraction;
    const uint8_t* from = sampler.From();
    const Matrix& m = node->WorldMatrix();
    Vector& reference = record.play.lastMotionSample;
    // Each finished loop takes one full translation off the reference. With T.x = 10 and a
    // reference of 9.5, one loop makes it -0.5; a new sample of 0.3 then moves the node by 0.8
    // instead of -9.2. The count is zeroed so a loop is taken off once.
    if (sampler.loops > 0) {
        reference = reference - T * static_cast<float>(sampler.loops);
        sampler.loops = 0;
    }
    // True when the to key is the first of the last `loop` keys: with 30 keys and a loop of 20,
    // that is key 10.
    const bool wraps = sampler.loop != 0 && sampler.loop + sampler.ToKey() == sampler.KeyCount();
    int32_t rotationOffset = 0;
    if (entry.channels & NodeAnimation::kPosition) {
        rotationOffset = 12;
        const Vector p = Between(from ? PositionAt(from) : bone->position, PositionAt(to), f);
        Vector place = ZeroVector;
        // Along x and z the node takes the whole motion and the bone stays
        // on the axis.
        const float along[3] = {T.x, T.y, T.z};
        const float sampled[3] = {p.x, p.y, p.z};
        float* referenceAxis[3] = {&reference.x, &reference.y, &reference.z};
        float* placeAxis[3] = {&place.x, &place.y, &place.z};
        for (int axis = 0; axis < 3; ++axis) {
            // An axis the animation does not travel along stays wholly with the bone.
            if (along[axis] == 0.0f) {
                *placeAxis[axis] = sampled[axis];
                continue;
            }
            if (axis != 1) {
                if (from) {
                    // Across the wrap the sample runs back to the loop's start, and the added
                    // share of T cancels that. From 10 to 0 with T.x = 10 and f = 0.25, 7.5 + 2.5
                    // gives 10, so the node does not slide back.
                    const float r = sampled[axis] + (wraps ? f * along[axis] : 0.0f);
                    // The difference is along the node's own axis; the matrix row turns it into a
                    // world direction.
                    motion.translation = motion.translation + m.Row(axis) * (r - *referenceAxis[axis]);
                    *referenceAxis[axis] = r;
                }
                continue;
            }
            // Vertically the node only follows the direction of T.y; the
            // bone is posed relative to the reference.
            if (from) {
                const float r = sampled[axis] + (wraps ? along[axis] : 0.0f);
                const float d = r - *referenceAxis[axis];
                // With T.y = 5, a dip of 0.2 fails this test: the reference stays, and the bone is
                // placed 0.2 below it instead of the node sinking.
                if ((d > 0.0f && along[axis] > 0.0f) || (d < 0.0f && along[axis] < 0.0f)) {
                    motion.translation = motion.translation + m.Row(axis) * d;
                    *referenceAxis[axis] = r;
                }
            }
            if (body) {
                body->physicsFlags |= PhysicsFlag::kWeightless;
            }
            *placeAxis[axis] = sampled[axis] - *referenceAxis[axis];
        }
        if (std::fabs(bone->position.x - place.x) >= kTolerance || std::fabs(bone->position.y - place.y) >= kTolerance ||
            std::fabs(bone->position.z - place.z) >= kTolerance) {
            bone->position = place;
        }
    }
    if (entry.channels & NodeAnimation::kRotation) {
        Quaternion q = IdentityQuaternion;
        const Quaternion start = from ? RotationAt(from + rotationOffset) : bone->rotation;
        start.Slerp(RotationAt(to + rotationOffset), f, q);
        // An animation with no overall turn leaves the sampled rotation to the bone. Otherwise the
        // node takes it and the bone's rotation is not written.
        if (IsIdentity(animation.rotation)) {
            bone->rotation = q;
            return;
        }
        Matrix3& base = record.play.motionBase;
        // A rotation matrix cannot have a row of zeros, so this marks a base not yet taken. It is
        // captured once from the node's world matrix and kept in the record.
        if (base.m[0] == 0.0f && base.m[1] == 0.0f && base.m[2] == 0.0f) {
            IdentityMatrix3.MultiplyRotation(m, base);
        }
        Matrix3 turn = IdentityMatrix3;
        q.ToMatrix3(turn);
        Matrix3 product = IdentityMatrix3;
        // The sampled rotation is applied on top of the fixed base, not on the node's present
        // orientation, so earlier turns are not counted twice.
        turn.Multiply(base, product);
        Quaternion wanted = IdentityQuaternion;
        Quaternion::FromMatrix3(wanted, product);
        motion.rotation = node->WorldRotationDelta(wanted, body);
    }
}

// Reports the whole movement an animation is stored with, whether or not it is playing. The first
// allowed animation with this id decides: if none of its curves moves the node the answer is
// false, and motion is left untouched.
bool SkeletonAnimator::GetMotion(Signal id, MotionDelta& motion) {
    for (const Ref<SkeletonAnimation>& a : animations) {
        if (a->id != id || !Allows(a.Get())) {
            continue;
        }
        bool moves = false;
        for (int32_t c = 0; c < a->CurveCount() && !moves; ++c) {
            moves = (a->GetBoneCurve(c)->channels & BoneCurve::kNodeMotion) != 0;
        }
        if (!moves) {
            return false;
        }
        motion.translation = a->translation;
        const Quaternion& q = a->rotation;
        // Rounding can push w slightly past 1, where acos gives no number.
        const float w = q.w > 1.0f ? 1.0f : (q.w < -1.0f ? -1.0f : q.w);
        // The half angle on the engine's 16-bit angle grid.
        const float half = AngleToRadians(AngleFromUnits(std::acos(w) * kAngleUnitsPerRadian));
        // k is sin(half) / half; near zero the series replaces the division 0 / 0.
        const float k = half < 1e-4f ? 1.0f - half * half / 6.0f : std::sin(half) / half;
        // The vector part is the axis times sin(half), so this yields the axis times the full
        // angle. For 90 degrees about y, y = 0.7071 and k = 0.9003, giving 1.5708.
        motion.rotation = Vector{q.x, q.y, q.z} * (2.0f / k);
        return true;
    }
    return false;
}
