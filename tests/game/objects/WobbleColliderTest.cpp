// The game's contact rules: the character's one-sided parts, plain
// frictional records that turn with their ends, and normals in the plane.
#include "WobbleWorldTesting.h"
#include "game/objects/Rope.h"
#include "scene/Message.h"

namespace {

const Vector kUp = {0.0f, 1.0f, 0.0f};

// Adds character parts to the world fixture. AddPart returns a plain pointer after its own Ref has
// gone, so the node lives on through its parent and must not be used once the character lets it
// go.
class WobbleColliderTest : public WobbleWorldTest {
protected:
    // A part of the character with a body of its own, at its centre.
    Node* AddPart(WobbleTot* character) {
        const Ref<Node> part = new Node();
        part->SetParent(character, ParentMode::kKeepLocal, nullptr);
        part->AddComponent(new L2dRigidBody(), true);
        return part.Get();
    }
};

}  // namespace

TEST_F(WobbleColliderTest, NormalsAreMadeUnitInThePlaneOnly) {
    struct Case {
        Vector given;
        Vector kept;
    };
    // Only x and y are measured and scaled. (3, 4) has length 5 and becomes (0.6, 0.8). (0, 2, 5)
    // has length 2 in the plane, so y becomes 1 while z stays 5. (0, 0, 1) has no length in the
    // plane and is kept as given, since dividing by it would be meaningless.
    const Case cases[] = {{{3.0f, 4.0f, 0.0f}, {0.6f, 0.8f, 0.0f}},
                          {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}},
                          {{0.0f, 2.0f, 5.0f}, {0.0f, 1.0f, 5.0f}}};
    for (const Case& c : cases) {
        Node* a = AddNode(ZeroVector, 1.0f);
        // Added with 0, this node has no body of its own. The one on the other end is enough for a
        // contact to be made.
        Node* b = AddNode(ZeroVector, 0.0f);
        Report(a, b, ZeroVector, c.given);
        const L2dContact* contact = ContactOf(a);
        ASSERT_NE(contact, nullptr);
        const Vector n = contact->GetPoint(0)->normal;
        EXPECT_FLOAT_EQ(n.x, c.kept.x);
        EXPECT_FLOAT_EQ(n.y, c.kept.y);
        EXPECT_FLOAT_EQ(n.z, c.kept.z);
    }
}

