#include <gtest/gtest.h>

#include "LogCapture.h"
#include "SceneTesting.h"
#include "object/Clock.h"
#include "object/Property.h"

namespace {

// A compound that records the changes it is told of.
class Holder : public Compound {
public:
    bool ComponentChanged(Component* component, int32_t reason) override {
        told.push_back({component, reason});
        return Compound::ComponentChanged(component, reason);
    }
    struct Told {
        Component* component;
        int32_t reason;
    };
    std::vector<Told> told;
};

// A visible part whose class has no volume of its own.
class Shapeless : public Component {};

TestPart* Part(const char* name, uint32_t flags = 0, float volume = 0.0f) {
    TestPart* part = new TestPart();
    part->name = String::Wrap(name);
    part->flags = flags;
    part->volume = volume;
    return part;
}

std::vector<Component*> Parts(const Compound& holder) {
    std::vector<Component*> parts;
    for (int32_t i = 0; i < holder.ComponentCount(); ++i) {
        parts.push_back(holder.GetComponentAt(i));
    }
    return parts;
}

}  // namespace

TEST(Component, DefaultsOfAPlainPart) {
    Ref<TestPart> part = new TestPart();
    EXPECT_EQ(part->flags, ComponentFlag::kModifier);
    EXPECT_EQ(part->stamp, EngineClock()->Time);
    EXPECT_EQ(part->radius, 0.0f);
    EXPECT_FALSE(part->IsTransient());
    part->flags |= ComponentFlag::kTransient;
    EXPECT_TRUE(part->IsTransient());

    const struct {
        float radius;
        float r;
        bool grows;
        float after;
    } cases[] = {{3.0f, 5.0f, false, 5.0f}, {3.0f, 2.0f, true, 3.0f}, {3.0f, 3.0f, false, 3.0f}};
    for (const auto& c : cases) {
        part->radius = c.radius;
        float r = c.r;
        EXPECT_EQ(part->GrowRadius(r), c.grows);
        EXPECT_EQ(r, c.after);
    }

    // The name test is exact; the class test follows the ancestry.
    part->name = String::Wrap("Spring");
    EXPECT_EQ(part->FindComponentByName(String::Wrap("Spring")), part.Get());
    EXPECT_EQ(part->FindComponentByName(String::Wrap("spring")), nullptr);
    EXPECT_EQ(part->FindComponent(Component::StaticClass()), part.Get());
    EXPECT_EQ(part->FindComponent(Node::StaticClass()), nullptr);
    EXPECT_EQ(part->FindComponent(nullptr), nullptr);
}

TEST(Component, AMissingVolumeIsReportedOncePerClass) {
    Component::ForgetReportedVolumes();
    LogCapture log;
    Ref<Shapeless> first = new Shapeless();
    Ref<Shapeless> second = new Shapeless();
    first->flags = second->flags = ComponentFlag::kVisible;
    float r = 1.5f;
    EXPECT_FALSE(first->GrowRadius(r));
    EXPECT_FALSE(second->GrowRadius(r));
    EXPECT_EQ(r, 1.5f);
    EXPECT_EQ(first->radius, 0.0f);
    EXPECT_EQ(log.Count("**ERR** ComputeVolume not implemented on Solid/Visible Component Component"), 1);
}

TEST(Component, SetupAttachesOnlyToACompound) {
    Ref<Node> holder = new Node();
    Ref<TestPart> part = new TestPart();
    Ref<Message> stranger = new Message();
    part->Setup(nullptr);
    part->Setup(stranger);
    EXPECT_EQ(part->attached, 0);
    part->Setup(holder);
    EXPECT_EQ(holder->IndexOf(part), 0);
}

