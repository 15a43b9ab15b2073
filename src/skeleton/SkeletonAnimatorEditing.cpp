// Maintenance of a skeleton animator's animations: finding or adding one,
// joining curves that play in step, merging another animator's in, and
// re-keying a bone the skeleton turns.
#include <cstring>
#include <vector>

#include "core/ByteBuffer.h"
#include "persist/NodeMerger.h"
#include "scene/Node.h"
#include "skeleton/Bone.h"
#include "skeleton/SkeletonAnimator.h"

namespace {

// Keys of two curves keep the same time when their counts and every
// duration agree.
bool InStep(const BoneCurve& a, const BoneCurve& b) {
    // Durations are compared exactly. Two curves without keys also count as in step when their
    // channel words agree.
    const int32_t n = a.curve.KeyCount();
    if (n != b.curve.KeyCount()) {
        return false;
    }
    // The motion bits may differ, since Join merges them. The other bits must match, as the
    // targets of both curves have to take the same bytes for the joined keys to divide evenly.
    constexpr int32_t kMotionBits = BoneCurve::kNodeMotion | BoneCurve::kBoneMotion;
    if ((a.channels & ~kMotionBits) != (b.channels & ~kMotionBits)) {
        return false;
    }
    for (int32_t i = n - 1; i >= 0; --i) {
        if (a.curve.Duration(i) != b.curve.Duration(i)) {
            return false;
        }
    }
    return true;
}

// B's targets and values appended to A's, key by key.
void Join(BoneCurve& a, const BoneCurve& b) {
    // Built as a new array: arrays share their buffer with copies, so appending to a.targets in
    // place could reach another curve's list.
    Array<int32_t> targets;
    for (const int32_t slot : a.targets) {
        targets.Append(slot);
    }
    for (const int32_t slot : b.targets) {
        targets.Append(slot);
    }
    const int32_t n = a.curve.KeyCount();
    const int32_t left = a.curve.ValueBytes();
    const int32_t right = b.curve.ValueBytes();
    AnimationCurve joined;
    joined.loop = a.curve.loop;
    // Values follow the order of the targets: with two targets in 24 bytes and one in 12, the
    // joined key holds 36, B's values begin 24 after A's, and 36 / 3 still gives 12 per target.
    joined.Resize(n, left + right);
    for (int32_t i = 0; i < n; ++i) {
        joined.SetDuration(i, a.curve.Duration(i));
        if (left > 0) {
            std::memcpy(joined.Key(i) + 4, a.curve.Key(i) + 4, static_cast<size_t>(left));
        }
        if (right > 0) {
            std::memcpy(joined.Key(i) + 4 + left, b.curve.Key(i) + 4, static_cast<size_t>(right));
        }
    }
    a.curve = joined;
    a.targets = targets;
    a.channels |= b.channels;
}

// The library merge of two nodes that both carry a skeleton animator joins
// the incoming animations into the receiving animator.
class AnimatorMerger : public NodeMerger {
public:
    AnimatorMerger() { Install(this); }
    void MergeNodes(Node* receiving, Node* incoming) override {
        SkeletonAnimator* mine = ObjectCast<SkeletonAnimator>(receiving->FindComponent(SkeletonAnimator::StaticClass()));
        SkeletonAnimator* theirs = ObjectCast<SkeletonAnimator>(incoming->FindComponent(SkeletonAnimator::StaticClass()));
        if (mine && theirs) {
            mine->Merge(theirs);
        }
    }
};

// The constructor installs it, so defining this object is enough to register the merger at static
// initialisation.
AnimatorMerger merger;

// What a target slot is to a bone being turned.
enum class SlotRole : uint8_t { kOther, kBone, kChild };

// The first target of a node-motion curve stands for the skeleton node,
// unless a bone carries that motion.
int32_t FirstBoneTarget(const BoneCurve& curve) {
    // Node motion alone makes target 0 the node, so the bones start at 1. With the bone-motion bit
    // set as well, or without node motion, target 0 is a bone.
    const bool node = (curve.channels & (BoneCurve::kNodeMotion | BoneCurve::kBoneMotion)) == BoneCurve::kNodeMotion;
    return node ? 1 : 0;
}

// The bytes one target takes in a key, or 0 when the curve holds no pose or
// its keys are too short for what its channel word says.
int32_t PoseBytes(const BoneCurve& curve) {
    const int32_t n = curve.targets.Count();
    const int32_t need = BoneCurve::TargetSize(curve.channels);
    if (n <= 0 || need == 0) {
        return 0;
    }
    // If TargetSize asks for 28, two targets sharing 56 bytes pass with 28 each, while 40 bytes
    // give 20 and the curve is left alone.
    const int32_t size = curve.curve.ValueBytes() / n;
    return size >= need ? size : 0;
}

// Applies the same start target, size and slot range as Rekey, so a curve that passes has at least
// one target Rekey will reach.
bool Touches(const BoneCurve& curve, const std::vector<SlotRole>& roles) {
    if (PoseBytes(curve) == 0 || curve.curve.KeyCount() == 0) {
        return false;
    }
    for (int32_t t = FirstBoneTarget(curve); t < curve.targets.Count(); ++t) {
        const int32_t slot = curve.targets[t];
        if (slot >= 0 && slot < static_cast<int32_t>(roles.size()) && roles[static_cast<size_t>(slot)] != SlotRole::kOther) {
            return true;
        }
    }
    return false;
}

bool Touches(const SkeletonAnimation& animation, const std::vector<SlotRole>& roles) {
    for (int32_t c = 0; c < animation.CurveCount(); ++c) {
        if (Touches(*animation.GetBoneCurve(c), roles)) {
            return true;
        }
    }
    return false;
}

// Every key of the curve's turned targets rewritten; the keys are the
// curve's own.
void Rekey(BoneCurve& curve, const std::vector<SlotRole>& roles, const BoneTurn& turn) {
    const int32_t size = PoseBytes(curve);
    const bool positions = (curve.channels & NodeAnimation::kPosition) != 0;
    const bool rotations = (curve.channels & NodeAnimation::kRotation) != 0;
    // A position, when present, comes first in the target's bytes; without one the rotation starts
    // at 0.
    const int32_t rotationOffset = positions ? static_cast<int32_t>(sizeof(Vector)) : 0;
    for (int32_t k = 0; k < curve.curve.KeyCount(); ++k) {
        uint8_t* values = curve.curve.Key(k) + 4;
        for (int32_t t = FirstBoneTarget(curve); t < curve.targets.Count(); ++t) {
            const int32_t slot = curve.targets[t];
            if (slot < 0 || slot >= static_cast<int32_t>(roles.size())) {
                continue;
            }
            const SlotRole role = roles[static_cast<size_t>(slot)];
            if (role == SlotRole::kOther) {
                continue;
            }
            uint8_t* value = values + t * size;
            if (positions) {
                Vector p = ZeroVector;
                // Copied out and back with memcpy, because the bytes of a key carry no alignment
                // promise for these types.
                std::memcpy(&p, value, sizeof(p));
                p = role == SlotRole::kBone ? turn.Moved(p) : turn.ChildPosition(p);
                std::memcpy(value, &p, sizeof(p));
            }
            if (rotations) {
                Quaternion q = IdentityQuaternion;
                std::memcpy(&q, value + rotationOffset, sizeof(q));
                q = role == SlotRole::kBone ? turn.Turned(q) : turn.ChildRotation(q);
                std::memcpy(value + rotationOffset, &q, sizeof(q));
            }
        }
    }
}

// Whether a record's entries can read from the list: a curve and its
// targets for each, keys laid out as the record's were.
bool SameShape(const SkeletonPlayRecord& record, const BoneCurveList& list) {
    // Must be called while record.curves is still the old list, since strides and key counts are
    // compared against it. A record that fails goes on reading the old list, which it keeps alive.
    if (!record.curves || record.entryCount != static_cast<int32_t>(list.items.size())) {
        return false;
    }
    for (int32_t e = 0; e < record.entryCount; ++e) {
        const BoneCurve& now = list.items[static_cast<size_t>(e)];
        const BoneCurve& before = record.curves->items[static_cast<size_t>(e)];
        if (now.targets.Count() != record.Entries()[e].targetCount || now.curve.Stride() != before.curve.Stride() ||
            now.curve.KeyCount() != before.curve.KeyCount()) {
            return false;
        }
    }
    return true;
}

}  // namespace

