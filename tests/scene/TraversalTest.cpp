/*
 * Checks the walks a node makes over its parts and kids: drawing, ray casts, collision pairing,
 * bounds, mass and projection to the screen. Recording parts and a recording collider are hung on
 * small trees, the walk is run, and the logs show which parts were reached, in what order and in
 * which space. Expected numbers come from placements simple enough to work out by hand. The engine
 * clock and ScreenSize are shared, so the tests that change them save and restore the old value.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SceneTesting.h"
#include "object/Clock.h"
#include "core/Console.h"
#include "core/ScreenSize.h"
#include "scene/DiscreteCollider.h"
#include "object/Property.h"
#include "scene/MassProperties.h"
#include "scene/Physics.h"
#include "scene/Camera.h"
#include "scene/Renderer.h"

namespace {

void ExpectNearAt(const Vector& actual, const Vector& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

void Place(Node* node, const Vector& p) {
    // Goes through the property, so the node handles it as a change of its position, and its
    // parents' bounds follow.
    Handle(node, "Position").SetVector(p);
}

// A part that draws by recording the matrix it is given.
class Drawn : public TestPart {
public:
    void Draw(Renderer& renderer, const Matrix& world) override {
        matrices.push_back(world);
        // Noted during the call, because the node puts the renderer's mask back once its parts are
        // drawn.
        masks.push_back(renderer.inheritedMask);
    }
    void DrawTransformed(Renderer&, const Matrix& matrix, int32_t mode, intptr_t) override {
        matrices.push_back(matrix);
        modes.push_back(mode);
    }
    std::vector<Matrix> matrices;
    std::vector<uint16_t> masks;
    std::vector<int32_t> modes;
};

// A solid part of a given mass at a given centre.
class Weight : public TestPart {
public:
    bool ComputeMassProperties(MassProperties& record, Node*) override {
        record.mass = mass;
        record.centre = centre;
        return true;
    }
    float mass = 1.0f;
    Vector centre = ZeroVector;
};

// Records the pairs its table routines are called with.
class PairRecorder : public DiscreteCollider {
public:
    PairRecorder() {
        // Only first kind 1 against second kind 2 has a routine. A pair that comes as 2 and 1 fits
        // just the transposed entry, and other kinds fit none. The cast to the base's routine type
        // holds because the routine is called on a PairRecorder.
        rows.entries[1][2] = static_cast<PairRoutine>(&PairRecorder::Pair);
        table = &rows;
    }
    void AddContact(Node*, Node*, const Vector&, const Vector&, float, const Substance*, const Substance*) override {}
    void AddIntersection(Node*, Shape*, Node*, Shape*) override {}
    void Pair(Node* first, Shape* firstShape, Node* second, Shape* secondShape) {
        // The swapped flag is read inside the routine, since it is reset after the call.
        pairs.push_back(Describe(first) + "/" + Describe(firstShape) + "-" + Describe(second) + "/" +
                        Describe(secondShape) + (swapped ? " swapped" : ""));
    }
    static std::string Describe(Object* o) {
        const String name = o->GetName();
        return std::string(name.Text(), static_cast<size_t>(name.Length()));
    }

    CollisionTable rows;
    std::vector<std::string> pairs;
};

// Returns a bare pointer that no Ref holds yet; the node it is added to keeps it.
TestShape* SolidShape(const char* name, int32_t kind) {
    TestShape* shape = new TestShape(kind);
    shape->SetName(String::Wrap(name));
    shape->flags |= ComponentFlag::kSolid;
    return shape;
}

}  // namespace

TEST(NodeDrawing, ModifiersRunOncePerGameTimeAndMasksSelectParts) {
    Clock* clock = EngineClock();
    // The clock is shared with the other tests, so its time is kept here and put back after the
    // last timed draw.
    const int32_t time = clock->Time;
    Ref<Node> node = new Node();
    Ref<Drawn> modifier = new Drawn();
    modifier->flags = ComponentFlag::kModifier | ComponentFlag::kVisible;
    Ref<Drawn> hidden = new Drawn();
    hidden->flags = ComponentFlag::kSolid;
    node->AddComponent(modifier, true);
    node->AddComponent(hidden, true);
    Place(node, {1.0f, 2.0f, 3.0f});

    Renderer renderer;
    renderer.inheritedMask = 0xFFFF;
    node->Draw(renderer, IdentityMatrix);
    node->Draw(renderer, IdentityMatrix);
    // Made in this tick: its first pass waits for the time to change.
    EXPECT_EQ(modifier->modified, 0);
    // Two draws at the new time make one modifier pass, and the next step in time makes the
    // second.
    clock->Time = time + 16;
    node->Draw(renderer, IdentityMatrix);
    node->Draw(renderer, IdentityMatrix);
    EXPECT_EQ(modifier->modified, 1);
    clock->Time = time + 32;
    node->Draw(renderer, IdentityMatrix);
    EXPECT_EQ(modifier->modified, 2);
    clock->Time = time;

    // Two, two and one draws: the part is drawn each time, although it was modified only twice.
    ASSERT_EQ(modifier->matrices.size(), 5u);
    // Index 13 is the y of the translation, 2 from (1, 2, 3), so the part receives the node's own
    // placement.
    EXPECT_EQ(modifier->matrices[0].m[13], 2.0f);
    // A node hands its low 16 flag bits down to its parts, and the renderer's own 0xFFFF is back
    // afterwards.
    EXPECT_EQ(modifier->masks[0], node->flags & 0xFFFF);
    EXPECT_EQ(renderer.inheritedMask, 0xFFFF);
    EXPECT_TRUE(hidden->matrices.empty());
    // The part without kVisible was passed over until now; asking for solid parts instead picks
    // it.
    renderer.allOfMask = ComponentFlag::kSolid;
    renderer.anyOfMask = ComponentFlag::kSolid;
    node->Draw(renderer, IdentityMatrix);
    EXPECT_EQ(hidden->matrices.size(), 1u);
}

TEST(NodeDrawing, DrawTransformedAppliesTheLocalMatrixBelowTheTop) {
    Ref<Node> node = new Node();
    Ref<Drawn> part = new Drawn();
    part->flags = ComponentFlag::kVisible;
    node->AddComponent(part, true);
    Renderer renderer;
    Matrix base = IdentityMatrix;
    base.m[12] = 100.0f;

    node->DrawTransformed(renderer, base, 4, 0);
    EXPECT_EQ(part->matrices.back().m[12], 100.0f);
    Place(node, {5.0f, 0.0f, 0.0f});
    // In mode 4 the node's x of 5 is added to the base's 100.
    node->DrawTransformed(renderer, base, 4, 0);
    EXPECT_EQ(part->matrices.back().m[12], 105.0f);
    // Mode 1 leaves the node's own matrix out, so the part gets 100 again. Parts are handed mode 4
    // in either case.
    node->DrawTransformed(renderer, base, 1, 0);
    EXPECT_EQ(part->matrices.back().m[12], 100.0f);
    EXPECT_EQ(part->modes, (std::vector<int32_t>{4, 4, 4}));
}

TEST(NodeRayCast, TheRayIsCastInEachNodesLocalSpace) {
    Ref<Node> top = new Node();
    Place(top, {10.0f, 0.0f, 0.0f});
    Node* kid = MakeNode("kid", top);
    Place(kid, {0.0f, 5.0f, 0.0f});
    Ref<TestShape> ball = new TestShape(0, 1.0f);
    ball->flags |= ComponentFlag::kSolid;
    kid->AddComponent(ball, true);

    RayQuery query;
    query.origin = {10.0f, 5.0f, -10.0f};
    query.direction = {0.0f, 0.0f, 1.0f};
    query.radius = 0.25f;
    // The same query serves as ray and as result, so the cast has to leave the caller's origin and
    // direction in world space while it works on local ones.
    EXPECT_TRUE(top->RayCast(query, query));
    // The ball's centre is at (10, 5, 0), from the places of top and kid together. From z = -10
    // that is 10 to the centre, less the ball's radius 1; the query's own radius of 0.25 is not
    // taken off.
    EXPECT_NEAR(query.distance, 9.0f, 1e-4f);
    EXPECT_EQ(query.hit, kid);
    EXPECT_EQ(query.hitShape, ball.Get());

    // Missing to the side.
    query.ResetHit();
    // The ray now passes 2 to the side of the centre, outside the radius of 1. The earlier hit was
    // reset first, or its node and its distance of 9 would still stand.
    query.origin = {12.0f, 5.0f, -10.0f};
    EXPECT_FALSE(top->RayCast(query, query));
    EXPECT_EQ(query.hit, nullptr);
}

TEST(NodeRayCast, ASolidMaskAsksOnlyTheSolidParts) {
    Ref<Node> node = new Node();
    Ref<TestPart> solid = new TestPart();
    solid->flags = ComponentFlag::kSolid;
    Ref<TestPart> sensor = new TestPart();
    sensor->flags = ComponentFlag::kSensor;
    sensor->hitAt = 1.0f;
    node->AddComponent(solid, true);
    node->AddComponent(sensor, true);
    node->flags = 0x14;
    Place(node, {0.0f, 0.0f, 3.0f});

    RayQuery query;
    query.origin = {1.0f, 2.0f, 3.0f};
    query.direction = {0.0f, 0.0f, 2.0f};
    query.mask = 0x14;
    EXPECT_FALSE(node->RayCast(query, query));
    // The node's z of 3 is taken off the origin: 3 - 3 = 0.
    ExpectNearAt(solid->seen.origin, {1.0f, 2.0f, 0.0f});
    // The direction keeps its length of 2; it is not normalised on the way to the part.
    ExpectNearAt(solid->seen.direction, {0.0f, 0.0f, 2.0f});
    // The sensor would have reported a hit at 1, but its recorded ray is untouched, so it was not
    // asked.
    EXPECT_EQ(sensor->seen.direction.z, 0.0f);
    query.mask = 0x10;
    EXPECT_TRUE(node->RayCast(query, query));
    // The part reported a null node, so the node that holds it filled in itself.
    EXPECT_EQ(query.hit, node.Get());
}

TEST(NodeCollision, PartsOfTwoBodiesArePairedThroughTheTable) {
    Ref<Node> mover = MakeNode("mover");
    Ref<Node> wall = MakeNode("wall");
    mover->AddComponent(SolidShape("ball", 1), true);
    wall->AddComponent(SolidShape("brick", 2), true);
    TestShape* trigger = SolidShape("trigger", 2);
    // A sensor instead of a solid, with the same kind as the brick, so both find the same table
    // entry.
    trigger->flags = (trigger->flags & ~ComponentFlag::kSolid) | ComponentFlag::kSensor;
    wall->AddComponent(trigger, true);
    // Kind 9 has no entry against kind 1 either way round, so this shape must not show up in any
    // pair.
    TestShape* odd = SolidShape("odd", 9);
    wall->AddComponent(odd, true);

    PairRecorder collider;
    wall->Collide(mover, collider, nullptr, nullptr, 0);
    // Parts are taken last to first, so the trigger, added after the brick, comes before it.
    EXPECT_EQ(collider.pairs, (std::vector<std::string>{"mover/ball-wall/trigger", "mover/ball-wall/brick"}));

    // From the other side only the transposed entry fits: the swapped flag
    // is set during the call.
    collider.pairs.clear();
    // The names still come out mover first, because the routine gets its arguments in the order
    // its entry expects.
    mover->Collide(wall, collider, nullptr, nullptr, 0);
    EXPECT_EQ(collider.pairs,
              (std::vector<std::string>{"mover/ball-wall/trigger swapped", "mover/ball-wall/brick swapped"}));
    EXPECT_EQ(collider.swapped, 0);

    // Against an immovable side, solid pairs are skipped for a static mover.
    collider.pairs.clear();
    collider.isStatic = 1;
    wall->Collide(mover, collider, nullptr, nullptr, 0);
    // The brick is solid and drops out; the trigger is a sensor and is still reported.
    EXPECT_EQ(collider.pairs, std::vector<std::string>{"mover/ball-wall/trigger"});
}

TEST(NodeCollision, ACollisionClimbsFromAKidThroughItsParents) {
    Ref<Node> top = MakeNode("top");
    Node* group = MakeNode("group", top);
    group->AddComponent(SolidShape("fence", 2), true);
    Node* kid = MakeNode("kid", group);
    kid->AddComponent(SolidShape("post", 2), true);
    top->AddComponent(SolidShape("ground", 2), true);
    top->flags |= ComponentFlag::kClimbSolid;
    const uint32_t topFlags = top->flags;
    // Parts of one body never collide with each other: the mover has its own
    // (which outlives the nodes bound to it).
    Ref<Physics> body = new Physics();
    Ref<Node> mover = MakeNode("mover");
    mover->AddComponent(SolidShape("ball", 1), true);
    body->owner = mover;
    mover->SetPhysics(body, nullptr, mover);

    class Climbing : public PairRecorder {
    public:
        void Check(Node* first, Shape* firstShape, Node* second, Shape* secondShape) {
            // Copied during the call, since the flags are put back once the climb is over.
            climbing.push_back(second->flags);
            Pair(first, firstShape, second, secondShape);
        }
        std::vector<uint32_t> climbing;
    } collider;
    collider.rows.entries[1][2] = static_cast<PairRoutine>(&Climbing::Check);
    // The kid is passed as the one the climb comes from, so its post is not paired again; the
    // group's fence comes first, then the ground of its parent.
    group->Collide(mover, collider, kid, nullptr, 0);
    EXPECT_EQ(collider.pairs, (std::vector<std::string>{"mover/ball-group/fence", "mover/ball-top/ground"}));
    EXPECT_EQ(collider.other, top.Get());
    // While the climb runs the top counts as solid; after, its bits are back.
    ASSERT_EQ(collider.climbing.size(), 2u);
    // Entry 1 belongs to the second pair, the one with the top's ground.
    EXPECT_TRUE(collider.climbing[1] & ComponentFlag::kSolid);
    EXPECT_EQ(top->flags, topFlags);
}

TEST(NodeBounds, TheRadiusReachesTheKidsAndTheMassTheBody) {
    Ref<Physics> body = new Physics();
    Ref<Node> node = new Node();
    Node* kid = MakeNode("kid", node);
    Ref<TestShape> shape = new TestShape(0, 2.0f);
    kid->AddComponent(shape, true);
    EXPECT_EQ(kid->radius, 2.0f);
    Place(kid, {3.0f, 4.0f, 0.0f});
    // The kid is 5 away, from (3, 4, 0), and its own radius is 2: together 7.
    EXPECT_EQ(node->radius, 7.0f);

    Ref<Weight> heavy = new Weight();
    heavy->flags = ComponentFlag::kSolid;
    heavy->mass = 3.0f;
    kid->AddComponent(heavy, true);
    Ref<Weight> light = new Weight();
    light->flags = ComponentFlag::kSolid;
    light->centre = {0.0f, 0.0f, 4.0f};
    node->AddComponent(light, true);
    // Kid weights count at the kid's place.
    ExpectNearAt(node->CentreOfMass(), {2.25f, 3.0f, 1.0f});
    kid->SetPhysics(body, nullptr, kid);
    // Once the kid has a body of its own, its weight no longer counts for the parent, and just the
    // light part is left.
    ExpectNearAt(node->CentreOfMass(), {0.0f, 0.0f, 4.0f});
}

TEST(NodeScreen, ProjectionAndScreenSquare) {
    const ScreenDimensions saved = ScreenSize;
    ScreenSize = {200, 100};
    Ref<Camera> camera = new Camera();
    camera->MarkInversesStale();
    Ref<Node> node = new Node();
    node->radius = 2.0f;
    int32_t pixel[2] = {0, 0};
    node->ProjectToScreen(camera, {0.5f, 0.0f, 0.0f}, pixel);
    // An x of 0.5 lies half a screen right of the middle: 100 + 0.5 * 200 = 200. A y of 0 stays at
    // half the height, 50.
    EXPECT_EQ(pixel[0], 200);
    EXPECT_EQ(pixel[1], 50);
    Rectagon square;
    node->ScreenRect(camera, square);
    // The radius of 2 gives a size of 2 * 200 by 2 * 100 around the middle (100, 50), so the
    // corner is at 100 - 200 = -100 and 50 - 100 = -50. The result is not cut to the screen.
    EXPECT_EQ(square.width, 400);
    EXPECT_EQ(square.height, 200);
    EXPECT_EQ(square.x, -100);
    EXPECT_EQ(square.y, -50);
    ScreenSize = saved;
}