TEST(Compound, AddingIsRefusedTwiceForNullAndWhenAttachRefuses) {
    Ref<Holder> holder = new Holder();
    Ref<TestPart> a = Part("a");
    Ref<TestPart> refuser = Part("refuser");
    refuser->accept = false;

    EXPECT_TRUE(holder->AddComponent(a, true));
    EXPECT_FALSE(holder->AddComponent(a, true));
    EXPECT_EQ(a->attached, 1);
    EXPECT_EQ(holder->told.size(), 1u);
    EXPECT_FALSE(holder->AddComponent(nullptr, true));
    EXPECT_FALSE(holder->AddComponent(refuser, true));
    EXPECT_EQ(refuser->attached, 1);
    EXPECT_EQ(Parts(*holder), std::vector<Component*>{a.Get()});
    EXPECT_EQ(holder->told.size(), 1u);
}

TEST(Compound, ALongListTakesEachPartOnceThroughEveryChange) {
    Ref<Holder> holder = new Holder();
    std::vector<Component*> expected;
    for (int32_t i = 0; i < 40; ++i) {
        TestPart* part = Part("p");
        EXPECT_TRUE(holder->AddComponent(part, true)) << i;
        expected.push_back(part);
        // Every part already listed is refused, the newest and the oldest.
        EXPECT_FALSE(holder->AddComponent(part, true)) << i;
        EXPECT_FALSE(holder->AddComponent(expected[0], true)) << i;
    }
    EXPECT_EQ(Parts(*holder), expected);

    // Removed, a part may come back, at the end.
    Ref<Component> removed = expected[10];
    holder->RemoveComponent(removed);
    expected.erase(expected.begin() + 10);
    EXPECT_TRUE(holder->AddComponent(removed, true));
    expected.push_back(removed);
    EXPECT_FALSE(holder->AddComponent(removed, true));

    // A refused part is not listed after its refusal.
    Ref<TestPart> refuser = Part("refuser");
    refuser->accept = false;
    EXPECT_FALSE(holder->AddComponent(refuser, true));
    refuser->accept = true;
    EXPECT_TRUE(holder->AddComponent(refuser, true));
    expected.push_back(refuser);

    // A part put in place of another through the list leaves its old place;
    // the one it displaced may be added again.
    Ref<Component> displaced = expected[3];
    Handle(holder, "Components[3]").SetObject(expected[20]);
    expected[3] = expected[20];
    expected.erase(expected.begin() + 20);
    EXPECT_EQ(Parts(*holder), expected);
    EXPECT_FALSE(holder->AddComponent(expected[3], true));
    EXPECT_TRUE(holder->AddComponent(displaced, true));
    expected.push_back(displaced);
    EXPECT_EQ(Parts(*holder), expected);
}

TEST(Compound, ALongListOfKidsTakesEachKidOnce) {
    Ref<Node> root = new Node();
    Ref<Node> other = new Node();
    std::vector<Component*> kids;
    for (int32_t i = 0; i < 40; ++i) {
        Node* kid = new Node();
        EXPECT_TRUE(root->AddKid(kid, ParentMode::kKeepLocal, nullptr, true));
        kids.push_back(kid);
    }
    for (Component* kid : kids) {
        root->AddKid(static_cast<Node*>(kid), ParentMode::kKeepLocal, nullptr, true);
        root->AddComponent(kid, true);
    }
    EXPECT_EQ(Parts(*root), kids);

    // A kid that moves away and back is listed once, at the end.
    Ref<Node> moved = static_cast<Node*>(kids[5]);
    other->AddKid(moved, ParentMode::kKeepLocal, nullptr, true);
    EXPECT_EQ(root->ComponentCount(), 39);
    root->AddKid(moved, ParentMode::kKeepLocal, nullptr, true);
    kids.erase(kids.begin() + 5);
    kids.push_back(moved);
    EXPECT_EQ(Parts(*root), kids);
    EXPECT_EQ(other->ComponentCount(), 0);
}

