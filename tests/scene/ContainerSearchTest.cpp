/*
 * Exercises the lookups below a container (by node class, component class, name pattern, single
 * name and path) and then the kid property, bulk removal and update registration. Tests that need
 * a tree build a fresh SearchScene, run one lookup on it and compare the answer with the raw
 * pointers the scene kept. AsSet takes the order out of a result, and since it hides duplicates
 * too, some tests also check the count. The update tests at the end use bare containers and count
 * calls to see who is updated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "SceneTesting.h"
#include "object/Property.h"
#include "scene/ListContainer.h"

namespace {

// World
//   Alpha (node, a TestPart)
//   beta (TestNode)
//   Sub (list container, a TestPart)
//     ALPHA2 (node, a TestPart)
//     (an unnamed node)
struct SearchScene {
    // Parents are made before their kids, because each MakeNode call hangs the new node under the
    // node it is given. The unnamed node is made by hand, so that no name is ever set on it.
    SearchScene() {
        world = MakeNode<ListContainer>("World");
        alpha = MakeNode("Alpha", world);
        beta = MakeNode<TestNode>("beta", world);
        sub = MakeNode<ListContainer>("Sub", world);
        alpha2 = MakeNode("ALPHA2", sub);
        unnamed = new Node();
        sub->AddKid(unnamed, ParentMode::kKeepLocal, nullptr, true);
        alphaPart = AddPart(alpha);
        subPart = AddPart(sub);
        alpha2Part = AddPart(alpha2);
    }

    // Static, so a test can also put a part on the world itself, which holds none when the scene
    // is built. The returned pointer serves for comparing; the node is what holds the part.
    static TestPart* AddPart(Node* node) {
        TestPart* part = new TestPart();
        node->AddComponent(part, true);
        return part;
    }

    // The one owning reference of the scene. The raw pointers below stay good only while their
    // nodes hang in this tree, so a test that takes nodes out must first hold those it still wants
    // to look at.
    Ref<ListContainer> world;
    Node* alpha;
    Node* beta;
    ListContainer* sub;
    Node* alpha2;
    Node* unnamed;
    TestPart* alphaPart;
    TestPart* subPart;
    TestPart* alpha2Part;
};

// Comparing sets keeps the tests free of the order in which a search walks the tree. A node listed
// twice would go unnoticed here.
std::set<Node*> AsSet(const Array<Node*>& nodes) {
    return std::set<Node*>(nodes.begin(), nodes.end());
}

}  // namespace

TEST(ContainerSearch, FindAllByNodeClassListsEveryNodeBelowButNeverTheStart) {
    SearchScene s;
    Array<Node*> nodes;
    s.world->FindAll(Node::StaticClass(), nodes);
    // The count catches a node listed twice, which the set comparison would let through: three
    // kids of the world plus two below Sub make five.
    EXPECT_EQ(nodes.Count(), 5);
    EXPECT_EQ(AsSet(nodes), (std::set<Node*>{s.alpha, s.beta, s.sub, s.alpha2, s.unnamed}));

    Array<Node*> tests;
    // Beta is the one TestNode in the tree, so a derived class narrows the search to a single
    // entry.
    s.world->FindAll(TestNode::StaticClass(), tests);
    ASSERT_EQ(tests.Count(), 1);
    EXPECT_EQ(tests[0], s.beta);

    // From the sub-container: only what lies below it.
    Array<Node*> below;
    // Sub is itself a node but is missing from its own result, just as the world is above.
    s.sub->FindAll(Node::StaticClass(), below);
    EXPECT_EQ(AsSet(below), (std::set<Node*>{s.alpha2, s.unnamed}));
}

TEST(ContainerSearch, FindAllByComponentClassListsTheHoldersTheStartIncluded) {
    SearchScene s;
    Array<Node*> holders;
    // With a component class the search lists the nodes that hold such a part, not the parts. Beta
    // and the unnamed node hold none and stay out.
    s.world->FindAll(TestPart::StaticClass(), holders);
    EXPECT_EQ(AsSet(holders), (std::set<Node*>{s.alpha, s.sub, s.alpha2}));

    // Once the start holds a part it is listed too, unlike in a search by node class, where the
    // start is left out.
    SearchScene::AddPart(s.world);
    Array<Node*> withStart;
    s.world->FindAll(TestPart::StaticClass(), withStart);
    EXPECT_EQ(AsSet(withStart), (std::set<Node*>{s.world.Get(), s.alpha, s.sub, s.alpha2}));

    // Neither a node nor a component class: nothing.
    Array<Node*> none;
    // Both calls share one array, so its being empty afterwards shows that neither of them added
    // anything.
    s.world->FindAll(Message::StaticClass(), none);
    s.world->FindAll(nullptr, none);
    EXPECT_TRUE(none.IsEmpty());
}

TEST(ContainerSearch, FindAllByNamePattern) {
    SearchScene s;
    struct Case {
        const char* pattern;
        std::set<Node*> expected;
    };
    // Matching ignores case: "alpha*" takes Alpha and ALPHA2, and "B?TA" takes beta with '?'
    // standing for the one letter E. "World" finds nothing because the start is not among the
    // candidates, and "Node" finds the unnamed node, which answers to its class name.
    const Case cases[] = {
        {"alpha*", {s.alpha, s.alpha2}},
        {"", {s.alpha, s.beta, s.sub, s.alpha2, s.unnamed}},
        {"Sub", {s.sub}},
        {"World", {}},
        {"B?TA", {s.beta}},
        {"Node", {s.unnamed}},
    };
    for (const Case& c : cases) {
        // The pattern is printed on failure, since the sets alone would show only pointers.
        EXPECT_EQ(AsSet(s.world->FindAll(String::Wrap(c.pattern))), c.expected) << c.pattern;
    }
}

TEST(ContainerSearch, FindComponentsTakesTheContainerItsPartsAndEverythingBelow) {
    SearchScene s;
    // A part on the start itself, so that the search has something to find at its own level as
    // well as below.
    TestPart* own = SearchScene::AddPart(s.world);
    Array<Component*> parts;
    s.world->FindComponents(TestPart::StaticClass(), parts);
    std::set<Component*> found(parts.begin(), parts.end());
    EXPECT_EQ(found, (std::set<Component*>{own, s.alphaPart, s.subPart, s.alpha2Part}));
    // Each once: the sub-container searches below itself and is not walked again.
    EXPECT_EQ(parts.Count(), 4);

    Array<Component*> containers;
    // The containers are components too, and here the start counts: the world is in the result
    // next to Sub, while FindAll with a node class would leave it out.
    s.world->FindComponents(ListContainer::StaticClass(), containers);
    EXPECT_EQ(std::set<Component*>(containers.begin(), containers.end()),
              (std::set<Component*>{s.world.Get(), s.sub}));
}

TEST(ContainerSearch, FindKidByName) {
    SearchScene s;
    // The second argument names a kid to pass over; null skips none. Case is ignored here as well,
    // so "BETA" finds beta.
    EXPECT_EQ(s.world->Find(String::Wrap("BETA"), nullptr), s.beta);
    // Down through a container kid.
    EXPECT_EQ(s.world->Find(String::Wrap("alpha2"), nullptr), s.alpha2);
    // The container's own name field.
    EXPECT_EQ(s.world->Find(String::Wrap("world"), nullptr), s.world.Get());
    // An unnamed plain kid answers to its class name.
    EXPECT_EQ(s.sub->Find(String::Wrap("Node"), nullptr), s.unnamed);
    // A skipped kid is passed over.
    EXPECT_EQ(s.world->Find(String::Wrap("beta"), s.beta), nullptr);
    EXPECT_EQ(s.world->Find(String::Wrap("nobody"), nullptr), nullptr);

    // An unnamed container is not found by its class name.
    Ref<ListContainer> outer = MakeNode<ListContainer>("Outer");
    // Left without a name on purpose. Its class is called "Container", yet the search below gives
    // null, where a plain unnamed node would have been found by its class name.
    ListContainer* inner = new ListContainer();
    outer->AddKid(inner, ParentMode::kKeepLocal, nullptr, true);
    EXPECT_EQ(outer->Find(String::Wrap("Container"), nullptr), nullptr);
}

TEST(ContainerSearch, FindByPath) {
    SearchScene s;
    // The name is x\y, one backslash, which could also be read as two steps of a path. Only the
    // '/' in "x\y/z" keeps it whole.
    ListContainer* odd = MakeNode<ListContainer>("x\\y", s.world);
    Node* deep = MakeNode("z", odd);
    struct Case {
        const char* path;
        Object* expected;
    };
    // Extra separators at the front or the end are passed over, so "//Sub/" is the same as "Sub".
    // A path stops with null at the first step that cannot be taken: Alpha has nothing below it,
    // and Nobody does not exist even though ALPHA2 does elsewhere.
    const Case cases[] = {
        {"Sub/ALPHA2", s.alpha2},
        {"/Sub", s.sub},
        {"//Sub/", s.sub},
        {"Sub\\ALPHA2", s.alpha2},
        // A '/' anywhere makes '\' part of the names.
        {"x\\y/z", deep},
        {"", s.world.Get()},
        {"Alpha/anything", nullptr},
        {"Nobody/ALPHA2", nullptr},
        {"beta", s.beta},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindByPath(s.world, String::Wrap(c.path)), c.expected) << c.path;
    }
    // A null root is allowed and gives null instead of being followed.
    EXPECT_EQ(FindByPath(nullptr, String::Wrap("Sub")), nullptr);
    // A plain node as the root: a name below it gives null, no text the node.
    EXPECT_EQ(FindByPath(s.alpha, String::Wrap("x")), nullptr);
    EXPECT_EQ(FindByPath(s.alpha, String()), s.alpha);
}

TEST(ContainerSearch, TheKidPropertyReadsTheKidList) {
    SearchScene s;
    // Only direct kids count: Alpha, beta and Sub, but not the two nodes below Sub. The index
    // follows the order of adding, so Sub is at 2, and index 3, one past the end, reads as null.
    EXPECT_EQ(Handle(s.world, "Kid").Count(), 3);
    EXPECT_EQ(Handle(s.world, "Kid[0]").GetObject(), s.alpha);
    EXPECT_EQ(Handle(s.world, "Kid[2]").GetObject(), s.sub);
    EXPECT_EQ(Handle(s.world, "Kid[3]").GetObject(), nullptr);
}

TEST(ContainerSearch, RemoveAllKidsDetachesEveryKid) {
    // Removing from a container without kids must be harmless.
    Ref<ListContainer> empty = new ListContainer();
    empty->RemoveAllKids();
    EXPECT_EQ(empty->KidCount(), 0);

    SearchScene s;
    // These references are taken before the removal because the container's list may be all that
    // keeps the kids alive. Beta is not held, so the test does not touch it again.
    Ref<Node> alpha = s.alpha;
    Ref<Node> sub = s.sub;
    s.world->RemoveAllKids();
    EXPECT_EQ(s.world->KidCount(), 0);
    EXPECT_EQ(alpha->GetParent(), nullptr);
    EXPECT_EQ(sub->GetParent(), nullptr);
    // Kids of a kid stay where they are.
    EXPECT_EQ(s.alpha2->GetParent(), s.sub);
}

TEST(ContainerSearch, ChangeUpdateContainerMovesTheRegistration) {
    // ChangeUpdateContainer takes the node, then its new side, then its old side. Either side may
    // be a plain node, in which case the container above it counts: holder stands for first. The
    // update counts show where the registration went.
    Ref<ListContainer> first = new ListContainer();
    Ref<ListContainer> second = new ListContainer();
    Node* holder = MakeNode("Holder", first);
    Ref<Node> walker = MakeNode("Walker", holder);
    first->RegisterForUpdate(walker, nullptr);

    // Same container above both parents: nothing moves.
    Node::ChangeUpdateContainer(walker, first, holder);
    EXPECT_EQ(first->UpdateCount(), 1);
    EXPECT_EQ(second->UpdateCount(), 0);

    // Holder still leads to first, so the registration leaves first and arrives in second.
    Node::ChangeUpdateContainer(walker, second, holder);
    EXPECT_EQ(first->UpdateCount(), 0);
    EXPECT_EQ(second->UpdateCount(), 1);

    // No container on the new side: only the unregistering.
    Ref<Node> loose = new Node();
    Node::ChangeUpdateContainer(walker, loose, second);
    EXPECT_EQ(second->UpdateCount(), 0);
}

namespace {

// Update answers true in both counting classes, and the test expects them to be called again on
// the next pass.
class CountingPart : public Component {
public:
    bool Update() override {
        ++updates;
        return true;
    }
    int updates = 0;
};

class CountingNode : public Node {
public:
    bool Update() override {
        ++updates;
        return true;
    }
    int updates = 0;
};

}  // namespace

TEST(ContainerSearch, APartRegisteredThroughItsNodeIsWhatUpdates) {
    // A body registers through its node: the body, not the node, is updated.
    Ref<ListContainer> world = new ListContainer();
    Ref<CountingNode> node = new CountingNode();
    world->AddKid(node, ParentMode::kKeepLocal, nullptr, true);
    Ref<CountingPart> part = new CountingPart();
    // The call goes to the node, but the entry ends up with the container above it, which is why
    // world->Update() reaches the part.
    node->RegisterForUpdate(node, part);
    world->Update();
    EXPECT_EQ(part->updates, 1);
    EXPECT_EQ(node->updates, 0);

    // The node's own registration and the part's stand apart.
    world->RegisterForUpdate(node, nullptr);
    world->Update();
    EXPECT_EQ(part->updates, 2);
    EXPECT_EQ(node->updates, 1);
    // Both registrations name the same node, so the part is what tells them apart. Taking out the
    // part's entry leaves its count at 2 while the node goes on from 1 to 2.
    node->UnregisterForUpdate(node, part);
    world->Update();
    EXPECT_EQ(part->updates, 2);
    EXPECT_EQ(node->updates, 2);
    world->UnregisterForUpdate(node, nullptr);
    EXPECT_EQ(world->UpdateCount(), 0);
}
