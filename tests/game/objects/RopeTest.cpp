// Ropes: the chain they build, and how they catch, swing and let go of the
// character.
#include <cmath>
#include <limits>
#include <string>

#include "../../LogCapture.h"
#include "../CourseTesting.h"
#include "WobbleWorldTesting.h"
#include "core/Random.h"
#include "game/objects/Rope.h"
#include "physics/Joints.h"
#include "render/Materials.h"
#include "scene/Message.h"

namespace {

// A rope of length 5 is built as a chain of twelve bones, so neighbouring segments stand 5 / 12,
// about 0.417, apart. The tests compare positions with this figure, which holds for the default
// length and width.
constexpr float kSpacing = 5.0f / 12.0f;
// The free end of a default rope at the origin.
const Vector kEnd = {0.0f, -10.0f * kSpacing, 0.0f};

// Gives the tests ropes in the world of the base fixture. The fixture owns what AddRope makes, so
// tests work with plain pointers, which stay valid until TearDown.
class RopeTest : public WobbleWorldTest {
protected:
    // The order matters: the ropes leave their parents while the list still holds them, then the
    // references go, and the base fixture comes down last.
    void TearDown() override {
        for (Ref<Rope>& made : ropes) {
            made->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
        }
        ropes.clear();
        WobbleWorldTest::TearDown();
    }

    // A rope in the world at the origin; with the editor's defaults, built.
    Rope* AddRope(bool build = true) {
        // The list keeps the rope alive after the plain pointer is returned. Ropes stay in the
        // order they were added, which lets a test go back to an earlier one by index.
        ropes.push_back(new Rope());
        Rope* rope = ropes.back().Get();
        rope->Setup(nullptr);
        // Row 3 of the matrix is the position. It is set before AddKid because kKeepWorld joins
        // the rope to the world at the place it already has.
        rope->world.matrix.SetRow(3, ZeroVector);
        world->AddKid(rope, ParentMode::kKeepWorld, nullptr, true);
        if (build) {
            rope->Build();
        }
        return rope;
    }
    // Sends the message straight to the rope and hands back its answer, so a test can tell a
    // handled message from one that came to nothing.
    static int32_t Send(Rope* rope, int32_t kind, Object* subject = nullptr) {
        Message message(kind, subject, rope);
        return message.Send();
    }
    // The joint whose first end is the bone.
    static BallJoint* JointOf(Bone* bone) {
        // A joint of the chain has the bone as its end a and the next bone towards the anchor as
        // its end b. Testing a therefore picks the link upwards and passes over a joint that holds
        // this bone by its other end. A bone with no such joint gives null.
        for (int32_t i = 0; i < bone->ComponentCount(); ++i) {
            BallJoint* joint = ObjectCast<BallJoint>(bone->GetComponentAt(i));
            if (joint && joint->a == bone) {
                return joint;
            }
        }
        return nullptr;
    }
    // Null for a bone without a sphere, which is how the anchor is recognised as having no shape.
    static Sphere* ShapeOf(Bone* bone) { return ObjectCast<Sphere>(bone->FindComponent(Sphere::StaticClass())); }
    // The action the controls hold ready. A grab fills it with the rope's ReleaseRider and letting
    // go empties it, so it shows whether the two stay in step.
    PendingAction& Pending() { return game->Controls().pending; }

    std::vector<Ref<Rope>> ropes;
};

}  // namespace

