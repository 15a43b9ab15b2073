/*
 * Tests how a bumper kicks whatever touches it and how a block disappears when the character does.
 * Tell wraps a contact in a message and hands it straight to the receiver, and the tests then read
 * the body's velocity, the contact's state, the probe's record and the node's parent. SetUp places
 * the bumper and the ball in the world, and the tests that reuse the ball's body set its velocity
 * again before each message, since a kick changes it.
 */
#include <cmath>
#include <string>
#include <vector>

#include "PlayfieldTesting.h"
#include "game/objects/Bumper.h"
#include "game/objects/Destructablock.h"
#include "scene/Message.h"

// A bumper of Power 10 with a probe of what it plays, and a ball with a body
// beside it, both in the world.
class BumperTest : public PlayfieldTest {
protected:
    void SetUp() override {
        PlayfieldTest::SetUp();
        bumper = new Bumper();
        probe = new PlayProbe();
        bumper->AddComponent(probe.Get(), true);
        Place(bumper.Get(), 0.0f, 0.0f);
        ballBody = BodyAt(0.0f, 1.0f);
        ball = ballBody->owner;
    }
    void TearDown() override {
        // The test's own references are dropped before the base fixture takes down the world they
        // were placed in.
        bumper = nullptr;
        probe = nullptr;
        PlayfieldTest::TearDown();
    }

    // The contact's message to the receiver about the subject.
    static int32_t Tell(Node* receiver, Node* subject, int32_t kind, Contact* contact) {
        // Subject and receiver are given separately from the contact's two nodes, so a test can
        // put the bumper on either side of the contact.
        ContactMessage message(kind, subject, receiver, contact);
        return receiver->Receive(&message);
    }

    Ref<Bumper> bumper;
    Ref<PlayProbe> probe;
    // Plain pointers to the body and to the node that owns it. They rely on the world to keep both
    // alive.
    ForceProbe* ballBody = nullptr;
    Node* ball = nullptr;
};

TEST_F(BumperTest, AContactThatBeginsKicksAlongTheNormalAndAsksForReportsOnTheBumpersSide) {
    struct Case {
        const char* name;
        bool ballFirst;
        Vector normal;
        int32_t points;
        Vector after;
    };
    // The speed along the normal is replaced by 10 and the rest is kept. For the slanted case, (3,
    // -4) on (0.6, 0.8) gives 1.8 - 3.2 = -1.4, so 11.4 along the normal is added: (3 + 6.84, -4 +
    // 9.12) = (9.84, 5.12).
    const Case cases[] = {
        {"ball first", true, {0.0f, 1.0f, 0.0f}, 1, {3.0f, 10.0f, 0.0f}},
        // The normal points the first node's way: turned for the second.
        {"ball second", false, {0.0f, -1.0f, 0.0f}, 1, {3.0f, 10.0f, 0.0f}},
        {"slanted", true, {0.6f, 0.8f, 0.0f}, 1, {9.84f, 5.12f, 0.0f}},
        // Coincident spheres: no direction, no kick, no NaN.
        {"zero normal", true, {0.0f, 0.0f, 0.0f}, 1, {3.0f, -4.0f, 0.0f}},
        {"no points", true, {0.0f, 1.0f, 0.0f}, 0, {3.0f, -4.0f, 0.0f}},
    };
    const int32_t kinds[] = {MessageIds::kTouching, MessageIds::kAbove, MessageIds::kBelow};
    for (const Case& c : cases) {
        for (const int32_t kind : kinds) {
            SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(kind));
            probe->heard.clear();
            ballBody->velocity = {3.0f, -4.0f, 0.0f};
            ballBody->spin = {0.0f, 0.0f, 2.0f};
            const Ref<PointContact> contact = c.ballFirst ? new PointContact(ball, bumper.Get(), c.normal, c.points)
                                                          : new PointContact(bumper.Get(), ball, c.normal, c.points);
            EXPECT_EQ(Tell(bumper.Get(), ball, kind, contact.Get()), 1);
            EXPECT_NEAR(ballBody->velocity.x, c.after.x, 1e-5f);
            EXPECT_NEAR(ballBody->velocity.y, c.after.y, 1e-5f);
            EXPECT_EQ(ballBody->velocity.z, 0.0f);
            EXPECT_EQ(ballBody->spin.z, 2.0f);
            // The report is asked for on the side where the bumper stands: B when the ball is
            // first, A when the bumper is. It is set even in the cases that give no kick, and the
            // animation plays in them too.
            EXPECT_EQ(contact->state, c.ballFirst ? ContactState::kReportB : ContactState::kReportA);
            EXPECT_EQ(probe->heard, (std::vector<std::string>{"Stop Activate", "Play Activate 1"}));

            // Each report while the contact lasts kicks again, and only kicks.
            probe->heard.clear();
            // Cleared so that a report that asked again would show, and the velocity is put back
            // so that the second kick can be seen.
            contact->state = 0;
            ballBody->velocity = {3.0f, -4.0f, 0.0f};
            EXPECT_EQ(Tell(bumper.Get(), ball, kContactReport, contact.Get()), 1);
            EXPECT_NEAR(ballBody->velocity.y, c.after.y, 1e-5f);
            EXPECT_EQ(contact->state, 0);
            EXPECT_TRUE(probe->heard.empty());
        }
    }
}

