/*
 * Runs an animator frame by frame and checks where the node ends up, which plays hold their
 * channels and who is told of their end. Tick moves the engine clock and then calls ModifyNode, so
 * positions can be worked out from keys 100 ms apart. Tests add their animations before Attach,
 * because attaching starts those named Idle; other names need Play. When a body carries the node,
 * ModifyNode returns false and ModifyBody puts the step into the body's scoot and turn instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../NodeTesting.h"
#include "animation/NodeAnimator.h"
#include "core/CosineTable.h"
#include "object/Clock.h"
#include "scene/Message.h"
#include "scene/Motion.h"
#include "scene/Physics.h"

namespace {

// Hears end messages, and may play again from its handler.
class Listener : public Object {
public:
    int32_t Receive(Message* message) override {
        ids.push_back(message->id);
        UberMessage* uber = dynamic_cast<UberMessage*>(message);
        // A message of another kind carries no arguments and is noted as -1, so both lists stay
        // the same length.
        args.push_back(uber ? uber->GetInt(0) : -1);
        if (replay) {
            // Plays again from inside the animator's own advance, the case where a record must not
            // be removed after its handler has restarted it.
            replay->Play(replayId, 1.0f, this);
        }
        return 1;
    }
    std::vector<int32_t> ids;
    std::vector<int32_t> args;
    // A plain pointer: a record holds its recipient, so a counted one here would make listener and
    // animator keep each other alive. Null means the listener only listens.
    NodeAnimator* replay = nullptr;
    Signal replayId;
};

// Counts the moves its node tells its parts of.
class MoveCount : public Component {
public:
    // Other kinds of change also arrive here; only kind 1 is counted.
    void TransformChanged(Component*, int32_t kind) override { moves += kind == 1 ? 1 : 0; }
    int32_t moves = 0;
};

class Playback : public ::testing::Test {
protected:
    void SetUp() override {
        // Nodes turn through the cosine table.
        InitCosineTable();
        saved = EngineClock()->Time;
        node = MakeNode("Actor");
        animator = new NodeAnimator();
    }
    void TearDown() override {
        animator = nullptr;
        node = nullptr;
        EngineClock()->Time = saved;
    }

    // Keys of the given positions every 100 ms, on the channel bits.
    NodeAnimation* Add(const char* id, int32_t channels, int32_t priority, std::vector<Vector> positions,
                       AnimationType type = AnimationType::kRelative) {
        NodeAnimation* a = animator->AddAnimation();
        a->id = Signal(id);
        a->channels = channels;
        a->priority = priority;
        a->type = type;
        a->SetChannels(static_cast<int32_t>(positions.size()), NodeAnimation::kPosition, nullptr);
        for (size_t i = 0; i < positions.size(); ++i) {
            a->keys.SetDuration(static_cast<int32_t>(i), 100);
            a->SetPosition(static_cast<int32_t>(i), positions[i]);
        }
        return a;
    }
    // Absolute keys of the positions, each turned about z by 0.3 more than
    // the one before it.
    NodeAnimation* AddTurning(std::vector<Vector> positions) {
        NodeAnimation* a = Add("Idle", 1, 0, positions, AnimationType::kAbsolute);
        // Adding rotation changes the layout, but the positions just set are held by both layouts
        // and carry over.
        a->SetChannels(a->keys.KeyCount(), NodeAnimation::kPosition | NodeAnimation::kRotation, nullptr);
        for (int32_t k = 0; k < a->keys.KeyCount(); ++k) {
            a->SetRotation(k, Turn(0.3f * static_cast<float>(k)));
        }
        return a;
    }
    static Quaternion Turn(float radians) {
        // A quaternion holds the half angle: a turn of 0.3 about z is (0, 0, sin 0.15, cos 0.15).
        return {0.0f, 0.0f, std::sin(radians / 2.0f), std::cos(radians / 2.0f)};
    }
    // Ticks until the play stands exactly on a key other than the first.
    int32_t TickToAKey(const NodeAnimation* a) {
        // Forty ticks of 5 ms cover 200 ms, enough to pass through both steps of a three-key
        // animation. Without a match the result is -1, which callers rule out by asking for more
        // than 0.
        for (int32_t i = 0; i < 40; ++i) {
            Tick(5);
            const AnimationSampler& s = animator->Record(0).sampler;
            for (int32_t k = 1; k < a->keys.KeyCount(); ++k) {
                // A fraction of 0 means that nothing of the next key is mixed in. The 4 steps over
                // the duration at the front of each key to the values that the sampler points at.
                if (s.fraction == 0.0f && s.From() == a->keys.Key(k) + 4) {
                    return k;
                }
            }
        }
        return -1;
    }
    // The local rotation is the key's to rounding (the angle grid a turn
    // once went through is 1e-4 wide), the position exactly the key's.
    static void ExpectPlacedAt(const Matrix& local, const Quaternion& q, const Vector& p) {
        Matrix expected = IdentityMatrix;
        q.ToMatrix(expected);
        for (int32_t r = 0; r < 3; ++r) {
            for (int32_t c = 0; c < 3; ++c) {
                EXPECT_NEAR(local(r, c), expected(r, c), 1e-6f) << r << "," << c;
            }
        }
        EXPECT_EQ(local.Row(3).x, p.x);
        EXPECT_EQ(local.Row(3).y, p.y);
        EXPECT_EQ(local.Row(3).z, p.z);
    }
    void Attach() { node->AddComponent(animator.Get(), true); }
    // One frame later by ms, drawn.
    bool Tick(int32_t ms) {
        EngineClock()->Time += ms;
        // The result is passed on because it tells who moves the node: false when a body is to
        // take the motion.
        return animator->ModifyNode(node.Get());
    }
    Vector At() const { return node->WorldPosition(); }

    int32_t saved = 0;
    Ref<Node> node;
    Ref<NodeAnimator> animator;
};

}  // namespace

TEST_F(Playback, PriorityDecidesOnSharedChannels) {
    Add("Idle", 1, 0, {ZeroVector, ZeroVector});
    Add("Run", 1, 1, {ZeroVector, ZeroVector});
    Attach();
    EXPECT_TRUE(animator->IsPlaying(Signal("Idle")));
    EXPECT_TRUE(animator->Play(Signal("Run"), 1.0f, nullptr));
    // Both animations use channel bit 1, so the higher priority takes it and the Idle record goes.
    EXPECT_FALSE(animator->IsPlaying(Signal("Idle")));
    EXPECT_TRUE(animator->IsPlaying(Signal("Run")));
    // The lower priority is turned away and the running play keeps its record. An unknown id is
    // refused as well.
    EXPECT_FALSE(animator->Play(Signal("Idle"), 1.0f, nullptr));
    EXPECT_EQ(animator->RecordCount(), 1);
    EXPECT_FALSE(animator->Play(Signal("Jump"), 1.0f, nullptr));
}

TEST_F(Playback, TheRecipientHearsTheEndOneAdvanceLater) {
    Add("Run", 1, 0, {ZeroVector, {1.0f, 0.0f, 0.0f}})->keys.loop = 2;
    Attach();
    Ref<Listener> listener = new Listener();
    const Signal run("Run");
    ASSERT_TRUE(animator->Play(run, 1.0f, listener.Get()));
    // The last key is reached after 100 ms, so 150 marks the record as finished, but the listener
    // hears nothing yet. The next advance sends the message and then removes the record.
    EXPECT_TRUE(Tick(150));
    EXPECT_TRUE(listener->ids.empty());
    EXPECT_EQ(animator->Record(0).finished, 1);
    Tick(10);
    ASSERT_EQ(listener->ids.size(), 1u);
    EXPECT_EQ(listener->ids[0], -16);
    // The message names the animation by the index of its signal.
    EXPECT_EQ(listener->args[0], run.index);
    EXPECT_FALSE(animator->IsPlaying(run));

    // Played again from the handler, the record stays and starts over.
    listener->replay = animator.Get();
    listener->replayId = run;
    animator->Play(run, 1.0f, listener.Get());
    Tick(150);
    Tick(10);
    EXPECT_EQ(listener->ids.size(), 2u);
    EXPECT_TRUE(animator->IsPlaying(run));
    // The handler's play reused the record and cleared its finished mark; otherwise it would end
    // again at once.
    EXPECT_EQ(animator->Record(0).finished, 0);
    // The record holds its recipient until it hears of the end.
    listener->replay = nullptr;
    // Only the record keeps the listener alive once the test's own reference is dropped, which
    // lowers the count by exactly one. The pointer is valid until the play ends and must not be
    // used after the last two ticks. Replay is cleared beforehand so that the handler does not
    // start the play again.
    Listener* bare = listener.Get();
    const int32_t held = bare->GetRefCount();
    listener = nullptr;
    EXPECT_EQ(bare->GetRefCount(), held - 1);
    Tick(150);
    Tick(10);
    EXPECT_FALSE(animator->IsPlaying(run));
}

TEST_F(Playback, StopTellsTheRecipientAndPlaysOn) {
    Add("Run", 1, 0, {ZeroVector, {1.0f, 0.0f, 0.0f}});
    Attach();
    Ref<Listener> listener = new Listener();
    animator->Play(Signal("Run"), 1.0f, listener.Get());
    animator->Stop(Signal("Run"));
    EXPECT_EQ(listener->ids.size(), 1u);
    // Stop sends the message at once but leaves the record in place; only StopAll clears it.
    EXPECT_TRUE(animator->IsPlaying(Signal("Run")));
    animator->StopAll();
    EXPECT_EQ(animator->RecordCount(), 0);
}

TEST_F(Playback, ABlendHoldsTheNodeStill) {
    for (AnimationType type : {AnimationType::kRelative, AnimationType::kAbsolute}) {
        SCOPED_TRACE(static_cast<int>(type));
        // Each type gets a new node and animator, so the position reached by the first pass cannot
        // affect the second.
        node = MakeNode("Actor");
        animator = new NodeAnimator();
        NodeAnimation* a = Add("Idle", 1, 0, {{1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}}, type);
        a->blendTime = 200;
        Attach();
        Tick(100);
        EXPECT_EQ(At().x, 0.0f);
        // 100 + 99 is one short of the blend time of 200. The next millisecond ends the blend, and
        // only then does the first key, at x = 1, take hold.
        Tick(99);
        EXPECT_EQ(At().x, 0.0f);
        Tick(1);
        EXPECT_EQ(At().x, 1.0f);
    }
}

TEST_F(Playback, AnAbsoluteKeyMovesTheNodeOnce) {
    Add("Idle", 1, 0, {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, AnimationType::kAbsolute);
    Attach();
    Tick(10);
    EXPECT_FLOAT_EQ(At().x, 1.0f);
    Tick(10);
    Tick(10);
    // If the key's position were added on each frame, x would be 3 after three ticks.
    EXPECT_FLOAT_EQ(At().x, 1.0f);
}

TEST_F(Playback, AnAbsoluteTurnLandsOnTheKeyTurn) {
    NodeAnimation* a = AddTurning({{1.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.0f}, {3.0f, 0.0f, 1.0f}});
    Attach();
    const int32_t k = TickToAKey(a);
    ASSERT_GT(k, 0);
    ExpectPlacedAt(node->LocalMatrix(), a->RotationAt(k), a->PositionAt(k));
    EXPECT_TRUE(node->IsLocalCurrent());
    // Without a parent, world and local must agree bit for bit, not merely within rounding.
    EXPECT_EQ(std::memcmp(node->WorldMatrix().m, node->LocalMatrix().m, sizeof(Matrix::m)), 0);
    // Set back to the start and then to the key's time, it stands there again.
    const int32_t keyTime = animator->GetTime(Signal("Idle"));
    // Setting the time places the node at once; no tick is needed before the check.
    animator->SetTime(Signal("Idle"), 0, false);
    ExpectPlacedAt(node->LocalMatrix(), a->RotationAt(0), a->PositionAt(0));
    animator->SetTime(Signal("Idle"), keyTime, false);
    ExpectPlacedAt(node->LocalMatrix(), a->RotationAt(k), a->PositionAt(k));
}

TEST_F(Playback, AnAbsolutePoseIsLocalUnderAParent) {
    Ref<Node> parent = MakeNode("Parent");
    const float placed[6] = {0.0f, 0.0f, 3.0f, 1.2f, 0.0f, 0.0f};
    parent->Move(placed, 1.0f, nullptr);
    parent->AddKid(node.Get(), ParentMode::kKeepLocal, nullptr, true);
    NodeAnimation* a = AddTurning({{1.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.0f}, {3.0f, 0.0f, 1.0f}});
    Attach();
    const int32_t k = TickToAKey(a);
    ASSERT_GT(k, 0);
    ExpectPlacedAt(node->LocalMatrix(), a->RotationAt(k), a->PositionAt(k));
    Matrix world = IdentityMatrix;
    // Positions sit in row 3, so the local matrix comes first and the parent's second.
    node->LocalMatrix().MultiplyAffine(parent->WorldMatrix(), world);
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_NEAR(node->WorldMatrix().m[i], world.m[i], 1e-6f) << i;
    }
    // The node belongs to the fixture and outlives this parent, so it is taken out before the
    // parent's reference ends.
    parent->RemoveKid(node.Get());
}

TEST_F(Playback, ABodyRootTakesAnAbsolutePlayAsMotion) {
    AddTurning({{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}});
    Ref<Physics> body = new Physics();
    body->owner = node.Get();
    body->Adopt(node.Get());
    Attach();
    // The node's own pass must leave the play alone, or the step would be made twice: once by the
    // node and once by the body.
    EXPECT_FALSE(Tick(100));
    EXPECT_TRUE(animator->ModifyBody(body.Get()));
    // Key 1 from where the node stands: a step of 1 along x and 0.3 about z,
    // the node itself left to the body. The turn is read off a slerp whose
    // sine comes from the cosine table (not quite unit length) and goes
    // through the angle grid: a few thousandths long.
    EXPECT_FLOAT_EQ(body->scoot.x, 1.0f);
    EXPECT_NEAR(body->turn.z, 0.3f, 3e-3f);
    EXPECT_EQ(At().x, 0.0f);
    EXPECT_EQ(node->WorldMatrix()(0, 1), 0.0f);
    // Undone in the reverse order of setting up, as the body goes at the end of the test while the
    // node lives until TearDown.
    node->RemoveComponent(animator.Get());
    body->Disown(node.Get());
    body->owner = nullptr;
}

TEST_F(Playback, APlacedNodeTellsItsPartsOncePerMove) {
    Add("Idle", 1, 0, {ZeroVector, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, AnimationType::kAbsolute);
    Ref<MoveCount> count = new MoveCount();
    node->AddComponent(count.Get(), true);
    Attach();
    Tick(50);
    Tick(50);
    // Two ticks of 50 take x from 0 to 0.5 and then to 1, which makes two moves.
    EXPECT_EQ(count->moves, 2);
    // Standing on two equal keys it does not move, and nothing is told.
    Tick(50);
    EXPECT_FLOAT_EQ(At().x, 1.0f);
    EXPECT_EQ(count->moves, 2);
}

TEST_F(Playback, PositionsAddAndTheLaterRotationWins) {
    const float quarter = std::sqrt(0.5f);
    NodeAnimation* a = Add("Idle", 1, 0, {ZeroVector, ZeroVector}, AnimationType::kAbsolute);
    // Same name but another channel bit, so both Idle animations start and neither displaces the
    // other.
    NodeAnimation* b = Add("Idle", 2, 0, {ZeroVector, ZeroVector}, AnimationType::kAbsolute);
    for (NodeAnimation* x : {a, b}) {
        x->SetChannels(2, NodeAnimation::kPosition | NodeAnimation::kRotation, nullptr);
        x->SetPosition(0, {1.0f, 0.0f, 0.0f});
        x->SetPosition(1, {1.0f, 0.0f, 0.0f});
    }
    for (int32_t k = 0; k < 2; ++k) {
        a->SetRotation(k, {quarter, 0.0f, 0.0f, quarter});
        b->SetRotation(k, {0.0f, 0.0f, quarter, quarter});
    }
    Attach();
    EXPECT_EQ(animator->RecordCount(), 2);
    Tick(10);
    // Each play adds its x of 1. Rotations are not combined in this way.
    EXPECT_FLOAT_EQ(At().x, 2.0f);
    const Matrix& world = node->WorldMatrix();
    // A quarter turn about z (the later record's), not about x.
    EXPECT_NEAR(std::fabs(world(0, 1)), 1.0f, 1e-5f);
    EXPECT_NEAR(world(2, 2), 1.0f, 1e-5f);
}

TEST_F(Playback, AKeyTurnedWhilePlayingTurnsTheNode) {
    NodeAnimation* a = Add("Idle", 1, 0, {ZeroVector, ZeroVector}, AnimationType::kAbsolute);
    a->SetChannels(2, NodeAnimation::kPosition | NodeAnimation::kRotation, nullptr);
    a->SetRotation(0, IdentityQuaternion);
    a->SetRotation(1, {0.0f, 0.0f, std::sin(0.3f), std::cos(0.3f)});
    Attach();
    // At 40 ms the play is between keys 0 and 1, and 10 ms later it is halfway between the same
    // two. Anything kept from that pair would still hold the old turn.
    Tick(40);
    // The key changes in place between two frames on the same pair of keys:
    // halfway to a turn of 1.2 radians about z is 0.6, not the 0.3 halfway
    // to the old key.
    a->SetRotation(1, {0.0f, 0.0f, std::sin(0.6f), std::cos(0.6f)});
    Tick(10);
    EXPECT_NEAR(std::fabs(node->WorldMatrix()(0, 1)), std::sin(0.6f), 2e-3f);
}

TEST_F(Playback, ResizeScalesByTheWholeFactor) {
    NodeAnimation* a = Add("Idle", 1, 0, {{1.0f, 2.0f, 3.0f}, {2.0f, 0.0f, 0.0f}});
    a->translation = {1.0f, 0.0f, 0.0f};
    // Copied before the resize so that both animators share one animation. Scaling must separate
    // them, or the copy would change size as well.
    Ref<NodeAnimator> sharing = ObjectCast<NodeAnimator>(NodeAnimator::CreateCopy(animator.Get()));
    Attach();
    UberMessage resize(MessageIds::kResize, nullptr, nullptr);
    const float factor = 2.7f;
    // The factor travels as the raw bits of a float, so it is copied bytewise; assigning it as a
    // number could convert it.
    std::memcpy(&resize.args[0], &factor, sizeof(factor));
    EXPECT_EQ(animator->Receive(&resize), 0);
    // Fetched only after the first resize, since that is when the animator gets animations of its
    // own.
    const NodeAnimation* mine = static_cast<NodeAnimation*>(animator->GetAnimation(0));
    const NodeAnimation* theirs = static_cast<NodeAnimation*>(sharing->GetAnimation(0));
    // Only the whole part of 2.7 counts: 3 * 2 = 6. The later factor of 0.5 becomes 0 and flattens
    // everything to 0.
    EXPECT_EQ(mine->PositionAt(0).z, 6.0f);
    EXPECT_EQ(mine->translation.x, 2.0f);
    EXPECT_EQ(theirs->PositionAt(0).z, 3.0f);
    EXPECT_EQ(theirs->translation.x, 1.0f);
    const float half = 0.5f;
    std::memcpy(&resize.args[0], &half, sizeof(half));
    animator->Receive(&resize);
    EXPECT_EQ(mine->PositionAt(0).z, 0.0f);
    EXPECT_EQ(theirs->PositionAt(0).z, 3.0f);
}

TEST_F(Playback, GetMotionGivesTheWholeRotationVector) {
    NodeAnimation* a = Add("Run", 1, 0, {ZeroVector, ZeroVector});
    const float quarter = std::sqrt(0.5f);
    a->rotation = {0.0f, 0.0f, quarter, quarter};
    a->translation = {0.0f, 0.0f, 5.0f};
    MotionDelta motion;
    ASSERT_TRUE(animator->GetMotion(Signal("Run"), motion));
    // The stored quaternion is a quarter turn about z, so its rotation vector is (0, 0, pi / 2).
    // Neither attaching nor playing is needed to ask for it.
    EXPECT_NEAR(motion.rotation.z, 1.5707963f, 1e-3f);
    EXPECT_NEAR(motion.rotation.x, 0.0f, 1e-6f);
    EXPECT_EQ(motion.translation.z, 5.0f);
    EXPECT_FALSE(animator->GetMotion(Signal("Idle"), motion));
}

TEST_F(Playback, TimesAndRemoval) {
    Add("Run", 1, 0, {ZeroVector, {1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}});
    Attach();
    animator->Play(Signal("Run"), 1.0f, nullptr);
    Tick(150);
    EXPECT_EQ(animator->GetTime(Signal("Run")), 150);
    animator->SetTime(Signal("Run"), 50, false);
    EXPECT_EQ(animator->GetTime(Signal("Run")), 50);
    // 50 ms lies halfway between x = 0 and x = 1, and the node follows the new time without a
    // tick.
    EXPECT_FLOAT_EQ(At().x, 0.5f);
    animator->Pause(Signal("Run"));
    Tick(50);
    // The clock moved on by 50 ms, but a paused play does not take it up.
    EXPECT_EQ(animator->GetTime(Signal("Run")), 50);
    animator->RemoveAnimation(Signal("Run"));
    EXPECT_EQ(animator->AnimationCount(), 0);
    // Removing the animation takes its running record along, and asking for the time of a missing
    // play yields 0.
    EXPECT_EQ(animator->RecordCount(), 0);
    EXPECT_EQ(animator->GetTime(Signal("Run")), 0);
}

TEST_F(Playback, ABodyTakesTheMotionInItsStep) {
    NodeAnimation* a = Add("Idle", 1, 0, {ZeroVector, {2.0f, 0.0f, 0.0f}}, AnimationType::kMotion);
    a->translation = {0.0f, 1.0f, 0.0f};
    Ref<Physics> body = new Physics();
    body->owner = node.Get();
    body->Adopt(node.Get());
    Attach();
    // The animator sits on the body too, which runs it in its step.
    EXPECT_TRUE(body->FindComponent(NodeAnimator::StaticClass()));
    EXPECT_FALSE(Tick(50));
    EXPECT_TRUE(animator->ModifyBody(body.Get()));
    // Halfway between the keys, x is half of 2. The step goes into the body, and the node stays at
    // 0.
    EXPECT_FLOAT_EQ(body->scoot.x, 1.0f);
    EXPECT_TRUE(body->HasPhysicsFlags(0x80));
    EXPECT_EQ(At().x, 0.0f);
    node->RemoveComponent(animator.Get());
    // Taking the animator off the node also takes it off the body that had adopted the node.
    EXPECT_FALSE(body->FindComponent(NodeAnimator::StaticClass()));
    body->Disown(node.Get());
    body->owner = nullptr;
}

TEST_F(Playback, ARelativePlayStartsFromWhereTheNodeStands) {
    const float there[6] = {5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    node->Move(there, 1.0f, nullptr);
    Add("Idle", 1, 0, {ZeroVector, {1.0f, 0.0f, 0.0f}});
    Attach();
    Tick(50);
    EXPECT_FLOAT_EQ(At().x, 5.5f);
    // Moved from outside, the play re-bases on the new place.
    node->Move(there, 1.0f, nullptr);
    // Move adds to the present place, so the node is now at 5.5 + 5 = 10.5. This call tells the
    // animator, and the next 25 ms add 0.25. Still based on the old start, the play would pull the
    // node back to 5.75.
    animator->TransformChanged(node.Get(), 0);
    Tick(25);
    EXPECT_FLOAT_EQ(At().x, 10.75f);
}