TEST_F(RopeTest, TheEditorsRopeBuildsElevenSegmentsBelowItsAnchor) {
    // Left unbuilt, so that the defaults are read first and the start message is what builds the
    // chain.
    Rope* rope = AddRope(false);
    EXPECT_EQ(rope->length, 5.0f);
    EXPECT_EQ(rope->width, 0.3f);
    EXPECT_EQ(rope->mass, 1.0f);
    EXPECT_EQ(rope->SpareSphere().sphereRadius, 5.0f);
    EXPECT_EQ(rope->owner, rope);
    EXPECT_EQ(Send(rope, MessageIds::kStart), 0);
    Skeleton& chain = rope->Segments();
    ASSERT_EQ(chain.BoneCount(), 12);
    EXPECT_EQ(chain.GetParent(), rope);
    EXPECT_EQ(Rope::FromNode(chain.GetBone(5)), rope);
    // The spare sphere belongs to the rope but is not among its components, hence no index.
    EXPECT_EQ(rope->IndexOf(&rope->SpareSphere()), -1);
    // Bone 0 has neither body nor shape, so the simulation does not move it: it is the fixed point
    // the first segment is jointed to.
    Bone* anchor = chain.GetBone(0);
    EXPECT_EQ(anchor->physics, nullptr);
    EXPECT_EQ(ShapeOf(anchor), nullptr);
    float total = 0.0f;
    for (int32_t j = 1; j < 12; ++j) {
        SCOPED_TRACE(j);
        Bone* bone = chain.GetBone(j);
        EXPECT_EQ(bone->parent, chain.GetBone(j - 1));
        ASSERT_NE(ShapeOf(bone), nullptr);
        // The segments share one sphere, so a change to the shape of one changes the others. Its
        // radius is half the width: 0.3 / 2 = 0.15.
        EXPECT_EQ(ShapeOf(bone), ShapeOf(chain.GetBone(1)));
        EXPECT_FLOAT_EQ(ShapeOf(bone)->sphereRadius, 0.15f);
        // The first segment sits right on the anchor and the others one spacing below their
        // parent. Eleven segments thus span ten spacings, which puts the last at -4.167.
        EXPECT_FLOAT_EQ(bone->position.y, j == 1 ? 0.0f : -kSpacing);
        ASSERT_NE(bone->physics, nullptr);
        EXPECT_EQ(bone->physics->owner, bone);
        // The weight grows towards the free end: 2 / 132, about 0.015, for segment 1 and 2 / 12,
        // about 0.167, for segment 11.
        EXPECT_FLOAT_EQ(bone->physics->mass.mass, 2.0f / static_cast<float>(12 * (12 - j)));
        // Masked, so other flags may be set as well; what counts is that both locks are there.
        EXPECT_EQ(bone->physics->physicsFlags & (PhysicsFlag::kLockI | PhysicsFlag::kLockJ),
                  PhysicsFlag::kLockI | PhysicsFlag::kLockJ);
        total += bone->physics->mass.mass;
        BallJoint* joint = JointOf(bone);
        ASSERT_NE(joint, nullptr);
        EXPECT_EQ(joint->b, chain.GetBone(j - 1));
        // The default stiffness gives plain ball joints; springs come only above a threshold,
        // tested further down.
        EXPECT_EQ(ObjectCast<SpringLoadedBallJoint>(joint), nullptr);
    }
    // The sum is 2 / 12 times (1 + 1/2 + ... + 1/11), about 0.503, so half the rope's mass of 1 is
    // met only roughly.
    EXPECT_NEAR(total, 0.5f, 0.01f);
    EXPECT_NEAR(chain.GetBone(11)->WorldPosition().y, kEnd.y, 1e-4f);

    // A second start builds nothing more.
    Send(rope, MessageIds::kStart);
    EXPECT_EQ(chain.BoneCount(), 12);
}

TEST_F(RopeTest, AStartedRopeHangsAtItsBuiltLength) {
    // The solver reshuffles its sweeps by the shared generator.
    RandomSeed = 1;
    Rope* rope = AddRope(false);
    // Placed before the start, so the chain is built below an anchor at height 5.
    rope->PlaceLocal(nullptr, {0.0f, 5.0f, 0.0f});
    EXPECT_EQ(Send(rope, MessageIds::kStart), 0);
    Skeleton& chain = rope->Segments();
    ASSERT_EQ(chain.BoneCount(), 12);
    for (int frame = 0; frame < 60; ++frame) {
        // The frames are driven by hand: the clock moves 16 ms, the segments' bodies are updated,
        // and then the solver steps by the same 0.016 seconds. Sixty of them make just under a
        // second.
        EngineClock()->Time += 16;
        for (int32_t j = 1; j < 12; ++j) {
            chain.GetBone(j)->physics->Update();
        }
        CurrentPhysicsWorld()->Step(0.016f);
    }
    // Each link holds its length (the joints once anchored each bone at its
    // place in the whole skeleton, and the chain ran out to many times its
    // length; twenty sweeps left the light upper links a few percent long).
    for (int32_t j = 2; j < 12; ++j) {
        const Vector gap = chain.GetBone(j)->WorldPosition() - chain.GetBone(j - 1)->WorldPosition();
        EXPECT_NEAR(std::sqrt(gap.LengthSquared()), kSpacing, 0.02f * kSpacing) << j;
    }
    const Vector end = chain.GetBone(11)->WorldPosition();
    // The chain starts straight and nothing pushes it sideways, so it must not drift. Its end
    // belongs at 5 - 4.167 = 0.833, inside the band checked next.
    EXPECT_NEAR(end.x, 0.0f, 1e-4f);
    EXPECT_NEAR(end.y, 0.8f, 0.1f);
}