TEST_F(BumperTest, PowerSetsTheSpeedAlongTheNormalWhateverItsLength) {
    bumper->power = 25.0f;
    // Long, short and slanted normals: the kick is Power along the unit one.
    const Vector normals[] = {{0.0f, 2.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, {1.2f, 1.6f, 0.0f}};
    // For (1.2, 1.6) the length is 2 and the unit (0.6, 0.8). The speed along it goes from 0.6 +
    // 5.6 = 6.2 to 25, while the speed across, -0.8 + 4.2 = 3.4, is kept. A normal used without
    // scaling would double the kick.
    for (const Vector& n : normals) {
        SCOPED_TRACE(testing::Message() << n.x << ", " << n.y);
        ballBody->velocity = {1.0f, 7.0f, 0.0f};
        const Ref<PointContact> contact = new PointContact(ball, bumper.Get(), n, 1);
        Tell(bumper.Get(), ball, MessageIds::kTouching, contact.Get());
        const float length = std::sqrt(n.Dot(n));
        const Vector unit = n * (1.0f / length);
        const Vector across = {-unit.y, unit.x, 0.0f};
        EXPECT_NEAR(ballBody->velocity.Dot(unit), 25.0f, 1e-4f);
        const Vector before = {1.0f, 7.0f, 0.0f};
        EXPECT_NEAR(ballBody->velocity.Dot(across), before.Dot(across), 1e-4f);
    }
}

TEST_F(BumperTest, APartOfTheCharacterKicksTheCharactersBody) {
    WobbleTot* tot = MakeCharacter(5.0f, 0.0f);
    Node* limb = ObjectCast<Node>(tot->FindComponentByName(String::Wrap("Limb")));
    ASSERT_NE(limb, nullptr);
    ASSERT_NE(tot->physics, nullptr);
    // The test means something only if the two bodies differ. With a shared one, a kick to the
    // limb would look like a kick to the character.
    ASSERT_NE(limb->physics, tot->physics);
    tot->physics->velocity = ZeroVector;
    limb->physics->velocity = ZeroVector;
    const Ref<PointContact> contact = new PointContact(limb, bumper.Get(), {1.0f, 0.0f, 0.0f}, 1);
    EXPECT_EQ(Tell(bumper.Get(), limb, MessageIds::kTouching, contact.Get()), 1);
    EXPECT_FLOAT_EQ(tot->physics->velocity.x, 10.0f);
    EXPECT_EQ(limb->physics->velocity.x, 0.0f);
}

TEST_F(BumperTest, BumpersAndBlocksDropEveryOtherKindDeleteAndResizeIncluded) {
    const Ref<Destructablock> block = new Destructablock();
    Place(block.Get(), 4.0f, 0.0f);
    const Ref<PointContact> contact = new PointContact(ball, bumper.Get(), {0.0f, 1.0f, 0.0f}, 1);
    // Delete and resize are included because a node that handled them would leave the world or
    // change. Each kind is sent both as a plain message and with a contact, and must give 0 both
    // times.
    const int32_t kinds[] = {MessageIds::kStart, 2, MessageIds::kDelete, MessageIds::kResize, 20, ~MessageIds::kAction};
    for (Node* node : {static_cast<Node*>(bumper.Get()), static_cast<Node*>(block.Get())}) {
        for (const int32_t kind : kinds) {
            SCOPED_TRACE(Text(node->GetName()) + " kind " + std::to_string(kind));
            ballBody->velocity = {3.0f, -4.0f, 0.0f};
            Message message(kind, node, node);
            EXPECT_EQ(node->Receive(&message), 0);
            EXPECT_EQ(Tell(node, ball, kind, contact.Get()), 0);
            EXPECT_EQ(node->GetParent(), world.Get());
            EXPECT_EQ(ballBody->velocity.y, -4.0f);
        }
    }
    EXPECT_TRUE(probe->heard.empty());
}

TEST_F(BumperTest, ABlockVanishesAtTheCharactersFirstContactAndStaysForAnyOther) {
    WobbleTot* tot = MakeCharacter(5.0f, 0.0f);
    const int32_t kinds[] = {MessageIds::kTouching, MessageIds::kAbove, MessageIds::kBelow};
    for (const int32_t kind : kinds) {
        SCOPED_TRACE(kind);
        // Held by the test as well as the world, so that a block gone at
        // the wrong contact fails the assertions rather than being read
        // after it is freed.
        const Ref<Destructablock> block = new Destructablock();
        Place(block.Get(), 4.0f, 0.0f);
        const Ref<PointContact> byBall = new PointContact(ball, block.Get(), {0.0f, 1.0f, 0.0f}, 1);
        // The ball's contact is taken, giving 1, but does not remove the block. A later report of
        // it is not handled and gives 0.
        EXPECT_EQ(Tell(block.Get(), ball, kind, byBall.Get()), 1);
        EXPECT_EQ(Tell(block.Get(), ball, kContactReport, byBall.Get()), 0);
        ASSERT_EQ(block->GetParent(), world.Get());
        const Ref<PointContact> byTot = new PointContact(tot, block.Get(), {0.0f, 1.0f, 0.0f}, 1);
        // Read after the block is placed and just before the character's contact, so the drop by
        // one can be due to the block alone.
        const int32_t kept = world->KidCount();
        EXPECT_EQ(Tell(block.Get(), tot, kind, byTot.Get()), 1);
        EXPECT_EQ(world->KidCount(), kept - 1);
        EXPECT_EQ(block->GetParent(), nullptr);
    }
}
