/*
 * Tests the walks a skeleton makes over its bones for drawing, ray casts, collision, mass and
 * bounds. Small parts are put on single bones, SetPose spreads the bones along a line, and the
 * skeleton is then called with a renderer, query or collider that shows which bones were reached.
 * The bones' radii and flags steer these walks, so several tests depend on exact distances between
 * a bone's sphere and a plane, a ray or another node.
 */
#include <gtest/gtest.h>

#include "SkeletonTesting.h"
#include "core/Frustum.h"
#include "scene/DiscreteCollider.h"
#include "scene/MassProperties.h"
#include "scene/Physics.h"
#include "scene/Renderer.h"

namespace {

// A visible part that lists the matrices it is drawn with.
class Drawn : public Component {
public:
    Drawn() { flags = ComponentFlag::kVisible; }
    void Draw(Renderer&, const Matrix& world) override { matrices.push_back(world); }
    std::vector<Matrix> matrices;
};

// A solid part of a given mass.
class Weight : public Component {
public:
    Weight() { flags = ComponentFlag::kSolid; }
    bool ComputeMassProperties(MassProperties& record, Node*) override {
        // Assigned and not added, so it replaces whatever mass the record held.
        record.mass = 2.0f;
        return true;
    }
};

// A collider whose table has one routine, for a shape of kind 1 against one of kind 2. The table
// pointer refers to the rows member of the same object, so a recorder must not be copied.
class PairRecorder : public DiscreteCollider {
public:
    PairRecorder() {
        // The cast fits a member of this class to the table's routine type, so the entry may be
        // called only on a PairRecorder.
        rows.entries[1][2] = static_cast<PairRoutine>(&PairRecorder::Pair);
        table = &rows;
    }
    void AddContact(Node*, Node*, const Vector&, const Vector&, float, const Substance*, const Substance*) override {}
    void AddIntersection(Node*, Shape*, Node*, Shape*) override {}
    void Pair(Node*, Shape*, Node* second, Shape*) {
        // The inherited field other is read at the moment of the call, since it changes as the
        // walk moves from bone to bone.
        pairs.push_back({second, other});
    }
    CollisionTable rows;
    // The bone met and the node its contacts are reported for.
    std::vector<std::pair<Node*, Node*>> pairs;
};

// The new shape has no Ref yet, so the caller hands it straight to AddComponent.
TestShape* Solid(int32_t kind, float size) {
    TestShape* shape = new TestShape(kind, size);
    shape->flags |= ComponentFlag::kSolid;
    return shape;
}

// Each step is relative to the parent, so in a chain the offsets add up: a step of 2 along x puts
// bones 0, 1 and 2 at 2, 4 and 6.
Array<BonePose> Line(int32_t n, const Vector& step) {
    Array<BonePose> pose;
    pose.Resize(n * static_cast<int32_t>(sizeof(BonePose)));
    for (int32_t i = 0; i < n; ++i) {
        pose[i] = {step, IdentityQuaternion};
    }
    return pose;
}

}  // namespace

TEST(SkeletonDrawing, BonesDrawWithTheirOwnMatricesInsideTheView) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0, 1});
    Ref<Drawn> parts[3];
    for (int32_t i = 0; i < 3; ++i) {
        parts[i] = new Drawn();
        skeleton->GetBone(i)->Node::AddComponent(parts[i], true);
    }
    skeleton->SetPose(Line(3, {2.0f, 0.0f, 0.0f}));
    for (int32_t i = 0; i < 3; ++i) {
        skeleton->GetBone(i)->radius = 1.0f;
    }
    // One plane keeps x >= 3: bone 0 (x 2) lies exactly on the edge of
    // its sphere, bone 1 (x 4) inside; with the plane at 3.5, bone 0 is out.
    Frustum view = {};
    view.normal[0] = {1.0f, 0.0f, 0.0f};
    view.distance[0] = 3.0f;
    Renderer renderer;
    // The renderer keeps a pointer to view, so the new distance set further down applies to the
    // second Draw.
    renderer.frustum = &view;
    renderer.inheritedMask = 0xFFFF;
    skeleton->Draw(renderer, IdentityMatrix);
    ASSERT_EQ(parts[0]->matrices.size(), 1u);
    EXPECT_EQ(parts[0]->matrices[0].m[12], 2.0f);
    ASSERT_EQ(parts[2]->matrices.size(), 1u);
    EXPECT_EQ(parts[2]->matrices[0].m[12], 6.0f);
    // Bone 0 now reaches only 2 + 1 = 3, short of 3.5, and is not drawn again. Its child, bone 1,
    // still gets a second matrix, so leaving out a bone does not leave out the bones below it.
    view.distance[0] = 3.5f;
    skeleton->Draw(renderer, IdentityMatrix);
    EXPECT_EQ(parts[0]->matrices.size(), 1u);
    EXPECT_EQ(parts[1]->matrices.size(), 2u);
}

TEST(SkeletonRayCast, ABoneHitNamesTheSkeleton) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0});
    skeleton->GetBone(1)->Node::AddComponent(Solid(1, 1.0f), true);
    // Bone 1 ends up at y = 5 + 5 = 10, on the first ray's line; the second ray passes at y = 20.
    skeleton->SetPose(Line(2, {0.0f, 5.0f, 0.0f}));
    skeleton->ComponentChanged(skeleton->GetBone(0), ChangeReason::kChanged);
    ASSERT_TRUE(skeleton->HasFlags(ComponentFlag::kSolid));
    RayQuery query;
    query.origin = {0.0f, 10.0f, -5.0f};
    query.direction = {0.0f, 0.0f, 1.0f};
    // One record serves as both arguments, so the hit is written back into the query itself.
    EXPECT_TRUE(skeleton->RayCast(query, query));
    EXPECT_EQ(query.hit, skeleton.Get());
    RayQuery miss;
    miss.origin = {0.0f, 20.0f, -5.0f};
    miss.direction = {0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(skeleton->RayCast(miss, miss));
}

