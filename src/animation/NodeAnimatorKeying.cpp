// Keying node animations: the editor poses a node at a time on a timeline
// and the pose becomes a key of one of the node's animations.
#include <cstring>

#include "animation/NodeAnimator.h"
#include "object/Class.h"
#include "physics/RigidBody.h"
#include "scene/Node.h"
#include "scene/Physics.h"

namespace {

// Masking with this drops the scale bit from a request, since no key stores a scale.
constexpr int32_t kKeyChannels = NodeAnimation::kPosition | NodeAnimation::kRotation;

// The pose a first key takes: the reference for an Absolute animation,
// else no motion at all.
void SetRestPose(NodeAnimation& animation, int32_t key, const Matrix& reference) {
    const bool absolute = animation.type == AnimationType::kAbsolute;
    animation.SetPosition(key, absolute ? reference.Row(3) : ZeroVector);
    Quaternion q = {0.0f, 0.0f, 0.0f, 1.0f};
    if (absolute) {
        Quaternion::FromMatrix(q, reference);
    }
    animation.SetRotation(key, q);
}

// The pointer must be the start of a key in this curve's present storage; with a stride of 32, a
// key 96 bytes in has index 3.
int32_t IndexOfKey(const AnimationCurve& curve, const uint8_t* key) {
    return static_cast<int32_t>((key - curve.Key(0)) / curve.Stride());
}

void CopyValues(AnimationCurve& curve, int32_t from, int32_t to) {
    if (from != to) {
        // The first four bytes are skipped, so the target key keeps its own duration. The index
        // test above matters because memcpy may not be given overlapping ranges.
        std::memcpy(curve.Key(to) + 4, curve.Key(from) + 4, static_cast<size_t>(curve.ValueBytes()));
    }
}

}  // namespace

// A found animation may still be shared with other animators, as only the adding path makes the
// list its own. Callers that change the result call MakeOwnList beforehand.
NodeAnimation* NodeAnimator::FindOrAddAnimation(Signal id, int32_t channels, int32_t modifiers) {
    if (Animation* found = FindAnimation(id, channels, modifiers)) {
        return static_cast<NodeAnimation*>(found);
    }
    NodeAnimation* animation = AddAnimation();
    animation->id = id;
    animation->channels = channels;
    animation->modifiers = modifiers;
    return animation;
}

NodeAnimator* NodeAnimator::AnimatorOf(Node* node) {
    NodeAnimator* animator = static_cast<NodeAnimator*>(node->GetComponent(NodeAnimator::StaticClass()));
    return animator && animator->node == node ? animator : nullptr;
}

// Only the sampler starts anew, at its old speed; the record keeps its base and recipient.
void NodeAnimator::RestartPlaysOf(NodeAnimation* animation) {
    for (PlayRecord& record : records) {
        if (record.animation == animation) {
            record.sampler.Start(animation->keys, record.sampler.speed, 0);
        }
    }
}

Matrix NodeAnimator::ReferenceTransform(Node* node, const KeyRequest& request) {
    NodeAnimator* animator = AnimatorOf(node);
    if (request.type != AnimationType::kAbsolute && animator) {
        // The latest record of the Id wins. Its base is used because the node's present matrix may
        // already contain the play's motion.
        for (int32_t i = animator->records.Count() - 1; i >= 0; --i) {
            if (animator->records[i].animation->id == request.id) {
                return animator->records[i].base;
            }
        }
    }
    return node->LocalMatrix();
}

