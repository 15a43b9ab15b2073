#include <gtest/gtest.h>

#include "SceneTesting.h"
#include "scene/ListContainer.h"
#include "scene/Picking.h"

namespace {

// Looks straight down the z axis at the pixel's x and y, from z 10 to z -10.
class TopView : public PickView {
public:
    explicit TopView(Container* scene_) : scene(scene_) {}
    void ScreenToRay(int32_t x, int32_t y, RayQuery& query) override {
        query.origin = {static_cast<float>(x), static_cast<float>(y), 10.0f};
        query.direction = {0.0f, 0.0f, -20.0f};
    }
    bool RayCast(RayQuery& query) override { return scene->RayCast(query, query); }

    Container* scene;
};

// A whole object at (x, 0, 0): a body, an arm under it and a unit ball under
// the arm, the ball holding the shape.
struct Figure {
    Figure(Container* scene, float x) {
        body = new TestNode();
        PlaceAt(body, {x, 0.0f, 0.0f});
        arm = MakeNode("Arm", body);
        ball = MakeNode("Ball", arm);
        ball->AddComponent(new TestShape(0, 1.0f), true);
        scene->AddKid(body, ParentMode::kKeepWorld, nullptr, true);
    }
    TestNode* body;
    Node* arm;
    Node* ball;
};

void ExpectVector(const Vector& v, const Vector& expected) {
    EXPECT_FLOAT_EQ(v.x, expected.x);
    EXPECT_FLOAT_EQ(v.y, expected.y);
    EXPECT_FLOAT_EQ(v.z, expected.z);
}

}  // namespace

TEST(Picking, APickClimbsToTheTopmostNodeBelowTheContainer) {
    Ref<ListContainer> scene = new ListContainer();
    Figure figure(scene, 0.0f);
    TopView view(scene);
    Picker picker;

    EXPECT_EQ(picker.Pick(view, 0, 0, false, false), figure.body);
    EXPECT_EQ(picker.Hit(), figure.body);
    EXPECT_FLOAT_EQ(picker.query.distance, 0.45f);
    EXPECT_EQ(picker.Pick(view, 0, 0, false, true), figure.ball);

    EXPECT_EQ(picker.Pick(view, 5, 0, false, false), nullptr);
    EXPECT_EQ(picker.query.distance, RayQuery::kNoHit);

    // A lone node climbs to its root.
    Ref<Node> root = new Node();
    Node* leaf = MakeNode("Leaf", root);
    EXPECT_EQ(TopBelowContainer(leaf), root.Get());
}

TEST(Picking, TheLastPickIsTriedFirstAndNeverAfterItWent) {
    Ref<ListContainer> scene = new ListContainer();
    Figure front(scene, 0.0f);
    TopView view(scene);
    Picker picker;
    ASSERT_EQ(picker.Pick(view, 0, 0, false, true), front.ball);
    // Tried again, it is kept, though only its ball holds the shape.
    ASSERT_EQ(picker.Pick(view, 0, 0, true, false), front.ball);
    ASSERT_EQ(picker.Pick(view, 0, 0, false, false), front.body);
    EXPECT_EQ(picker.Pick(view, 0, 0, true, false), front.body);

    const int gone = TestNode::destroyed;
    front.body->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    ASSERT_EQ(TestNode::destroyed, gone + 1);
    EXPECT_EQ(picker.Hit(), nullptr);
    EXPECT_EQ(picker.Pick(view, 0, 0, true, false), nullptr);

    Figure other(scene, 3.0f);
    EXPECT_EQ(picker.Pick(view, 3, 0, true, false), other.body);
}

TEST(Picking, PickNextCastsOnFromThePointHit) {
    Ref<ListContainer> scene = new ListContainer();
    Figure top(scene, 0.0f);
    Figure below(scene, 0.0f);
    PlaceAt(below.body, {0.0f, 0.0f, -4.0f});
    TopView view(scene);
    Picker picker;
    ASSERT_EQ(picker.PickNext(view, 0, 0), top.body);
    // Elsewhere on the screen the held pick stays, and nothing is cast.
    EXPECT_EQ(picker.PickNext(view, 1, 0), top.body);
    ExpectVector(picker.query.origin, {0.0f, 0.0f, 10.0f});
    // The same ray again starts from the point hit and does not climb.
    Node* next = picker.PickNext(view, 0, 0);
    EXPECT_NEAR(picker.query.origin.z, 1.0f, 1e-5f);
    EXPECT_TRUE(next == top.ball || next == below.ball);
}

TEST(Picking, DragsFollowTheFinger) {
    Ref<ListContainer> scene = new ListContainer();
    Figure figure(scene, 0.0f);
    TopView view(scene);
    Picker picker;

    // In the plane z = 1 through the hit point.
    ASSERT_EQ(picker.Pick(view, 0, 0, false, false), figure.body);
    ExpectVector(picker.DragInPlane(view, 0, 0, {0.0f, 0.0f, 1.0f}), ZeroVector);
    ExpectVector(picker.DragInPlane(view, 2, 3, {0.0f, 0.0f, 1.0f}), {2.0f, 3.0f, 0.0f});
    ExpectVector(picker.query.origin, {2.0f, 3.0f, 10.0f});
    // A ray along the plane meets it nowhere: nothing moves.
    ExpectVector(picker.DragInPlane(view, 7, 7, {1.0f, 0.0f, 0.0f}), ZeroVector);
    ExpectVector(picker.query.origin, {2.0f, 3.0f, 10.0f});

    // Along an axis across the ray, and along the ray itself.
    ASSERT_EQ(picker.Pick(view, 0, 0, false, false), figure.body);
    ExpectVector(picker.DragAlongAxis(view, 2, 3, {1.0f, 0.0f, 0.0f}), {2.0f, 0.0f, 0.0f});
    ExpectVector(picker.query.origin, {2.0f, 0.0f, 10.0f});
    ExpectVector(picker.DragAlongAxis(view, 5, 3, {0.0f, 0.0f, 1.0f}), ZeroVector);
}
