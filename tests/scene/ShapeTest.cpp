/*
 * Checks what a shape tells the world and its holder when it changes, and what it passes on to
 * bodies and parts. A property set through Handle changes the shape's flags; the change then goes
 * as a message to the current world, and the holding node re-evaluates the shape. The current
 * world and LoadingDepth are shared state that decides whether the message is sent, so each test
 * sets them up and puts them back.
 */
#include <gtest/gtest.h>

#include "SceneTesting.h"
#include "object/Property.h"
#include "scene/Physics.h"
#include "scene/Shape.h"
#include "scene/Thing.h"
#include "persist/StreamTranslator.h"
#include "StringTesting.h"

namespace {

// Records the shapes that join and leave it.
class Body : public Physics {
public:
    bool AttachShape(Node*, Shape*) override {
        ++attached;
        return true;
    }
    bool DetachShape(Node*, Shape*) override {
        ++detached;
        return true;
    }
    int attached = 0;
    int detached = 0;
};

}  // namespace

TEST(Shape, ANewShape) {
    Ref<TestShape> shape = new TestShape(3);
    EXPECT_EQ(shape->flags, 0xA02u);
    EXPECT_EQ(shape->kind, 3);
    // A shape without a name of its own answers with its class name.
    EXPECT_EQ(Text(Handle(shape, "Name").GetText()), "TestShape");
    EXPECT_EQ(Handle(shape, "Invisible").GetInt(), 0);
    EXPECT_EQ(Handle(shape, "Material").Count(), 0);
    // Sharing depends on having no parts: the first one added ends it.
    EXPECT_TRUE(shape->IsSharable());
    shape->AddComponent(new TestPart(), true);
    EXPECT_FALSE(shape->IsSharable());
    EXPECT_TRUE(Thing::StaticClass()->IsA(Node::StaticClass()));
    EXPECT_FALSE(Thing::StaticClass()->CanCreate());
}

TEST(Shape, ChangesAreAnnouncedToTheCurrentWorldUnlessLoading) {
    Ref<TestWorld> world = new TestWorld();
    CurrentWorldScope scope(world);
    Ref<TestNode> holder = MakeNode<TestNode>("holder", world);
    Ref<TestShape> shape = new TestShape();
    holder->AddComponent(shape, true);
    // Building the scene may already have sent messages, so both logs are emptied and the counts
    // below start from 0.
    world->received.clear();
    holder->changes.clear();

    // The property is the reverse of the kVisible flag: setting 1 clears the flag.
    Handle(shape, "Invisible").SetInt(1);
    EXPECT_FALSE(shape->HasFlags(ComponentFlag::kVisible));
    EXPECT_EQ(Handle(shape, "Invisible").GetInt(), 1);
    EXPECT_EQ(world->received, std::vector<int32_t>{MessageIds::kShapeShift});
    EXPECT_EQ(world->reasons, std::vector<int32_t>{ChangeReason::kChanged});
    // The node that holds the shape re-evaluates it.
    EXPECT_EQ(holder->changes, std::vector<int32_t>{ChangeReason::kChanged});

    Handle(shape, "Solid").SetInt(1);
    EXPECT_TRUE(shape->HasFlags(ComponentFlag::kSolid));
    // The holder takes on the solid flag from its part when it re-evaluates it.
    EXPECT_TRUE(holder->HasFlags(ComponentFlag::kSolid));
    EXPECT_EQ(world->received.size(), 2u);

    // While the depth is above 0 the property still changes the flag, but no message goes out: the
    // count stays at 2.
    LoadingDepth = 1;
    Handle(shape, "Sensor").SetInt(1);
    LoadingDepth = 0;
    EXPECT_TRUE(shape->HasFlags(ComponentFlag::kSensor));
    EXPECT_EQ(world->received.size(), 2u);

    // Nobody holds it yet: nothing is sent.
    TestShape* loose = new TestShape();
    Handle(loose, "Shadows").SetInt(1);
    EXPECT_EQ(world->received.size(), 2u);
    // No Ref ever took this shape, so it is deleted by hand.
    delete loose;

    // A part added to a shape announces; one removed never does.
    Ref<TestPart> animator = new TestPart();
    shape->AddComponent(animator, true);
    EXPECT_TRUE(shape->HasFlags(ComponentFlag::kModifier));
    EXPECT_EQ(world->received.size(), 3u);
    // The modifier flag goes with the part, yet the count stays at the 3 reached when the part was
    // added.
    shape->RemoveComponent(animator);
    EXPECT_FALSE(shape->HasFlags(ComponentFlag::kModifier));
    EXPECT_EQ(world->received.size(), 3u);
}

TEST(Shape, WithoutAWorldAChangeGoesNowhere) {
    // A world that holds the shape but is not current hears nothing, and
    // nothing waits for it: a world made current later hears only what
    // changes from then on.
    Ref<TestWorld> world = new TestWorld();
    Ref<TestNode> holder = MakeNode<TestNode>("holder", world);
    Ref<TestShape> shape = new TestShape();
    holder->AddComponent(shape, true);
    world->received.clear();
    holder->changes.clear();
    // The test means nothing if a world is still current, so that is checked before anything
    // changes.
    ASSERT_EQ(CurrentWorld().Get(), nullptr);

    Handle(shape, "Invisible").SetInt(1);
    Handle(shape, "Solid").SetInt(1);
    // Sending by hand is dropped in the same way as the changes made through properties.
    ShapeShift::SendChanged(shape);
    EXPECT_FALSE(shape->HasFlags(ComponentFlag::kVisible));
    EXPECT_TRUE(shape->HasFlags(ComponentFlag::kSolid));
    EXPECT_TRUE(world->received.empty());
    EXPECT_TRUE(holder->changes.empty());

    CurrentWorldScope scope(world);
    Handle(shape, "Invisible").SetInt(0);
    // Exactly one entry: the three changes made before the world was current were not kept for it.
    EXPECT_EQ(world->received, std::vector<int32_t>{MessageIds::kShapeShift});
    EXPECT_EQ(holder->changes, std::vector<int32_t>{ChangeReason::kChanged});
}

TEST(Shape, OnlyASolidShapeMovesBetweenBodies) {
    Ref<Body> first = new Body();
    Ref<Body> second = new Body();
    Ref<Node> node = new Node();
    Ref<TestShape> shape = new TestShape();
    // The new body comes first and the old one second, so shape would move from first to second.
    shape->SetPhysics(second, first, node);
    // Adding the two counts checks in one line that the shape neither left nor joined.
    EXPECT_EQ(first->detached + second->attached, 0);
    shape->flags |= ComponentFlag::kSolid;
    shape->SetPhysics(second, first, node);
    EXPECT_EQ(first->detached, 1);
    EXPECT_EQ(second->attached, 1);
}

TEST(Shape, MessagesAreOfferedToEveryPart) {
    Ref<TestShape> shape = new TestShape();
    Ref<TestPart> taker = new TestPart();
    taker->takes = 1;
    Ref<TestPart> other = new TestPart();
    shape->AddComponent(taker, true);
    shape->AddComponent(other, true);
    Message message(50, nullptr, nullptr);
    // One part answers 1 and the other 0; the shape has to answer 1, and both parts must have seen
    // the message.
    EXPECT_EQ(shape->Receive(&message), 1);
    EXPECT_EQ(taker->received.size(), 1u);
    EXPECT_EQ(other->received.size(), 1u);
}
