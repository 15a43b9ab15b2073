/*
 * Tests how animations keep their curves and how animators share, combine and merge them. A curve
 * names its bones by slots in its animator's target table, which is why the helpers take the
 * animator along with the animation and why merging has to renumber slots. Copies share lists
 * until one side changes them, so several tests look at both sides after a change. The merging
 * tests extend the first fixture with a second animator as the source.
 */
#include <gtest/gtest.h>

#include "AnimatorTesting.h"
#include "persist/NodeMerger.h"

namespace {

class AnimationData : public ::testing::Test {
protected:
    BoneNamesScope names;
    ClockScope clock;
    Ref<SkeletonAnimator> animator = new SkeletonAnimator();
};

// The z value serves as a mark to recognise a key by; the tests compare stored floats and do not
// need a unit quaternion.
std::vector<float> Rotation(float z) {
    return {0.0f, 0.0f, z, 1.0f};
}

}  // namespace

TEST_F(AnimationData, OnlyBoneCurvesCountTowardsTheDuration) {
    Ref<SkeletonAnimation> a = static_cast<SkeletonAnimation*>(SkeletonAnimation::Create());
    EXPECT_EQ(a->CurveCount(), 0);
    // Events up to 500 ms and keys of the node's own channels both carry times, and the duration
    // must still be 0 while there are no bone curves.
    a->Events().Resize(2);
    a->Events().SetTime(1, 500);
    a->SetChannels(3, NodeAnimation::kPosition, nullptr);
    a->keys.SetDurations(100);
    EXPECT_EQ(a->Duration(), 0);
    // Past the curves there is no curve.
    EXPECT_EQ(a->GetCurve(0), nullptr);
    EXPECT_EQ(a->GetCurve(-1), nullptr);

    AddCurve(animator.Get(), a.Get(), {"arm"}, NodeAnimation::kRotation, {Rotation(0), Rotation(0), Rotation(0)}, 40);
    EXPECT_EQ(a->CurveCount(), 1);
    // Four bytes of duration and four floats of rotation: 4 + 16 = 20.
    EXPECT_EQ(a->GetCurve(0)->Stride(), 20);
    // Three keys of 40 ms give 80 and not 120, since the last key has nothing to move on to and
    // its time does not count.
    EXPECT_EQ(a->Duration(), 80);
    // Targets without values: keys of the duration alone.
    BoneCurve& bare = AddCurve(animator.Get(), a.Get(), {"leg"}, NodeAnimation::kScale, {{}, {}});
    EXPECT_EQ(bare.curve.Stride(), 4);
}

TEST_F(AnimationData, ACloneSharesItsCurvesUntilItChangesThem) {
    SkeletonAnimation* a = AddAnimation(animator.Get(), "Run", 1);
    AddCurve(animator.Get(), a, {"arm"}, NodeAnimation::kRotation, {Rotation(0), Rotation(1)});
    // Taken before cloning, so the checks below need not know how many references the list has to
    // begin with.
    const int32_t before = a->Curves()->GetRefCount();
    Ref<SkeletonAnimation> clone = static_cast<SkeletonAnimation*>(SkeletonAnimation::Clone(a));
    EXPECT_EQ(clone->Curves(), a->Curves());
    EXPECT_EQ(a->Curves()->GetRefCount(), before + 1);
    EXPECT_EQ(clone->GetBoneCurve(0)->curve.keys.GetBuffer(), a->GetBoneCurve(0)->curve.keys.GetBuffer());
    EXPECT_EQ(clone->GetBoneCurve(0)->targets.GetBuffer(), a->GetBoneCurve(0)->targets.GetBuffer());

    // Changing the size makes the clone take a list of its own. The original keeps its one curve,
    // and its count falls back by the clone's reference.
    clone->ResizeCurves(3);
    EXPECT_EQ(clone->CurveCount(), 3);
    EXPECT_EQ(a->CurveCount(), 1);
    EXPECT_EQ(a->Curves()->GetRefCount(), before);
}

TEST_F(AnimationData, AnAnimatorAppendingToASharedListLeavesTheOthersAlone) {
    SkeletonAnimation* first = AddAnimation(animator.Get(), "Run", 1);
    Ref<SkeletonAnimator> copy = static_cast<SkeletonAnimator*>(SkeletonAnimator::CreateCopy(animator.Get()));
    EXPECT_TRUE(copy->SharesAnimations(*animator));
    // The list is still shared here, so the copy must part from it before it appends.
    copy->AddAnimation();
    EXPECT_EQ(copy->AnimationCount(), 2);
    EXPECT_EQ(animator->AnimationCount(), 1);
    EXPECT_EQ(animator->GetAnimation(0), first);
    // Parting clones the animations as well: the copy's first one is a new object with the same
    // Id, so a pointer got from one animator is not valid for the other.
    EXPECT_NE(copy->GetAnimation(0), first);
    EXPECT_EQ(static_cast<SkeletonAnimation*>(copy->GetAnimation(0))->id, Signal("Run"));
}

