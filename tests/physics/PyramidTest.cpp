// Boxes on the ground and on one another, collided, solved and put to sleep
// by the solver as it stands.
#include <cmath>
#include <string>

#include "ContactTesting.h"
#include "geometry/Box.h"
#include "scene/ListContainer.h"

namespace {

constexpr int kRows = 20;
constexpr float kSpacing = 1.125f;
constexpr float kStep = 0.016f;
constexpr int kSteps = 600;
constexpr int kCalmSteps = 60;

class PyramidTest : public ContactTest {
protected:
    void SetUp() override {
        ContactTest::SetUp();
        world = new ListContainer();
        grip = new Substance();
        grip->friction = 1.0f;
    }
    void TearDown() override {
        nodes.SetCount(0);
        boxes.clear();
        world = nullptr;
        grip = nullptr;
        ContactTest::TearDown();
    }

    // A solid box node in the world; with a body when it moves.
    Node* AddBox(const Vector& at, const Vector& size, bool moves) {
        Ref<Node> node = new Node();
        node->local.SetRow(3, at);
        world->AddKid(node, ParentMode::kKeepLocal, nullptr, true);
        Box* box = new Box(size.x, size.y, size.z, false);
        box->flags |= ComponentFlag::kSolid;
        box->SetMaterial(grip, 0);
        node->AddComponent(box, true);
        node->flags |= ComponentFlag::kSolid;
        node->radius = 0.5f * std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z);
        if (moves) {
            L2dRigidBody* body = new L2dRigidBody();
            // Density 1 over the box's face.
            Prop(body, "Mass").SetReal(size.x * size.y);
            node->AddComponent(body, true);
            nodes.Append(node);
        }
        return node;
    }

    // The node turned by angle radians about z, its body with it.
    static void Turn(Node* node, float angle) {
        node->SetLocalTransform({0.0f, 0.0f, std::sin(0.5f * angle), std::cos(0.5f * angle)}, 0);
    }

    Ref<ListContainer> world;
    Ref<Substance> grip;
    std::vector<Node*> boxes;
};

TEST_F(PyramidTest, APyramidOfTwentyRowsComesToRest) {
    AddBox({0.0f, -0.5f, 0.0f}, {60.0f, 1.0f, 1.0f}, false);
    std::vector<Vector> start;
    for (int row = 0; row < kRows; ++row) {
        const int count = kRows - row;
        for (int i = 0; i < count; ++i) {
            const float x = (static_cast<float>(i) - 0.5f * static_cast<float>(count - 1)) * kSpacing;
            const Vector at = {x, 0.5f + static_cast<float>(row), 0.0f};
            boxes.push_back(AddBox(at, {1.0f, 1.0f, 1.0f}, true));
            start.push_back(at);
        }
    }
    ASSERT_EQ(boxes.size(), 210u);
    std::vector<Vector> last = start;
    // The largest move of any box in each step.
    std::vector<float> moves;
    int asleepAt = -1;
    for (int step = 0; step < kSteps && asleepAt < 0; ++step) {
        Tick(kStep);
        float most = 0.0f;
        bool allAsleep = true;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Vector now = boxes[i]->WorldPosition();
            most = std::fmax(most, Distance(now, last[i]));
            last[i] = now;
            allAsleep = allAsleep && !boxes[i]->physics->HasPhysicsFlags(PhysicsFlag::kAwake);
        }
        moves.push_back(most);
        if (allAsleep) {
            asleepAt = step + 1;
        }
    }
    float sideways = 0.0f;
    for (size_t i = 0; i < boxes.size(); ++i) {
        sideways = std::fmax(sideways, std::fabs(last[i].x - start[i].x));
    }
    const float topDrop = start.back().y - last.back().y;
    float calm = 0.0f;
    for (size_t s = moves.size() > kCalmSteps ? moves.size() - kCalmSteps : 0; s < moves.size(); ++s) {
        calm = std::fmax(calm, moves[s]);
    }
    RecordProperty("asleep_at_step", asleepAt);
    RecordProperty("sideways", std::to_string(sideways));
    RecordProperty("top_drop", std::to_string(topDrop));
    RecordProperty("calm_move", std::to_string(calm));
    EXPECT_GT(asleepAt, 0);
    EXPECT_LE(sideways, 0.1f);
    EXPECT_LE(topDrop, 0.25f);
    EXPECT_LE(calm, 0.02f);
}