int32_t NodeAnimator::KeyTransform(Node* node, const KeyRequest& request, int32_t channels, const Matrix& reference) {
    int32_t result = 0;
    Ref<NodeAnimator> animator = AnimatorOf(node);
    if (animator) {
        animator->MakeOwnList();
    } else {
        animator = new NodeAnimator();
        result |= KeyResult::kAnimatorMade;
        // The body is added ahead of the animator, so that Attach can register the animator with
        // it.
        if (!node->physics) {
            // Without a registered body class the animator drives the node.
            Ref<Object> made = RigidBody::StaticClass()->CreateInstance();
            if (Physics* body = ObjectCast<Physics>(made.Get())) {
                body->Setup(nullptr);
                body->physicsFlags |= PhysicsFlag::kAntiGrav;
                node->AddComponent(body, true);
                result |= KeyResult::kBodyMade;
            }
        }
        node->AddComponent(animator.Get(), true);
    }

    NodeAnimation* animation =
        static_cast<NodeAnimation*>(animator->FindAnimation(request.id, request.channels, request.modifiers));
    const bool made = animation == nullptr;
    if (made) {
        animation = animator->FindOrAddAnimation(request.id, request.channels, request.modifiers);
        animation->type = request.type;
        result |= KeyResult::kAnimationMade;
    }
    // Read from the animation, not the request: one that already existed keeps its type, whatever
    // the request says.
    const bool absolute = animation->type == AnimationType::kAbsolute;
    AnimationCurve& keys = animation->keys;

    // Channels that are asked for, can be keyed and are not yet in the layout: a request of 0x7 on
    // keys holding 0x1 adds 0x2.
    const int32_t added = channels & kKeyChannels & ~animation->KeyChannels();
    if (added) {
        animation->MakeOwnKeys();
        const Matrix identity = IdentityMatrix;
        // Existing keys need a value for the new channel: the reference pose for Absolute, and
        // identity, meaning no motion, for the rest.
        animation->SetChannels(keys.KeyCount(), animation->KeyChannels() | added, absolute ? &reference : &identity);
        result |= added;
        if ((added & NodeAnimation::kPosition) && node->physics) {
            node->physics->physicsFlags &= ~(PhysicsFlag::kLockX | PhysicsFlag::kLockY | PhysicsFlag::kLockZ);
        }
    }

    // This copies without re-pointing the samplers, which is why both ways out below call
    // RestartPlaysOf.
    animation->MakeOwnKeys();
    // A first key away from time 0 needs ends to move between: keying at 400 with end 1000 puts
    // rest keys at 0 and 1000 before the key at 400.
    if (keys.KeyCount() == 0 && request.time != 0) {
        keys.InsertKey(0);
        keys.InsertKey(request.end);
        for (int32_t i = 0; i < keys.KeyCount(); ++i) {
            SetRestPose(*animation, i, reference);
        }
    }
    const uint8_t* found = keys.FindKey(request.time);
    const bool inserted = found == nullptr;
    if (inserted) {
        found = keys.InsertKey(request.time);
        result |= KeyResult::kKeyInserted;
    }
    if (!found) {
        animator->RestartPlaysOf(animation);
        return result;
    }
    int32_t key = IndexOfKey(keys, found);

    Matrix pose = node->LocalMatrix();
    // The pose becomes the motion away from the reference: without turns, a reference at x = 2 and
    // a node at x = 5 give 3.
    if (!absolute) {
        Matrix inverse = IdentityMatrix;
        reference.Inverse(inverse);
        node->LocalMatrix().MultiplyAffine(inverse, pose);
    }
    // An inserted key takes a value for each channel in the layout, while a key that was already
    // there changes only in the channels asked for.
    if ((animation->KeyChannels() & NodeAnimation::kPosition) && ((channels & NodeAnimation::kPosition) || inserted)) {
        animation->SetPosition(key, pose.Row(3));
    }
    if ((animation->KeyChannels() & NodeAnimation::kRotation) && ((channels & NodeAnimation::kRotation) || inserted)) {
        Quaternion q = {0.0f, 0.0f, 0.0f, 1.0f};
        Quaternion::FromMatrix(q, pose);
        animation->SetRotation(key, q);
    }

    if (request.loopMode == 1) {
        keys.loop = keys.KeyCount();
    } else if (request.loopMode == 2) {
        // A closed loop keeps its first and last keys equal: keying the end writes back to key 0,
        // and keying time 0 writes to a key at the end. A key in between alters neither. The loop
        // count is taken afterwards, so it includes a key added here.
        if (request.time != 0 && request.time == request.end) {
            CopyValues(keys, key, 0);
        } else if (request.time == 0) {
            const uint8_t* last = keys.InsertKey(request.end);
            if (last) {
                CopyValues(keys, 0, IndexOfKey(keys, last));
            }
        }
        keys.loop = keys.KeyCount();
    } else if (request.loopMode == 0) {
        keys.loop = 0;
    }

    // The net motion that GetMotion reports is last key against first, so x going from 1 to 6
    // gives 5. With fewer than two keys the old values stay.
    const int32_t n = keys.KeyCount();
    if (n >= 2) {
        if ((animation->KeyChannels() & NodeAnimation::kPosition) && (channels & NodeAnimation::kPosition)) {
            animation->translation = animation->PositionAt(n - 1) - animation->PositionAt(0);
        }
        if ((animation->KeyChannels() & NodeAnimation::kRotation) && (channels & NodeAnimation::kRotation)) {
            animation->rotation = Quaternion::MultiplyConjugate(animation->RotationAt(n - 1), animation->RotationAt(0));
        }
    }
    // Plays of the animation read its keys afresh: they may have moved.
    animator->RestartPlaysOf(animation);

    if ((result & (kKeyChannels | KeyResult::kKeyInserted)) && (made || animator->IsPlaying(request.id))) {
        animator->Stop(request.id);
        // The node returns to the pose the keys were measured from before playing; starting a
        // relative play from the keyed pose would count the motion twice.
        node->local = reference;
        node->RecomputeWorld();
        node->TransformChanged(node, 1);
        animator->Play(request.id, 1.0f, nullptr);
    }
    return result;
}

// Only the change in position is carried over: moving the node from x = 2 to x = 5 takes a key at
// 10 to 13, and rotation keys stay as they are.
void NodeAnimator::ShiftAbsoluteKeys(Node* node, const Matrix& newLocal, const Matrix& oldLocal) {
    NodeAnimator* animator = AnimatorOf(node);
    if (!animator) {
        return;
    }
    animator->MakeOwnList();
    const Vector shift = newLocal.Row(3) - oldLocal.Row(3);
    for (const Ref<NodeAnimation>& animation : animator->animations) {
        if (animation->type != AnimationType::kAbsolute) {
            continue;
        }
        // The animator's own version is used here because the plays continue, and their samplers
        // must follow the copied keys.
        animator->MakeOwnKeys(animation.Get());
        if (!(animation->KeyChannels() & NodeAnimation::kPosition)) {
            continue;
        }
        for (int32_t k = 0; k < animation->keys.KeyCount(); ++k) {
            animation->SetPosition(k, animation->PositionAt(k) + shift);
        }
    }
}
