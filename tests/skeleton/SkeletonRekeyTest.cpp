#include <gtest/gtest.h>

#include <cmath>

#include "AnimatorTesting.h"
#include "core/CosineTable.h"
#include "skeleton/Bone.h"

namespace {

constexpr int32_t kPR = NodeAnimation::kPosition | NodeAnimation::kRotation;

// An eighth of a turn about z: half-way from the identity to a quarter turn.
const Quaternion kEighthTurnZ = {0.0f, 0.0f, 0.38268343f, 0.92387953f};

void ExpectPlacedAt(const Matrix& actual, const Quaternion& rotation, const Vector& position) {
    const Matrix expected = PlacementMatrix(rotation, position);
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], 1e-4f) << "element " << i;
    }
}

// A skeleton ("root" with the children "arm" and "leg") whose animator has
// "Run": root from the origin to (2, 0, 0), arm at (1, 0, 0) turning a
// quarter about z, both in one curve, keys 100 ms apart.
class Rekeying : public ::testing::Test {
protected:
    void SetUp() override {
        InitCosineTable();
        SkeletonAnimation* run = AddAnimation(animator.Get(), "Run", 1);
        AddCurve(animator.Get(), run, {"root", "arm"}, kPR,
                 {{0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1}, {2, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0.70710678f, 0.70710678f}});
        skeleton->AddComponent(animator.Get(), true);
    }
    // The skeleton's update at the game time ms later.
    void Tick(int32_t ms) {
        clock.Tick(ms);
        skeleton->Update();
    }
    // A quarter turn about z moved by (0, 0, 5).
    static Matrix Turn() { return PlacementMatrix(QuarterTurnZ(), {0.0f, 0.0f, 5.0f}); }
    // Every value float of the first curve's keys.
    static std::vector<float> Keys(SkeletonAnimator& holder) {
        const BoneCurve* curve = static_cast<SkeletonAnimation*>(holder.GetAnimation(0))->GetBoneCurve(0);
        std::vector<float> values;
        for (int32_t k = 0; k < curve->curve.KeyCount(); ++k) {
            const float* value = reinterpret_cast<const float*>(curve->curve.Key(k) + 4);
            values.insert(values.end(), value, value + curve->curve.ValueBytes() / 4);
        }
        return values;
    }
    Bone* GetBone(int32_t i) { return skeleton->GetBone(i); }

    BoneNamesScope names;
    ClockScope clock;
    Ref<Skeleton> skeleton = NamedSkeleton();
    Ref<SkeletonAnimator> animator = new SkeletonAnimator();
};

}  // namespace

TEST_F(Rekeying, TheTurnedBoneAnimatesTurnedAndItsChildKeepsItsPlaceInTheSkeleton) {
    // Once before playing, once while the record plays from the old keys.
    for (const int32_t before : {0, 25}) {
        SCOPED_TRACE(before);
        animator->StopAll();
        animator->Play(Signal("Run"), 1.0f, nullptr);
        if (before > 0) {
            Tick(before);
        }
        const std::vector<float> keys = Keys(*animator);
        skeleton->TransformBone(GetBone(0), Turn());
        Tick(50 - before);
        // Untouched, root would be at (1, 0, 0) unturned and arm, in the
        // skeleton, at (2, 0, 0) an eighth turned.
        ExpectPlacedAt(GetBone(0)->local, QuarterTurnZ(), {1.0f, 0.0f, 5.0f});
        ExpectPlacedAt(GetBone(1)->local, kEighthTurnZ, {2.0f, 0.0f, 5.0f});
        // Undo the turn for the next round.
        Matrix back = IdentityMatrix;
        Turn().Inverse(back);
        skeleton->TransformBone(GetBone(0), back);
        const std::vector<float> restored = Keys(*animator);
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_NEAR(restored[i], keys[i], 1e-5f) << i;
        }
    }
}

TEST_F(Rekeying, ACopySharingTheAnimationsKeepsItsKeys) {
    animator->Play(Signal("Run"), 1.0f, nullptr);
    Ref<SkeletonAnimator> copy = static_cast<SkeletonAnimator*>(SkeletonAnimator::CreateCopy(animator.Get()));
    const Ref<SkeletonAnimation> clone =
        static_cast<SkeletonAnimation*>(SkeletonAnimation::Clone(animator->GetAnimation(0)));
    const std::vector<float> keys = Keys(*animator);

    skeleton->TransformBone(GetBone(0), Turn());

    EXPECT_FALSE(animator->SharesAnimations(*copy));
    EXPECT_NE(Keys(*animator), keys);
    EXPECT_EQ(Keys(*copy), keys);
    EXPECT_EQ(clone->Curves(), static_cast<SkeletonAnimation*>(copy->GetAnimation(0))->Curves());
    EXPECT_NE(clone->Curves(), static_cast<SkeletonAnimation*>(animator->GetAnimation(0))->Curves());
}

TEST_F(Rekeying, KeysOfOtherBonesAndOfSlotsWithoutBonesStay) {
    SkeletonAnimation* wave = AddAnimation(animator.Get(), "Wave", 2);
    // "tail" names no bone of the skeleton.
    AddCurve(animator.Get(), wave, {"tail", "arm"}, NodeAnimation::kPosition, {{3, 0, 0, 1, 0, 0}});
    // Attached again, so tail's slot resolves to no bone.
    skeleton->RemoveComponent(animator.Get());
    skeleton->AddComponent(animator.Get(), true);
    Ref<SkeletonAnimator> copy = static_cast<SkeletonAnimator*>(SkeletonAnimator::CreateCopy(animator.Get()));
    const std::vector<float> keys = Keys(*animator);

    // Leg has no curves and no children: nothing is copied or changed.
    skeleton->TransformBone(GetBone(2), Turn());
    EXPECT_TRUE(animator->SharesAnimations(*copy));
    EXPECT_EQ(Keys(*animator), keys);

    // Turning root turns arm's position back under it; tail's stays.
    skeleton->TransformBone(GetBone(0), Turn());
    const BoneCurve* curve = static_cast<SkeletonAnimation*>(animator->GetAnimation(1))->GetBoneCurve(0);
    const float* value = reinterpret_cast<const float*>(curve->curve.Key(0) + 4);
    EXPECT_EQ(value[0], 3.0f);
    EXPECT_EQ(value[1], 0.0f);
    EXPECT_NEAR(value[3], 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(value[4]), 1.0f, 1e-5f);
}

TEST_F(Rekeying, AResizeWhilePlayingScalesThePlayingRecord) {
    animator->Play(Signal("Run"), 1.0f, nullptr);
    Tick(25);
    UberMessage message(MessageIds::kResize, nullptr, nullptr);
    message.SetReal(0, 2.0f);
    EXPECT_EQ(animator->Receive(&message), 0);
    Tick(25);
    // Half-way from the origin to (2, 0, 0), doubled.
    ExpectPlacedAt(GetBone(0)->local, IdentityQuaternion, {2.0f, 0.0f, 0.0f});
}