TEST(Compound, RemovalDetachesFirstAndTellsAfterKeepingTheOrder) {
    Ref<Holder> holder = new Holder();
    TestPart* a = Part("a");
    TestPart* b = Part("b");
    TestPart* c = Part("c");
    holder->AddComponent(a, true);
    holder->AddComponent(b, true);
    holder->AddComponent(c, true);
    holder->told.clear();
    holder->RemoveComponent(b);  // b's only holder was the list
    EXPECT_EQ(Parts(*holder), (std::vector<Component*>{a, c}));
    ASSERT_EQ(holder->told.size(), 1u);
    EXPECT_EQ(holder->told[0].reason, ChangeReason::kRemoved);
    holder->RemoveComponent(b);  // not present (and gone): nothing
    EXPECT_EQ(holder->told.size(), 1u);
}

TEST(Compound, FlagsAndRadiusAreCollectedFromTheParts) {
    Ref<Holder> holder = new Holder();
    holder->flags = 0;
    Ref<TestPart> solid = Part("solid", ComponentFlag::kSolid, 2.0f);
    Ref<TestPart> shadowy = Part("shadowy", ComponentFlag::kCastsShadows | ComponentFlag::kModifier);
    EXPECT_TRUE(holder->AddComponent(solid, true));
    EXPECT_EQ(holder->radius, 2.0f);
    EXPECT_EQ(holder->flags, ComponentFlag::kSolid);
    // Without "Shadows" a holder never keeps the shadow bit.
    holder->AddComponent(shadowy, true);
    EXPECT_EQ(holder->flags, ComponentFlag::kSolid | ComponentFlag::kModifier);
    holder->flags |= ComponentFlag::kShadows;
    EXPECT_TRUE(holder->ComponentChanged(holder, ChangeReason::kChanged));
    EXPECT_TRUE(holder->HasFlags(ComponentFlag::kCastsShadows));
    // Nothing moved: false.
    EXPECT_FALSE(holder->ComponentChanged(solid, ChangeReason::kRemoved));

    // With 0x200 the modifier bit follows the parts.
    holder->flags |= ComponentFlag::kFollowParts;
    holder->RemoveComponent(shadowy);
    EXPECT_FALSE(holder->HasFlags(ComponentFlag::kModifier | ComponentFlag::kCastsShadows));
    holder->RemoveComponent(solid);
    EXPECT_EQ(holder->radius, 0.0f);
}

TEST(Compound, FindingParts) {
    Ref<Node> holder = new Node();
    Ref<TestPart> a = Part("a");
    Ref<TestPart> b = Part("b");
    Ref<Node> kid = MakeNode("kid", holder);
    Ref<TestPart> inner = Part("inner");
    holder->AddComponent(a, true);
    holder->AddComponent(b, true);
    kid->AddComponent(inner, true);

    Array<Component*> found;
    holder->FindComponents(TestPart::StaticClass(), found);
    ASSERT_EQ(found.Count(), 3);
    EXPECT_EQ(found[0], b.Get());
    EXPECT_EQ(found[1], a.Get());
    EXPECT_EQ(found[2], inner.Get());
    found.Clear();
    holder->FindComponents(Node::StaticClass(), found);
    ASSERT_EQ(found.Count(), 2);
    EXPECT_EQ(found[0], holder.Get());
    EXPECT_EQ(found[1], kid.Get());

    EXPECT_EQ(holder->FindComponentByName(String::Wrap("inner")), inner.Get());
    EXPECT_EQ(holder->FindComponent(TestPart::StaticClass()), b.Get());
    EXPECT_EQ(holder->GetComponent(TestPart::StaticClass()), b.Get());
    EXPECT_EQ(kid->GetComponent(Node::StaticClass()), nullptr);
    EXPECT_EQ(holder->FindShape(), nullptr);
}

