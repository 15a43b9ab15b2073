/*
 * Drives a cannon through capture, readying, loading, the shot and the way back to idle, and
 * checks its state, the node it holds and the calls it makes on its animator. The fixture builds
 * the room, the ball and the cannons, sends each cannon "Start" and keeps references until the end
 * of the test. In most tests time stands still: a step ends when the test says so through
 * AnimationEnds, while the automatic shot comes from delivering messages for a number of
 * milliseconds. The last test uses a real NodeAnimator instead, to check who keeps whom alive.
 */
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "../CourseTesting.h"
#include "../HoleTesting.h"
#include "../TumblequinceTesting.h"
#include "CollisionProbes.h"
#include "animation/Animation.h"
#include "animation/Animator.h"
#include "animation/NodeAnimator.h"
#include "core/Random.h"
#include "game/objects/Cannon.h"
#include "game/objects/GameSignals.h"
#include "particles/Emitter.h"
#include "scene/DelayedMessage.h"
#include "scene/ListContainer.h"
#include "scene/Message.h"
#include "scene/NodeWatch.h"
#include "scene/Physics.h"

namespace {

// With no curves there is nothing to apply, so playing it could move nothing; it serves only as an
// object whose identity can be compared.
class StillAnimation : public Animation {
public:
    int32_t CurveCount() const override { return 0; }
    AnimationCurve* GetCurve(int32_t) override { return nullptr; }
};

// A cannon's animator that has the animations named, notes every play, stop
// and pause (with speed, and "notice" when the cannon asked to hear of the
// end) and answers only for what it has; it finds "Aim" when it has one.
class SequenceAnimator : public Animator {
public:
    explicit SequenceAnimator(std::set<std::string> names) : has(std::move(names)) {
        // The member is asked, not the parameter, which has been moved from by now.
        if (has.count("Aim")) {
            aim = new StillAnimation();
            aim->id = GameSignals::Aim();
        }
    }
    // A play is noted even when the step is missing, so a test also sees the attempts that fail.
    // With %g the speeds 1.0 and -1.0 read "1" and "-1": a backward "Aim" with a requester becomes
    // "Play Aim -1 notice".
    bool Play(Signal key, float speed, Object* requester) override {
        const std::string name = key.Name().Text();
        char line[64];
        snprintf(line, sizeof(line), "Play %s %g%s", name.c_str(), speed, requester ? " notice" : "");
        heard.push_back(line);
        return has.count(name) != 0;
    }
    void Stop(Signal key) override { heard.push_back("Stop " + std::string(key.Name().Text())); }
    void Pause(Signal key) override { heard.push_back("Pause " + std::string(key.Name().Text())); }
    int32_t AnimationCount() const override { return aim ? 1 : 0; }
    Animation* GetAnimation(int32_t) override { return aim.Get(); }
    // Only "Aim" can be found; "Ready" or "Fire" give null here even when Play accepts them.
    Animation* FindAnimation(Signal id, int32_t, int32_t) override {
        return id == GameSignals::Aim() ? aim.Get() : nullptr;
    }
    // The swap leaves the list empty, so each expectation sees only the calls made since the last
    // Take.
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(heard);
        return taken;
    }

    std::set<std::string> has;
    Ref<Animation> aim;
    std::vector<std::string> heard;
};

using Heard = std::vector<std::string>;

const std::set<std::string> kAllSteps = {"Ready", "Aim", "Fire", "Idle"};

}  // namespace

// The game active, a room (a container) with a cannon and a ball with a body
// of mass 1 beside it.
class CannonTest : public TumblequinceTest {
protected:
    void SetUp() override {
        TumblequinceTest::SetUp();
        game->Activate(String());
        room = new ListContainer();
        ball = BodyNode("Ball", {3.0f, 4.0f, 0.0f}, 0, room.Get());
    }
    // Messages are flushed while the cannons are still held, since a delayed shot may be waiting
    // for one of them. The base class goes last because SetUp ran it first.
    void TearDown() override {
        for (const Ref<Cannon>& cannon : cannons) {
            FlushMessages(cannon.Get());
        }
        cannons.clear();
        ball = nullptr;
        room = nullptr;
        TumblequinceTest::TearDown();
    }