SkeletonAnimation* SkeletonAnimator::FindOrAddAnimation(Signal id, int32_t count, int32_t channels,
                                                        int32_t modifiers, bool grow) {
    // Comes before the search so that the pointer found belongs to this animator's own list; one
    // taken earlier could point at an animation shared with a copy.
    MakeOwnList();
    SkeletonAnimation* found = nullptr;
    for (int32_t i = animations.Count() - 1; i >= 0 && !found; --i) {
        SkeletonAnimation* a = animations[i].Get();
        if (a->id == id && a->channels == channels && a->modifiers == modifiers) {
            found = a;
        }
    }
    // A match with 3 curves and a count of 2 ends with 5 and keeps its transform when growing;
    // otherwise it ends with 2 and the identity transform.
    if (found && grow) {
        found->ResizeCurves(found->CurveCount() + count);
        return found;
    }
    if (!found) {
        found = AddAnimation();
    }
    found->id = id;
    found->channels = channels;
    found->modifiers = modifiers;
    found->ResizeCurves(count);
    found->translation = ZeroVector;
    found->rotation = IdentityQuaternion;
    found->scale = {1.0f, 1.0f, 1.0f};
    return found;
}

void SkeletonAnimator::CombineCurves() {
    MakeOwnList();
    for (const Ref<SkeletonAnimation>& animation : animations) {
        if (animation->CurveCount() < 2) {
            continue;
        }
        std::vector<BoneCurve>& curves = animation->OwnCurves();
        for (size_t i = 0; i + 1 < curves.size(); ++i) {
            for (size_t j = i + 1; j < curves.size();) {
                if (!InStep(curves[i], curves[j])) {
                    ++j;
                    continue;
                }
                Join(curves[i], curves[j]);
                // j stays put after the erase, as the next curve has moved into its place. With
                // curves A, B, C where only A and C are in step, the result is A joined with C,
                // then B.
                curves.erase(curves.begin() + static_cast<std::ptrdiff_t>(j));
            }
        }
    }
}

