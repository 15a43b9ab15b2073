/*
 * Turns the keys of one playing node animation into motion. Start fixes the transform the play is
 * measured from and starts the sampler; each later sample has KeyValues blend the two keys around
 * the sampler's place. SampleWith turns the result into a delta from where the node stands, while
 * SampleAbsolute adds it to a pose without a node. Sampling changes the record, since the last
 * motion sample and the last arc are kept for the next frame, and Start has to come first because
 * it sets the animation they read.
 */
#include "animation/PlayRecord.h"

#include <cmath>
#include <cstring>

#include "animation/NodeAnimation.h"
#include "core/Quaternion.h"
#include "scene/Motion.h"
#include "scene/Node.h"
#include "scene/Physics.h"

namespace {

// A key is a plain byte pointer that need not be aligned for floats, so the value is copied out,
// not cast.
Vector PositionOf(const uint8_t* value) {
    Vector p = ZeroVector;
    std::memcpy(&p, value, sizeof(p));
    return p;
}

Quaternion RotationOf(const uint8_t* value) {
    Quaternion q = IdentityQuaternion;
    std::memcpy(&q, value, sizeof(q));
    return q;
}

// The node's parent turns a local displacement into a world one.
void ToParentSpace(Node* node, Vector& d) {
    // Only the parent's rotation applies, since d is a displacement; without a parent it is left
    // as it is.
    if (Node* parent = node->GetParent()) {
        parent->WorldMatrix().RotateInPlace(d);
    }
}

}  // namespace

void PlayRecord::Start(NodeAnimation* animation_, float speed, Node* node, Object* recipient_) {
    animation = animation_;
    recipient = recipient_;
    finished = 0;
    channels = static_cast<uint32_t>(animation->KeyChannels());
    lastMotionSample = ZeroVector;
    // An all-zero first row marks motionBase as not taken yet, since no rotation has one.
    motionBase.m[0] = motionBase.m[1] = motionBase.m[2] = 0.0f;
    if (animation->type == AnimationType::kRelative && node) {
        const Matrix& local = node->LocalMatrix();
        if (speed < 0.0f) {
            // Played backwards from its last key, the animation ends on the
            // node's present transform.
            Matrix whole = IdentityMatrix;
            animation->rotation.ToMatrix(whole);
            whole.SetRow(3, animation->translation);
            Matrix inverse = IdentityMatrix;
            whole.Inverse(inverse);
            // With a whole translation of x = 5 and an unturned node at x = 20, base lies at x =
            // 15, so the last key's 5 lands on 20.
            inverse.MultiplyAffine(local, base);
        } else {
            base = local;
        }
    }
    sampler.Start(animation->keys, speed, animation->blendTime);
    // Has to follow the sampler's own Start, which is given the curve, or the loop set there would
    // stand.
    if (recipient) {
        sampler.loop = 0;
    }
    if (node && animation->IsClosestPoint()) {
        Matrix at = IdentityMatrix;
        int32_t time = 0;
        if (animation->FindClosestPoint(node, at, time)) {
            sampler.SetTime(time, false);
        }
    }
}

void PlayRecord::KeyValues(AnimationSampler& source, Vector& position, Quaternion& rotation) {
    const float f = source.fraction;
    const uint8_t* from = source.From();
    const uint8_t* to = source.To();
    // Each loop passed moves the last sample back by the loop's translation, so the next
    // difference runs on across the seam. With a translation of 10, a last sample of 9.5 becomes
    // -0.5, and a new sample of 0.3 gives a step of 0.8, not -9.2. The count is then cleared so
    // that no loop is taken off twice.
    if (source.loops != 0) {
        lastMotionSample = lastMotionSample - animation->translation * static_cast<float>(source.loops);
        source.loops = 0;
    }
    int32_t rotationOffset = 0;
    if (channels & NodeAnimation::kPosition) {
        // Position comes first in a key as three floats, so the rotation starts 12 bytes in when
        // both channels are present.
        rotationOffset = 12;
        // With 5 keys and a loop of 4, the pair that leads to key 1 wraps. If it runs from 8 to 0
        // with a translation of 10, the target becomes 10 and the halfway point 9, not 4.
        const bool wraps = source.loop != 0 && source.loop + source.ToKey() == source.KeyCount();
        const Vector a = PositionOf(from);
        Vector b = PositionOf(to);
        if (wraps) {
            b = b + animation->translation;
        }
        position = a + (b - a) * f;
    }
    if (channels & NodeAnimation::kRotation) {
        TurnBetween(RotationOf(from + rotationOffset), RotationOf(to + rotationOffset), f, rotation);
    }
}

