#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "LogCapture.h"
#include "SceneTesting.h"
#include "object/Clock.h"
#include "object/Property.h"
#include "scene/Physics.h"
#include "scene/BoneNames.h"
#include "StringTesting.h"

namespace {

constexpr float kHalf = 0.70710678f;
// A quarter turn about z: x goes to -y.
constexpr Quaternion kQuarterZ = {0.0f, 0.0f, kHalf, kHalf};

void ExpectNear(const Vector& actual, const Vector& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

Vector PositionOf(Node* node) {
    return Handle(node, "Position").GetVector();
}

void SetPosition(Node* node, const Vector& p) {
    Handle(node, "Position").SetVector(p);
}

void SetRotation(Node* node, const Quaternion& q) {
    node->SetProperty(Handle(node, "Rotation"), &q);
}

// A body that records the motions it is asked for.
class Body : public Physics {
public:
    void AddMotion(const float motion[6]) override {
        motions.push_back(std::vector<float>(motion, motion + 6));
    }
    std::vector<std::vector<float>> motions;
};

}  // namespace

TEST(Node, ANewNode) {
    Ref<Node> node = new Node();
    EXPECT_EQ(node->flags, 0x48202u);
    EXPECT_EQ(Handle(node, "Invisible").GetInt(), 0);
    ExpectNear(PositionOf(node), ZeroVector);
    const Quaternion q = Handle(node, "Rotation").GetQuaternion();
    EXPECT_NEAR(q.w, 1.0f, 1e-6f);
    EXPECT_EQ(Text(Handle(node, "Name").GetText()), "Node");
    EXPECT_EQ(node->radius, 0.0f);
    EXPECT_EQ(node->GetHistory(), Object::EmptyHistory());

    // The class lists its own placement properties ahead of the parts.
    const char* order[] = {"Name", "Position", "Rotation", "Parent", "Components", "Invisible", "Shadows",
                           "Background"};
    const Class* record = Node::StaticClass();
    ASSERT_EQ(record->ChildCount(), 8);
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(Text(record->GetChild(i)->name), order[i]);
        EXPECT_EQ(Property::ForObject(node).Child(i).info->name, record->GetChild(i)->name);
    }
}

