// Maintenance of a skeleton animator's animations: finding or adding one,
// joining curves that play in step, and merging another animator's in.
#include <cstring>

#include "core/ByteBuffer.h"
#include "persist/NodeMerger.h"
#include "scene/Node.h"
#include "skeleton/SkeletonAnimator.h"

namespace {

// Keys of two curves keep the same time when their counts and every
// duration agree.
bool InStep(const BoneCurve& a, const BoneCurve& b) {
    const int32_t n = a.curve.KeyCount();
    if (n != b.curve.KeyCount()) {
        return false;
    }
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

AnimatorMerger merger;

}  // namespace

SkeletonAnimation* SkeletonAnimator::FindOrAddAnimation(Signal id, int32_t count, int32_t channels,
                                                        int32_t modifiers, bool grow) {
    MakeOwnList();
    SkeletonAnimation* found = nullptr;
    for (int32_t i = animations.Count() - 1; i >= 0 && !found; --i) {
        SkeletonAnimation* a = animations[i].Get();
        if (a->id == id && a->channels == channels && a->modifiers == modifiers) {
            found = a;
        }
    }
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
                const int32_t id = theirs >= 0 && theirs < other->targetTable.Count() ? other->targetTable[theirs] : -1;
                slots[t] = TargetSlot(id);
            }
            curve.targets = slots;
        }
    }
}
