/*
 * Drives a skeleton animator through playing, stopping, priorities, modifiers, defaults and
 * posing, and looks at the result in its list of play records, its slots and the bones. The
 * fixture owns a skeleton, an animator and a listener for end messages. A test adds animations,
 * attaches the animator, plays by Id and then moves the test clock on; ending a record can take
 * two advances, one to flag it and one to remove it. A second fixture feeds cycles of the root
 * bone to see how their motion is split between the bone and the skeleton node.
 */
#include <gtest/gtest.h>

#include "AnimatorTesting.h"
#include "core/CosineTable.h"
#include "scene/Physics.h"
#include "skeleton/Bone.h"

namespace {

// A key row holds three floats per bone for position and four for rotation; with both, each bone
// takes seven, position first.
constexpr int32_t kPositionKeys = NodeAnimation::kPosition;
constexpr int32_t kRotationKeys = NodeAnimation::kRotation;

class Animating : public ::testing::Test {
protected:
    void SetUp() override { InitCosineTable(); }
    void Attach() { skeleton->AddComponent(animator.Get(), true); }
    // An animation moving the bone along x from 0 to 1 and 2, keys 100 ms
    // apart.
    SkeletonAnimation* Add(const char* id, int32_t channels, int32_t priority = 0, const char* bone = "arm") {
        // Three keys 100 ms apart make the animation last 200 ms, which the tick lengths in the
        // tests rely on. With the default priority of 0, animations tie unless a test says
        // otherwise.
        SkeletonAnimation* a = AddAnimation(animator.Get(), id, channels, priority);
        AddCurve(animator.Get(), a, {bone}, kPositionKeys, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
        return a;
    }
    // The Ids of the playing records, in list order.
    std::vector<Signal> Playing() const {
        std::vector<Signal> ids;
        // Animations sharing an Id each have their own record, so an Id may appear here more than
        // once.
        for (const SkeletonPlayRecord* r = animator->FirstRecord(); r; r = r->next) {
            ids.push_back(r->Animation()->id);
        }
        return ids;
    }
    // Calls the animator directly instead of going through the skeleton's update, so the result is
    // the animator's own: true while a record poses bones, false once none is left.
    bool Tick(int32_t ms) {
        clock.Tick(ms);
        return animator->ModifySkeleton(skeleton.Get());
    }
    Bone* GetBone(int32_t i) { return skeleton->GetBone(i); }

    // Members are built in this order and destroyed in reverse, so the bone names and the clock
    // outlive the skeleton and the animator that are made after them.
    BoneNamesScope names;
    ClockScope clock;
    Ref<Skeleton> skeleton = NamedSkeleton();
    Ref<SkeletonAnimator> animator = new SkeletonAnimator();
    Ref<EndListener> listener = new EndListener();
};

}  // namespace

TEST_F(Animating, PlayingAPlayingIdOnlyChangesSpeeds) {
    Add("Run", 1);
    Add("Run", 2);
    Attach();
    EXPECT_TRUE(animator->Play(Signal("Run"), 1.0f, nullptr));
    ASSERT_EQ(Playing().size(), 2u);
    const SkeletonPlayRecord* first = animator->FirstRecord();
    // A third animation of the Id would not start now.
    Add("Run", 4);
    // True although nothing starts: the Id was found playing. The same first record and the
    // unchanged count show that it was neither restarted nor joined by the third animation.
    EXPECT_TRUE(animator->Play(Signal("Run"), 2.0f, nullptr));
    EXPECT_EQ(Playing().size(), 2u);
    EXPECT_EQ(animator->FirstRecord(), first);
    EXPECT_EQ(first->Entries()[0].sampler.speed, 2.0f);
}

TEST_F(Animating, PrioritiesDecideOnSharedChannels) {
    // Channels are bits of a mask: Hit and the first Run meet on 1, the second Run has 2 to
    // itself. Wave moves another bone, yet still competes with Hit, because channels decide and
    // not bones.
    Add("Hit", 1, 5);
    Add("Run", 1, 1);
    Add("Run", 2, 1);
    Add("Wave", 1, 5, "leg");
    Attach();
    animator->Play(Signal("Hit"), 1.0f, nullptr);
    // Blocked on channel 1, free on channel 2.
    EXPECT_TRUE(animator->Play(Signal("Run"), 1.0f, nullptr));
    EXPECT_EQ(Playing(), (std::vector<Signal>{Signal("Run"), Signal("Hit")}));
    // Equal priority interrupts.
    animator->Play(Signal("Wave"), 1.0f, listener.Get());
    // Wave started last but stands behind Run: the list runs from lower to higher priority, here 1
    // before 5. Only Hit gave way, as Run's record shares no channel with Wave.
    EXPECT_EQ(Playing(), (std::vector<Signal>{Signal("Run"), Signal("Wave")}));
    // Run's 2 and Wave's 1 together.
    EXPECT_EQ(animator->ChannelsInUse(), 3u);
}

TEST_F(Animating, DisjointAnimationsAllStartAndTheFirstStartedCarriesTheNotify) {
    Add("Run", 1);
    Add("Run", 2, 0, "leg");
    Attach();
    EXPECT_TRUE(animator->Play(Signal("Run"), 1.0f, listener.Get()));
    ASSERT_EQ(Playing().size(), 2u);
    // The highest index starts first and is the one told of its end.
    for (const SkeletonPlayRecord* r = animator->FirstRecord(); r; r = r->next) {
        // Compares two conditions, so it fails both when animation 1 lacks the recipient and when
        // animation 0 has one.
        EXPECT_EQ(r->play.recipient.Get() != nullptr, r->Animation() == animator->GetAnimation(1));
    }
    // Ends both records, but the listener hears of it once, with the Id's index as the argument.
    animator->Stop(Signal("Run"));
    EXPECT_EQ(listener->ids, (std::vector<int32_t>{SkeletonAnimator::kEndedMessage}));
    EXPECT_EQ(listener->args, (std::vector<int32_t>{Signal("Run").index}));
}

TEST_F(Animating, DefaultsRestartOnceTheirChannelsAreFree) {
    Add("Default", 1);
    Add("Run", 1);
    Attach();
    // The default's channel is free and the mask allows it, so it is playing after this call
    // without a Play.
    animator->SetModifiers(1);
    EXPECT_EQ(Playing(), (std::vector<Signal>{Signal("Default")}));
    // Equal priority on the same channel, so Run takes the default's place.
    animator->Play(Signal("Run"), 1.0f, nullptr);
    EXPECT_EQ(Playing(), (std::vector<Signal>{Signal("Run")}));
    // Run lasts 200 ms: flagged at the advance past its end, removed at the
    // next, which starts the default again.
    EXPECT_TRUE(Tick(250));
    EXPECT_EQ(Playing(), (std::vector<Signal>{Signal("Run")}));
    EXPECT_EQ(animator->FirstRecord()->play.finished, 1);
    Tick(10);
    EXPECT_EQ(Playing(), (std::vector<Signal>{Signal("Default")}));
}

TEST_F(Animating, AnEndedRecordGoesWithItsMessageAtTheNextAdvance) {
    Add("Run", 1);
    Attach();
    animator->Play(Signal("Run"), 1.0f, listener.Get());
    // Past the end at 200 ms, so the record is flagged only; the message waits for its removal.
    Tick(300);
    EXPECT_TRUE(listener->ids.empty());
    // The removal leaves no record to pose from, hence false, and the channel is given back.
    EXPECT_FALSE(Tick(10));
    EXPECT_TRUE(Playing().empty());
    EXPECT_EQ(listener->ids, (std::vector<int32_t>{SkeletonAnimator::kEndedMessage}));
    EXPECT_EQ(animator->ChannelsInUse(), 0u);
}

TEST_F(Animating, AnAnimationWithoutCurvesPlaysOnlyItsEvents) {
    SkeletonAnimation* a = AddAnimation(animator.Get(), "Blink", 1);
    // One event and no curves: Play succeeds by opening an event channel, and no play record is
    // made, so no animation channel is taken either.
    a->Events().Resize(1);
    a->Events().SetTime(0, 50);
    Attach();
    EXPECT_TRUE(animator->Play(Signal("Blink"), 1.0f, nullptr));
    EXPECT_TRUE(Playing().empty());
    EXPECT_EQ(animator->Events().ChannelCount(), 1);
}

TEST_F(Animating, AttachingResolvesTheBoneTableAgain) {
    Add("Run", 1, 0, "arm");
    Add("Run", 2, 0, "tail");
    Attach();
    // Slots are numbered as the bone names are first used: arm is 0, tail is 1. The skeleton has
    // no tail, so that slot stays null.
    EXPECT_EQ(animator->SlotBone(0), GetBone(1));
    EXPECT_EQ(animator->SlotBone(1), nullptr);
    // The fixture's Ref keeps the animator alive while it belongs to no skeleton; its slots must
    // not keep pointing at the old bones.
    skeleton->RemoveComponent(animator.Get());
    EXPECT_EQ(animator->GetSkeleton(), nullptr);
    EXPECT_EQ(animator->SlotBone(0), nullptr);

    Ref<Skeleton> other = MakeSkeleton({-1, 0, 0, 0});
    // Upper case on purpose: the slot made for "arm" must still find this bone. The bones also sit
    // at other indices than before, so a slot kept from the first skeleton would show.
    other->GetBone(3)->SetName(String::Wrap("ARM"));
    other->GetBone(2)->SetName(String::Wrap("tail"));
    other->AddComponent(animator.Get(), true);
    EXPECT_EQ(animator->SlotBone(0), other->GetBone(3));
    EXPECT_EQ(animator->SlotBone(1), other->GetBone(2));
}

TEST_F(Animating, DestroyingTheAnimatorFreesItsRecordsSilently) {
    Add("Run", 1);
    Attach();
    animator->Play(Signal("Run"), 1.0f, listener.Get());
    // One count is the fixture's Ref, the other is held for the playing record.
    EXPECT_EQ(listener->GetRefCount(), 2);
    // The skeleton counts its components, so it has to let go first; otherwise clearing the Ref
    // would not destroy the animator.
    skeleton->RemoveComponent(animator.Get());
    animator = nullptr;
    EXPECT_EQ(listener->GetRefCount(), 1);
    EXPECT_TRUE(listener->ids.empty());
}

// Modifiers and ending records.

TEST_F(Animating, ModifiersEndTheRecordsTheyRuleOut) {
    // An animation may play while its modifiers contain every bit of the animator's mask. A and C
    // allow bits 0 and 1, B only bit 0 and the default only bit 1, so a mask of 1 keeps the
    // default out.
    Add("A", 1)->modifiers = 0x3;
    Add("B", 2, 0, "leg")->modifiers = 0x1;
    Add("C", 4, 0, "root")->modifiers = 0x3;
    Add("Default", 2, 0, "leg")->modifiers = 0x2;
    Attach();
    animator->SetModifiers(1);
    EXPECT_TRUE(Playing().empty());
    for (const char* id : {"A", "B", "C"}) {
        animator->Play(Signal(id), 1.0f, listener.Get());
    }
    // Equal priorities: each new channel set goes before the others.
    const std::vector<Signal> three = {Signal("C"), Signal("B"), Signal("A")};
    EXPECT_EQ(Playing(), three);
    // Every animation allows no modifiers; the default's channel is taken.
    animator->SetModifiers(0);
    EXPECT_EQ(Playing(), three);
    // The default's channel is reported although B occupies it and the default is not playing.
    EXPECT_EQ(animator->DefaultChannels(), 2u);

    // B lacks bit 1: it ends, and the default takes its channel.
    animator->SetModifiers(0x2);
    EXPECT_EQ(listener->ids, (std::vector<int32_t>{SkeletonAnimator::kEndedMessage}));
    EXPECT_EQ(listener->args, (std::vector<int32_t>{Signal("B").index}));
    // The default is the newest of equal priority and so comes first.
    EXPECT_EQ(Playing(), (std::vector<Signal>{Signal("Default"), Signal("C"), Signal("A")}));
    // Re-applying the mask starts nothing more.
    animator->SetModifiers(0x2);
    EXPECT_EQ(Playing().size(), 3u);
}

TEST_F(Animating, EndingHandsBonesBackOnlyToMovableBodies) {
    Ref<Physics> light = new Physics();
    Ref<Physics> heavy = new Physics();
    // Only the light body can be moved by physics; the heavy one marks the case where the bone
    // must not be handed back.
    heavy->mass.mass = MassProperties::kImmovable;
    light->mass.mass = 2.0f;
    Bone* arm = GetBone(1);
    Bone* leg = GetBone(2);
    arm->physics = light.Get();
    leg->physics = heavy.Get();
    arm->drivenByBody = 1;
    leg->drivesBody = 1;
    SkeletonAnimation* a = AddAnimation(animator.Get(), "Run", 1);
    AddCurve(animator.Get(), a, {"arm", "leg"}, kRotationKeys, {{0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0, 1, 0, 0, 0, 1}});
    Attach();
    animator->Play(Signal("Run"), 1.0f, nullptr);
    // Playing reverses the arm's flags: the animation now poses the bone, and the bone drives the
    // body.
    EXPECT_EQ(arm->drivesBody, 1);
    EXPECT_EQ(arm->drivenByBody, 0);
    animator->Stop(Signal("Run"));
    EXPECT_EQ(arm->drivesBody, 0);
    EXPECT_EQ(arm->drivenByBody, 1);
    // The leg keeps driving its immovable body after the stop.
    EXPECT_EQ(leg->drivesBody, 1);
    EXPECT_EQ(leg->drivenByBody, 0);
    // The bodies are held by locals that end before the fixture's skeleton, so the bones drop
    // their links here.
    arm->physics = nullptr;
    leg->physics = nullptr;
}

// Posing.

TEST_F(Animating, PosingSkipsSlotsWithoutBones) {
    // Tail has no bone, but its seven floats still take up the front of each key; arm's values
    // start at the eighth.
    SkeletonAnimation* a = AddAnimation(animator.Get(), "Run", 1);
    AddCurve(animator.Get(), a, {"tail", "arm"}, kPositionKeys | kRotationKeys,
             {{0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}, {9, 9, 9, 0, 0, 0, 1, 4, 0, 0, 0, 0, 1, 0}});
    Attach();
    animator->Play(Signal("Run"), 1.0f, nullptr);
    EXPECT_TRUE(Tick(50));
    // 50 of 100 ms between x 0 and 4.
    EXPECT_NEAR(GetBone(1)->position.x, 2.0f, 1e-5f);
    // Half-way from the identity to a half turn about z.
    EXPECT_NEAR(GetBone(1)->rotation.z, 0.70710678f, 1e-4f);
    // Tail's values would be 4.5 by now; root must not receive them.
    EXPECT_EQ(GetBone(0)->position.x, 0.0f);
}

TEST_F(Animating, AnIdleAnimatorStampsItsTime) {
    Attach();
    clock.Tick(40);
    EXPECT_FALSE(animator->ModifySkeleton(skeleton.Get()));
    // The stamp follows the clock even when there is nothing to play.
    EXPECT_EQ(animator->stamp, EngineClock()->Time);
}

// Node motion carried by the first bone of a moving cycle.
class BoneMotion : public Animating {
protected:
    // A cycle of the root bone through the y heights, every key 100 ms.
    void Cycle(const Vector& translation, const std::vector<float>& heights, int32_t loop) {
        SkeletonAnimation* a = AddAnimation(animator.Get(), "Walk", 1);
        a->translation = translation;
        std::vector<std::vector<float>> keys;
        for (size_t i = 0; i < heights.size(); ++i) {
            // x is the key's index, so the bone moves one unit per 100 ms whatever the heights
            // are.
            keys.push_back({static_cast<float>(i), heights[i], 0.0f});
        }
        BoneCurve& curve = AddCurve(animator.Get(), a, {"root"}, kPositionKeys, keys);
        // Flags and loop are set before the animation is played, since playing starts from the
        // curve as it stands.
        curve.channels |= BoneCurve::kNodeMotion | BoneCurve::kBoneMotion;
        curve.curve.loop = loop;
        Attach();
        animator->Play(Signal("Walk"), 1.0f, nullptr);
    }
};

TEST_F(BoneMotion, WithoutTranslationTheBoneIsPosedAndTheNodeStays) {
    Cycle(ZeroVector, {0.0f, 1.0f, 2.0f}, 0);
    Tick(150);
    // Half-way between the second and third key on both axes; with a zero translation none of it
    // goes to the node.
    EXPECT_NEAR(GetBone(0)->position.x, 1.5f, 1e-5f);
    EXPECT_NEAR(GetBone(0)->position.y, 1.5f, 1e-5f);
    EXPECT_EQ(skeleton->WorldPosition().x, 0.0f);
    EXPECT_EQ(skeleton->WorldPosition().y, 0.0f);
}

TEST_F(BoneMotion, TheNodeRisesOnlyTowardsTheTranslation) {
    Cycle({0.0f, 1.0f, 0.0f}, {0.0f, 2.0f, 1.0f, 3.0f}, 0);
    Tick(100);
    // The whole rise from 0 to 2 goes to the node, which leaves the bone at 0.
    EXPECT_NEAR(skeleton->WorldPosition().y, 2.0f, 1e-5f);
    EXPECT_NEAR(GetBone(0)->position.y, 0.0f, 1e-5f);
    // Sinking below the reference leaves the node where it is.
    Tick(100);
    EXPECT_NEAR(skeleton->WorldPosition().y, 2.0f, 1e-5f);
    // The key's height is 1 and the node stays at 2, so the bone makes up the difference: 1 - 2 =
    // -1.
    EXPECT_NEAR(GetBone(0)->position.y, -1.0f, 1e-5f);
    Tick(100);
    EXPECT_NEAR(skeleton->WorldPosition().y, 3.0f, 1e-5f);
}

TEST_F(BoneMotion, EachLoopShiftsTheReferenceByTheTranslation) {
    // Keys at x 0, 1, 2, 3, then the step back to key 0 that the cycle's
    // translation carries on to x 4.
    Cycle({4.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 4);
    float last = 0.0f;
    for (int32_t i = 0; i < 12; ++i) {
        // Half a unit per step. The cycle wraps at 400 ms, on the eighth step, where x would fall
        // back to 0 if the reference were not shifted by 4.
        Tick(50);
        const float x = skeleton->WorldPosition().x;
        EXPECT_GE(x, last - 1e-4f) << "frame " << i;
        last = x;
    }
    // 600 ms at 10 units per second along x, less the first key.
    EXPECT_NEAR(last, 6.0f, 1e-3f);
    // The node took all of the motion along x, so the bone has none left.
    EXPECT_EQ(GetBone(0)->position.x, 0.0f);
}