TEST(Compound, WritingTheComponentsList) {
    Ref<Holder> holder = new Holder();
    TestPart* a = Part("a");
    TestPart* b = Part("b");
    holder->AddComponent(a, true);
    holder->AddComponent(b, true);
    EXPECT_EQ(Handle(holder, "Components").Count(), 2);
    EXPECT_EQ(Handle(holder, "Components[1]").GetObject(), b);

    // An index past the end appends.
    TestPart* c = Part("c");
    Handle(holder, "Components[5]").SetObject(c);
    EXPECT_EQ(Parts(*holder), (std::vector<Component*>{a, b, c}));

    // A part written at another place moves there; the part it overwrites
    // is detached (and, held by nothing else, dies after that) and nobody
    // hears of the change.
    holder->told.clear();
    Handle(holder, "Components[0]").SetObject(c);
    EXPECT_EQ(Parts(*holder), (std::vector<Component*>{c, b}));
    EXPECT_TRUE(holder->told.empty());

    // A new part replaces the one at its place, keeping the order.
    Ref<TestPart> d = Part("d");
    Ref<TestPart> keptB = b;
    Handle(holder, "Components[1]").SetObject(d);
    EXPECT_EQ(Parts(*holder), (std::vector<Component*>{c, d.Get()}));
    EXPECT_EQ(b->detached, 1);
    Handle(holder, "Components[0]").SetObject(nullptr);
    EXPECT_EQ(Parts(*holder), std::vector<Component*>{d.Get()});

    // Any count but 0 changes nothing; 0 detaches and drops every part.
    Handle(holder, "Components").Resize(3);
    EXPECT_EQ(holder->ComponentCount(), 1);
    Handle(holder, "Components").Resize(0);
    EXPECT_EQ(holder->ComponentCount(), 0);
    EXPECT_EQ(d->detached, 1);
}

TEST(Compound, AMovedOverPartIsAliveWhileItIsDetached) {
    static int aliveAtDetach;
    aliveAtDetach = 0;
    class Watcher : public TestPart {
    public:
        void Detach(Compound* owner) override {
            aliveAtDetach += GetRefCount() > 0 ? 1 : 0;
            TestPart::Detach(owner);
        }
    };
    Ref<Holder> holder = new Holder();
    holder->AddComponent(new Watcher(), true);
    TestPart* other = Part("other");
    holder->AddComponent(other, true);
    Handle(holder, "Components[0]").SetObject(other);
    EXPECT_EQ(aliveAtDetach, 1);
    EXPECT_EQ(holder->ComponentCount(), 1);
}

// A node held inside a part that is no node has no parent for the node's own
// check to walk: the part is searched from above instead, so no road closes
// a cycle that every walk down the tree would follow for ever.
TEST(Component, NoPartGoesUnderAPartItHoldsThroughAPartThatIsNoNode) {
    Ref<Node> top = new Node();
    Ref<Node> node = new Node();
    ASSERT_TRUE(top->AddComponent(node.Get(), true));
    Ref<Holder> held = new Holder();
    Ref<Holder> inner = new Holder();
    ASSERT_TRUE(node->AddComponent(held.Get(), true));
    ASSERT_TRUE(held->AddComponent(inner.Get(), true));
    Ref<Holder> free = new Holder();
    Ref<Node> freeNode = new Node();
    ASSERT_TRUE(free->AddComponent(freeNode.Get(), true));

    const struct {
        const char* road;
        Compound* into;
        Component* part;
    } refused[] = {
        {"the node into the part it holds", held.Get(), node.Get()},
        {"the node's parent into a part below it", inner.Get(), top.Get()},
        {"a part holding the node into the node", freeNode.Get(), free.Get()},
        {"a part into itself", free.Get(), free.Get()},
    };
    for (const auto& c : refused) {
        LogCapture log;
        const int32_t before = c.into->ComponentCount();
        EXPECT_FALSE(c.into->AddComponent(c.part, true)) << c.road;
        EXPECT_EQ(c.into->ComponentCount(), before) << c.road;
        EXPECT_EQ(log.Count("**ERR** Compound::AddComponent a part cannot go under a part it holds"), 1) << c.road;
    }
    // A part holding nodes from elsewhere goes in.
    EXPECT_TRUE(inner->AddComponent(free.Get(), true));
    EXPECT_EQ(inner->ComponentCount(), 1);
}