TEST_F(WobbleColliderTest, APartOfTheCharacterMeetsOnlyWhatLiesOnItsOuterSide) {
    WobbleTot* character = AddCharacter({1.0f, 1.0f, 0.0f});
    struct Case {
        float along;
        bool partIsA;
        bool kept;
    };
    // The side depends on which end the part is. As B it drops a point too far back along the
    // normal, at -0.25, but keeps -0.15 and 0.25. As A the test is mirrored: 0.25 is dropped, 0.15
    // and -0.25 are kept. The limit therefore lies between 0.15 and 0.25 from the centre.
    const Case cases[] = {{-0.25f, false, false}, {-0.15f, false, true}, {0.25f, true, false},
                          {0.15f, true, true},    {-0.25f, true, true},  {0.25f, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.along << (c.partIsA ? " part A" : " part B"));
        Node* part = AddPart(character);
        // Fresh scenery for each case, so a contact kept by an earlier case cannot be mistaken for
        // this one's.
        Node* scenery = AddNode(ZeroVector, 1.0f);
        const Vector point = {1.0f + c.along, 1.0f, 0.0f};
        const Vector normal = {1.0f, 0.0f, 0.0f};
        if (c.partIsA) {
            Report(part, scenery, point, normal);
        } else {
            Report(scenery, part, point, normal);
        }
        EXPECT_EQ(ContactOf(scenery) != nullptr, c.kept);
    }
    // The character's own body is never filtered, from either side.
    Node* scenery = AddNode(ZeroVector, 1.0f);
    // The points in both reports lie a full unit from the centre, on the side where a part would
    // be refused: behind it as B, ahead of it as A.
    Report(scenery, character, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    EXPECT_NE(ContactOf(scenery), nullptr);
    Node* other = AddNode(ZeroVector, 1.0f);
    Report(character, other, {2.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    EXPECT_NE(ContactOf(other), nullptr);
}

TEST_F(WobbleColliderTest, TwoCharactersMakeAnOrdinaryContact) {
    WobbleTot* first = AddCharacter(ZeroVector);
    Node* firstPart = AddPart(first);
    const Ref<WobbleTot> second = new WobbleTot(game.Get(), Ref<Node>(new Node()).Get());
    second->local.SetRow(3, {5.0f, 0.0f, 0.0f});
    world->AddKid(second, ParentMode::kKeepLocal, nullptr, true);
    Node* secondPart = AddPart(second);
    // Far behind both parts' sides, and still a contact.
    Report(firstPart, secondPart, {-3.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    EXPECT_NE(ContactOf(firstPart), nullptr);
    // The character was put into the fixture's world by hand, so the test takes it out again
    // before its own Ref goes.
    second->SetParent(nullptr, ParentMode::kKeepWorld, nullptr);
}

TEST_F(WobbleColliderTest, APointIsAPlainFrictionalTouchWithoutBounceOrCarriedForces) {
    const Ref<Substance> half = new Substance();
    half->friction = 0.5f;
    // Full bounciness on both sides makes the zero bounce below telling: it is not simply the
    // product of two zeros.
    half->bounciness = 1.0f;
    Node* a = AddNode(ZeroVector, 1.0f);
    Node* b = AddNode(ZeroVector, 1.0f);
    Report(a, b, ZeroVector, kUp, half.Get(), half.Get());
    L2dContact* contact = ContactOf(a);
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact, ContactOf(b));
    EXPECT_EQ(contact->a, a);
    // A record met in the current step is stamped one past the solver's clock, which is how it is
    // told apart from one left over from an earlier step.
    EXPECT_EQ(contact->stamp, solver->clock + 1);
    EXPECT_EQ(contact->state, ContactState::kTouching);
    EXPECT_EQ(contact->previous, 0);
    EXPECT_NE(a->physics->physicsFlags & PhysicsFlag::kAwake, 0u);
    EXPECT_NE(b->physics->physicsFlags & PhysicsFlag::kAwake, 0u);
    const ContactPoint& p = *contact->GetPoint(0);
    // The two frictions are multiplied: 0.5 times 0.5 gives 0.25, where an average would give 0.5.
    EXPECT_FLOAT_EQ(p.friction, 0.25f);
    EXPECT_EQ(p.options, ContactOption::kLinkedFriction | ContactOption::kFrictionSoftness);
    EXPECT_FLOAT_EQ(p.frictionSoftness, 0.02f);
    EXPECT_FLOAT_EQ(p.bounceThreshold, 0.1f);
    EXPECT_EQ(p.bounce, 0.0f);
    EXPECT_EQ(p.normalSoftness, 0.0f);
    EXPECT_EQ(p.normalForce, 0.0f);
    EXPECT_EQ(p.frictionForce, 0.0f);

    // Two ends without a body make no record: none is taken from the pool.
    contact->Expire(true);
    Node* bare = AddNode(ZeroVector, 0.0f);
    Node* other = AddNode(ZeroVector, 0.0f);
    const int32_t released = L2dContact::ReleasedCount();
    // The pool must hold at least one record, the one just expired. With an empty pool the count
    // could not drop, and the comparison below would pass without proving anything.
    ASSERT_GT(released, 0);
    Report(bare, other, ZeroVector, kUp);
    EXPECT_EQ(L2dContact::ReleasedCount(), released);
}

TEST_F(WobbleColliderTest, ARecordMetFromTheOtherSideTurnsRound) {
    Node* a = AddNode(ZeroVector, 1.0f);
    Node* b = AddNode(ZeroVector, 1.0f);
    const Vector n = {0.0f, 1.0f, 0.0f};
    Report(a, b, ZeroVector, n);
    Report(a, b, {0.5f, 0.0f, 0.0f}, n);
    L2dContact* contact = ContactOf(a);
    ASSERT_NE(contact, nullptr);
    // Above, below and the report marks are relative to the ends, so they are set here to show
    // whether they change sides when a and b swap.
    contact->state |= ContactState::kAbove | ContactState::kReportA;
    contact->previous = ContactState::kTouching | ContactState::kBelow;
    for (int32_t i = 0; i < 2; ++i) {
        const_cast<ContactPoint*>(contact->GetPoint(i))->surfaceSpeed = 2.0f;
    }

    // In the same step: everything found so far turns with the ends.
    Report(b, a, {0.0f, 0.1f, 0.0f}, {0.0f, -1.0f, 0.0f});
    EXPECT_EQ(contact->a, b);
    EXPECT_EQ(contact->b, a);
    EXPECT_EQ(contact->state, ContactState::kTouching | ContactState::kBelow | ContactState::kReportB);
    EXPECT_EQ(contact->previous, ContactState::kTouching | ContactState::kAbove);
    ASSERT_EQ(contact->PointCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(contact->GetPoint(i)->normal.y, -1.0f);
    }
    EXPECT_FLOAT_EQ(contact->GetPoint(0)->surfaceSpeed, -2.0f);
    EXPECT_FLOAT_EQ(contact->GetPoint(1)->surfaceSpeed, -2.0f);
    EXPECT_FLOAT_EQ(contact->GetPoint(1)->position.x, 0.5f);

    // In a later step only the previous state turns, and the points go.
    solver->clock += 16;
    contact->state = ContactState::kTouching | ContactState::kAbove | ContactState::kReportA;
    contact->previous = ContactState::kTouching | ContactState::kAbove | ContactState::kReportA;
    Report(a, b, {0.2f, 0.0f, 0.0f}, n);
    EXPECT_EQ(contact->a, a);
    // Here kAbove turns into kBelow but kReportA stays, unlike within one step, where it became
    // kReportB.
    EXPECT_EQ(contact->previous, ContactState::kTouching | ContactState::kBelow | ContactState::kReportA);
    EXPECT_EQ(contact->state, ContactState::kTouching | ContactState::kReportA);
    ASSERT_EQ(contact->PointCount(), 1);
    EXPECT_FLOAT_EQ(contact->GetPoint(0)->position.x, 0.2f);
    EXPECT_EQ(contact->stamp, solver->clock + 1);
}

TEST_F(WobbleColliderTest, TwoRopesPassThroughEachOtherForAWhileAfterARetry) {
    Ref<Rope> ropes[2] = {new Rope(), new Rope()};
    for (Ref<Rope>& rope : ropes) {
        rope->length = 2.0f;
        rope->width = 0.5f;
        rope->mass = 1.0f;
        world->AddKid(rope, ParentMode::kKeepLocal, nullptr, true);
        rope->Build();
    }
    Node* first = ropes[0]->Segments().GetBone(1);
    Node* second = ropes[1]->Segments().GetBone(1);
    // Without a body there might be no contact anyway, and the checks for none below would say
    // nothing about the ropes.
    ASSERT_NE(first->physics, nullptr);
    Message retry(20, nullptr, ropes[0].Get());
    retry.Send();
    // Read after the message is sent, as the time without contacts is counted from there. It
    // covers 0 to 1499 and is over at 1500.
    const int32_t start = EngineClock()->Time;
    for (const int32_t at : {0, 1499}) {
        EngineClock()->Time = start + at;
        Report(first, second, ZeroVector, kUp);
        EXPECT_EQ(ContactOf(first), nullptr) << at;
    }
    // The block is the first rope's: the other one never had it.
    Report(second, first, ZeroVector, kUp);
    EXPECT_NE(ContactOf(first), nullptr);
    // Removes the record just made, so the last check can only be met by a new contact and not by
    // this one.
    ContactOf(first)->Expire(true);
    EngineClock()->Time = start + 1500;
    Report(first, second, ZeroVector, kUp);
    EXPECT_NE(ContactOf(first), nullptr);
    for (Ref<Rope>& rope : ropes) {
        rope->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    }
}