TEST(Node, PositionUnderATranslatedAndRotatedParent) {
    Ref<Node> parent = new Node();
    SetPosition(parent, {10.0f, 0.0f, 0.0f});
    SetRotation(parent, kQuarterZ);
    Node* kid = MakeNode("kid", parent);
    SetPosition(kid, {1.0f, 0.0f, 0.0f});
    ExpectNear(kid->WorldPosition(), {10.0f, -1.0f, 0.0f});
    ExpectNear(PositionOf(kid), {1.0f, 0.0f, 0.0f});

    // Moving the parent carries the kid along.
    SetPosition(parent, {0.0f, 5.0f, 0.0f});
    ExpectNear(kid->WorldPosition(), {0.0f, 4.0f, 0.0f});

    // Moving the kid in the world: its local is found again from the world.
    const float motion[6] = {0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(kid->Move(motion, 0.5f, nullptr));
    ExpectNear(kid->WorldPosition(), {0.0f, 4.0f, 2.0f});
    EXPECT_FALSE(kid->IsLocalCurrent());
    ExpectNear(PositionOf(kid), {1.0f, 0.0f, 2.0f});
    const float still[6] = {};
    EXPECT_TRUE(kid->Move(still, 1.0f, nullptr));
}

TEST(Node, ReParentingKeepsTheWorldTheLocalOrPutsTheNodeAtTheOrigin) {
    Ref<Node> first = new Node();
    Ref<Node> second = new Node();
    SetPosition(first, {1.0f, 0.0f, 0.0f});
    SetPosition(second, {0.0f, 10.0f, 0.0f});

    struct Case {
        int32_t mode;
        Vector world;
        Vector local;
    };
    const Case cases[] = {
        {ParentMode::kKeepWorld, {3.0f, 0.0f, 0.0f}, {3.0f, -10.0f, 0.0f}},
        {ParentMode::kKeepLocal, {2.0f, 10.0f, 0.0f}, {2.0f, 0.0f, 0.0f}},
        {ParentMode::kAtOrigin, {0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Ref<Node> node = MakeNode("n", first);
        Node* grandkid = MakeNode("g", node);
        SetPosition(node, {2.0f, 0.0f, 0.0f});
        SetPosition(grandkid, {0.0f, 0.0f, 1.0f});
        node->SetParent(second, c.mode, nullptr);
        EXPECT_EQ(node->GetParent(), second.Get());
        EXPECT_EQ(first->IndexOf(node), -1);
        EXPECT_EQ(second->IndexOf(node), second->ComponentCount() - 1);
        ExpectNear(node->WorldPosition(), c.world);
        ExpectNear(PositionOf(node), c.local);
        // A descendant follows its moved parent.
        ExpectNear(grandkid->WorldPosition(), c.world + Vector{0.0f, 0.0f, 1.0f});
        node->SetParent(nullptr, 0, nullptr);
        EXPECT_EQ(node->GetParent(), nullptr);
        EXPECT_EQ(second->IndexOf(node), -1);
    }
}

TEST(Node, AddKidHoldsAKidWhoseOnlyOwnerWasItsOldParent) {
    TestNode::destroyed = 0;
    Ref<Node> first = new Node();
    Ref<Node> second = new Node();
    TestNode* kid = MakeNode<TestNode>("kid", first);
    second->AddKid(kid, ParentMode::kKeepLocal, nullptr, true);
    EXPECT_EQ(TestNode::destroyed, 0);
    EXPECT_EQ(kid->GetParent(), second.Get());
    EXPECT_EQ(kid->GetRefCount(), 1);
    // The "Parent" property re-parents too, and takes only nodes.
    Ref<Message> stranger = new Message();
    Handle(kid, "Parent").SetObject(stranger);
    EXPECT_EQ(kid->GetParent(), second.Get());
    Handle(kid, "Parent").SetObject(first);
    EXPECT_EQ(kid->GetParent(), first.Get());
}

TEST(Node, AKidTakenOutOfTheListForgetsItsParent) {
    // Every road out of the parent's list: a removal, a list write of
    // another part, a write of none; the parent then dies, the kids live on.
    Ref<Node> removed, replaced, cleared;
    {
        Ref<Node> parent = new Node();
        removed = MakeNode("removed", parent);
        replaced = MakeNode("replaced", parent);
        cleared = MakeNode("cleared", parent);
        parent->RemoveComponent(removed);
        EXPECT_EQ(removed->GetParent(), nullptr);

        Ref<Node> other = new Node();
        const int32_t replacedAt = parent->IndexOf(replaced);
        parent->Compound::SetProperty(Handle(parent, "Components").Child(replacedAt), &other);
        EXPECT_EQ(replaced->GetParent(), nullptr);
        EXPECT_EQ(other->GetParent(), parent.Get());

        Object* none = nullptr;
        parent->Compound::SetProperty(Handle(parent, "Components").Child(parent->IndexOf(cleared)), &none);
        EXPECT_EQ(cleared->GetParent(), nullptr);
    }
    EXPECT_EQ(removed->GetParent(), nullptr);
    EXPECT_EQ(replaced->GetParent(), nullptr);
}

TEST(Node, ANodeNeverGoesUnderItself) {
    Ref<Node> top = new Node();
    Node* middle = MakeNode("middle", top);
    Node* bottom = MakeNode("bottom", middle);
    LogCapture log;
    EXPECT_FALSE(bottom->AddKid(top, ParentMode::kKeepLocal, nullptr, true));
    EXPECT_FALSE(middle->AddKid(middle, ParentMode::kKeepLocal, nullptr, true));
    EXPECT_EQ(log.Count("**ERR** Node::AddKid"), 2);
    EXPECT_EQ(top->GetParent(), nullptr);
    EXPECT_EQ(middle->GetParent(), top.Get());
    // A node without kids goes under any node but itself; one with kids only
    // where it is not above.
    Node* leaf = new Node();
    EXPECT_TRUE(bottom->AddKid(leaf, ParentMode::kKeepLocal, nullptr, true));
    EXPECT_FALSE(leaf->AddKid(leaf, ParentMode::kKeepLocal, nullptr, true));
    EXPECT_FALSE(leaf->AddKid(middle, ParentMode::kKeepLocal, nullptr, true));
    Ref<Node> side = new Node();
    MakeNode("sideKid", side);
    EXPECT_TRUE(leaf->AddKid(side, ParentMode::kKeepLocal, nullptr, true));
    EXPECT_EQ(log.Count("**ERR** Node::AddKid"), 4);
}

TEST(Node, AReParentedSubtreeKeepsTheLocalsOfMovedDescendants) {
    Ref<Node> top = new Node();
    Node* middle = MakeNode("middle", top);
    Node* bottom = MakeNode("bottom", middle);
    // Moves leave the locals stale: the worlds say where the nodes are.
    const float right[6] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const float up[6] = {0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    middle->Move(right, 0.0f, nullptr);
    bottom->Move(up, 0.0f, nullptr);
    ASSERT_FALSE(bottom->IsLocalCurrent());
    Ref<Node> holder = new Node();
    SetPosition(holder, {10.0f, 0.0f, 0.0f});
    top->SetParent(holder, ParentMode::kKeepLocal, nullptr);
    ExpectNear(top->WorldPosition(), {10.0f, 0.0f, 0.0f});
    ExpectNear(middle->WorldPosition(), {11.0f, 0.0f, 0.0f});
    ExpectNear(bottom->WorldPosition(), {11.0f, 2.0f, 0.0f});
    ExpectNear(PositionOf(bottom), {0.0f, 2.0f, 0.0f});
}

TEST(Node, DeleteTakesAKidOutAndTellsItsParent) {
    TestNode::destroyed = 0;
    Ref<TestNode> parent = new TestNode();
    TestNode* kid = MakeNode<TestNode>("kid", parent);
    parent->changes.clear();
    {
        UberMessage remove(MessageIds::kDelete, nullptr, kid);
        EXPECT_EQ(remove.Send(), 1);
        EXPECT_EQ(parent->ComponentCount(), 0);
        EXPECT_EQ(parent->changes, std::vector<int32_t>{ChangeReason::kRemoved});
        EXPECT_EQ(TestNode::destroyed, 0);  // the message holds its destination
    }
    EXPECT_EQ(TestNode::destroyed, 1);
    // Without a parent Delete is taken and nothing else happens.
    UberMessage again(MessageIds::kDelete, nullptr, parent);
    EXPECT_EQ(again.Send(), 1);
}

TEST(Node, ANodeOutlivesTheDispatchThatDetachesIt) {
    TestNode::destroyed = 0;
    Ref<Node> parent = new Node();
    TestNode* kid = MakeNode<TestNode>("kid", parent);
    TestPart* part = new TestPart();
    part->onReceive = [](TestPart* self, Message*) {
        static_cast<Node*>(self->lastOwner)->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    };
    TestPart* earlier = new TestPart();
    kid->AddComponent(earlier, true);
    kid->AddComponent(part, true);
    Message custom(40, nullptr, nullptr);
    EXPECT_EQ(kid->Receive(&custom), 0);
    EXPECT_EQ(TestNode::destroyed, 1);
}

TEST(Node, MessagesForTheSubjectOnlyAndResize) {
    Ref<Node> node = new Node();
    Ref<Node> someone = new Node();
    Ref<TestPart> part = new TestPart();
    part->takes = 1;
    node->AddComponent(part, true);

    Message touching(MessageIds::kTouching, someone, node);
    EXPECT_EQ(node->Receive(&touching), 0);
    EXPECT_TRUE(part->received.empty());
    touching.subject = node;
    EXPECT_EQ(node->Receive(&touching), 1);
    Message ended(-8, someone, node);
    EXPECT_EQ(node->Receive(&ended), 1);
    EXPECT_EQ(part->received, (std::vector<int32_t>{6, -8}));

    const struct {
        float factor;
        float radius;
    } cases[] = {{2.7f, 6.0f}, {0.5f, 0.0f}};
    for (const auto& c : cases) {
        node->radius = 3.0f;
        UberMessage resize(MessageIds::kResize, nullptr, node);
        resize.SetReal(0, c.factor);
        EXPECT_EQ(resize.Send(), 1);
        EXPECT_EQ(node->radius, c.radius);
    }
}

TEST(Node, UniqueNamesCountTheCandidatesOfTheWorld) {
    Ref<TestWorld> world = new TestWorld();
    CurrentWorldScope scope(world);
    // A name that differs in letter case only clashes all the same.
    MakeNode("BOX", world);
    // Searches walk into containers, not into plain nodes.
    Node* folder = MakeNode<TestWorld>("Folder", world);
    MakeNode("Box1", folder);
    MakeNode("Box9", MakeNode("Plain", world));

    Ref<Node> outside = MakeNode("Box");
    outside->MakeUniqueName();
    EXPECT_EQ(Text(outside->name), "Box2");

    Node* inside = MakeNode("Box", world);
    inside->MakeUniqueName();
    EXPECT_EQ(Text(inside->name), "Box3");

    // A name that clashes with nothing stays; an unnamed node takes its class
    // name first.
    Ref<Node> fresh = MakeNode("Crate");
    fresh->MakeUniqueName();
    EXPECT_EQ(Text(fresh->name), "Crate");
    Ref<Node> unnamed = new Node();
    unnamed->MakeUniqueName();
    EXPECT_EQ(Text(unnamed->name), "Node");
}

TEST(Node, UniqueNameWithoutAWorldOnlyFillsInTheClassName) {
    Ref<Node> node = new Node();
    node->MakeUniqueName();
    EXPECT_EQ(Text(node->name), "Node");
}

TEST(Node, VisibilityAndShadowsRecomputeTheBounds) {
    Ref<TestNode> node = new TestNode();
    Handle(node, "Invisible").SetInt(1);
    EXPECT_FALSE(node->HasFlags(ComponentFlag::kVisible));
    EXPECT_EQ(Handle(node, "Invisible").GetInt(), 1);
    Handle(node, "Shadows").SetInt(1);
    EXPECT_TRUE(node->HasFlags(ComponentFlag::kShadows));
    EXPECT_EQ(node->changes, (std::vector<int32_t>{ChangeReason::kChanged, ChangeReason::kChanged}));
    node->Setup(nullptr);
    EXPECT_TRUE(node->HasFlags(ComponentFlag::kShadows));
}

TEST(Node, AbsorbTakesTheNameAndThePartsOrTheNode) {
    Ref<Node> node = new Node();
    SetPosition(node, {0.0f, 3.0f, 0.0f});
    Ref<Node> same = MakeNode("Same");
    Ref<TestPart> part = new TestPart();
    same->AddComponent(part, true);
    Node* kid = MakeNode("kid", same);
    EXPECT_EQ(node->Absorb(same), 1);
    EXPECT_EQ(Text(node->name), "Same");
    EXPECT_GE(node->IndexOf(part), 0);
    EXPECT_EQ(kid->GetParent(), node.Get());

    Ref<TestNode> unrelated = MakeNode<TestNode>("Other");
    SetPosition(unrelated, {5.0f, 5.0f, 5.0f});
    EXPECT_EQ(node->Absorb(unrelated), 1);
    EXPECT_EQ(unrelated->GetParent(), node.Get());
    ExpectNear(unrelated->WorldPosition(), {0.0f, 3.0f, 0.0f});
    EXPECT_EQ(Text(node->name), "Other");
    Ref<Message> stranger = new Message();
    EXPECT_EQ(node->Absorb(stranger), 0);
}

TEST(Node, AddComponentAtNamedSlotsAndBones) {
    Ref<Node> node = new Node();
    Node* slot = MakeNode("2", node);
    Node* bone = MakeNode("Hand", node);
    Ref<TestPart> a = new TestPart();
    Ref<TestPart> b = new TestPart();
    EXPECT_FALSE(node->AddComponentAt(a, -1));  // no bone names yet
    EXPECT_TRUE(node->AddComponentAt(a, 2));
    EXPECT_EQ(slot->IndexOf(a), 0);
    EXPECT_FALSE(node->AddComponentAt(a, 7));
    BoneNames().Append(String::Wrap("Hand"));
    EXPECT_TRUE(node->AddComponentAt(b, ~0));
    EXPECT_EQ(bone->IndexOf(b), 0);
    BoneNames().Clear();
}

TEST(Node, KidsOutlivingTheirParentLoseTheLinkToIt) {
    Ref<Node> kid = new Node();
    {
        Ref<Node> parent = new Node();
        parent->AddKid(kid, ParentMode::kKeepLocal, nullptr, true);
        EXPECT_EQ(kid->GetParent(), parent.Get());
    }
    EXPECT_EQ(kid->GetParent(), nullptr);
}

namespace {

// Exits 0 when a quarter turn about z takes x to -y (or y), 1 otherwise.
void TurnAQuarterAndExit() {
    Ref<Node> node = new Node();
    const float quarterAboutZ[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.5707964f};
    node->Move(quarterAboutZ, 1.0f, nullptr);
    const Vector x = node->WorldMatrix().Row(0);
    std::exit(std::fabs(x.x) < 1e-3f && std::fabs(std::fabs(x.y) - 1.0f) < 1e-3f ? 0 : 1);
}

}  // namespace

// In a fresh process (the test program started again for this test alone),
// where nothing has filled the cosine table on purpose: a quarter turn is a
// quarter turn.
TEST(NodeDeathTest, AMoveTurnsByTheCosinesBeforeAnythingStartsUp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(TurnAQuarterAndExit(), ::testing::ExitedWithCode(0), "");
}

// A damaged file can part a body from its owner: whichever of body and node
// goes first, the other is left with no link to it (the sanitizers read the
// freed one otherwise).
TEST(Node, ABodyAndTheNodesBoundToItMayGoInEitherOrder) {
    Ref<Node> node = new Node();
    Ref<Node> released = new Node();
    {
        Ref<Body> body = new Body();
        ASSERT_EQ(body->Bind(node), 1);
        ASSERT_EQ(body->Bind(released), 1);
        released->ReleasePhysics();
        EXPECT_EQ(released->physics, nullptr);
        ASSERT_EQ(node->physics, body.Get());
    }
    EXPECT_EQ(node->physics, nullptr);
    EXPECT_EQ(released->physics, nullptr);

    Ref<Body> body = new Body();
    {
        Ref<Node> gone = new Node();
        ASSERT_EQ(body->Bind(gone), 1);
    }
    ASSERT_EQ(body->Bind(node), 1);
    body = nullptr;
    EXPECT_EQ(node->physics, nullptr);
}

TEST(Node, ABodyRootIsMovedByItsBody) {
    Ref<Node> parent = new Node();
    Node* root = MakeNode("root", parent);
    Ref<Body> body = new Body();
    body->owner = root;
    root->SetPhysics(body, nullptr, root);
    EXPECT_EQ(root->physics, body.Get());
    Ref<Node> part = MakeNode("part", root);
    EXPECT_EQ(part->physics, body.Get());

    // A move asked by anyone else becomes a motion of the body.
    const float motion[6] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(root->Move(motion, 0.1f, nullptr));
    ASSERT_EQ(body->motions.size(), 1u);
    ExpectNear(root->WorldPosition(), ZeroVector);
    // The body's own step moves the node by velocity x step.
    EXPECT_TRUE(root->Move(motion, 0.5f, body));
    ExpectNear(root->WorldPosition(), {0.5f, 0.0f, 0.0f});

    // When the parent moves, the body is asked to follow.
    PositionOf(root);
    SetPosition(parent, {0.0f, 2.0f, 0.0f});
    ASSERT_EQ(body->motions.size(), 2u);
    EXPECT_NEAR(body->motions[1][1], 2.0f, 1e-5f);
    ExpectNear(root->WorldPosition(), {0.5f, 0.0f, 0.0f});

    // A part taken off the body leaves it.
    part->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(part->physics, nullptr);
    root->ReleasePhysics();
    EXPECT_EQ(root->physics, nullptr);
}