    // A cannon in the room at the point, turned by the angle (degrees about
    // z), with an animator of those steps (none for an empty set) and an
    // emitter when asked; "Start" has reached it.
    Cannon* MakeCannon(const std::set<std::string>& steps, bool autoFire, const Vector& at = {1.0f, 2.0f, 0.0f},
                       float degrees = 0.0f, bool withEmitter = false) {
        Ref<Cannon> cannon = new Cannon();
        cannon->cannonFlags = autoFire ? Cannon::kAutoFire : 0;
        const float a = degrees * 3.14159265f / 180.0f;
        // Rows 0 and 1 are the cannon's own x and y axes. At 90 degrees row 1 is about (-1, 0, 0),
        // so a shot along the cannon's y leaves towards negative x.
        cannon->local.SetRow(0, {std::cos(a), std::sin(a), 0.0f});
        cannon->local.SetRow(1, {-std::sin(a), std::cos(a), 0.0f});
        cannon->local.SetRow(3, at);
        if (!steps.empty()) {
            // The fixture's animator is replaced, so Steps() hears only the newest cannon that has
            // one. With an empty set the earlier animator stays in the field.
            animator = new SequenceAnimator(steps);
            cannon->AddComponent(animator.Get(), true);
        }
        if (withEmitter) {
            emitter = new DiscEmitter();
            emitter->SetParent(cannon.Get(), ParentMode::kKeepLocal, nullptr);
        }
        cannon->SetParent(room.Get(), ParentMode::kKeepLocal, nullptr);
        // "Start" comes after the animator and emitter are attached, because the cannon looks for
        // its animator and "Aim" then.
        UberMessage start(MessageIds::kStart, cannon.Get(), cannon.Get());
        cannon->Receive(&start);
        // This reference keeps the returned raw pointer good until TearDown, even if a test takes
        // the cannon out of the room.
        cannons.push_back(cannon);
        return cannon.Get();
    }

    // The scripted animator reports no ends, so a step lasts until this is called. The notice is
    // the complement of kAction, and the cannon must answer 1 in whichever state it gets it.
    static void AnimationEnds(Cannon* cannon) {
        UberMessage ended(~MessageIds::kAction, nullptr, cannon);
        EXPECT_EQ(cannon->Receive(&ended), 1);
    }

    Heard Steps() { return animator ? animator->Take() : Heard(); }
    // False also when the pending action belongs to another cannon, so several cannons can be told
    // apart.
    bool Pending(const Cannon* cannon) const { return game->Controls().pending.Target() == cannon; }
    Vector Velocity() const { return ball->physics->velocity; }
    uint32_t EmitterBits() const { return emitter->flags & (Emitter::kEnable | Emitter::kRegistered); }

    Ref<ListContainer> room;
    Ref<Node> ball;
    Ref<SequenceAnimator> animator;
    Ref<DiscEmitter> emitter;
    std::vector<Ref<Cannon>> cannons;
};

TEST_F(CannonTest, WithoutAnimationsAnAutomaticCannonFires150MsAfterTheCaptureAndIsIdleAtOnce) {
    Cannon* cannon = MakeCannon({}, true);
    cannon->Enter(ball.Get());
    EXPECT_EQ(ball->GetParent(), cannon);
    // With no "Ready" to wait for, Enter itself brings the cannon to loaded.
    EXPECT_EQ(cannon->FireState(), Cannon::kLoaded);
    EXPECT_FALSE(Pending(cannon));
    // 149 and then 1 more pin the delay to 150 exactly: a shot one millisecond early would fail
    // the next check.
    DeliverMessages(149);
    EXPECT_EQ(ball->GetParent(), cannon);
    DeliverMessages(1);
    EXPECT_EQ(ball->GetParent(), room.Get());
    EXPECT_EQ(cannon->Captured(), nullptr);
    EXPECT_EQ(cannon->FireState(), Cannon::kIdle);
    EXPECT_EQ(Xyz(Velocity()), (std::vector<float>{0.0f, 20.0f, 0.0f}));
    // The spin may turn either way, so only its size is bounded, from 2.5 up to but not including
    // 15.
    const float spin = std::fabs(ball->physics->spin.z);
    EXPECT_GE(spin, 2.5f);
    EXPECT_LT(spin, 15.0f);
    EXPECT_EQ(ball->WorldPosition().z, 0.0f);
}