TEST_F(PyramidTest, ACrateRestsOnASlabTurnedTheSameWay) {
    // Every axis of the crate is parallel to one of the slab's: the pair
    // must meet face to face, never along a degenerate edge axis.
    const float turns[] = {0.0f, 0.3f, -0.4f, 1.9f, 2.9f, -1.7f};
    for (const float turn : turns) {
        SCOPED_TRACE(turn);
        Node* slab = AddBox({0.0f, 0.0f, 0.0f}, {6.0f, 6.0f, 1.0f}, false);
        Turn(slab, turn);
        // The slab's face most nearly up carries the crate.
        const Matrix& frame = slab->WorldMatrix();
        Vector up = frame.Row(0);
        for (const Vector axis : {frame.Row(0) * -1.0f, frame.Row(1), frame.Row(1) * -1.0f}) {
            up = axis.y > up.y ? axis : up;
        }
        Node* crate = AddBox(up * 3.49f, {1.0f, 1.0f, 1.0f}, true);
        Turn(crate, turn);
        const Vector placed = crate->WorldPosition();
        for (int step = 0; step < 300; ++step) {
            Tick(kStep);
        }
        // It is pushed out of the slab, and stays where it was put.
        const Vector now = crate->WorldPosition();
        ASSERT_TRUE(std::isfinite(now.x) && std::isfinite(now.y) && std::isfinite(now.z));
        EXPECT_LT(Distance(now, placed), 0.012f);
        EXPECT_FALSE(crate->physics->HasPhysicsFlags(PhysicsFlag::kAwake));
        EXPECT_NEAR(crate->WorldMatrix().Row(0).Dot(frame.Row(0)), 1.0f, 1e-4f);
        world->RemoveKid(crate);
        world->RemoveKid(slab);
        nodes.SetCount(0);
    }
}

// Boxes of unlike weights sliding along the ground, every sweep run: the
// sweep's records change places five times, and each friction row must
// still be bounded by its own point's normal force and hand both forces
// back to its own point.
TEST_F(PyramidTest, SlidingBoxesOfUnlikeWeightsKeepTheirOwnFriction) {
    AddBox({0.0f, -0.5f, 0.0f}, {60.0f, 1.0f, 1.0f}, false);
    const float widths[] = {0.5f, 2.0f, 1.0f, 3.0f, 0.75f, 1.5f};
    float x = -20.0f;
    for (const float width : widths) {
        // A hair into the ground, so the first step finds the contact.
        boxes.push_back(AddBox({x + 0.5f * width, 0.49f, 0.0f}, {width, 1.0f, 1.0f}, true));
        x += width + 1.0f;
    }
    for (Node* box : boxes) {
        static_cast<L2dRigidBody*>(box->physics)->velocity.x = 2.0f;
    }
    solver->convergenceLimit = -1.0f;
    constexpr float kGravity = 10.0f;
    solver->SetGravity({0.0f, -kGravity, 0.0f});
    Tick(kStep);
    ASSERT_EQ(solver->sweeps, 20);
    for (Node* box : boxes) {
        const L2dRigidBody* body = static_cast<L2dRigidBody*>(box->physics);
        SCOPED_TRACE(body->mass.mass);
        const float normalForce = body->mass.mass * (body->velocity.y / kStep + kGravity);
        const float frictionForce = body->mass.mass * (2.0f - body->velocity.x) / kStep;
        ASSERT_GT(normalForce, 0.0f);
        // Sliding: friction holds as much as the grip allows.
        EXPECT_NEAR(frictionForce / normalForce, 1.0f, 0.02f);
        float pointNormal = 0.0f;
        float pointFriction = 0.0f;
        for (Constraint* c : body->constraints) {
            if (c->type != ConstraintType::kContact) {
                continue;
            }
            const L2dContact* contact = static_cast<L2dContact*>(c);
            for (int32_t i = 0; i < contact->PointCount(); ++i) {
                pointNormal += contact->GetPoint(i)->normalForce;
                pointFriction += std::fabs(contact->GetPoint(i)->frictionForce);
            }
        }
        EXPECT_NEAR(pointNormal, normalForce, 0.02f * normalForce);
        EXPECT_NEAR(pointFriction, frictionForce, 0.02f * frictionForce);
    }
}

}  // namespace
