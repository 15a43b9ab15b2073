/*
 * Runs the editor's undoable records against a Dial, a few nodes and their animations. A record is
 * built from a target and a new value, Do puts that value in place while the old one is kept, and
 * Undo puts the old one back, so the tests alternate the two calls and look at the target after
 * them. Property edits go through handles from Dial::Named, while transform, keyed and component
 * edits act on nodes. The keyed edits differ in one respect: Undo restores the node but leaves the
 * key in its animation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "../LogCapture.h"
#include "../NodeTesting.h"
#include "EditorTesting.h"
#include "animation/NodeAnimator.h"
#include "core/CosineTable.h"
#include "editor/ComponentEdits.h"
#include "editor/PropertyEdits.h"
#include "editor/TransformEdits.h"
#include "object/Connection.h"
#include "object/ObjectWatch.h"
#include "scene/ListContainer.h"

namespace {

class Edits : public ::testing::Test {
protected:
    // The cosine table is filled before the test body runs, and the Dial is new for each test, so
    // property values and logged writes start from their defaults.
    void SetUp() override {
        InitCosineTable();
        dial = new Dial();
    }

    Ref<Dial> dial;
};

// Builds a turn about z followed by a move, laid out for row vectors: the axes are rows and the
// translation is row 3, elements 12 to 14. That is why tests read a node's y from m[13].
Matrix Turned(float radians, const Vector& at) {
    Matrix m = IdentityMatrix;
    m.m[0] = std::cos(radians);
    m.m[1] = std::sin(radians);
    m.m[4] = -std::sin(radians);
    m.m[5] = std::cos(radians);
    m.SetRow(3, at);
    return m;
}

void ExpectMatrix(const Matrix& a, const Matrix& b) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << i;
    }
}

// Channels 3 combines the two bits the keyed test expects separately, 1 for position and 2 for
// rotation, so the request itself rules out neither.
KeyRequest Request(const char* id, AnimationType type) {
    KeyRequest r;
    r.id = Signal(id);
    r.channels = 3;
    r.type = type;
    r.time = 500;
    r.end = 1000;
    return r;
}

// Returns null when the node has no animator yet, which lets a test assert that an edit created
// one. Only the first animation is looked at, enough for nodes keyed under a single id.
NodeAnimation* AnimationOf(Node* node) {
    auto* animator = static_cast<NodeAnimator*>(node->GetComponent(NodeAnimator::StaticClass()));
    return animator ? static_cast<NodeAnimation*>(animator->GetAnimation(0)) : nullptr;
}

}  // namespace

TEST_F(Edits, AnAngleIsEditedInDegreesAndKeepsItsOldValueInDegrees) {
    dial->angle = 16383;
    // 45 degrees is 45 x 32767/180 = 8191.75 units, which rounds to 8192.
    EditReal edit(dial->Named("Angle"), 45.0f);
    edit.Do();
    EXPECT_EQ(dial->angle, 8192);
    edit.Undo();
    // 16383 x 180/32767 = 89.99725, which comes back as 16383.
    EXPECT_EQ(dial->angle, 16383);
    edit.Do();
    // A second record starts from the edited angle: 8192 units read as about 45.0014 degrees, and
    // undoing the probe must convert that back to 8192 without drifting by a unit.
    EditReal probe(dial->Named("Angle"), 0.0f);
    probe.Do();
    probe.Undo();
    EXPECT_EQ(dial->angle, 8192);
}

TEST_F(Edits, AnIntegerTakesTheValuePlusAHalfTruncatedTowardZero) {
    // Adding the half before truncating makes the rounding lopsided: 2.5 becomes 3.0 and gives 3,
    // but -2.5 becomes -2.0 and gives -2, and -0.6 becomes -0.1 and gives 0. A value too large for
    // the integer stops at its maximum, and NaN gives 0.
    const struct {
        float stored;
        int32_t written;
    } cases[] = {{2.5f, 3}, {-2.5f, -2}, {2.49f, 2}, {-0.6f, 0}, {1e20f, INT32_MAX}, {NAN, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Starting from 7 makes a written 0 distinguishable from no write at all. The old value
        // also passes through the float form on Undo: 7 + 0.5 truncates to 7 again.
        dial->count = 7;
        EditReal edit(dial->Named("Count"), c.stored);
        edit.Do();
        EXPECT_EQ(dial->count, c.written);
        edit.Undo();
        EXPECT_EQ(dial->count, 7);
    }
}

TEST_F(Edits, ARealPushesAlongItsConnectionsBothWays) {
    Ref<Dial> target = new Dial();
    dial->real = 1.5f;
    ASSERT_NE(Connect(dial->Named("Real"), target->Named("Real")), nullptr);
    EditReal edit(dial->Named("Real"), 4.0f);
    edit.Do();
    EXPECT_EQ(dial->real, 4.0f);
    EXPECT_EQ(target->real, 4.0f);
    edit.Undo();
    EXPECT_EQ(dial->real, 1.5f);
    // The target began at 0, so finding 1.5 here proves that Undo pushes along the connection too,
    // and does not merely restore what the target held before.
    EXPECT_EQ(target->real, 1.5f);
}

TEST_F(Edits, AnAccessorPropertyIsReadAndWrittenThroughItsOwner) {
    dial->gain = 0.25f;
    EditReal edit(dial->Named("Gain"), 0.75f);
    edit.Do();
    edit.Undo();
    // Do and Undo each log a value and its notice: 0.75, NaN, 0.25, NaN. A missing notice would
    // shift the later entries and make the accessor mistake a value for a notice.
    ASSERT_EQ(dial->gainWrites.size(), 4u);
    EXPECT_EQ(dial->gainWrites[0], 0.75f);
    EXPECT_TRUE(std::isnan(dial->gainWrites[1]));
    EXPECT_EQ(dial->gainWrites[2], 0.25f);
    EXPECT_EQ(dial->gain, 0.25f);
}

TEST_F(Edits, VectorsAndQuaternionsSwapAndOtherTypesAreLeftAlone) {
    dial->position = {1.0f, 2.0f, 3.0f};
    dial->range = {4.0f, 5.0f};
    dial->count = 9;
    EditVector position(dial->Named("Position"), {7.0f, 8.0f, 9.0f});
    // A two-component property takes x and y of the vector; the 8 is dropped.
    EditVector range(dial->Named("Range"), {6.0f, 7.0f, 8.0f});
    EditVector other(dial->Named("Count"), {1.0f, 1.0f, 1.0f});
    EditQuaternion rotation(dial->Named("Rotation"), {0.0f, 0.0f, 1.0f, 0.0f});
    EditQuaternion notRotation(dial->Named("Real"), {0.0f, 0.0f, 1.0f, 0.0f});
    // The five records touch five different properties, so undoing them in the same order as they
    // were done is harmless; records sharing a property would have to be undone in reverse.
    for (Edit* edit : std::initializer_list<Edit*>{&position, &range, &other, &rotation, &notRotation}) {
        edit->Do();
    }
    EXPECT_EQ(dial->position.z, 9.0f);
    EXPECT_EQ(dial->range.x, 6.0f);
    EXPECT_EQ(dial->range.y, 7.0f);
    EXPECT_EQ(dial->count, 9);
    EXPECT_EQ(dial->rotation.z, 1.0f);
    EXPECT_EQ(dial->real, 0.0f);
    for (Edit* edit : std::initializer_list<Edit*>{&position, &range, &other, &rotation, &notRotation}) {
        edit->Undo();
    }
    EXPECT_EQ(dial->position.x, 1.0f);
    EXPECT_EQ(dial->range.y, 5.0f);
    EXPECT_EQ(dial->rotation.w, 1.0f);
    // What the other types read (zeros, the identity) is all they give back.
    other.Undo();
    EXPECT_EQ(dial->count, 9);
}

// The text form goes to a text as it stands and to a vector as its
// numbers; a text that holds no vector changes nothing.
TEST_F(Edits, AStringEditGoesThroughTheTextOfAnyType) {
    dial->label = String::Wrap("Lid");
    EditString label(dial->Named("Label"), String::Wrap("Hinge"));
    label.Do();
    EXPECT_TRUE(dial->label.EqualsText("Hinge"));
    label.Undo();
    EXPECT_TRUE(dial->label.EqualsText("Lid"));

    Ref<Dial> target = new Dial();
    dial->position = {1.0f, 2.0f, 3.0f};
    // The connection shows that a value parsed from text is pushed on like one set directly.
    ASSERT_NE(Connect(dial->Named("Position"), target->Named("Position")), nullptr);
    EditString position(dial->Named("Position"), String::Wrap("{ 4, 5, 6}"));
    position.Do();
    EXPECT_EQ(dial->position.x, 4.0f);
    EXPECT_EQ(dial->position.z, 6.0f);
    EXPECT_EQ(target->position.z, 6.0f);
    position.Undo();
    EXPECT_EQ(dial->position.x, 1.0f);
    EXPECT_EQ(dial->position.z, 3.0f);
    // Applying once more after Undo checks that the new value survived the swap and can be put
    // back.
    position.Do();
    EXPECT_EQ(dial->position.y, 5.0f);

    struct Case {
        const char* text;
        bool read;
    };
    // Braces are optional but must be closed, and commas or spaces may separate the numbers.
    // Exactly three finite numbers are needed: two, four, letters or a NaN are refused.
    for (const Case& c : {Case{"7,8,9", true}, Case{" { -1.5 , 2e1, 0 } ", true}, Case{"4 5 6", true},
                          Case{"1,2", false}, Case{"1,2,3,4", false}, Case{"{ 1, 2, 3", false}, Case{"", false},
                          Case{"a,b,c", false}, Case{"1,2,nan", false}}) {
        SCOPED_TRACE(c.text);
        dial->position = {1.0f, 2.0f, 3.0f};
        // The capture opens before the record is built, so a message from either construction or
        // Do counts. Refused text must leave a log line, and accepted text must leave none.
        const LogCapture log;
        EditString edit(dial->Named("Position"), String::Wrap(c.text));
        edit.Do();
        // Every accepted text here changes x from 1 or z from 3, so this test of two components is
        // enough to tell whether a write happened.
        EXPECT_EQ(dial->position.x != 1.0f || dial->position.z != 3.0f, c.read);
        EXPECT_EQ(log.Lines().empty(), c.read);
    }
}

TEST_F(Edits, AParentEditTakesANodeOutOfTheSceneAndPutsItBack) {
    Ref<ListContainer> world = new ListContainer();
    Ref<Node> room = MakeNode("Room", world);
    // The watch does not keep the node alive and reads null once it is destroyed, so the test can
    // follow the node's lifetime without adding a reference of its own.
    ObjectWatch box(MakeNode("Box", room));
    Node* node = static_cast<Node*>(box.Get());
    // The record is allocated by hand because the test depends on the exact moment it is deleted.
    auto* edit = new EditObject(Property::ForObject(node).Find(String::Wrap("Parent")), Ref<Object>());
    edit->Do();
    ASSERT_NE(box.Get(), nullptr);
    EXPECT_EQ(node->GetParent(), nullptr);
    EXPECT_EQ(room->FindComponentByName(String::Wrap("Box")), nullptr);
    // Out of the scene, the node is owned by the record alone. Without that one reference,
    // clearing the parent would destroy the node and leave Undo nothing to put back.
    EXPECT_EQ(node->GetRefCount(), 1);
    edit->Undo();
    EXPECT_EQ(node->GetParent(), room.Get());
    EXPECT_EQ(room->FindComponentByName(String::Wrap("Box")), node);
    delete edit;
    // After Undo the room owns the node again, so deleting the record must not take the node with
    // it.
    EXPECT_NE(box.Get(), nullptr);
    // Taken out again and the record dropped: nothing holds the node.
    edit = new EditObject(Property::ForObject(node).Find(String::Wrap("Parent")), Ref<Object>());
    edit->Do();
    delete edit;
    EXPECT_EQ(box.Get(), nullptr);
}

TEST_F(Edits, AKeyedEditKeysTheChannelsThatChanged) {
    const struct {
        const char* name;
        bool turn;
        bool move;
        int32_t mask;
    } cases[] = {{"turn", true, false, 2}, {"move", false, true, 1}, {"nothing", false, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Node> node = MakeNode("Actor");
        node->local = Turned(0.0f, {1.0f, 2.0f, 3.0f});
        node->RecomputeWorld();
        const KeyRequest request = Request("Wave", AnimationType::kRelative);
        std::unique_ptr<AnimateTransform> edit;
        // The two constructors are both covered: a bare position, here changing only y from 2 to
        // 5, and a whole matrix, here with either a turn of 0.5 radians or no change.
        if (c.move) {
            edit.reset(new AnimateTransform(node, request, Vector{1.0f, 5.0f, 3.0f}));
        } else {
            edit.reset(new AnimateTransform(node, request, Turned(c.turn ? 0.5f : 0.0f, {1.0f, 2.0f, 3.0f})));
        }
        edit->Do();
        // The mask shows which channels differed from the node's transform. With nothing changed
        // it is 0, yet the animation is still expected to exist.
        EXPECT_EQ(edit->KeyId() & (NodeAnimation::kPosition | NodeAnimation::kRotation), c.mask);
        NodeAnimation* animation = AnimationOf(node);
        ASSERT_NE(animation, nullptr);
        const int32_t keys = animation->keys.KeyCount();
        edit->Undo();
        // The key stays in the animation while the node goes back.
        EXPECT_EQ(animation->keys.KeyCount(), keys);
        EXPECT_EQ(node->LocalMatrix().m[13], 2.0f);
    }
}

TEST_F(Edits, AKeyedMoveOfANestedNodeHoldsTheLocalMatrixOfTheWorldPosition) {
    Ref<ListContainer> world = new ListContainer();
    Ref<Node> parent = MakeNode("Arm", world);
    parent->local = Turned(0.25f, {10.0f, 0.0f, 0.0f});
    parent->RecomputeWorld();
    Ref<Node> node = MakeNode("Hand", parent);
    node->local = Turned(0.0f, {1.0f, 0.0f, 0.0f});
    node->RecomputeWorld();
    // The parent sits at (10, 0, 0) turned by 0.25, so the world offset (2, 3) becomes about
    // (2.68, 2.41) in the parent's axes. Storing the world position unconverted would fail the
    // checks below.
    AnimateTransform edit(node, Request("Wave", AnimationType::kRelative), Vector{12.0f, 3.0f, 0.0f});
    // Not applied yet, the record holds the local matrix it applies: under
    // the parent it places the node at the world position.
    Matrix placed = parent->WorldMatrix();
    // With row vectors the local matrix comes first and the parent's world matrix second; swapping
    // them would turn the wrong translation.
    edit.Stored().MultiplyAffine(parent->WorldMatrix(), placed);
    EXPECT_NEAR(placed.m[12], 12.0f, 1e-4f);
    EXPECT_NEAR(placed.m[13], 3.0f, 1e-4f);
    EXPECT_NEAR(placed.m[14], 0.0f, 1e-4f);
}

TEST_F(Edits, ATransformEditSetsTheWorldFromTheParentAndMovesAbsoluteKeys) {
    Ref<Node> node = MakeNode("Actor");
    const KeyRequest absolute = Request("Path", AnimationType::kAbsolute);
    const Matrix reference = NodeAnimator::ReferenceTransform(node, absolute);
    // The key is made before the transform edit, since the edit is expected to carry existing
    // absolute keys along with the node.
    NodeAnimator::KeyTransform(node, absolute, NodeAnimation::kPosition, reference);
    NodeAnimation* animation = AnimationOf(node);
    ASSERT_NE(animation, nullptr);
    const Vector keyed = animation->PositionAt(0);

    const Matrix moved = Turned(0.25f, {2.0f, 0.0f, 0.0f});
    EditTransform edit(node, moved);
    edit.Do();
    ExpectMatrix(node->WorldMatrix(), moved);
    // The inverse of an affine matrix has 1 in this element, so a 0 shows that no inverse of the
    // earlier world matrix is passed off as current.
    EXPECT_EQ(node->world.inverse.m[15], 0.0f);
    // The node moves from the origin to x = 2, and the absolute key shifts by the same 2; Undo
    // must take that shift out again.
    EXPECT_NEAR(animation->PositionAt(0).x, keyed.x + 2.0f, 1e-5f);
    edit.Undo();
    ExpectMatrix(node->WorldMatrix(), IdentityMatrix);
    EXPECT_NEAR(animation->PositionAt(0).x, keyed.x, 1e-5f);

    Ref<Node> parent = MakeNode("Frame");
    parent->local = Turned(0.0f, {0.0f, 10.0f, 0.0f});
    parent->RecomputeWorld();
    Ref<Node> kid = MakeNode("Kid", parent);
    // The matrix is taken relative to the parent, unlike the world position given to a keyed move:
    // x = 2 from the matrix and y = 10 from the parent give (2, 10).
    EditTransform under(kid, moved);
    under.Do();
    EXPECT_NEAR(kid->WorldPosition().y, 10.0f, 1e-5f);
    EXPECT_NEAR(kid->WorldPosition().x, 2.0f, 1e-5f);
}

TEST_F(Edits, ComponentsAreAddedAndRemovedBothWays) {
    Ref<Node> owner = MakeNode("Owner");
    Ref<Component> part = new Component();
    AddComponent add(owner, part);
    add.Do();
    EXPECT_EQ(owner->IndexOf(part), 0);
    add.Undo();
    EXPECT_EQ(owner->IndexOf(part), -1);
    add.Do();
    // This record is built while the part is attached, so its Do removes and its Undo adds, the
    // mirror image of the record above.
    RemoveComponent remove(owner, part);
    remove.Do();
    EXPECT_EQ(owner->IndexOf(part), -1);
    remove.Undo();
    EXPECT_EQ(owner->IndexOf(part), 0);
    // Without an owner nothing happens.
    AddComponent none(nullptr, part);
    none.Do();
    none.Undo();
    EXPECT_EQ(owner->IndexOf(part), 0);
}

// Undo is the same swap as Do, any number of times.
TEST_F(Edits, RecordsAppliedUndoneAndAppliedAgainEndWhereTheyShould) {
    Ref<ListContainer> world = new ListContainer();
    Ref<Node> node = MakeNode("Box", world);
    const Matrix moved = Turned(1.0f, {3.0f, 0.0f, 0.0f});
    // Each case pairs a factory with two checks, one for the edited state and one for the starting
    // state. The angle case expects 16384 because 90 degrees is 16383.5 units, rounded up.
    const struct {
        const char* name;
        std::function<Edit*()> make;
        std::function<bool()> applied;
        std::function<bool()> original;
    } cases[] = {
        {"real", [&] { return new EditReal(dial->Named("Real"), 2.0f); }, [&] { return dial->real == 2.0f; },
         [&] { return dial->real == 0.0f; }},
        {"angle", [&] { return new EditReal(dial->Named("Angle"), 90.0f); }, [&] { return dial->angle == 16384; },
         [&] { return dial->angle == 0; }},
        {"vector", [&] { return new EditVector(dial->Named("Position"), {1.0f, 1.0f, 1.0f}); },
         [&] { return dial->position.y == 1.0f; }, [&] { return dial->position.y == 0.0f; }},
        {"text", [&] { return new EditString(dial->Named("Label"), String::Wrap("Lid")); },
         [&] { return dial->label.EqualsText("Lid"); }, [&] { return dial->label.IsEmpty(); }},
        {"parent", [&] { return new EditObject(Property::ForObject(node).Find(String::Wrap("Parent")), Ref<Object>()); },
         [&] { return node->GetParent() == nullptr; }, [&] { return node->GetParent() == world.Get(); }},
        {"transform", [&] { return new EditTransform(node, moved); },
         [&] { return node->WorldPosition().x == 3.0f; }, [&] { return node->WorldPosition().x == 0.0f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is made when its case runs, not when the table is built. The parent and
        // transform cases share one node, so the second must find it already back in the world.
        std::unique_ptr<Edit> edit(c.make());
        for (int round = 0; round < 3; ++round) {
            edit->Do();
            EXPECT_TRUE(c.applied()) << round;
            edit->Undo();
            EXPECT_TRUE(c.original()) << round;
        }
        edit->Do();
        EXPECT_TRUE(c.applied());
        // Ending on Undo leaves the shared dial and node as they were for the next case.
        edit->Undo();
    }
}