TEST_F(CannonTest, ACannonFiresAlongItsOwnYAxisWithItsPower) {
    struct Case {
        float degrees;
        float power;
        Vector velocity;
    };
    const Case cases[] = {{0.0f, 20.0f, {0.0f, 20.0f, 0.0f}},
                          {90.0f, 20.0f, {-20.0f, 0.0f, 0.0f}},
                          {-90.0f, 5.0f, {5.0f, 0.0f, 0.0f}}};
    // The same ball is shot each time, so nothing of the earlier shot may remain: the second case
    // must give (-20, 0, 0) although the first left (0, 20, 0).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        Cannon* cannon = MakeCannon({}, false, {1.0f, 2.0f, 0.0f}, c.degrees);
        // Set after "Start", so a power remembered at that point would fail the last case.
        cannon->power = c.power;
        cannon->Enter(ball.Get());
        ASSERT_EQ(cannon->FireState(), Cannon::kLoaded);
        cannon->Trigger(0);
        // Compared with a tolerance, because the cosine of 90 degrees in floats is not quite zero.
        EXPECT_NEAR(Velocity().x, c.velocity.x, 1e-4f);
        EXPECT_NEAR(Velocity().y, c.velocity.y, 1e-4f);
        EXPECT_EQ(Velocity().z, 0.0f);
        EXPECT_EQ(cannon->FireState(), Cannon::kIdle);
    }
}

TEST_F(CannonTest, AManualCannonWaitsForTheTapThroughThePendingAction) {
    Cannon* cannon = MakeCannon(kAllSteps, false);
    EXPECT_NE(cannon->AimAnimation(), nullptr);
    cannon->Enter(ball.Get());
    EXPECT_EQ(Steps(), (Heard{"Stop Idle", "Play Ready 1 notice"}));
    EXPECT_EQ(cannon->FireState(), Cannon::kReadying);
    const PendingAction& pending = game->Controls().pending;
    // The action is already in place during "Ready", which is what lets an early tap reach the
    // cannon.
    ASSERT_TRUE(Pending(cannon));
    EXPECT_EQ(pending.Words()[0], 0);
    EXPECT_EQ(pending.Words()[1], -1);
    EXPECT_EQ(pending.Words()[2], 0);

    AnimationEnds(cannon);
    // "Aim" plays without a notice: nothing waits for its end, and the cannon counts as loaded at
    // once.
    EXPECT_EQ(Steps(), (Heard{"Play Aim 1"}));
    EXPECT_EQ(cannon->FireState(), Cannon::kLoaded);
    EXPECT_EQ(ball->GetParent(), cannon);

    // The tap, as the play controls run it.
    (pending.Target()->*pending.GetOperation())(0);
    EXPECT_EQ(Steps(), (Heard{"Stop Aim", "Play Fire 1 notice"}));
    EXPECT_EQ(cannon->FireState(), Cannon::kFired);
    EXPECT_EQ(ball->GetParent(), room.Get());
    EXPECT_EQ(Velocity().y, 20.0f);

    // The way back undoes the steps in reverse order, each end starting the next: "Aim" backward,
    // "Ready" backward, then "Idle" forward without a notice.
    AnimationEnds(cannon);
    EXPECT_EQ(Steps(), (Heard{"Play Aim -1 notice"}));
    AnimationEnds(cannon);
    EXPECT_EQ(Steps(), (Heard{"Play Ready -1 notice"}));
    AnimationEnds(cannon);
    EXPECT_EQ(Steps(), (Heard{"Play Idle 1"}));
    EXPECT_EQ(cannon->FireState(), Cannon::kIdle);
}

TEST_F(CannonTest, ATapDuringReadyFiresWhenReadyEnds) {
    Cannon* cannon = MakeCannon(kAllSteps, false);
    cannon->Enter(ball.Get());
    Steps();
    // The early tap is only remembered: no step is played and the ball stays inside until "Ready"
    // ends.
    cannon->Trigger(0);
    EXPECT_EQ(cannon->FireState(), Cannon::kReadying);
    EXPECT_EQ(ball->GetParent(), cannon);
    EXPECT_TRUE(Steps().empty());
    AnimationEnds(cannon);
    // "Aim" is stopped although it did not play; the cannon goes from "Ready" straight to the
    // shot.
    EXPECT_EQ(Steps(), (Heard{"Stop Aim", "Play Fire 1 notice"}));
    EXPECT_EQ(cannon->FireState(), Cannon::kFired);
    EXPECT_EQ(ball->GetParent(), room.Get());
}

