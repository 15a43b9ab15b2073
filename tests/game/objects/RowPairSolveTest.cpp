// The game's solve of an island two rows at a time, against the engine's
// row-by-row solve of the same rows.
#include <vector>

#include "WobbleWorldTesting.h"
#include "core/Random.h"
#include "physics/L2dJoints.h"

namespace {

constexpr float kStep = 0.016f;

class RowPairSolveTest : public WobbleWorldTest {
protected:
    // A fresh solver, current, in a fresh world.
    void Restart(bool paired) {
        nodes.SetCount(0);
        joints.clear();
        CurrentWorld() = nullptr;
        world = nullptr;
        solver = nullptr;
        PhysicsWorld::ReleaseCurrent();
        solver = new WobbleSolver();
        solver->SetGravity({0.0f, -10.0f, 0.0f});
        solver->pairedRows = paired;
        world = new ListContainer();
        CurrentWorld() = world.Get();
        RandomSeed = 4321u;
    }
    void TearDown() override {
        joints.clear();
        WobbleWorldTest::TearDown();
    }

    Node* AddBox(const Vector& at, float mass) { return AddBlock(at, {1.0f, 1.0f, 1.0f}, mass, rough.Get()); }

    // A small pile on the ground: a stack of three, a pyramid of three, a
    // ball dropped beside them and a box on a joint swinging into the top
    // of the stack, so the island holds joint rows as well as contacts.
    void BuildPile() {
        AddBlock({0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 1.0f}, 0.0f, rough.Get());
        for (int i = 0; i < 3; ++i) {
            AddBox({-3.0f, 0.5f + static_cast<float>(i), 0.0f}, 1.0f);
        }
        AddBox({0.55f, 0.5f, 0.0f}, 1.0f);
        AddBox({1.65f, 0.5f, 0.0f}, 1.0f);
        AddBox({1.1f, 1.5f, 0.0f}, 1.0f);
        AddBall({4.0f, 3.0f, 0.0f}, 0.4f, 1.0f, rough.Get());
        Node* swinging = AddBox({-5.5f, 4.0f, 0.0f}, 0.5f);
        joints.push_back(new L2dBallJoint());
        joints.back()->SetAnchor(swinging, nullptr, {-4.0f, 4.0f, 0.0f});
    }

    static const L2dContact* ContactBetween(const Node* node, const Node* other) {
        for (const Constraint* c : node->physics->constraints) {
            if (c->type == ConstraintType::kContact && c->HasEnd(other)) {
                return static_cast<const L2dContact*>(c);
            }
        }
        return nullptr;
    }

    std::vector<Vector> Positions() const {
        std::vector<Vector> at;
        for (const Ref<Node>& node : nodes) {
            at.push_back(node->WorldPosition());
        }
        return at;
    }

    Ref<Substance> rough = MakeRough();
    std::vector<Ref<L2dBallJoint>> joints;

private:
    static Ref<Substance> MakeRough() {
        Ref<Substance> material = new Substance();
        material->friction = 0.7f;
        return material;
    }
};

}  // namespace

// The two solves visit the same rows with the same steps; they differ only in
// the order the reshuffles give and in rounding. A pile that comes to rest
// does so where its contacts hold it, within the solver's position error
// (a slop of 0.0025, less a fifth of the rest each step), so the two must
// end within four slops of each other, the box knocked off the stack
// included; friction at half its value already moves that box by a tenth.
TEST_F(RowPairSolveTest, APileEndsWhereTheRowByRowSolveLeavesIt) {
    std::vector<std::vector<Vector>> runs;
    std::vector<float> forces;
    for (const bool paired : {false, true}) {
        SCOPED_TRACE(paired);
        Restart(paired);
        // The two solves part by the order of their sums, and a pile of
        // boxes magnifies that: the bound holds at the engine's sweeps, not
        // at every count.
        solver->iterationLimit = L2dSolver::kDefaultIterationLimit;
        BuildPile();
        for (int i = 0; i < 300; ++i) {
            Tick(kStep);
        }
        runs.push_back(Positions());
        // What the bottom box of the stack stands on, handed back to the
        // contact: the three boxes' weight.
        const L2dContact* contact = ContactBetween(nodes[1], nodes[0]);
        ASSERT_NE(contact, nullptr);
        float carried = 0.0f;
        for (int32_t p = 0; p < contact->PointCount(); ++p) {
            carried += contact->GetPoint(p)->normalForce;
        }
        forces.push_back(carried);
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(runs[1][i].x, runs[0][i].x, 0.01f);
        EXPECT_NEAR(runs[1][i].y, runs[0][i].y, 0.01f);
    }
    EXPECT_NEAR(forces[1], forces[0], 0.05f * forces[0]);
}

TEST_F(RowPairSolveTest, AStackComesToRestAndSleeps) {
    Restart(true);
    AddBlock({0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 1.0f}, 0.0f, rough.Get());
    for (int i = 0; i < 4; ++i) {
        AddBox({0.0f, 0.5f + static_cast<float>(i), 0.0f}, 1.0f);
    }
    for (int i = 0; i < 300; ++i) {
        Tick(kStep);
    }
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        const Node* box = nodes[i].Get();
        EXPECT_NEAR(box->WorldPosition().x, 0.0f, 0.01f);
        EXPECT_NEAR(box->WorldPosition().y, static_cast<float>(i) - 0.5f, 0.02f);
        EXPECT_FALSE(box->physics->HasPhysicsFlags(PhysicsFlag::kAwake));
    }
}