TEST_F(RopeTest, OnlyAWideEnoughAndLongEnoughRopeBuildsAndAHugeOneIsRefused) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float width;
        float length;
        int32_t bones;
        const char* logged;
    };
    // The bone counts agree with the length divided by one and a half widths, rounded up: 2 / 1.5
    // gives 2, 15.375 / 0.015 gives 1025 and 20 / 0.015 gives 1334. A rope too short or without a
    // positive width is passed over silently, a NaN width included, while a count too large or not
    // finite is refused with an error.
    const Case cases[] = {{1.0f, 1.9f, 0, nullptr},
                          {1.0f, 2.0f, 2, nullptr},
                          {0.0f, 5.0f, 0, nullptr},
                          {-1.0f, 5.0f, 0, nullptr},
                          {0.01f, 15.375f, 0, "**ERR** Rope::Build refusing 1025 segments"},
                          {0.01f, 20.0f, 0, "**ERR** Rope::Build refusing 1334 segments"},
                          {0.3f, inf, 0, "**ERR** Rope::Build refusing inf segments"},
                          {0.3f, nan, 0, "**ERR** Rope::Build refusing nan segments"},
                          {1e-30f, 1.0f, 0, "**ERR** Rope::Build refusing "},
                          {nan, 5.0f, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.length);
        Rope* rope = AddRope(false);
        rope->width = c.width;
        rope->length = c.length;
        // A fresh capture for each case, so that a line logged by an earlier one is not counted
        // again.
        LogCapture log;
        rope->Build();
        EXPECT_EQ(rope->Segments().BoneCount(), c.bones);
        // The skeleton joins the rope only when it was built; otherwise it stays without a parent.
        EXPECT_EQ(rope->Segments().GetParent() == rope, c.bones > 0);
        if (c.logged) {
            EXPECT_EQ(log.Count(c.logged), 1) << (log.Lines().empty() ? "" : log.Lines()[0]);
        } else {
            EXPECT_TRUE(log.Lines().empty());
        }
    }
    // The one segment of the shortest rope sits on the anchor.
    Bone* only = ropes[1]->Segments().GetBone(1);
    EXPECT_EQ(only->position.y, 0.0f);
}

TEST_F(RopeTest, AStiffRopeSpringsEveryJointButTheAnchors) {
    // The two values lie on either side of the threshold: 1e-5 itself still gives plain joints,
    // and 1e-4 gives springs.
    for (const float stiffness : {1e-5f, 1e-4f}) {
        SCOPED_TRACE(stiffness);
        Rope* rope = AddRope(false);
        rope->stiffness = stiffness;
        rope->elasticity = 0.25f;
        rope->Build();
        for (int32_t j = 1; j < 12; ++j) {
            BallJoint* joint = JointOf(rope->Segments().GetBone(j));
            ASSERT_NE(joint, nullptr);
            EXPECT_FLOAT_EQ(joint->elasticity, 0.25f);
            const SpringLoadedBallJoint* spring = ObjectCast<SpringLoadedBallJoint>(joint);
            // The joint of segment 1 stays a plain one even in a stiff rope, so the whole rope can
            // still swing freely about its anchor. The elasticity reaches both sorts of joint.
            EXPECT_EQ(spring != nullptr, stiffness > 1e-5f && j > 1) << j;
            if (spring) {
                EXPECT_FLOAT_EQ(spring->stiffness, 1e-4f);
            }
        }
    }
}