TEST_F(CannonTest, WithoutAimTheCannonPlaysAQuickLoadedAndFiresFromWhereItWasLoaded) {
    Cannon* cannon = MakeCannon({"Ready", "Loaded", "Fire"}, false);
    EXPECT_EQ(cannon->AimAnimation(), nullptr);
    cannon->Enter(ball.Get());
    // Without "Aim" the cannon pauses "Idle", where with it "Idle" is stopped.
    EXPECT_EQ(Steps(), (Heard{"Pause Idle", "Play Ready 1 notice"}));
    AnimationEnds(cannon);
    EXPECT_EQ(Steps(), (Heard{"Play Loaded 10"}));
    // "Loaded" shakes the cannon; the shot leaves from where it was loaded.
    cannon->local.SetRow(3, {1.5f, 2.5f, 0.0f});
    cannon->SetParent(room.Get(), ParentMode::kKeepLocal, nullptr);
    cannon->Trigger(0);
    EXPECT_EQ(Steps(), (Heard{"Stop Loaded", "Play Fire 1 notice"}));
    // The shot has put the cannon back from (1.5, 2.5) to (1, 2), in the world and in its own
    // matrix alike.
    EXPECT_EQ(Xyz(cannon->WorldPosition()), (std::vector<float>{1.0f, 2.0f, 0.0f}));
    EXPECT_EQ(Xyz(cannon->LocalMatrix().Row(3)), (std::vector<float>{1.0f, 2.0f, 0.0f}));
}

TEST_F(CannonTest, ATapReachingAnIdleCannonNeverLoadedLeavesItWhereItIs) {
    Cannon* cannon = MakeCannon({}, false, {4.0f, 5.0f, 0.0f});
    // No loaded position has been kept yet. The cannon stands away from the origin so that a jump
    // to an unset position would show.
    cannon->Trigger(0);
    EXPECT_EQ(Xyz(cannon->WorldPosition()), (std::vector<float>{4.0f, 5.0f, 0.0f}));
    EXPECT_EQ(cannon->FireState(), Cannon::kIdle);
}

TEST_F(CannonTest, TakingTheHeldNodeAwayTurnsTheCannonBackOrFiresItEmpty) {
    // Readying: "Ready" backward, then idle.
    Cannon* readying = MakeCannon(kAllSteps, false);
    readying->Enter(ball.Get());
    Steps();
    // The cannon is not called here: it has to notice by itself that its node got another parent,
    // and give up the pending action.
    ball->SetParent(room.Get(), ParentMode::kKeepWorld, nullptr);
    EXPECT_FALSE(Pending(readying));
    EXPECT_EQ(readying->Captured(), nullptr);
    // "Aim" had not started, so only "Ready" has to be undone.
    EXPECT_EQ(Steps(), (Heard{"Play Ready -1 notice"}));
    EXPECT_EQ(readying->FireState(), Cannon::kReadyGoingBack);
    AnimationEnds(readying);
    EXPECT_EQ(readying->FireState(), Cannon::kIdle);

    // Loaded (the tee takes the character back): an empty shot with the
    // emitter, "Fire" and the way back.
    Cannon* loaded = MakeCannon(kAllSteps, false, {1.0f, 2.0f, 0.0f}, 0.0f, true);
    loaded->Enter(ball.Get());
    AnimationEnds(loaded);
    Steps();
    const Ref<Node> tee = new Node();
    ball->SetParent(tee.Get(), ParentMode::kAtOrigin, nullptr);
    EXPECT_FALSE(Pending(loaded));
    // The empty shot must not pull the ball back into the room.
    EXPECT_EQ(ball->GetParent(), tee.Get());
    EXPECT_EQ(Steps(), (Heard{"Stop Aim", "Play Fire 1 notice"}));
    EXPECT_EQ(EmitterBits(), Emitter::kEnable | Emitter::kRegistered);
    EXPECT_EQ(loaded->FireState(), Cannon::kFired);
    // Three ends lead home: those of "Fire", "Aim" backward and "Ready" backward.
    for (int i = 0; i < 3; ++i) {
        AnimationEnds(loaded);
    }
    EXPECT_EQ(loaded->FireState(), Cannon::kIdle);
}

