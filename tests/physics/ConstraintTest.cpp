/*
 * Checks how constraints attach to nodes and how the bodies of those nodes list them. A constraint
 * holds two ends, a and b, and a node's governing body lists it while it is active. Giving a node
 * a body, taking the body away, changing an end or expiring the constraint must update those
 * lists. Joints and glue are set up through components, properties or SetEnd, while contacts get
 * both ends at once from LinkEnds and end by their stamp. Reference counts are compared before and
 * after, because nodes and constraints can keep each other alive.
 */
#include <vector>

#include "PhysicsTesting.h"
#include "physics/Contact.h"
#include "physics/Joints.h"
#include "physics/Support.h"
#include "object/Class.h"
#include "scene/Constraint.h"

namespace {

class ConstraintTest : public PhysicsTest {
protected:
    // A body of its own on a node.
    static RigidBody* Body(Node* node) {
        RigidBody* body = new RigidBody();
        // The node takes the body over, so the plain pointer returned here is good only while the
        // node keeps it. Tests that remove the body hold a Ref of their own.
        node->AddComponent(body, true);
        return body;
    }
    static bool Lists(const Physics* body, const Constraint* c) { return body->constraints.Find(const_cast<Constraint*>(c)) >= 0; }
};

TEST_F(ConstraintTest, ABallJointTiesANodeToWhereItStandsInItsParent) {
    Ref<Node> parent = MakeNode("parent");
    RigidBody* outer = Body(parent);
    Node* kid = MakeNode("kid", parent);
    kid->local.SetRow(3, {1.0f, 2.0f, 0.0f});
    // The joint takes its anchors from where the node stands when it is added, so the world
    // placement has to be brought up to date first.
    kid->RecomputeWorld();
    RigidBody* inner = Body(kid);
    Ref<BallJoint> joint = new BallJoint();
    kid->AddComponent(joint, true);
    EXPECT_EQ(joint->a, kid);
    EXPECT_EQ(joint->b, parent.Get());
    EXPECT_EQ(joint->anchor[0].x, 0.0f);
    // The kid stands at (1, 2, 0) in its parent, and the joint ties the kid's own origin to that
    // spot. This gives anchor[0] = (0, 0, 0) and anchor[1] = (1, 2, 0).
    EXPECT_EQ(joint->anchor[1].x, 1.0f);
    EXPECT_EQ(joint->anchor[1].y, 2.0f);
    EXPECT_TRUE(Lists(inner, joint));
    EXPECT_TRUE(Lists(outer, joint));
    EXPECT_EQ(outer->constraints.Count(), 1);

    // Elasticity 1 takes it out of both lists; less puts it back.
    Prop(joint, "Elasticity").SetReal(1.0f);
    EXPECT_FALSE(Lists(inner, joint));
    EXPECT_FALSE(Lists(outer, joint));
    // Leaving the bodies' lists does not detach the joint. Both nodes keep it as a component, and
    // this is how a lower elasticity can list it again.
    EXPECT_GE(parent->IndexOf(joint), 0);
    EXPECT_GE(kid->IndexOf(joint), 0);
    Prop(joint, "Elasticity").SetReal(0.5f);
    EXPECT_TRUE(Lists(inner, joint));
    EXPECT_TRUE(Lists(outer, joint));
    EXPECT_EQ(joint->elasticity, 0.5f);

    // Removing the joint from one node clears that end only. The parent still holds it until it is
    // removed there too.
    kid->RemoveComponent(joint);
    EXPECT_FALSE(Lists(inner, joint));
    EXPECT_EQ(joint->a, nullptr);
    parent->RemoveComponent(joint);
    EXPECT_TRUE(outer->constraints.IsEmpty());
    // Taking out the last constraint also frees the list's storage, so a body without constraints
    // keeps no buffer.
    EXPECT_EQ(outer->constraints.Capacity(), 0);
}

TEST_F(ConstraintTest, ElasticityAndStiffnessAreClamped) {
    struct Case {
        float written;
        float read;
    };
    const Case cases[] = {{1.2f, 1.0f}, {-0.3f, 0.0f}, {0.25f, 0.25f}, {2.0f, 1.0f}, {-1.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        Ref<SpringLoadedBallJoint> spring = new SpringLoadedBallJoint();
        Ref<Glue> glue = new Glue();
        Prop(spring, "Elasticity").SetReal(c.written);
        Prop(spring, "Stiffness").SetReal(c.written);
        Prop(glue, "Elasticity").SetReal(c.written);
        EXPECT_EQ(Prop(spring, "Elasticity").GetReal(), c.read);
        EXPECT_EQ(Prop(spring, "Stiffness").GetReal(), c.read);
        EXPECT_EQ(Prop(glue, "Elasticity").GetReal(), c.read);
        // The clamped value decides, not the written one: 1.2 is stored as 1 and makes the spring
        // inactive, while -0.3 is stored as 0 and leaves it active.
        EXPECT_EQ(spring->IsActive(), c.read < 1.0f);
    }
}

TEST_F(ConstraintTest, NodeAndAnchorHaveTwoElements) {
    Ref<Node> a = MakeNode("a");
    Ref<Node> b = MakeNode("b");
    Ref<Node> c = MakeNode("c");
    Ref<BallJoint> joint = new BallJoint();
    const Property nodes = Prop(joint, "Node");
    nodes.Child(0).SetObject(a);
    nodes.Child(1).SetObject(b);
    // Index 2 is past the end. The write must change nothing: the count stays 2, reading it back
    // gives null, and node c does not list the joint.
    nodes.Child(2).SetObject(c);
    EXPECT_EQ(joint->a, a.Get());
    EXPECT_EQ(joint->b, b.Get());
    EXPECT_EQ(nodes.Count(), 2);
    EXPECT_EQ(nodes.Child(1).GetObject(), b.Get());
    EXPECT_EQ(nodes.Child(2).GetObject(), nullptr);
    EXPECT_GE(a->IndexOf(joint), 0);
    EXPECT_LT(c->IndexOf(joint), 0);

    const Property anchors = Prop(joint, "Anchor");
    anchors.Child(1).SetVector({4.0f, 5.0f, 6.0f});
    anchors.Child(2).SetVector({7.0f, 8.0f, 9.0f});
    EXPECT_EQ(anchors.Count(), 2);
    EXPECT_EQ(anchors.Child(1).GetVector().y, 5.0f);
    // The write of (7, 8, 9) to the third element was dropped, so reading it gives zero and
    // anchor[1] keeps its own values.
    EXPECT_EQ(anchors.Child(2).GetVector().x, 0.0f);
    EXPECT_EQ(joint->anchor[1].z, 6.0f);

    // A new end: the old node drops the joint.
    nodes.Child(0).SetObject(c);
    EXPECT_LT(a->IndexOf(joint), 0);
    EXPECT_GE(c->IndexOf(joint), 0);
    joint->Expire(false);
    EXPECT_EQ(joint->a, nullptr);
    EXPECT_EQ(joint->b, nullptr);
    EXPECT_LT(b->IndexOf(joint), 0);
}

TEST_F(ConstraintTest, AConstraintOnABodilessNodeIsListedOnceABodyGovernsIt) {
    Ref<Node> node = MakeNode("node");
    Ref<Node> other = MakeNode("other");
    Ref<Glue> glue = new Glue();
    glue->SetEnd(0, node);
    glue->SetEnd(1, other);
    // Both ends were set while the node had no body, so gaining one has to pick up the constraints
    // already there. The Ref keeps the body alive after its removal, so that its list can still be
    // checked.
    Ref<RigidBody> body = Body(node);
    EXPECT_TRUE(Lists(body, glue));
    node->RemoveComponent(body);
    EXPECT_FALSE(Lists(body, glue));
}

TEST_F(ConstraintTest, AConstraintWithinOneBodyStaysWhenAnEndMovesToAnother) {
    Ref<Node> root = MakeNode("root");
    RigidBody* body = Body(root);
    Node* left = MakeNode("left", root);
    Node* right = MakeNode("right", root);
    Ref<Glue> glue = new Glue();
    glue->SetEnd(0, left);
    glue->SetEnd(1, right);
    // Both ends lie under the same body, yet it lists the glue once and not once per end.
    EXPECT_EQ(body->constraints.Count(), 1);
    // The right node now has a body of its own, which lists the glue. The root's body must keep it
    // as well, since the left end is still governed by it. Removing it there because one end left
    // would lose the other end.
    RigidBody* own = Body(right);
    EXPECT_TRUE(Lists(body, glue));
    EXPECT_TRUE(Lists(own, glue));
    glue->Expire(false);
    EXPECT_TRUE(body->constraints.IsEmpty());
    EXPECT_TRUE(own->constraints.IsEmpty());
}

class TestContact : public Contact {
public:
    int32_t PointCount() const override { return static_cast<int32_t>(points.size()); }
    // The pointer leads into the vector, so adding points afterwards can make it invalid.
    const ContactPoint* GetPoint(int32_t index) const override { return &points[static_cast<size_t>(index)]; }
    std::vector<ContactPoint> points;
};

TEST_F(ConstraintTest, TemporaryConstraintsExpireAfterTheirStamp) {
    Ref<Node> node = MakeNode("node");
    Ref<Node> loose = MakeNode("loose");
    RigidBody* body = Body(node);
    TestContact* contact = new TestContact();
    contact->stamp = 1000;
    EXPECT_FALSE(contact->HasExpired(1000));
    EXPECT_TRUE(contact->HasExpired(1001));
    contact->stamp = 0x7FFFFFFF;
    // The clock wraps: one past 0x7FFFFFFF is 0x80000000, a negative number. The contact still
    // counts as expired, so the test must go by the difference of 1. A plain signed comparison
    // would keep it alive.
    EXPECT_TRUE(contact->HasExpired(static_cast<int32_t>(0x80000000u)));

    const int32_t held = loose->GetRefCount();
    contact->LinkEnds(node, loose);
    EXPECT_TRUE(Lists(body, contact));
    // This end has no body to list the contact, and the contact holds a reference on the node
    // instead. It is given back when the contact expires.
    EXPECT_EQ(loose->GetRefCount(), held + 1);
    EXPECT_EQ(body->FindConstraint(ConstraintType::kContact, loose), contact);
    // Either end matches the node asked for, including the body's own owner.
    EXPECT_EQ(body->FindConstraint(ConstraintType::kContact, body->owner), contact);
    EXPECT_EQ(body->FindConstraint(ConstraintType::kGlue, nullptr), nullptr);
    // Expiring with recycling destroys it (ASan checks it is gone).
    body->ExpireConstraints(false, nullptr);
    EXPECT_TRUE(ConstraintListsChanged());
    EXPECT_TRUE(body->constraints.IsEmpty());
    EXPECT_EQ(loose->GetRefCount(), held);
}

// An end gives back the reference it took, also when its node gained a
// body in between.
TEST_F(ConstraintTest, ATemporaryEndReleasesWhatItHeld) {
    Ref<Node> loose = MakeNode("loose");
    Ref<Node> other = MakeNode("other");
    Ref<RigidBody> otherBody = Body(other);
    const int32_t held = loose->GetRefCount();
    Ref<TestContact> contact = new TestContact();
    contact->LinkEnds(other, loose);
    EXPECT_EQ(loose->GetRefCount(), held + 1);
    // The end was linked while this node had no body, and so took a reference. Expire has to go by
    // what was taken then. Judging by whether the node has a body now would leave the reference
    // held.
    Ref<RigidBody> body = Body(loose);
    contact->Expire(false);
    EXPECT_EQ(loose->GetRefCount(), held);
    EXPECT_TRUE(otherBody->constraints.IsEmpty());
    loose->RemoveComponent(body);
    other->RemoveComponent(otherBody);
}

TEST_F(ConstraintTest, ExpiringWithANodeDetachesItsJointsUnlessTemporalOnly) {
    Ref<Node> parent = MakeNode("parent");
    RigidBody* body = Body(parent);
    Node* kid = MakeNode("kid", parent);
    Body(kid);
    Ref<BallJoint> joint = new BallJoint();
    kid->AddComponent(joint, true);
    // With the first argument true only temporary constraints go, so the joint stays. With false
    // the joint lets go of the end at the kid and keeps the one at the parent.
    body->ExpireConstraints(true, kid);
    EXPECT_EQ(joint->a, kid);
    body->ExpireConstraints(false, kid);
    EXPECT_EQ(joint->a, nullptr);
    EXPECT_EQ(joint->b, parent.Get());
    parent->RemoveComponent(joint);
    kid->RemoveComponent(joint);
}

TEST_F(ConstraintTest, SupportIsAContactPushingAgainstTheDirection) {
    Ref<Node> node = MakeNode("node");
    Ref<Node> ground = MakeNode("ground");
    RigidBody* body = Body(node);
    Ref<TestContact> under = new TestContact();
    under->points.push_back({ZeroVector, {0.0f, 1.0f, 0.0f}, 0.0f, 0.0f});
    under->points.push_back({ZeroVector, {0.0f, 0.5f, 0.0f}, 0.0f, 0.0f});
    under->LinkEnds(node, ground);
    Ref<TestContact> over = new TestContact();
    // Stored toward the first node (the ground): toward the body it points
    // down.
    over->points.push_back({ZeroVector, {0.0f, 0.95f, 0.0f}, 0.0f, 0.0f});
    over->LinkEnds(ground, node);
    const Vector down = {0.0f, -1.0f, 0.0f};
    // A point supports when its normal, taken toward the body, has a dot product with the
    // direction below the limit. The normal (0, 1, 0) against down gives -1, which is below -0.5.
    EXPECT_TRUE(HasSupport(*body, down, -0.5f));
    EXPECT_EQ(FindSupport(*body, down, -0.5f), under.Get());
    EXPECT_EQ(FindSupport(*body, down, -0.5f), under.Get());
    // The comparison is strict: the best point gives exactly -1, which is not below -1.
    EXPECT_FALSE(HasSupport(*body, down, -1.0f));
    EXPECT_EQ(FindSupport(*body, down, -1.0f), nullptr);
    const Vector up = {0.0f, 1.0f, 0.0f};
    // The body is the second end here, so the stored normal is turned to (0, -0.95, 0). Against up
    // that gives -0.95, below -0.5. Without the turn this contact would pass for support from
    // below.
    EXPECT_EQ(FindSupport(*body, up, -0.5f), over.Get());
    under->Expire(false);
    over->Expire(false);
    EXPECT_FALSE(HasSupport(*body, down, 0.0f));
}

// The solver's joints are the ones that copy; this one stands in for them.
class CopyableJoint : public BallJoint {
public:
    static Class* StaticClass() {
        return ClassRecordOf<CopyableJoint>("CopyableJoint", BallJoint::StaticClass(), &CreateInstanceOf<CopyableJoint>,
                                            &CopyInstanceOf<CopyableJoint>);
    }
    // Copying goes by the object's class record, so without this override the joint would be taken
    // for its base class and the copy function above would not be used.
    Class* GetClass() const override { return StaticClass(); }
};

TEST_F(ConstraintTest, CopyingANodeWithAJointCopiesItsParent) {
    Ref<Node> parent = MakeNode("parent");
    Node* kid = MakeNode("kid", parent);
    Ref<BallJoint> joint = new CopyableJoint();
    kid->AddComponent(joint, true);
    // The map ties originals to their copies, so that the joint's copy ends at the twin and at the
    // copied parent and not at the nodes it was copied from.
    CopyMap map;
    Ref<Object> copy = kid->Copy(map, CopyFlag::kReal, nullptr);
    Node* twin = static_cast<Node*>(copy.Get());
    BallJoint* twinJoint = static_cast<BallJoint*>(twin->GetComponent(BallJoint::StaticClass()));
    ASSERT_NE(twinJoint, nullptr);
    EXPECT_NE(twinJoint, joint.Get());
    EXPECT_EQ(twinJoint->a, twin);
    ASSERT_NE(twinJoint->b, nullptr);
    EXPECT_NE(twinJoint->b, parent.Get());
    EXPECT_TRUE(twinJoint->b->OwnName().EqualsText("parent"));
    // The parent's copy was reached through the joint alone, and Expire clears that end. The Ref
    // keeps the node until the test is done.
    Ref<Node> twinParent = twinJoint->b;
    twinJoint->Expire(false);
    parent->RemoveComponent(joint);
    kid->RemoveComponent(joint);
}

TEST_F(ConstraintTest, SetAnchorTakesTheWorldPointIntoTheBodies) {
    Ref<Node> a = MakeNode("a");
    a->world.matrix.SetRow(3, {1.0f, 0.0f, 0.0f});
    Body(a);
    Ref<Node> b = MakeNode("b");
    Ref<SpringLoadedBallJoint> joint = new SpringLoadedBallJoint();
    joint->SetAnchor(a, b, {3.0f, 1.0f, 0.0f});
    // A has a body at x = 1, so the world point x = 3 becomes 3 - 1 = 2 in its space.
    EXPECT_EQ(joint->anchor[0].x, 2.0f);
    EXPECT_EQ(joint->anchor[0].y, 1.0f);
    // B has no body: its anchor stays in world space.
    EXPECT_EQ(joint->anchor[1].x, 3.0f);
    EXPECT_EQ(joint->a, a.Get());
    EXPECT_EQ(joint->b, b.Get());
    EXPECT_EQ(joint->orientation.w, 1.0f);
    joint->Expire(false);

    Ref<BallJoint> none = new BallJoint();
    none->SetAnchor(b, a, {3.0f, 1.0f, 0.0f});
    EXPECT_EQ(none->a, nullptr);
}

}  // namespace

namespace {

// Nodes named "bone" stand at (5, 6, 0) turned a quarter about z.
bool FakeBone(Node* node, Vector& position, Quaternion& rotation) {
    // False tells the caller that the node is no bone. Position and rotation are left untouched,
    // so they must not be used then.
    if (!node->OwnName().EqualsText("bone")) {
        return false;
    }
    position = {5.0f, 6.0f, 0.0f};
    // A quarter turn about z: the sine and cosine of half the angle, 45 degrees, are both
    // 0.7071068 and go into z and w.
    rotation = {0.0f, 0.0f, 0.7071068f, 0.7071068f};
    return true;
}

class BoneJointTest : public ConstraintTest {
protected:
    void SetUp() override {
        ConstraintTest::SetUp();
        // The hook is global and not part of the fixture, so TearDown has to clear it. Otherwise
        // later tests would get bone placements too.
        SetBonePlacement(&FakeBone);
    }
    void TearDown() override {
        SetBonePlacement(nullptr);
        ConstraintTest::TearDown();
    }
};

TEST_F(BoneJointTest, JointsOnABoneTakeItsPlacement) {
    Ref<Node> parent = MakeNode("skeleton");
    Node* bone = MakeNode("bone", parent);
    Ref<SpringLoadedBallJoint> spring = new SpringLoadedBallJoint();
    bone->AddComponent(spring, true);
    EXPECT_EQ(spring->anchor[1].x, 5.0f);
    EXPECT_EQ(spring->orientation.z, 0.7071068f);
    Ref<Glue> glue = new Glue();
    bone->AddComponent(glue, true);
    EXPECT_EQ(glue->offset.y, 6.0f);
    EXPECT_EQ(glue->orientation.w, 0.7071068f);
    spring->Expire(false);
    glue->Expire(false);
}

// The nodes' references may be a constraint's last: it lives through its own
// expiry and end changes (ASan watches).
TEST_F(ConstraintTest, AConstraintHeldOnlyByItsNodesSurvivesItsOwnExpiry) {
    Ref<Node> a = MakeNode("a");
    Ref<Node> b = MakeNode("b");
    Ref<Node> c = MakeNode("c");
    Glue* glue = new Glue();
    glue->SetEnd(0, a);
    glue->SetEnd(1, b);
    // Replacing an end makes the old node drop its reference in the middle of the call. The glue
    // must not be destroyed by that while it is still moving to c.
    glue->SetEnd(0, c);
    EXPECT_EQ(glue->a, c.Get());
    glue->Expire(false);
    EXPECT_EQ(c->IndexOf(glue), -1);
}

TEST_F(ConstraintTest, BodiesWriteTheirPartsAfterTheirOwnValues) {
    for (Class* record : {Physics::StaticClass(), RigidBody::StaticClass()}) {
        const int32_t n = record->ChildCount();
        // Must be an ASSERT: with no children the index n - 1 below would be -1.
        ASSERT_GT(n, 0);
        EXPECT_TRUE(record->GetChild(n - 1)->name.EqualsText("Components"));
    }
    // The body is a temporary that is gone after this statement. The property info is used further
    // on, so it has to belong to the class and not to the object.
    PropertyInfo* mass = Property::ForObject(Ref<RigidBody>(new RigidBody()).Get()).Find(String::Wrap("Mass")).info;
    ASSERT_NE(mass, nullptr);
    EXPECT_TRUE(mass->flags & PropertyFlag::kWriteZero);
}

}  // namespace