TEST_F(RopeTest, TheChainAndTheSpareSphereAreNeverWritten) {
    Rope* rope = AddRope();
    // Made a real component for this test, so that leaving it out of the text is the writer's
    // doing and not a matter of its absence from the list.
    rope->AddComponent(const_cast<Sphere*>(&rope->SpareSphere()), true);
    const std::string text = WrittenText(rope);
    EXPECT_NE(text.find("<Length>5</Length>"), std::string::npos) << text;
    EXPECT_EQ(text.find("Skeleton"), std::string::npos) << text;
    EXPECT_EQ(text.find("Sphere"), std::string::npos) << text;
    // Writing must leave the rope as it was: both parts are still components afterwards, and the
    // chain still hangs on the rope.
    EXPECT_GE(rope->IndexOf(&rope->Segments()), 0);
    EXPECT_GE(rope->IndexOf(&rope->SpareSphere()), 0);
    EXPECT_EQ(rope->Segments().GetParent(), rope);
}

TEST_F(RopeTest, ATouchAfterTheGrabDelayGluesTheCharacterOn) {
    Rope* rope = AddRope();
    Node* character = AddBall({1.0f, -1.0f, 0.0f}, 0.25f, 1.0f);
    Bone* touched = rope->Segments().GetBone(3);
    // Letting go starts the delay even with no rider on the rope, which gives the test a known
    // moment to count from.
    rope->ReleaseRider(0);
    const int32_t released = EngineClock()->Time;
    // One millisecond short of the 2000 the touch is turned down with 0; at exactly 2000 it is
    // accepted.
    EngineClock()->Time = released + 1999;
    EXPECT_EQ(rope->Grab(character, touched), 0);
    EXPECT_EQ(rope->rider, nullptr);

    EngineClock()->Time = released + 2000;
    EXPECT_EQ(rope->Grab(character, touched), 1);
    EXPECT_EQ(rope->rider, character);
    ASSERT_NE(rope->riderGlue, nullptr);
    EXPECT_EQ(rope->riderGlue->a, character);
    EXPECT_EQ(rope->riderGlue->b, touched);
    EXPECT_EQ(Pending().Target(), rope);
    // Pointers to members of Rope and of the pending action's base have different types, so the
    // cast is needed before the two can be compared.
    EXPECT_TRUE(Pending().GetOperation() == static_cast<PendingAction::Operation>(&Rope::ReleaseRider));
    EXPECT_EQ(Pending().Words()[1], -1);
    // Carrying, it takes every touch.
    EXPECT_EQ(rope->Grab(AddBall(ZeroVector, 0.25f, 1.0f), touched), 1);
    EXPECT_EQ(rope->rider, character);

    // Letting go expires the glue and the anti-gravity.
    character->physics->physicsFlags |= PhysicsFlag::kAntiGrav;
    // The rope keeps the glue object after a release with both its ends cleared, so this pointer
    // can still be read.
    const Glue* glue = rope->riderGlue.Get();
    rope->ReleaseRider(0);
    EXPECT_EQ(rope->rider, nullptr);
    EXPECT_EQ(glue->a, nullptr);
    EXPECT_EQ(glue->b, nullptr);
    EXPECT_EQ(character->physics->physicsFlags & PhysicsFlag::kAntiGrav, 0u);
    EXPECT_EQ(Pending().Target(), nullptr);
    // The delay counts from the moment of letting go, not from the grab.
    EXPECT_EQ(rope->grabAllowedAt, EngineClock()->Time + 2000);
}

TEST_F(RopeTest, TheCharactersTouchIsAContactOnlyWhileTheGrabDelayRuns) {
    Rope* rope = AddRope();
    WobbleTot* character = AddCharacter({1.0f, -1.0f, 0.0f});
    Bone* touched = rope->Segments().GetBone(3);
    rope->ReleaseRider(0);
    EngineClock()->Time += 1999;
    Report(touched, character, ZeroVector, {1.0f, 0.0f, 0.0f});
    ASSERT_NE(ContactOf(touched), nullptr);
    EXPECT_EQ(rope->rider, nullptr);
    // Removed so that the next check for no contact cannot be upset by this one.
    ContactOf(touched)->Expire(true);

    // Brings the wait to exactly 2000. The pair is now reported the other way round with the
    // normal turned, since either body may come first.
    EngineClock()->Time += 1;
    Report(character, touched, ZeroVector, {-1.0f, 0.0f, 0.0f});
    EXPECT_EQ(ContactOf(touched), nullptr);
    EXPECT_EQ(rope->rider, character);
    // Carrying, it takes every touch of the character without a contact;
    // anything else meets it as any body.
    Report(touched, character, ZeroVector, {1.0f, 0.0f, 0.0f});
    EXPECT_EQ(ContactOf(touched), nullptr);
    Node* ball = AddBall(ZeroVector, 0.25f, 1.0f);
    // The rope takes touches for its rider's sake alone, so a ball still gets an ordinary contact
    // while the character hangs there.
    Report(ball, touched, ZeroVector, {0.0f, 1.0f, 0.0f});
    EXPECT_NE(ContactOf(ball), nullptr);
    rope->ReleaseRider(0);
}