TEST_F(CannonTest, TheEmitterRunsOnlyDuringTheShot) {
    Cannon* cannon = MakeCannon(kAllSteps, true, {1.0f, 2.0f, 0.0f}, 0.0f, true);
    EXPECT_EQ(EmitterBits(), 0u);
    cannon->Enter(ball.Get());
    AnimationEnds(cannon);
    EXPECT_EQ(EmitterBits(), 0u);
    DeliverMessages(Cannon::kAutoFireDelay);
    EXPECT_EQ(cannon->FireState(), Cannon::kFired);
    EXPECT_EQ(EmitterBits(), Emitter::kEnable | Emitter::kRegistered);
    // The end of "Fire" switches the emitter off, before the cannon has turned back.
    AnimationEnds(cannon);
    EXPECT_EQ(EmitterBits(), 0u);
    EXPECT_EQ(cannon->FireState(), Cannon::kAimGoingBack);
}

TEST_F(CannonTest, TheCannonDoesNotCollideWhileItsShotLeaves) {
    Cannon* cannon = MakeCannon(kAllSteps, false);
    const Ref<MetNode> rock = new MetNode();
    SilentCollider collider;
    // Indexed by fire state. A 2 is one call from Collide and one from CollideShapes; the 0 at
    // index 3 is the fired state.
    const int32_t expected[] = {2, 2, 2, 0, 2, 2, 2};
    cannon->Enter(ball.Get());
    // The states in the order a full round passes through them, ending at idle. A loaded cannon
    // moves on by a tap, the others by the end of a step.
    for (int32_t state : {1, 2, 3, 4, 5, 0}) {
        SCOPED_TRACE(state);
        ASSERT_EQ(cannon->FireState(), state);
        rock->met = 0;
        cannon->Collide(rock.Get(), collider, nullptr, nullptr, 0);
        cannon->CollideShapes(rock.Get(), collider, nullptr, nullptr, 0);
        EXPECT_EQ(rock->met, expected[state]);
        if (state == 2) {
            cannon->Trigger(0);
        } else {
            AnimationEnds(cannon);
        }
    }
}

TEST_F(CannonTest, StartFindsTheAnimatorAndAim) {
    struct Case {
        std::set<std::string> steps;
        bool animator;
        bool aim;
    };
    const Case cases[] = {{kAllSteps, true, true}, {{"Ready", "Fire"}, true, false}, {{}, false, false}};
    for (const Case& c : cases) {
        // Cleared because an empty set leaves the field alone, and the previous case's animator
        // would linger there.
        animator = nullptr;
        Cannon* cannon = MakeCannon(c.steps, false);
        EXPECT_EQ(cannon->CannonAnimator(), c.animator ? animator.Get() : nullptr);
        EXPECT_EQ(cannon->AimAnimation(), c.aim ? animator->aim.Get() : nullptr);
    }
}

TEST_F(CannonTest, OnlyAnIdleCannonCaptures) {
    Cannon* cannon = MakeCannon(kAllSteps, false);
    cannon->Enter(ball.Get());
    const Ref<Node> other = BodyNode("Other", {6.0f, 0.0f, 0.0f}, 0, room.Get());
    // Five rounds cover readying, loaded, fired, aim going back and ready going back; each tries
    // the capture first and then moves one state on.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(cannon->FireState());
        cannon->Enter(other.Get());
        EXPECT_EQ(other->GetParent(), room.Get());
        if (cannon->FireState() == Cannon::kLoaded) {
            cannon->Trigger(0);
        } else {
            AnimationEnds(cannon);
        }
    }
    ASSERT_EQ(cannon->FireState(), Cannon::kIdle);
    // The same call that was refused five times now succeeds, so the refusals came from the state
    // and not from the node.
    cannon->Enter(other.Get());
    EXPECT_EQ(other->GetParent(), cannon);
}