TEST_F(AnimationData, BoneNamesIgnoreCase) {
    const int32_t spine = BoneNameId(String::Wrap("Spine"));
    EXPECT_EQ(BoneNameId(String::Wrap("sPINE")), spine);
    const int32_t count = BoneNames().Count();
    // A name's id is a negative number; the empty name gives -1, whose complement is 0, and
    // looking it up adds no entry.
    EXPECT_EQ(~BoneNameId(String()), 0);
    EXPECT_EQ(BoneNames().Count(), count);
}

TEST_F(AnimationData, FindOrAddAnimationGrowsOrResets) {
    SkeletonAnimation* a = AddAnimation(animator.Get(), "Run", 1);
    a->modifiers = 3;
    a->ResizeCurves(2);
    a->translation = {1.0f, 2.0f, 3.0f};
    a->rotation = {0.0f, 0.6f, 0.0f, 0.8f};

    // Id and modifiers 3 match the existing animation. The last argument true keeps what it holds
    // and appends: 2 + 3 = 5 curves, with the translation untouched.
    SkeletonAnimation* grown = animator->FindOrAddAnimation(Signal("Run"), 3, 1, 3, true);
    EXPECT_EQ(grown, a);
    EXPECT_EQ(a->CurveCount(), 5);
    EXPECT_EQ(a->translation.y, 2.0f);

    // With false the same animation is emptied first: 3 curves, no translation and the identity
    // rotation, whose w is 1. The pointer stays good but its curves are new.
    SkeletonAnimation* reset = animator->FindOrAddAnimation(Signal("Run"), 3, 1, 3, false);
    EXPECT_EQ(reset, a);
    EXPECT_EQ(a->CurveCount(), 3);
    EXPECT_EQ(a->translation.y, 0.0f);
    EXPECT_EQ(a->rotation.w, 1.0f);

    // Modifiers 7 are not the 3 of the existing animation, so the equal Id is not enough and a
    // second one is made.
    SkeletonAnimation* made = animator->FindOrAddAnimation(Signal("Run"), 1, 1, 7, false);
    EXPECT_NE(made, a);
    EXPECT_EQ(animator->AnimationCount(), 2);
    EXPECT_EQ(made->modifiers, 7);
    EXPECT_EQ(made->CurveCount(), 1);
}

TEST_F(AnimationData, CombineCurvesJoinsOnlyCurvesInStep) {
    constexpr int32_t R = NodeAnimation::kRotation;
    constexpr int32_t P = NodeAnimation::kPosition;
    SkeletonAnimation* joined = AddAnimation(animator.Get(), "Joined", 1);
    AddCurve(animator.Get(), joined, {"arm"}, R, {Rotation(1), Rotation(2), Rotation(3)});
    AddCurve(animator.Get(), joined, {"leg"}, R, {Rotation(4), Rotation(5), Rotation(6)});
    // Position beside rotation: the key counts agree but the channels do not, so these two curves
    // must stay apart.
    SkeletonAnimation* kinds = AddAnimation(animator.Get(), "Kinds", 1);
    AddCurve(animator.Get(), kinds, {"arm"}, P, {{0, 0, 0}, {1, 1, 1}});
    AddCurve(animator.Get(), kinds, {"leg"}, R, {Rotation(1), Rotation(2)});
    SkeletonAnimation* counts = AddAnimation(animator.Get(), "Counts", 1);
    AddCurve(animator.Get(), counts, {"arm"}, R, {Rotation(1), Rotation(2)});
    // Three keys against two: the channels agree but the curves are not in step.
    AddCurve(animator.Get(), counts, {"leg"}, R, {Rotation(1), Rotation(2), Rotation(3)});

    animator->CombineCurves();
    // An assertion that stops the test, as the next line dereferences the curve.
    ASSERT_EQ(joined->CurveCount(), 1);
    const BoneCurve& one = *joined->GetBoneCurve(0);
    EXPECT_EQ(one.targets.Count(), 2);
    // A joined key has one duration and then the values of each target in turn: 4 + 2 * 16 = 36
    // bytes.
    EXPECT_EQ(one.curve.Stride(), 4 + 32);
    EXPECT_EQ(one.curve.KeyCount(), 3);
    const float* key2 = reinterpret_cast<const float*>(one.curve.Key(2) + 4);
    // Each target takes four floats, so index 2 is the arm's z and 4 + 2 = 6 the leg's: the marks
    // 3 and 6 of their last keys.
    EXPECT_EQ(key2[2], 3.0f);
    EXPECT_EQ(key2[6], 6.0f);
    EXPECT_EQ(kinds->CurveCount(), 2);
    EXPECT_EQ(counts->CurveCount(), 2);
}