void SkeletonAnimator::Merge(const Ref<SkeletonAnimator>& other) {
    if (!other) {
        return;
    }
    const int32_t n = other->AnimationCount();
    for (int32_t i = 0; i < n; ++i) {
        const SkeletonAnimation* source = static_cast<const SkeletonAnimation*>(other->GetAnimation(i));
        if (!source || FindAnimationFor(*source)) {
            continue;
        }
        // Called inside the loop, so a merge that adds nothing leaves the list shared. Once the
        // list is its own, further calls return at once.
        MakeOwnList();
        Ref<SkeletonAnimation> added = static_cast<SkeletonAnimation*>(SkeletonAnimation::Clone(source));
        animations.Append(added);
        if (added->CurveCount() == 0) {
            continue;
        }
        // The added animation gets curves and target lists of its own, so
        // the incoming animator keeps its slots.
        for (BoneCurve& curve : added->OwnCurves()) {
            Array<int32_t> slots;
            slots.SetCount(curve.targets.Count());
            for (int32_t t = curve.targets.Count() - 1; t >= 0; --t) {
                const int32_t theirs = curve.targets[t];
                // A slot number has meaning only within its own table. If their slot 2 holds id 7
                // and this table has 7 at slot 5, the target becomes 5. A slot outside their table
                // is carried over as id -1.
                const int32_t id = theirs >= 0 && theirs < other->targetTable.Count() ? other->targetTable[theirs] : -1;
                // TargetSlot may extend this table but not boneTable, so while attached a new slot
                // has no bone until ResolveBones runs.
                slots[t] = TargetSlot(id);
            }
            curve.targets = slots;
        }
    }
}

void SkeletonAnimator::RekeyBone(const Bone* bone, const Matrix& m) {
    if (!bone) {
        return;
    }
    // Slots resolve through the bone table, as posing does: a slot without a
    // bone is nobody's.
    std::vector<SlotRole> roles(static_cast<size_t>(boneTable.Count()), SlotRole::kOther);
    bool any = false;
    for (int32_t slot = 0; slot < boneTable.Count(); ++slot) {
        const Bone* resolved = boneTable[slot];
        if (resolved == bone) {
            roles[static_cast<size_t>(slot)] = SlotRole::kBone;
        } else if (resolved && resolved->parent == bone) {
            // Only direct children get a role; deeper descendants stay kOther and their keys are
            // not changed.
            roles[static_cast<size_t>(slot)] = SlotRole::kChild;
        } else {
            continue;
        }
        any = true;
    }
    // Also the way out while detached, when the bone table is empty.
    if (!any) {
        return;
    }
    // Checked ahead of MakeOwnList, so turning a bone that no curve moves does not cost a copy of
    // a shared list.
    bool touched = false;
    for (const Ref<SkeletonAnimation>& animation : animations) {
        touched = touched || Touches(*animation, roles);
    }
    if (!touched) {
        return;
    }
    // Takes the rotation the bone has now, so calling this after the bone has turned would rewrite
    // the keys from the wrong start.
    const BoneTurn turn(bone->rotation, m);
    MakeOwnList();
    for (const Ref<SkeletonAnimation>& animation : animations) {
        if (!Touches(*animation, roles)) {
            continue;
        }
        for (BoneCurve& curve : animation->OwnCurves()) {
            if (Touches(curve, roles)) {
                // OwnCurves separates the list, but the key data may still be shared, and Rekey
                // writes in place.
                curve.curve.MakeOwn();
                Rekey(curve, roles, turn);
            }
        }
        FollowCurves(animation.Get());
    }
}

void SkeletonAnimator::FollowCurves(SkeletonAnimation* animation) {
    BoneCurveList* list = animation->SharedCurves();
    for (SkeletonPlayRecord* r = records; r; r = r->next) {
        if (r->Animation() != animation || !list || r->curves.Get() == list || !SameShape(*r, *list)) {
            continue;
        }
        // Assigning may free the old list, so until the loop is done the entries can hold stale
        // pointers. Targets and sampler are both moved before anything reads them.
        r->curves = list;
        for (int32_t e = 0; e < r->entryCount; ++e) {
            const BoneCurve& curve = list->items[static_cast<size_t>(e)];
            BoneEntry& entry = r->Entries()[e];
            entry.targets = curve.targets.Data();
            entry.sampler.Repoint(curve.curve);
        }
    }
}