TEST_F(CannonTest, TheSpinDrawsTwoNumbersForAnyHeldNodeAndNoneForAnEmptyShot) {
    struct Case {
        const char* name;
        bool held;
        bool body;
        int draws;
    };
    const Case cases[] = {{"with a body", true, true, 2}, {"without a body", true, false, 2}, {"empty", false, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cannon* cannon = MakeCannon({}, false);
        const Ref<Node> node = c.body ? BodyNode("Held", {0.0f, 0.0f, 0.0f}, 0, room.Get()) : NamedNode("Held");
        if (c.held) {
            // Capture and Launch are called directly, so no step or tap stands between the held
            // node and the shot.
            cannon->Capture(node.Get());
        }
        // Read just before the shot, so numbers drawn while building the case do not count.
        uint32_t expected = RandomSeed;
        for (int i = 0; i < c.draws; ++i) {
            // Repeats the generator by hand, wrapping at 32 bits: a seed of 1 becomes 300030 after
            // one draw and 4200407 after two.
            expected = expected * 13u + 300017u;
        }
        cannon->Launch();
        // A node without a body must still use up both numbers, so that the later random sequence
        // does not depend on it.
        EXPECT_EQ(RandomSeed, expected);
    }
}

namespace {

// A cannon whose animator holds a real step of each name, 240 ms long.
std::string CannonWithSteps(const std::vector<std::string>& steps) {
    // The length of the list is written from the vector, so it agrees with the entries added
    // below.
    std::string text = "<Cannon id=\"0\">\n<Components length=\"1\">\n<NodeAnimator id=\"1\">\n<Animations length=\"" +
                       std::to_string(steps.size()) + "\">\n";
    for (const std::string& step : steps) {
        // The position dips by 0.25 and returns to zero, so a finished step leaves no offset.
        text += "<NodeAnimation>\n<Id>" + step +
                "</Id>\n<AnimCurves length=\"1\">\n<AnimCurve>\n<Target>\n<Channels>Position</Channels>\n"
                "</Target>\n<Sampler length=\"3\">\n<Time length=\"3\">60,240,1</Time>\n<Loop>0</Loop>\n"
                "</Sampler>\n<KeyFrames length=\"3\">\n<KeyFrame length=\"3\">0,0,0</KeyFrame>\n"
                "<KeyFrame length=\"3\">0,-0.25,0</KeyFrame>\n<KeyFrame length=\"3\">0,0,0</KeyFrame>\n"
                "</KeyFrames>\n</AnimCurve>\n</AnimCurves>\n</NodeAnimation>\n";
    }
    return text + "</Animations>\n</NodeAnimator>\n</Components>\n</Cannon>\n";
}

}  // namespace

TEST_F(CannonTest, AClearedHoleRetiresItsCannonSoThatAStepInFlightNoLongerKeepsItAlive) {
    // Built without MakeCannon, whose list would hold another reference and keep the cannon alive
    // past the final check.
    Ref<Cannon> cannon = ReadText<Cannon>(CannonWithSteps({"Ready", "Aim", "Fire"}));
    ASSERT_TRUE(cannon);
    cannon->SetParent(room.Get(), ParentMode::kKeepLocal, nullptr);
    {
        // The message lives in a block of its own, so that nothing it may hold outlasts it and
        // spoils the check at the end.
        UberMessage start(MessageIds::kStart, cannon.Get(), cannon.Get());
        cannon->Receive(&start);
    }
    NodeAnimator* steps = ObjectCast<NodeAnimator>(cannon->CannonAnimator());
    ASSERT_TRUE(steps);

    // "Fire" plays, and the play holds the cannon to tell it of the end.
    cannon->Launch();
    ASSERT_EQ(cannon->FireState(), Cannon::kFired);
    ASSERT_EQ(steps->RecordCount(), 1);
    // This closes a ring: the cannon holds its animator, and the animator's record holds the
    // cannon. No time is delivered, so "Fire" does not end and release it.
    EXPECT_EQ(steps->Record(0).recipient.Get(), cannon.Get());

    // The game clears the hole it unloads.
    {
        // Sent to the room alone: the cannon must be reached through its container.
        Message cleared(2, room.Get(), room.Get());
        room->Receive(&cleared);
    }
    EXPECT_EQ(cannon->FireState(), Cannon::kRetired);
    // The records themselves may remain; what matters is that none still has a recipient, which
    // breaks the ring.
    for (int32_t i = 0; i < steps->RecordCount(); ++i) {
        EXPECT_FALSE(steps->Record(i).recipient) << i;
    }

    // Let go by the hole and by everyone else, it goes, and its parts with it.
    NodeWatch watch(cannon.Get());
    // The room's hold goes first, then the test's own. The watch does not keep the cannon alive,
    // so it comes up empty only if no other reference is left; the raw animator pointer must not
    // be used after this.
    cannon->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    cannon = nullptr;
    EXPECT_EQ(watch.Get(), nullptr);
}
