/*
 * Builds small trees of nodes and lets visitors walk them through Accept, checking which nodes are
 * reached and in what order. A recording visitor shows the plain walk, where kids come last to
 * first and a refused container keeps its contents out. A proximity visitor then shows the same
 * walk limited to nodes whose sphere meets the query's sphere, first around the origin and then
 * after SetTransform has moved it.
 */
#include <gtest/gtest.h>

#include "SceneTesting.h"
#include "scene/Visitor.h"

TEST(Visitor, NodesOfferTheirPartsLastToFirstAndFalsePrunes) {
    Ref<TestWorld> world = MakeNode<TestWorld>("world");
    Node* a = MakeNode("a", world);
    Ref<TestShape> shape = new TestShape();
    shape->SetName(String::Wrap("ball"));
    a->AddComponent(shape, true);
    a->AddComponent(new TestPart(), true);
    Node* sub = MakeNode<TestWorld>("sub", world);
    MakeNode("deep", sub);
    MakeNode("b", world);

    Recorder all;
    world->Accept(all);
    EXPECT_EQ(all.seen, (std::vector<std::string>{"world", "b", "sub", "deep", "a", "ball@a"}));

    // Only VisitNode supplied: a false answer prunes containers too.
    Recorder pruning;
    // Of the two containers only sub has a parent, so world is let through and the walk can start.
    // The refused sub is still recorded, since the answer matters only for what lies below it:
    // deep is missing.
    pruning.refuse = [](Node* node) { return node->HasFlags(ComponentFlag::kContainer) && node->GetParent(); };
    world->Accept(pruning);
    EXPECT_EQ(pruning.seen, (std::vector<std::string>{"world", "b", "sub", "a", "ball@a"}));
    EXPECT_EQ(pruning.QueryKind(), Visitor::kEverything);
}

TEST(Visitor, ProximityGoesOnlyWhereTheSpheresMeet) {
    Ref<TestWorld> world = MakeNode<TestWorld>("world");
    world->radius = 100.0f;
    Node* near = MakeNode("near", world);
    Node* far = MakeNode("far", world);
    for (Node* n : {near, far}) {
        n->radius = 1.0f;
    }
    // The radii add up to 5 + 1 = 6. At 5.9 along x the spheres meet, while at exactly 6.0 along y
    // they merely touch, which does not count.
    near->world.matrix.m[12] = 5.9f;
    far->world.matrix.m[13] = 6.0f;
    TestWorld* away = MakeNode<TestWorld>("away", world);
    away->radius = 1.0f;
    away->world.matrix.m[12] = 50.0f;
    Node* inside = MakeNode("inside", away);
    inside->radius = 1.0f;

    class Listing : public ProximityVisitor {
    public:
        // The base class decides, and its answer is passed on unchanged so that a rejected
        // container is still pruned.
        bool VisitNode(Node* node) override {
            const bool in = ProximityVisitor::VisitNode(node);
            if (in) {
                names.push_back(Recorder::Name(node));
            }
            return in;
        }
        std::vector<std::string> names;
    } proximity;
    proximity.radius = 5.0f;
    EXPECT_EQ(proximity.QueryKind(), Visitor::kSphere);
    world->Accept(proximity);
    EXPECT_EQ(proximity.names, (std::vector<std::string>{"world", "near"}));

    // Moved to the far container, the query reaches into it; the rotation
    // of the matrix is not applied.
    Matrix move = {{0.0f, 1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 50.0f, 0.0f, 0.0f, 1.0f}};
    // The centre moves to x = 50, so near is now 50 - 5.9 = 44.1 away, well beyond the reach of 6.
    proximity.SetTransform(move);
    proximity.names.clear();
    world->Accept(proximity);
    EXPECT_EQ(proximity.names, (std::vector<std::string>{"world", "away", "inside"}));
}