TEST_F(RopeTest, NearTheFreeEndTheCharacterHangsHalfAUnitFromIt) {
    struct Case {
        Vector at;
        Vector placed;
        bool onEnd;
    };
    // Within reach of the free end the character is glued to the last segment and moved along the
    // line from the end to itself until it is 0.5 away: from 1.0 to the side it comes in to 0.5.
    // At a distance of 1.8 it stays where it is, on the bone it touched.
    const Case cases[] = {
        {{0.3f, kEnd.y + 0.4f, 0.0f}, {0.3f, kEnd.y + 0.4f, 0.0f}, true},
        {{1.0f, kEnd.y, 0.0f}, {0.5f, kEnd.y, 0.0f}, true},
        {{0.0f, kEnd.y + 1.0f, 0.0f}, {0.0f, kEnd.y + 0.5f, 0.0f}, true},
        // Exactly on the end there is no direction: it stays put.
        {kEnd, kEnd, true},
        {{0.0f, kEnd.y + 1.8f, 0.0f}, {0.0f, kEnd.y + 1.8f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
        Rope* rope = AddRope();
        // The end where it stands, to the last bit.
        const Vector end = rope->Segments().GetBone(11)->WorldPosition();
        // True for the fourth case alone. A built chain's end may differ from kEnd by rounding,
        // and even a tiny offset would give a direction, so the ball is put on the measured end.
        const bool exact = c.at.y == kEnd.y && c.at.x == 0.0f;
        Node* character = AddBall(exact ? end : c.at, 0.25f, 1.0f);
        // A bone near the top, far from the end, shows that the character's own position decides
        // where it is glued.
        Bone* touched = rope->Segments().GetBone(2);
        ASSERT_EQ(rope->Grab(character, touched), 1);
        Vector placed = exact ? end : c.placed;
        // This case already stands 0.5 away (0.3, 0.4, 0.5), so k comes to about 1 and the place
        // is kept.
        if (c.at.x == 0.3f) {
            const float k = 0.5f / std::sqrt(0.3f * 0.3f + 0.4f * 0.4f);
            placed = {0.3f * k, kEnd.y + 0.4f * k, 0.0f};
        }
        EXPECT_NEAR(character->WorldPosition().x, placed.x, 1e-4f);
        EXPECT_NEAR(character->WorldPosition().y, placed.y, 1e-4f);
        EXPECT_EQ(rope->riderGlue->b, c.onEnd ? rope->Segments().GetBone(11) : touched);
        rope->ReleaseRider(0);
    }
}

TEST_F(RopeTest, AGrabKeepsATangentialSwingWithATenthMoreAndLeavesARadialOne) {
    struct Case {
        Vector before;
        Vector after;
    };
    // The character hangs straight below the origin.
    const Case cases[] = {{{4.0f, 0.0f, 0.0f}, {4.4f, 0.0f, 0.0f}},
                          {{0.0f, -4.0f, 0.0f}, {0.0f, -4.0f, 0.0f}},
                          {{3.0f, -2.0f, 1.0f}, {3.3f, 0.0f, 1.0f}},
                          {{1.0f, -2.0f, 0.0f}, {1.0f, -2.0f, 0.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before.x << ", " << c.before.y);
        Rope* rope = AddRope();
        Node* character = AddBall({0.0f, -1.0f, 0.0f}, 0.25f, 1.0f);
        character->physics->velocity = c.before;
        ASSERT_EQ(rope->Grab(character, rope->Segments().GetBone(3)), 1);
        EXPECT_NEAR(character->physics->velocity.x, c.after.x, 1e-5f);
        EXPECT_NEAR(character->physics->velocity.y, c.after.y, 1e-5f);
        EXPECT_EQ(character->physics->velocity.z, c.after.z);
        rope->ReleaseRider(0);
    }
    // On the origin itself there is no swing to keep.
    Rope* rope = AddRope();
    Node* character = AddBall(ZeroVector, 0.25f, 1.0f);
    character->physics->velocity = {4.0f, 1.0f, 0.0f};
    ASSERT_EQ(rope->Grab(character, rope->Segments().GetBone(1)), 1);
    EXPECT_EQ(character->physics->velocity.x, 4.0f);
    EXPECT_EQ(character->physics->velocity.y, 1.0f);
}

TEST_F(RopeTest, TheSwingKeeperBoostsAFastRiderNearFullLength) {
    // No chain and no glue are needed: the rider is set by hand, and Update works from its
    // distance to the origin and the rope's length.
    Rope* rope = AddRope(false);
    Node* character = AddBall(ZeroVector, 0.25f, 1.0f);
    rope->rider = character;
    struct Frame {
        float share;
        Vector velocity;
        bool swinging;
        float speed;
        bool boosted;
    };
    // Frames in order: the flag carries from one to the next.
    const Frame frames[] = {
        {0.9f, {8.0f, 0.0f, 0.0f}, false, 8.0f, false},
        {0.96f, {8.0f, 0.5f, 2.0f}, true, 8.05f, true},
        {0.9f, {8.05f, 0.0f, 0.0f}, true, 8.1f, true},
        {0.9f, {-0.6f, 0.0f, 0.0f}, true, -0.65f, true},
        {0.9f, {0.4f, 0.0f, 0.0f}, false, 0.4f, false},
        {0.96f, {-99.98f, 0.0f, 0.0f}, true, -100.0f, true},
        {0.84f, {8.0f, 0.0f, 0.0f}, false, 8.0f, false},
        {0.9f, {8.0f, 0.0f, 0.0f}, false, 8.0f, false},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(testing::Message() << f.share << " at " << f.velocity.x);
        character->world.matrix.SetRow(3, {0.0f, -f.share * rope->length, 0.0f});
        character->physics->velocity = f.velocity;
        EXPECT_FALSE(rope->Update());
        EXPECT_EQ(rope->swinging, f.swinging);
        EXPECT_NEAR(character->physics->velocity.x, f.speed, 1e-4f);
        EXPECT_NEAR(character->physics->velocity.y, f.boosted ? 0.0f : f.velocity.y, 1e-6f);
        EXPECT_EQ(character->physics->velocity.z, f.velocity.z);
    }
    // On the origin nothing is told apart: the velocity stays.
    character->world.matrix.SetRow(3, ZeroVector);
    character->physics->velocity = {9.0f, 1.0f, 0.0f};
    rope->Update();
    EXPECT_EQ(character->physics->velocity.x, 9.0f);
    EXPECT_EQ(character->physics->velocity.y, 1.0f);
    rope->rider = nullptr;
}

TEST_F(RopeTest, TheCharacterEnteringTheSensorIsAimedAtAndGrabbed) {
    Rope* rope = AddRope(false);
    WobbleTot* character = AddCharacter({3.0f, 0.0f, 0.0f});
    Node* other = AddBall({3.0f, 0.0f, 0.0f}, 0.25f, 1.0f);
    // The message is answered with 1 for any body, but a plain ball is not caught.
    EXPECT_EQ(Send(rope, MessageIds::kSensorEnter, other), 1);
    EXPECT_EQ(rope->rider, nullptr);

    EXPECT_EQ(Send(rope, MessageIds::kSensorEnter, character), 1);
    ASSERT_EQ(rope->Segments().BoneCount(), 12);
    EXPECT_EQ(rope->rider, character);
    // Aimed at the character, the chain ends at x = 4.167, which is 1.167 from where it stands at
    // 3; that still counts as near the end, so it is glued to the last segment.
    EXPECT_EQ(rope->riderGlue->b, rope->Segments().GetBone(11));
    // The chain runs along the anchor's -y, now towards the character.
    const Vector down = rope->Segments().GetBone(0)->LocalMatrix().Row(1);
    EXPECT_NEAR(down.x, -1.0f, 1e-5f);
    EXPECT_NEAR(down.y, 0.0f, 1e-5f);
    rope->ReleaseRider(0);

    // Without a chain there is nothing to aim or hang from.
    Rope* bare = AddRope(false);
    bare->width = 0.0f;
    EXPECT_EQ(Send(bare, MessageIds::kSensorEnter, character), 0);
    EXPECT_EQ(bare->Grab(character, bare), 0);
    EXPECT_EQ(bare->rider, nullptr);
}

TEST_F(RopeTest, ClearingOrRetryingTheHoleLetsTheRiderGo) {
    for (const int32_t kind : {2, 20}) {
        SCOPED_TRACE(kind);
        Rope* rope = AddRope();
        Node* character = AddBall({0.0f, -1.0f, 0.0f}, 0.25f, 1.0f);
        ASSERT_EQ(rope->Grab(character, rope->Segments().GetBone(3)), 1);
        // Read before the clock moves on, so that a block left alone can be told from one set
        // anew.
        const int32_t blocked = rope->ropeContactsBlockedUntil;
        EngineClock()->Time += 100;
        Send(rope, kind);
        EXPECT_EQ(rope->rider, nullptr);
        EXPECT_EQ(rope->riderGlue->a, nullptr);
        EXPECT_EQ(Pending().Target(), nullptr);
        // Unlike ReleaseRider(0), these messages set no delay: the rope may be grabbed again at
        // once. Kind 20 also blocks rope contacts for 1500 ms, while kind 2 leaves that time as it
        // was.
        EXPECT_EQ(rope->grabAllowedAt, EngineClock()->Time);
        EXPECT_EQ(rope->ropeContactsBlockedUntil, kind == 20 ? EngineClock()->Time + 1500 : blocked);
    }
}

TEST_F(RopeTest, ACopyKeepsEveryMeasureOfItsSourceTheFrictionOfItsSegmentsAmongThem) {
    // The segments get a material only when a class of this name can be found, so one is provided
    // before Build; the last test shows the outcome without it.
    Class standIn("UberShader", sizeof(UberShader), UberShader::StaticClass(), &CreateInstanceOf<UberShader>, nullptr);
    Rope* rope = AddRope(false);
    rope->friction = 0.8f;
    rope->elasticity = 0.5f;
    rope->stiffness = 0.25f;
    rope->Build();
    const Substance* material = ObjectCast<Substance>(ShapeOf(rope->Segments().GetBone(1))->GetMaterial(0));
    ASSERT_NE(material, nullptr);
    EXPECT_FLOAT_EQ(material->friction, 0.8f);

    const Ref<Rope> twin = static_cast<Rope*>(Rope::StaticClass()->GetCopy()(rope));
    EXPECT_EQ(twin->friction, 0.8f);
    EXPECT_EQ(twin->length, 5.0f);
    EXPECT_EQ(twin->width, 0.3f);
    EXPECT_EQ(twin->mass, 1.0f);
    EXPECT_EQ(twin->elasticity, 0.5f);
    EXPECT_EQ(twin->stiffness, 0.25f);
    // The owner must point to the copy itself; taken over from the source, it would tie the twin
    // to another rope.
    EXPECT_EQ(twin->owner, twin.Get());
    // The chain is not copied. The twin starts without bones and builds its own from the copied
    // measures.
    EXPECT_EQ(twin->Segments().BoneCount(), 0);
    EXPECT_EQ(twin->SpareSphere().sphereRadius, 5.0f);
    twin->Build();
    const Substance* copied = ObjectCast<Substance>(ShapeOf(twin->Segments().GetBone(1))->GetMaterial(0));
    ASSERT_NE(copied, nullptr);
    EXPECT_FLOAT_EQ(copied->friction, 0.8f);
}

TEST_F(RopeTest, WithoutAMaterialClassTheSegmentsHaveNoMaterial) {
    Rope* rope = AddRope(false);
    rope->friction = 0.8f;
    rope->Build();
    // The missing class is no error: the chain is built as usual and its shared sphere has an
    // empty material slot.
    EXPECT_EQ(ShapeOf(rope->Segments().GetBone(1))->GetMaterial(0), nullptr);
}
