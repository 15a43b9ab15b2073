/*
 * Tests constraints, components that follow or change a bone's pose each time the skeleton is
 * posed. The fixture holds a skeleton of three bones and puts the constraints on its arm; Frame
 * moves the game clock and then poses the bones, which is when a constraint ages, takes effect or
 * ends. The tests then read the constraint's weight or angles and the rows of the arm's matrix.
 * Angles are whole numbers with 16384 to a quarter turn.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AnimatorTesting.h"
#include "core/CosineTable.h"
#include "skeleton/Bone.h"
#include "skeleton/BoneConstraints.h"

namespace {

class Constraints : public ::testing::Test {
protected:
    void SetUp() override {
        InitCosineTable();
        // One unit up, so that a test can see from row 3, the position, that a constraint turned
        // the arm without moving it.
        arm()->position = {0.0f, 1.0f, 0.0f};
        skeleton->PoseRoots();
    }
    Bone* arm() { return skeleton->GetBone(1); }
    // One frame of dt ms: the bones are posed again.
    void Frame(int32_t dt) {
        // The clock goes first because the constraints run inside PoseRoots and must find the new
        // time there.
        clock.Tick(dt);
        skeleton->PoseRoots();
    }
    // The arm's axis in skeleton space.
    Vector Axis(int row) { return arm()->local.Row(row); }

    // Members are built in this order and destroyed in reverse, so the name scope is there before
    // NamedSkeleton names its bones and goes after the skeleton.
    BoneNamesScope names;
    ClockScope clock;
    Ref<Skeleton> skeleton = NamedSkeleton();
};

void ExpectNear(const Vector& a, const Vector& b) {
    EXPECT_NEAR(a.x, b.x, 2e-3f);
    EXPECT_NEAR(a.y, b.y, 2e-3f);
    EXPECT_NEAR(a.z, b.z, 2e-3f);
}

}  // namespace

TEST_F(Constraints, FadingInRisesLikeASineAndStays) {
    Ref<BoneRotate> rotate = new BoneRotate();
    // The times are the fade in, the full-weight stretch and the fade out. With the last two at 0
    // the constraint does not end by itself, as the 5000 ms frame below shows.
    rotate->SetTimes(1000, 0, 0);
    arm()->AddComponent(rotate.Get(), true);
    EXPECT_EQ(rotate->GetBone(), arm());
    Frame(500);
    // Halfway through the fade is sin(90 * 500 / 1000 degrees) = sin(45) = 0.7071.
    EXPECT_NEAR(rotate->Weight(), 0.7071f, 2e-3f);
    // A frame of no time leaves the fade where it was.
    Frame(0);
    EXPECT_EQ(rotate->Elapsed(), 500);
    EXPECT_NEAR(rotate->Weight(), 0.7071f, 2e-3f);
    Frame(500);
    EXPECT_EQ(rotate->Weight(), 1.0f);
    Frame(5000);
    EXPECT_EQ(rotate->Weight(), 1.0f);
}

TEST_F(Constraints, AFadeOutEndsInRemovalWithoutTouchingTheBone) {
    Ref<BoneRotate> rotate = new BoneRotate();
    rotate->SetTimes(0, 2000, 1000);
    rotate->SetAngles(0, 16384, 0);
    arm()->AddComponent(rotate.Get(), true);
    Frame(2000);
    EXPECT_EQ(rotate->Weight(), 1.0f);
    Frame(500);
    // The fade out starts at 2000 ms; 500 of its 1000 ms give 1 - sin(45 degrees) = 0.2929, so it
    // falls fast at first and then slows.
    EXPECT_NEAR(rotate->Weight(), 0.2929f, 2e-3f);
    Frame(500);
    EXPECT_EQ(rotate->Weight(), 0.0f);
    // At 3000 ms the constraint takes itself off the bone, in the middle of the pass that poses
    // that bone.
    EXPECT_EQ(rotate->GetBone(), nullptr);
    EXPECT_FALSE(arm()->HasComponents());
    // The pass that ended it left the posed matrix.
    ExpectNear(Axis(0), {1.0f, 0.0f, 0.0f});
}

TEST_F(Constraints, RotateReplacesOrAddsToThePose) {
    // Sine and cosine of 22.5 degrees, the half angle a quaternion holds, so the pose is turned 45
    // degrees about y.
    const float half = 0.38268343f;
    arm()->rotation = {0.0f, half, 0.0f, 0.92387953f};
    Ref<BoneRotate> absolute = new BoneRotate();
    absolute->SetAngles(0, 16384, 0);
    arm()->AddComponent(absolute.Get(), true);
    Frame(10);
    // A quarter turn about y, whatever the pose: x goes to -z or +z.
    EXPECT_NEAR(std::fabs(Axis(0).z), 1.0f, 2e-3f);
    ExpectNear(Axis(1), {0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(Axis(3).y, 1.0f, 1e-5f);
    arm()->RemoveComponent(absolute.Get());

    // Additive at half weight: the pose's 45 degrees and 45 more.
    Ref<BoneRotate> additive = new BoneRotate(BoneRotate::kAdditive);
    additive->SetAngles(0, 16384, 0);
    additive->SetTimes(1000, 0, 0);
    arm()->AddComponent(additive.Get(), true);
    // A pass of no time leaves the additive weight at 0, so the row kept in posed is the pose
    // alone: 45 degrees, with |z| = 0.7071.
    clock.Tick(0);
    skeleton->PoseRoots();
    const Vector posed = Axis(0);
    Frame(333);
    // sin(90 * 0.333 degrees) is about 0.5. Half of the 90 degrees is 45, which with the pose's 45
    // makes a full quarter turn.
    EXPECT_NEAR(additive->Weight(), 0.5f, 2e-3f);
    EXPECT_NEAR(std::fabs(Axis(0).z), 1.0f, 2e-3f);
    EXPECT_NEAR(std::fabs(posed.z), 0.7071f, 2e-3f);
}

TEST_F(Constraints, OnANodeThatIsNoBoneAConstraintIsInert) {
    Ref<Node> node = MakeNode("Plain");
    Ref<BoneRotate> rotate = new BoneRotate();
    // Adding succeeds on a plain node too; only the bone stays null, and a later change of
    // transform must cope with that.
    EXPECT_TRUE(node->AddComponent(rotate.Get(), true));
    EXPECT_EQ(rotate->GetBone(), nullptr);
    node->TransformChanged(node.Get(), 0);
    EXPECT_EQ(rotate->Weight(), 0.0f);
}

TEST_F(Constraints, AimTurnsTheZAxisAtThePoint) {
    Ref<BoneAim> aim = new BoneAim();
    // The point is level with the arm at y = 1, so the aim is straight along +x and the y axis
    // stays upright.
    aim->SetTarget(nullptr, {5.0f, 1.0f, 0.0f});
    arm()->AddComponent(aim.Get(), true);
    Frame(10);
    ExpectNear(Axis(2), {1.0f, 0.0f, 0.0f});
    ExpectNear(Axis(1), {0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(Axis(3).y, 1.0f, 1e-5f);
}

TEST_F(Constraints, LookTracksWithinItsLimits) {
    struct Case {
        Vector point;
        int16_t speed;
        bool fixedYaw;
        Angle yaw;
        Angle pitch;
    };
    // Yaw is measured from +z towards +x, so a point on +x gives 16384. A point behind would need
    // a half turn, 32768, and is held at 18432. Speed 0 lets the look arrive within the single
    // frame.
    const Case cases[] = {
        {{0.0f, 0.0f, 5.0f}, 0, false, 0, 0},
        {{5.0f, 0.0f, 0.0f}, 0, false, 16384, 0},
        {{-5.0f, 0.0f, 0.0f}, 0, false, -16383, 0},
        // Behind: the yaw limit holds it.
        {{0.0f, 0.0f, -5.0f}, 0, false, 18432, 0},
        // Far below: the pitch limit.
        {{0.0f, -10.0f, 1.0f}, 0, false, 0, 12288},
        {{5.0f, 0.0f, 0.0f}, 0, true, 0, 0},
    };
    for (const Case& c : cases) {
        // A look keeps its angles from frame to frame, so each case needs a new one.
        Ref<BoneLook> look = new BoneLook();
        look->SetSpeed(c.speed);
        if (c.fixedYaw) {
            // Equal low and high yaw pin it to 0, even with the point a quarter turn to the side.
            look->SetLimits({-8192, 0, 0}, {12288, 0, 0});
        }
        look->SetTarget(nullptr, c.point);
        arm()->AddComponent(look.Get(), true);
        Frame(10);
        EXPECT_EQ(look->Angles().y, c.yaw) << c.point.x << "," << c.point.y << "," << c.point.z;
        EXPECT_EQ(look->Angles().x, c.pitch) << c.point.x << "," << c.point.y << "," << c.point.z;
        // The look does not turn the bone.
        ExpectNear(Axis(2), {0.0f, 0.0f, 1.0f});
        arm()->RemoveComponent(look.Get());
    }
}

TEST_F(Constraints, LookTurnsAtALimitedRate) {
    Ref<BoneLook> look = new BoneLook();
    look->SetTarget(nullptr, {5.0f, 0.0f, 0.0f});
    arm()->AddComponent(look.Get(), true);
    Frame(10);
    const Angle first = look->Angles().y;
    EXPECT_GT(first, 0);
    // No speed was set, so the default rate holds: at most 100 units in 10 ms. Arriving within the
    // 401 frames takes about 41 a frame, and the exact 16384 below shows that the look stops there
    // without overshooting.
    EXPECT_LE(first, 100);
    for (int32_t i = 0; i < 400; ++i) {
        Frame(10);
    }
    EXPECT_EQ(look->Angles().y, 16384);
    // A frame of no time keeps the angle.
    Frame(0);
    EXPECT_EQ(look->Angles().y, 16384);
}