// The bone lies 3 away from the other node. Radii 1 + 2 equal that distance and do not count as an
// overlap; 1 + 2.5 exceed it and do.
TEST(SkeletonCollision, SpheresThatOnlyTouchDoNotOverlap) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1});
    Bone* bone = skeleton->GetBone(0);
    bone->radius = 1.0f;
    skeleton->SetPose(Line(1, {3.0f, 0.0f, 0.0f}));
    Ref<Node> other = MakeNode("other");
    other->radius = 2.0f;
    EXPECT_FALSE(Skeleton::Overlaps(*bone, other));
    other->radius = 2.5f;
    EXPECT_TRUE(Skeleton::Overlaps(*bone, other));
}

TEST(SkeletonCollision, ARopeOfBodiesCollidesBoneByBone) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0, 1});
    Ref<Physics> bodies[3];
    for (int32_t i = 0; i < 3; ++i) {
        Bone* bone = skeleton->GetBone(i);
        bone->Node::AddComponent(Solid(2, 0.5f), true);
        bodies[i] = new Physics();
        // A finite mass lets each body drive its bone, which makes every bone of this rope a body
        // of its own.
        bodies[i]->mass.mass = 1.0f;
        bone->Node::AddComponent(bodies[i], true);
        ASSERT_EQ(bone->drivenByBody, 1);
    }
    skeleton->SetPose(Line(3, {0.0f, -2.0f, 0.0f}));
    Ref<Node> ball = MakeNode("ball");
    ball->AddComponent(Solid(1, 0.5f), true);
    // The bones sit at y = -2, -4 and -6. The ball at -4.5 is 0.5 from bone 1 but 1.5 from bone 2,
    // more than the two radii of 0.5 together.
    PlaceAt(ball, {0.0f, -4.5f, 0.0f});
    PairRecorder collider;
    skeleton->Collide(ball, collider, nullptr, nullptr, 0);
    // Each bone met is reported for its own body's root; the bone beyond
    // the ball's sphere is not met at all.
    ASSERT_FALSE(collider.pairs.empty());
    // Bone 0 may be met as well, because a bone's radius takes in the reach of its children; the
    // test therefore asks only that bone 1 is among those met.
    bool metMiddle = false;
    for (const auto& pair : collider.pairs) {
        EXPECT_EQ(pair.first, pair.second);
        EXPECT_NE(pair.first, skeleton->GetBone(2));
        metMiddle = metMiddle || pair.first == skeleton->GetBone(1);
    }
    EXPECT_TRUE(metMiddle);
    // The node to report for is set only during the walk and must be null again afterwards.
    EXPECT_EQ(collider.other, nullptr);

    // A bone's shape walk covers only the bones of its own body.
    PairRecorder shapes;
    skeleton->GetBone(1)->CollideShapes(ball, shapes, nullptr, ball->Components().Data(), ball->ComponentCount());
    // Bone 2 hangs from bone 1 but has its own body, so a single pair remains.
    ASSERT_EQ(shapes.pairs.size(), 1u);
    EXPECT_EQ(shapes.pairs[0].first, skeleton->GetBone(1));
}

// Bones 0 and 2 are roots and bone 1 is a child of bone 0. A weight on the child alone gives
// false, and the weight on the second root then gives the mass of 2.
TEST(SkeletonMass, OnlyRootBonesWithComponentsCount) {
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0, -1});
    skeleton->GetBone(0)->nextSibling = skeleton->GetBone(2);
    skeleton->GetBone(1)->Node::AddComponent(new Weight(), true);
    MassProperties mass;
    mass.Clear();
    EXPECT_FALSE(skeleton->ComputeMassProperties(mass, skeleton));
    skeleton->GetBone(2)->Node::AddComponent(new Weight(), true);
    mass.Clear();
    EXPECT_TRUE(skeleton->ComputeMassProperties(mass, skeleton));
    EXPECT_EQ(mass.mass, 2.0f);
}

TEST(SkeletonBounds, ReadBonesGiveTheSkeletonItsRadiusAndSolidity) {
    BoneNamesScope names;
    const std::string text =
        "<Skeleton><Bones length=\"2\"><Bone><Position>3,0,0</Position>"
        "<Bone><Position>0,4,0</Position></Bone></Bone></Bones></Skeleton>";
    Ref<Object> read = ReadCog(text);
    Skeleton* skeleton = ObjectCast<Skeleton>(read.Get());
    ASSERT_NE(skeleton, nullptr);
    ASSERT_EQ(skeleton->BoneCount(), 2);
    // Each bone reaches as far as its skeleton-space position and its own
    // radius (its children's reach included).
    EXPECT_NEAR(skeleton->GetBone(0)->radius, 5.0f, 1e-5f);
    EXPECT_NEAR(skeleton->radius, 8.0f, 1e-5f);
    EXPECT_FALSE(skeleton->HasFlags(ComponentFlag::kSolid));
    skeleton->GetBone(1)->Node::AddComponent(Solid(1, 1.0f), true);
    EXPECT_TRUE(skeleton->HasFlags(ComponentFlag::kSolid));
    // The shape's radius of 1 passes up through both bones: bone 0 grows to 6 and the skeleton to
    // 3 + 6 = 9.
    EXPECT_NEAR(skeleton->radius, 9.0f, 1e-5f);
}
