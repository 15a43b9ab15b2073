// Copying and writing scene objects. The object tests' recording stream is
// compiled into this program too.
#include "../object/RecordingStream.cpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "SceneTesting.h"
#include "scene/Renderer.h"
#include "scene/Portal.h"

namespace {

// A shape with one material slot, empty.
class Slotted : public TestShape {
public:
    // The slot exists but nothing fills it, which is the case the writing test needs: a count of
    // one and still no material entry.
    int32_t MaterialCount() const override { return 1; }
};

// Looks at the start of each line only, so "Name=" does not match the name of something nested,
// such as "Kid[2].Name=".
bool Has(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

// Written without a base, so no entry is left out merely for being equal to one.
std::vector<std::string> Written(Object* object) {
    Ref<RecordingStream> stream = new RecordingStream(ObjectStream::kWrite);
    object->Serialise(stream, nullptr, nullptr);
    return stream->Lines();
}

}  // namespace

TEST(SceneCopy, SharableShapesAreSharedListAndAll) {
    Ref<Node> node = MakeNode("Crate");
    Ref<TestShape> box = new TestShape(0, 2.0f);
    box->flags |= ComponentFlag::kSolid;
    Ref<TestShape> lid = new TestShape(0, 1.0f);
    node->AddComponent(box, true);
    node->AddComponent(lid, true);

    CopyMap map;
    // The copy and the original hold the very same shapes and even the same list buffer. The
    // radius of 2 is that of the box, the larger of the two shapes, and the solid flag comes from
    // the box as well.
    Ref<Node> copy = static_cast<Node*>(node->Copy(map, 0, nullptr));
    ASSERT_NE(copy.Get(), node.Get());
    EXPECT_EQ(Text(copy->name), "Crate");
    EXPECT_EQ(copy->Components().GetBuffer(), node->Components().GetBuffer());
    EXPECT_EQ(copy->radius, 2.0f);
    EXPECT_TRUE(copy->HasFlags(ComponentFlag::kSolid));
    // The map ties the original to its copy.
    EXPECT_EQ(map.Find(node), copy.Get());

    // Copy on write: a change to either leaves the other's list alone.
    copy->AddComponent(new TestPart(), true);
    // Adding gives the copy a list of its own with three entries and leaves the original at two.
    // Removing the box from the original afterwards must not reach the copy, whose first entry is
    // still the box.
    EXPECT_EQ(copy->ComponentCount(), 3);
    EXPECT_EQ(node->ComponentCount(), 2);
    node->RemoveComponent(box);
    EXPECT_EQ(copy->ComponentCount(), 3);
    EXPECT_EQ(copy->GetComponentAt(0), box.Get());
}

TEST(SceneCopy, OtherPartsAreCopiedAndTransientOnesLeftOut) {
    Ref<Node> node = MakeNode("Cart");
    Ref<TestShape> shared = new TestShape();
    Ref<TestShape> animated = new TestShape();
    // Holding a part is what sets this shape apart from the shared one: it has to be copied along
    // with its part, not shared.
    animated->AddComponent(new TestPart(), true);
    TestPart* scratch = new TestPart();
    scratch->flags |= ComponentFlag::kTransient;
    node->AddComponent(shared, true);
    node->AddComponent(animated, true);
    node->AddComponent(scratch, true);
    Node* wheel = MakeNode("Wheel", node);
    Handle(wheel, "Position").SetVector({1.0f, 0.0f, 0.0f});

    CopyMap map;
    Ref<Node> copy = static_cast<Node*>(node->Copy(map, 0, nullptr));
    // Four parts went in and three come out, because the transient one is dropped. The order of
    // the rest is kept, so the wheel moves up from index 3 to index 2.
    ASSERT_EQ(copy->ComponentCount(), 3);
    EXPECT_EQ(copy->GetComponentAt(0), shared.Get());
    Component* animatedCopy = copy->GetComponentAt(1);
    EXPECT_NE(animatedCopy, animated.Get());
    EXPECT_EQ(static_cast<Compound*>(animatedCopy)->ComponentCount(), 1);
    EXPECT_TRUE(animatedCopy->HasFlags(ComponentFlag::kModifier));
    Node* wheelCopy = static_cast<Node*>(copy->GetComponentAt(2));
    EXPECT_NE(wheelCopy, wheel);
    // The copied wheel must hang under the copied cart, with its place kept, while the original
    // wheel stays with the original cart.
    EXPECT_EQ(wheelCopy->GetParent(), copy.Get());
    EXPECT_EQ(Text(wheelCopy->name), "Wheel");
    EXPECT_EQ(wheelCopy->WorldPosition().x, 1.0f);
    EXPECT_EQ(wheel->GetParent(), node.Get());
}

TEST(SceneWrite, NamesThatAreTheClassNameAndEmptyMaterialSlotsAreNotWritten) {
    Ref<Node> plain = new Node();
    // A name equal to the class name says nothing new, so it is set here and still must not be
    // written.
    plain->name = String::Wrap("Node");
    EXPECT_FALSE(Has(Written(plain), "Name="));
    Ref<Node> named = MakeNode("Lamp");
    EXPECT_TRUE(Has(Written(named), "Name=Lamp"));

    // Tested first without a name, then with one, so the missing "Name=" is known to come from the
    // unset name and not from shapes never writing it.
    Ref<Slotted> shape = new Slotted();
    const std::vector<std::string> lines = Written(shape);
    EXPECT_FALSE(Has(lines, "Name="));
    EXPECT_FALSE(Has(lines, "Material"));
    shape->SetName(String::Wrap("Glass"));
    EXPECT_TRUE(Has(Written(shape), "Name=Glass"));
}

// The parts a slave shares with its other side are written by that side
// only; writing the slave first brings the parts back to the side written.
TEST(SceneWrite, ASlavePortalWritesNoParts) {
    Ref<Portal> master = MakeNode<Portal>("Master");
    Ref<Portal> slave = MakeNode<Portal>("Slave");
    master->AddComponent(new TestShape(0, 1.0f), true);
    Handle(slave, "Slave").SetInt(1);
    slave->SetOtherSide(master);
    // The part was added to the master, yet the slave counts it as well, since the two sides share
    // their parts.
    ASSERT_EQ(slave->ComponentCount(), 1);

    Renderer renderer;
    // Drawing the slave makes it the holder of the shared parts. That is the awkward state to
    // write from: the master must take them back, or its own entry would lack them.
    slave->Draw(renderer, slave->WorldMatrix());
    ASSERT_TRUE(slave->IsHolder());
    const std::vector<std::string> written = Written(master);
    EXPECT_TRUE(Has(written, "Components"));
    EXPECT_TRUE(master->IsHolder());
    EXPECT_FALSE(Has(Written(slave), "Components"));
    master->Unlink();
}
