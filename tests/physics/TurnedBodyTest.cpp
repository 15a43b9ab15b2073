// A body added to a node that is already turned, in a scene and read from
// a file.
#include <cmath>
#include <string>

#include "../geometry/ShapeTesting.h"
#include "SolverTesting.h"

namespace {

constexpr float kTurn = 0.7f;

// The node's turn about z, from its world matrix.
float TurnOf(const Node* node) {
    const Matrix& m = node->WorldMatrix();
    return std::atan2(m.m[1], m.m[0]);
}

Quaternion TurnAboutZ(float angle) {
    return {0.0f, 0.0f, std::sin(0.5f * angle), std::cos(0.5f * angle)};
}

TEST_F(SolverTest, ABodyAddedToATurnedNodeTakesItsTurnAndKeepsIt) {
    Ref<Node> node = MakeNode("crate");
    node->SetLocalTransform(TurnAboutZ(kTurn), 0);
    node->world.matrix.SetRow(3, {1.0f, 2.0f, 0.0f});
    const float turned = TurnOf(node);
    ASSERT_NEAR(std::fabs(turned), kTurn, 1e-6f);
    nodes.Append(node);
    L2dRigidBody* body = new L2dRigidBody();
    Prop(body, "Mass").SetReal(1.0f);
    node->AddComponent(body, true);
    // Attaching leaves the node as it stands.
    EXPECT_NEAR(TurnOf(node), turned, 1e-5f);
    EXPECT_NEAR(std::fabs(body->orientation.z), std::sin(0.5f * kTurn), 1e-5f);
    EXPECT_NEAR(body->centre.x, 1.0f, 1e-6f);
    EXPECT_NEAR(body->centre.y, 2.0f, 1e-6f);
    Tick(1.0f / 60.0f);
    EXPECT_NEAR(TurnOf(node), turned, 1e-5f);
    EXPECT_LT(node->WorldPosition().y, 2.0f);

    // Written and read back, the node and its body stand as they did.
    const std::string text = CogText(node);
    Ref<Node> read = ObjectCast<Node>(ReadCog(text).Get());
    ASSERT_TRUE(read);
    nodes.Append(read);
    EXPECT_EQ(CogText(read), text);
}

TEST_F(SolverTest, ATurnedBodyReadFromAFileKeepsItsTurn) {
    const std::string text =
        "<Node id=\"0\"><Name>crate</Name><Position>1,2,0</Position>"
        "<Rotation>0,0,0.3428978,0.9393727</Rotation><Components length=\"1\">"
        "<RigidBody id=\"1\"><Mass>1</Mass></RigidBody></Components></Node>";
    Ref<Node> read = ObjectCast<Node>(ReadCog(text).Get());
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->physics);
    nodes.Append(read);
    const float turned = TurnOf(read);
    EXPECT_NEAR(std::fabs(turned), kTurn, 1e-5f);
    EXPECT_NEAR(std::fabs(read->physics->orientation.z), std::sin(0.5f * kTurn), 1e-5f);
    Tick(1.0f / 60.0f);
    EXPECT_NEAR(TurnOf(read), turned, 1e-5f);
}

}  // namespace