// Merging.

class Merging : public AnimationData {
protected:
    // An animation of one curve on the named bones.
    SkeletonAnimation* Add(SkeletonAnimator* to, const char* id, int32_t modifiers,
                           std::initializer_list<const char*> bones) {
        SkeletonAnimation* a = AddAnimation(to, id, 1);
        a->modifiers = modifiers;
        AddCurve(to, a, bones, NodeAnimation::kRotation, {Rotation(0), Rotation(1)});
        return a;
    }
    Ref<SkeletonAnimator> incoming = new SkeletonAnimator();
};

TEST_F(Merging, WithItselfNothingIsAdded) {
    Add(animator.Get(), "Run", 3, {"arm"});
    // Source and receiver are one object here, so appending while walking the list would double
    // it.
    animator->Merge(animator);
    EXPECT_EQ(animator->AnimationCount(), 1);
    animator->Merge(new SkeletonAnimator());
    EXPECT_EQ(animator->AnimationCount(), 1);
}

TEST_F(Merging, ARequestAlreadyServedIsSkipped) {
    Add(animator.Get(), "Run", 3, {"arm"});
    // Modifiers are compared as bits: 1 lies within the 3 that Run already serves and is skipped,
    // while the 4 of the next one does not and is added.
    Add(incoming.Get(), "Run", 1, {"arm"});
    Add(incoming.Get(), "Run", 4, {"arm"});
    animator->Merge(incoming);
    ASSERT_EQ(animator->AnimationCount(), 2);
    EXPECT_EQ(animator->GetAnimation(1)->modifiers, 4);
}

TEST_F(Merging, TargetsAreMappedIntoTheReceivingTable) {
    // This fills the receiving table with leg in slot 0 and arm in slot 1; the incoming one gets
    // head in 0 and arm in 1.
    Add(animator.Get(), "Walk", -1, {"leg", "arm"});
    // The incoming table lists the bones in another order, and a new one.
    Add(incoming.Get(), "Run", -1, {"head", "arm"});
    Add(incoming.Get(), "Jump", -1, {"head"});
    const Array<int32_t> incomingTable = incoming->TargetTable();
    const int32_t head = BoneNameId(String::Wrap("head"));
    const int32_t arm = BoneNameId(String::Wrap("arm"));

    animator->Merge(incoming);
    ASSERT_EQ(animator->AnimationCount(), 3);
    // One new entry for the bone both incoming animations move.
    ASSERT_EQ(animator->TargetTable().Count(), 3);
    EXPECT_EQ(animator->TargetTable()[2], head);
    const BoneCurve* run = static_cast<SkeletonAnimation*>(animator->GetAnimation(1))->GetBoneCurve(0);
    // Head was slot 0 in the incoming table. It is unknown to the receiver, so it goes to the end
    // of its table, as slot 2.
    EXPECT_EQ(run->targets[0], 2);
    // The arm is found by its name id and not by its number; that it has slot 1 in both tables is
    // chance.
    EXPECT_EQ(run->targets[1], 1);
    EXPECT_EQ(animator->TargetTable()[1], arm);
    const BoneCurve* jump = static_cast<SkeletonAnimation*>(animator->GetAnimation(2))->GetBoneCurve(0);
    EXPECT_EQ(jump->targets[0], 2);
    // The incoming animator keeps its own slots.
    const BoneCurve* theirs = static_cast<SkeletonAnimation*>(incoming->GetAnimation(0))->GetBoneCurve(0);
    // Read through the incoming table: had the merge renumbered shared curves in place, slot 2
    // would lie past the end of this one.
    EXPECT_EQ(incoming->TargetTable()[theirs->targets[0]], head);
    EXPECT_EQ(incoming->TargetTable()[theirs->targets[1]], arm);
    EXPECT_EQ(incoming->TargetTable().Count(), incomingTable.Count());
}

TEST_F(Merging, TheLibraryMergeOfTwoNodesJoinsTheirAnimators) {
    Ref<Skeleton> receiving = NamedSkeleton();
    Ref<Skeleton> merged = NamedSkeleton();
    receiving->AddComponent(animator.Get(), true);
    merged->AddComponent(incoming.Get(), true);
    Add(incoming.Get(), "Run", -1, {"arm"});
    NodeMerger::MergeAll(receiving.Get(), merged.Get());
    EXPECT_EQ(animator->AnimationCount(), 1);
    // Merging copies: the source still has its animation afterwards.
    EXPECT_EQ(incoming->AnimationCount(), 1);
}