bool PlayRecord::SampleWith(AnimationSampler& source, MotionDelta& delta, Node* node, Physics* body) {
    if (source.speed == 0.0f || source.InBlend() || !source.From() || !node) {
        return false;
    }
    Vector p = ZeroVector;
    Quaternion s = IdentityQuaternion;
    KeyValues(source, p, s);
    if (channels & NodeAnimation::kPosition) {
        Vector d = ZeroVector;
        switch (animation->type) {
            case AnimationType::kAbsolute:
                d = p - node->LocalMatrix().Row(3);
                ToParentSpace(node, d);
                break;
            case AnimationType::kMotion:
                d = p - lastMotionSample;
                // Kept before d is rotated, because the next frame subtracts in the animation's
                // own space.
                lastMotionSample = p;
                node->WorldMatrix().RotateInPlace(d);
                if (animation->translation.y != 0.0f && body) {
                    // The body is lifted by the animation, not by gravity.
                    body->physicsFlags |= PhysicsFlag::kWeightless;
                }
                break;
            case AnimationType::kRelative: {
                Vector q = ZeroVector;
                base.Transform(p, q);
                d = q - node->LocalMatrix().Row(3);
                ToParentSpace(node, d);
                break;
            }
        }
        delta.translation = delta.translation + d;
    }
    if (channels & NodeAnimation::kRotation) {
        Quaternion q = s;
        if (animation->type != AnimationType::kAbsolute) {
            Matrix3 turn = IdentityMatrix3;
            s.ToMatrix3(turn);
            Matrix3 product = IdentityMatrix3;
            if (animation->type == AnimationType::kMotion) {
                // Taken at the first sample and then kept: read again each frame, it would already
                // contain the turn of earlier samples.
                if (motionBase.m[0] == 0.0f && motionBase.m[1] == 0.0f && motionBase.m[2] == 0.0f) {
                    IdentityMatrix3.MultiplyRotation(node->WorldMatrix(), motionBase);
                }
                turn.Multiply(motionBase, product);
            } else {
                base.MultiplyMatrix3(turn, product);
            }
            Quaternion::FromMatrix3(q, product);
        }
        delta.rotation = node->RotationDelta(q);
    }
    return true;
}

bool PlayRecord::SampleAbsolute(SampledPose& pose) {
    if (sampler.speed == 0.0f || sampler.InBlend() || !sampler.From()) {
        return false;
    }
    // The turn is sampled straight into the pose: it is read next element
    // by element, not as a copy.
    Vector p = ZeroVector;
    KeyValues(sampler, p, pose.rotation);
    if (channels & NodeAnimation::kPosition) {
        pose.positions = pose.positions + p;
        ++pose.positionCount;
    }
    if (channels & NodeAnimation::kRotation) {
        pose.turned = true;
    }
    return true;
}

void PlayRecord::TurnBetween(const Quaternion& from, const Quaternion& to, float f, Quaternion& out) {
    // Compared bit for bit: the arc is a function of the two keys' bits.
    if (!arcKnown || std::memcmp(&from, &arcFrom, sizeof(from)) != 0 || std::memcmp(&to, &arcTo, sizeof(to)) != 0) {
        from.SlerpArcTo(to, arc);
        arcKnown = true;
        arcFrom = from;
        arcTo = to;
    }
    from.SlerpAlong(to, arc, f, out);
}

void PlayRecord::CapturePose(Node* node) {
    const Matrix local = node->LocalMatrix();
    // A Relative play samples through base, so base is set first; the delta is then measured from
    // the present transform.
    base = local;
    MotionDelta delta;
    Sample(delta, node, node->IsBodyRoot() ? node->physics : nullptr);
    if (delta.IsZero()) {
        return;
    }
    const Vector& r = delta.rotation;
    // The delta's rotation is a vector whose length is the angle; h is half of it and k is sin(h)
    // / h, with a series near zero to avoid 0 / 0. For r = (0, 1, 0), h is 0.5, k about 0.959, and
    // q has y = 0.479 and w = 0.878.
    const float h = std::sqrt(r.LengthSquared()) / 2.0f;
    const float k = h < 1e-4f ? 1.0f - h * h / 6.0f : std::sin(h) / h;
    const Quaternion q = {0.5f * k * r.x, 0.5f * k * r.y, 0.5f * k * r.z, std::cos(h)};
    Matrix m = IdentityMatrix;
    q.ToMatrix(m);
    m.SetRow(3, delta.translation);
    Matrix inverse = IdentityMatrix;
    m.Inverse(inverse);
    inverse.MultiplyAffine(local, base);
}
