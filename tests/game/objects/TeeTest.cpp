/*
 * Takes a Tee through its states, empty, loaded and launched, and back to empty, checking what
 * each step does to the character, the camera, the run and the arm. The tee gets its bones from a
 * resource that must be added before it is constructed; MakeTee keeps that order. A test then
 * loads, aims and launches, and calls PoseArm for each update, since posing the skeleton is what
 * turns the arm, stretches the band and drives the character. TeePathTest adds a system that
 * catches the drawn trajectory.
 */
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../LogCapture.h"
#include "../TumblequinceTesting.h"
#include "audio/Sound.h"
#include "core/Angle.h"
#include "game/HoleInfo.h"
#include "game/SoundEffects.h"
#include "game/objects/GameSignals.h"
#include "game/interface/WobbleUI.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleTot.h"
#include "object/Clock.h"
#include "persist/ResourceKind.h"
#include "persist/ResourceManager.h"
#include "physics/PhysicsWorld.h"
#include "scene/Camera.h"
#include "scene/Cinematographer.h"
#include "scene/ListContainer.h"
#include "scene/Renderer.h"
#include "scene/MassProperties.h"
#include "scene/Physics.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonAnimator.h"

namespace {

// A director that follows whatever it is given.
class TargetProbe : public Cinematographer {
public:
    // Holds the last node given, without owning it, so a test can ask whom the camera was told to
    // follow. The second argument is ignored.
    Node* GetTarget() override { return target; }
    bool SetTarget(Node* node, bool) override {
        target = node;
        return true;
    }
    Node* target = nullptr;
};

// Keeps every vertex of the coloured line strips drawn.
class PathSystem : public HeadlessSystem {
public:
    // The vertices are copied, and assign replaces the earlier ones, so strip holds the latest
    // call. The matrix is copied at the same moment because later drawing may change it. Passing
    // the call on keeps the base class's own record of calls complete.
    void DrawColouredLineStrip(const ColouredVertex* vertices, int32_t count) override {
        strip.assign(vertices, vertices + count);
        modelViewAtDraw = modelView;
        HeadlessSystem::DrawColouredLineStrip(vertices, count);
    }
    std::vector<ColouredVertex> strip;
    Matrix modelViewAtDraw = {};
};

// A quaternion carries half the angle, in the order x, y, z, w: a quarter turn gives (0, 0, 0.707,
// 0.707).
Quaternion TurnAboutZ(float radians) {
    return {0.0f, 0.0f, std::sin(radians / 2.0f), std::cos(radians / 2.0f)};
}

// The resource "Tee": a skeleton whose root "Pivot" stands 1 above the
// origin, turned by pivotTurn, with "Anchor" 1 below it; a second root
// "GravityOrient"; and an animator for the idle pose.
void AddTeeResource(float pivotTurn) {
    const Ref<Node> content = new Node();
    content->SetName(String::Wrap("Tee"));
    const Ref<Skeleton> skeleton = new Skeleton();
    skeleton->SetBoneCount(3);
    // Bone 1 becomes a child of bone 0, while bone 2 is linked as its sibling and so becomes a
    // second root. The names and poses below go by the same indices.
    Bone::AddChild(skeleton->GetBone(0), skeleton->GetBone(1));
    skeleton->GetBone(0)->nextSibling = skeleton->GetBone(2);
    skeleton->GetBone(0)->SetName(String::Wrap("Pivot"));
    skeleton->GetBone(1)->SetName(String::Wrap("Anchor"));
    skeleton->GetBone(2)->SetName(String::Wrap("GravityOrient"));
    Array<BonePose> pose;
    pose.SetCount(3);
    // Pivot's height of 1 becomes the launch point that the tests measure against; the anchor's -1
    // is relative to it and brings the anchor back to the origin.
    pose[0] = {{0.0f, 1.0f, 0.0f}, TurnAboutZ(pivotTurn)};
    pose[1] = {{0.0f, -1.0f, 0.0f}, IdentityQuaternion};
    pose[2] = {{0.0f, 0.0f, 0.0f}, IdentityQuaternion};
    skeleton->SetPose(pose);
    skeleton->PoseRoots();
    const Ref<SkeletonAnimator> animator = new SkeletonAnimator();
    skeleton->AddComponent(animator, true);
    content->AddComponent(skeleton, true);
    // Filed under the name the Tee constructor looks for, so a tee made earlier would find no
    // bones.
    ResourceManager::AddResource(Resource(&ResourceKind::Objects, Resource::kRead, String::Wrap("Tee")), content,
                                 String());
}

// A character's content: a bone at x +1 carrying a body of its own, and a
// probe of the behaviours played.
Ref<Node> CharacterContent(PlaySpeedProbe* probe) {
    const Ref<Node> content = new Node();
    content->SetName(String::Wrap("Tot"));
    const Ref<Skeleton> skeleton = new Skeleton();
    skeleton->SetBoneCount(1);
    const Ref<Physics> body = new Physics();
    body->mass.mass = 2.0f;
    // The qualified name calls Node's own version, whatever Bone may declare under that name.
    skeleton->GetBone(0)->Node::AddComponent(body, true);
    Array<BonePose> pose;
    pose.SetCount(1);
    pose[0] = {{1.0f, 0.0f, 0.0f}, IdentityQuaternion};
    skeleton->SetPose(pose);
    content->AddComponent(skeleton, true);
    content->AddComponent(probe, true);
    return content;
}

}  // namespace

class TeeTest : public TumblequinceTest {
protected:
    // The camera and its director are in place before any tee is loaded, because loading and
    // unloading set the director's target. The tee is left to the tests, since some need another
    // pivot turn or no resource.
    void SetUp() override {
        TumblequinceTest::SetUp();
        camera = new Camera();
        director = new TargetProbe();
        camera->AddComponent(director, true);
        CurrentCamera() = camera;
        probe = new PlaySpeedProbe();
        const Ref<Node> content = CharacterContent(probe.Get());
        tot = new WobbleTot(game.Get(), content.Get());
        place = new Node();
    }
    void TearDown() override {
        // The character may still sit on the tee's anchor or under place, so it is detached before
        // either goes. It may also be null if SetUp did not get that far.
        if (tot) {
            tot->SetParent(nullptr, ParentMode::kKeepWorld, nullptr);
        }
        // The game gives up the tee before the fixture's own reference is dropped, so it is not
        // left with a tee from a finished test.
        game->tee = nullptr;
        tee = nullptr;
        tot = nullptr;
        place = nullptr;
        probe = nullptr;
        director = nullptr;
        camera = nullptr;
        TumblequinceTest::TearDown();
    }

    // The game's tee, built from the fixture resource, standing in place.
    void MakeTee(float pivotTurn = 0.0f) {
        AddTeeResource(pivotTurn);
        tee = new Tee(game.Get());
        game->tee = tee;
        tee->SetParent(place.Get(), ParentMode::kAtOrigin, nullptr);
    }
    Skeleton* TeeSkeleton() const { return ObjectCast<Skeleton>(tee->FindComponent(Skeleton::StaticClass())); }
    // One update of the arm: its skeleton posed.
    void PoseArm() const { TeeSkeleton()->PoseRoots(); }
    // The order matters: Aim is ignored by an empty tee. On a tee that is already loaded, Load
    // does nothing and only the aim changes.
    void LoadAndAim(const Vector2& pull) {
        tee->Load(tot.Get());
        tee->Aim(pull);
    }
    Physics* Body() const { return tot->physics; }

    Ref<Camera> camera;
    Ref<TargetProbe> director;
    Ref<PlaySpeedProbe> probe;
    Ref<WobbleTot> tot;
    Ref<Node> place;
    Ref<Tee> tee;
};

TEST_F(TeeTest, TheFixtureGivesTheArmItsBonesAndTheLaunchPoint) {
    MakeTee();
    ASSERT_NE(tee->Arm().pivot, nullptr);
    EXPECT_EQ(tee->Arm().ikAnchor, tee->anchor);
    EXPECT_NE(tee->gravityOrient, nullptr);
    // The arm is attached to the pivot bone as a modifier, which is why posing the skeleton is
    // enough to run it.
    EXPECT_EQ(tee->Arm().GetBone(), tee->Arm().pivot);
    EXPECT_EQ(tee->Arm().flags, ComponentFlag::kModifier);
    EXPECT_EQ(tee->pivotRest.y, 1.0f);
    EXPECT_EQ(tee->State(), Tee::kEmpty);
}

TEST_F(TeeTest, LaunchNeedsALoadedTeeAndAPullOfAtLeastTheLeast) {
    MakeTee();
    EXPECT_FALSE(tee->Launch());
    // Just under the least pull. The refused launch changes nothing: the character stays on the
    // anchor in the mode that loading gave it.
    LoadAndAim({0.0f, -0.07f});
    EXPECT_FALSE(tee->Launch());
    EXPECT_EQ(tee->State(), Tee::kLoaded);
    EXPECT_EQ(tot->GetParent(), tee->anchor);
    EXPECT_EQ(BodyMode(Body()), 0x40);
}

TEST_F(TeeTest, LaunchLetsGoUnderTheTeesParentWithoutCollisionOrGravity) {
    // The bank's sounds without a device: no voice is taken from the
    // sound system the other tests play on.
    WriteBankSounds();
    LoadRootAndUser();
    SoundEffects& bank = SoundEffects::Get();
    bank.Load();
    ASSERT_NE(bank.Launch(), nullptr);
    MakeTee();
    // The tee already hangs under place, so after the move the world matrix is recomputed and the
    // change passed down; otherwise the anchor would still stand at its old position.
    place->local.SetRow(3, {2.0f, 3.0f, 0.0f});
    place->RecomputeWorld();
    place->TransformChanged(place.Get(), 1);
    // Exactly the least pull is enough for a launch.
    LoadAndAim({0.0f, -Tee::kMinStretch});
    const Vector before = tot->WorldPosition();
    // Gives the stretching sound some length first, so that its return to zero at the launch can
    // be seen.
    bank.UpdateStretch(1.0f);
    ASSERT_GT(bank.StretchLength(), 0.0f);

    ASSERT_TRUE(tee->Launch());
    EXPECT_EQ(tee->State(), Tee::kLaunched);
    EXPECT_EQ(tot->GetParent(), place.Get());
    // Compared exactly: the character changes parents without moving.
    EXPECT_EQ(tot->WorldPosition().x, before.x);
    EXPECT_EQ(tot->WorldPosition().y, before.y);
    EXPECT_EQ(BodyMode(Body()), 0x140);
    // Loading had made the body immovable; the launch gives back its weight so that it can be
    // driven.
    EXPECT_EQ(Body()->mass.mass, 1.0f);
    EXPECT_EQ(bank.Launch()->pitch.x, 0.425f);
    EXPECT_EQ(bank.Launch()->pitch.y, 0.425f);
    EXPECT_EQ(bank.StretchLength(), 0.0f);
}

TEST_F(TeeTest, AimingWorksOnlyWhileLoaded) {
    MakeTee();
    tee->Aim({1.0f, 0.0f});
    EXPECT_EQ(tee->stretch, 0.0f);
    LoadAndAim({0.0f, -1.0f});
    EXPECT_EQ(tee->stretch, 1.0f);
    struct Case {
        Vector2 pull;
        Angle angle;
    };
    // The pull's direction from straight up, counterclockwise: a pull to the
    // right points the arm left, a quarter turn back; straight down is the
    // half turn of pi, whichever side a pull beside it comes from.
    const Case cases[] = {{{0.0f, 1.0f}, 0},          {{2.0f, 0.0f}, -16383},       {{-2.0f, 0.0f}, 16383},
                          {{0.0f, -1.0f}, 32767},     {{0.0f, -3.0f}, 32767},       {{1e-3f, -1.0f}, -32756},
                          {{-1e-3f, -1.0f}, 32757}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pull.x << ", " << c.pull.y);
        tee->Aim(c.pull);
        // A unit either way is the rounding of pi's factor.
        EXPECT_LE(std::abs(static_cast<int32_t>(tee->aimAngle) - c.angle), c.angle == 32767 ? 0 : 1);
    }
    tee->Aim({2.0f, 0.0f});
    EXPECT_EQ(tee->stretch, 2.0f);
    ASSERT_TRUE(tee->Launch());
    // Once launched, the aim is fixed: the stretch stays at 2.
    tee->Aim({3.0f, 0.0f});
    EXPECT_EQ(tee->stretch, 2.0f);
}

TEST_F(TeeTest, UnstretchedTheArmKeepsItsAnimatedPose) {
    // The pose's turn by -0.5 radians is a matrix turned by +0.5.
    MakeTee(-0.5f);
    // The least pull allows a launch but does not yet turn the arm, so the angle still comes from
    // the pose.
    LoadAndAim({0.0f, -Tee::kMinStretch});
    PoseArm();
    EXPECT_EQ(tee->Arm().armAngle, RadiansToAngle(0.5f));
    const Matrix& m = tee->Arm().pivot->local;
    EXPECT_NEAR(m.m[0], std::cos(0.5f), 1e-5f);
    EXPECT_NEAR(m.m[1], std::sin(0.5f), 1e-5f);
}

TEST_F(TeeTest, StretchedTheArmTurnsAtMostSixThousandUnitsAnUpdate) {
    MakeTee();
    tee->Load(tot.Get());
    ASSERT_EQ(tee->Arm().armAngle, 0);
    // The arm's target, the aim plus half a turn, lies 20000 units away.
    const float aim = -12767.0f * kRadiansPerAngleUnit;
    tee->Aim({-std::sin(aim), std::cos(aim)});
    const Angle target = static_cast<Angle>(tee->aimAngle + 32767);
    ASSERT_NEAR(target, 20000, 1);
    // Three full turns of 6000 reach 18000; the fourth update covers the remaining 2000 and stops
    // on the target without passing it.
    const int32_t expected[4] = {6000, 12000, 18000, target};
    for (int32_t update = 0; update < 4; ++update) {
        PoseArm();
        EXPECT_EQ(tee->Arm().armAngle, expected[update]) << update;
    }
    const Matrix& m = tee->Arm().pivot->local;
    EXPECT_NEAR(std::atan2(m.m[1], m.m[0]), AngleToRadians(target), 1e-3f);
    EXPECT_EQ(m.m[4], -m.m[1]);
    EXPECT_EQ(m.m[5], m.m[0]);
    // The turn leaves the rest of the matrix alone: the pivot stays put.
    EXPECT_EQ(m.m[13], 1.0f);
}

TEST_F(TeeTest, AimAndLaunchTurnsTheArmAtOnce) {
    MakeTee();
    tee->Load(tot.Get());
    ASSERT_TRUE(tee->AimAndLaunch({1.0f, 0.0f}));
    EXPECT_EQ(tee->State(), Tee::kLaunched);
    // No PoseArm comes before this check, so the limit of 6000 an update does not apply. The aim
    // of -16383 plus half a turn is 16384, a quarter turn, whose sine is 1.
    EXPECT_EQ(tee->Arm().armAngle, static_cast<Angle>(tee->aimAngle + 32767));
    EXPECT_NEAR(tee->Arm().pivot->local.m[1], 1.0f, 1e-3f);
}

TEST_F(TeeTest, TheBandStretchesWithThePullUpToFullPower) {
    MakeTee();
    tee->Load(tot.Get());
    // The anchor goes down 1.35 for each unit of pull, and no further once the pull reaches 2: 2 x
    // 1.35 = 2.7, the same for a pull of 3.
    const struct {
        float stretch;
        float anchorY;
    } cases[] = {{0.5f, -0.675f}, {1.0f, -1.35f}, {2.0f, -2.7f}, {3.0f, -2.7f}};
    for (const auto& c : cases) {
        tee->Aim({0.0f, -c.stretch});
        PoseArm();
        EXPECT_FLOAT_EQ(tee->Arm().ikAnchor->position.y, c.anchorY) << c.stretch;
    }
}

TEST_F(TeeTest, LaunchedTheCharacterIsDrivenAlongTheAimUntilItPassesTheLaunchPoint) {
    MakeTee();
    LoadAndAim({0.0f, -1.0f});
    ASSERT_TRUE(tee->Launch());
    // 16 ms frames: 10 x 5 x 0.016 = 0.8 a frame, up to the aim's 10.
    PoseArm();
    EXPECT_EQ(tee->State(), Tee::kLaunched);
    EXPECT_FLOAT_EQ(Body()->velocity.y, 0.8f);
    EXPECT_EQ(Body()->velocity.x, 0.0f);
    // Thirteen frames of 0.8 would pass 10, so after these twenty the speed must be held at
    // exactly 10. The physics world is not stepped, so the character stays below the launch point
    // and the tee stays launched.
    for (int32_t i = 0; i < 20; ++i) {
        PoseArm();
    }
    EXPECT_EQ(Body()->velocity.y, 10.0f);
    EXPECT_EQ(tee->State(), Tee::kLaunched);
    // The band follows the character out.
    const float below = tee->pivotRest.y - tot->WorldPosition().y;
    EXPECT_FLOAT_EQ(tee->Arm().ikAnchor->position.y, -below);

    // The launch point is at height 1. Put at 1.5 by hand, the character is past it, and the next
    // update lets it go and empties the tee.
    tot->PlaceLocal(nullptr, {0.0f, 1.5f, 0.0f});
    PoseArm();
    EXPECT_EQ(tee->State(), Tee::kEmpty);
    EXPECT_EQ(tee->Character(), nullptr);
}

TEST_F(TeeTest, ReleaseFlattensTheBodiesRestoresTheModeAndSpinsByTheAim) {
    MakeTee();
    const Ref<HoleInfo> record = new HoleInfo();
    record->type = HoleType::kDemolition;
    // The game gets a plain pointer to a record owned by this test, so it is cleared again at the
    // end.
    game->holeRecord = record.Get();
    const Ref<Container> hole = new ListContainer();
    const Ref<Node> crate = new Node();
    // A body in the hole other than the character; in a demolition hole its state must be recorded
    // at the release.
    crate->AddComponent(new Physics(), true);
    crate->physics->mass.mass = 3.0f;
    crate->SetParent(hole.Get(), ParentMode::kAtOrigin, nullptr);
    game->hole = hole;
    const struct {
        float aimX;
        float spin;
    } cases[] = {{0.3f, 3.0f}, {0.7f, 5.0f}, {-1.0f, -5.0f}, {0.5f, 5.0f}, {-0.2f, -2.0f}};
    // The spin is ten times the sideways aim, held between -5 and 5: 0.3 gives 3, while 0.7 would
    // give 7 and is cut to 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aimX);
        // These are set to values the release has to change; left at their resting values, they
        // would prove nothing.
        game->shotState = Tumblequince::kBeforeLaunch;
        game->groundContact = 600;
        game->PlayCamera().blendProgress = 0.5f;
        LoadAndAim({c.aimX, -1.0f});
        ASSERT_TRUE(tee->Launch());
        // Height 2 is past the launch point, so the next update releases. A depth of 4 is given to
        // the character and to the bodies of its bones, all of which must return to the plane.
        tot->PlaceLocal(nullptr, {0.0f, 2.0f, 4.0f});
        for (Physics* body : tot->bodies) {
            body->owner->world.matrix.m[14] = 4.0f;
        }
        PoseArm();
        ASSERT_EQ(tee->State(), Tee::kEmpty);
        for (Physics* body : tot->bodies) {
            EXPECT_EQ(body->owner->WorldPosition().z, 0.0f);
        }
        EXPECT_EQ(BodyMode(Body()), 0.0f);
        EXPECT_FLOAT_EQ(Body()->spin.z, c.spin);
        EXPECT_EQ(game->shotState, Tumblequince::kLaunched);
        EXPECT_EQ(game->groundContact, 0);
        EXPECT_EQ(game->PlayCamera().blendProgress, 0.0f);
        ASSERT_EQ(game->CurrentRun().movedBodies.Count(), 1);
        EXPECT_EQ(game->CurrentRun().movedBodies[0].body.Get(), crate.Get());
        // Emptied so that the next case again finds exactly one record.
        game->CurrentRun().movedBodies.SetCount(0);
    }
    game->hole = nullptr;
    game->holeRecord = nullptr;
}

TEST_F(TeeTest, ReleaseRecordsNoBodiesOutsideDemolition) {
    MakeTee();
    // The record keeps its default type, and that alone separates this test from the one before:
    // the crate is in the hole but is not recorded.
    const Ref<HoleInfo> record = new HoleInfo();
    game->holeRecord = record.Get();
    const Ref<Container> hole = new ListContainer();
    const Ref<Node> crate = new Node();
    crate->AddComponent(new Physics(), true);
    crate->SetParent(hole.Get(), ParentMode::kAtOrigin, nullptr);
    game->hole = hole;
    LoadAndAim({0.0f, -1.0f});
    ASSERT_TRUE(tee->Launch());
    tot->PlaceLocal(nullptr, {0.0f, 2.0f, 0.0f});
    PoseArm();
    EXPECT_EQ(tee->State(), Tee::kEmpty);
    EXPECT_EQ(game->CurrentRun().movedBodies.Count(), 0);
    game->hole = nullptr;
    game->holeRecord = nullptr;
}

TEST_F(TeeTest, LoadSeatsTheCharacterOnTheAnchorAndStartsAShot) {
    MakeTee();
    Body()->velocity = {3.0f, 4.0f, 0.0f};
    Bone* bone = ObjectCast<Skeleton>(tot->FindComponent(Skeleton::StaticClass()))->GetBone(0);
    // Moved away from its pose, so that its return to x = 1 shows that loading resets the skeleton
    // too.
    bone->position = {5.0f, 5.0f, 0.0f};
    HoleRun& run = game->CurrentRun();
    // Leftovers of an earlier shot. Loading counts the shot up by one and clears the rest.
    run.shot = 2;
    run.flightTime = 100;
    run.score = 7.0f;
    run.positiveHalfTurns = 3;

    tee->Load(tot.Get());
    EXPECT_EQ(tee->State(), Tee::kLoaded);
    EXPECT_EQ(tot->GetParent(), tee->anchor);
    const Matrix& local = tot->LocalMatrix();
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_NEAR(local.m[i], IdentityMatrix.m[i], 1e-6f) << i;
    }
    EXPECT_EQ(Body()->velocity.x, 0.0f);
    EXPECT_EQ(Body()->velocity.y, 0.0f);
    EXPECT_EQ(bone->position.x, 1.0f);
    EXPECT_EQ(bone->position.y, 0.0f);
    // The ragdoll kick: the bone on the right goes right and up.
    EXPECT_EQ(bone->physics->velocity.x, 10.0f);
    EXPECT_EQ(bone->physics->velocity.y, 15.0f);
    EXPECT_EQ(run.shot, 3);
    EXPECT_EQ(run.flightTime, 0);
    EXPECT_EQ(run.score, 0.0f);
    EXPECT_EQ(run.positiveHalfTurns, 0);
    // While the character waits, the camera follows the tee; unloading turns it to the character.
    EXPECT_EQ(director->target, tee.Get());
    EXPECT_EQ(BodyMode(Body()), 0x40);
    // The character cannot be pushed off the anchor while it waits.
    EXPECT_EQ(Body()->mass.mass, MassProperties::kImmovable);
}

TEST_F(TeeTest, LoadPutsTheHelmetAtOnceByItsFlag) {
    MakeTee();
    const struct {
        int32_t helmetOn;
        const char* heard;
    } cases[] = {{1, "HelmetOff -10000"}, {0, "HelmetOff 10000"}};
    // The helmet's behaviour is played at a speed of 10000 so that it is over at once: backwards
    // when the helmet is on, forwards when it is off. Comparing the whole list also shows that
    // nothing else was played.
    for (const auto& c : cases) {
        tot->helmetOn = c.helmetOn;
        probe->heard.clear();
        tee->Load(tot.Get());
        EXPECT_EQ(probe->heard, std::vector<std::string>{c.heard});
        EXPECT_EQ(tot->helmetOn, c.helmetOn);
        // Without this the second pass would test nothing, since a loaded tee ignores Load.
        tee->Unload();
    }
}

TEST_F(TeeTest, LoadDoesNothingUnlessEmpty) {
    MakeTee();
    const Ref<WobbleTot> other = new WobbleTot(game.Get(), nullptr);
    tee->Load(tot.Get());
    const int32_t shot = game->CurrentRun().shot;
    tee->Load(other.Get());
    EXPECT_EQ(tee->Character(), tot.Get());
    EXPECT_EQ(game->CurrentRun().shot, shot);
    // The tee is still loaded here, so the Load inside does nothing and the pull alone takes
    // effect.
    LoadAndAim({0.0f, -1.0f});
    ASSERT_TRUE(tee->Launch());
    tee->Load(other.Get());
    EXPECT_EQ(tee->Character(), tot.Get());
    EXPECT_EQ(tee->State(), Tee::kLaunched);
    // Neither refused Load may have touched the other character.
    EXPECT_EQ(other->GetParent(), nullptr);
}

TEST_F(TeeTest, UnloadLetsTheCharacterGoWhereItStands) {
    MakeTee();
    // On an empty tee this has no effect, and the camera is not given a new target.
    tee->Unload();
    EXPECT_EQ(tee->State(), Tee::kEmpty);
    EXPECT_EQ(director->target, nullptr);

    tee->Load(tot.Get());
    // Pushes the character off the plane in its world matrix. Unloading must keep x and y exactly
    // and bring z back to 0.
    tot->world.matrix.m[14] = 3.0f;
    const Vector at = tot->WorldPosition();
    tee->Unload();
    EXPECT_EQ(tee->State(), Tee::kEmpty);
    EXPECT_EQ(tot->GetParent(), place.Get());
    EXPECT_EQ(tot->WorldPosition().x, at.x);
    EXPECT_EQ(tot->WorldPosition().y, at.y);
    EXPECT_EQ(tot->WorldPosition().z, 0.0f);
    EXPECT_EQ(Body()->mass.mass, 1.0f);
    EXPECT_EQ(BodyMode(Body()), 0.0f);
    EXPECT_EQ(director->target, tot.Get());

    // Launched: only the weight and collisions come back.
    LoadAndAim({0.0f, -1.0f});
    ASSERT_TRUE(tee->Launch());
    // Unloading also works in mid-launch and leaves the tee ready for the next Load.
    tee->Unload();
    EXPECT_EQ(tee->State(), Tee::kEmpty);
    EXPECT_EQ(BodyMode(Body()), 0.0f);
    EXPECT_EQ(Body()->mass.mass, 1.0f);
}

TEST_F(TeeTest, ATurnedTeeStaysOnThePlaneWithGravityOrientUpright) {
    MakeTee();
    const Quaternion quarter = TurnAboutZ(static_cast<float>(M_PI) / 2.0f);
    // The depth of 5 must be dropped, because the tee stays on the plane however it is placed.
    tee->PlaceLocal(&quarter, {1.0f, 2.0f, 5.0f});
    EXPECT_EQ(tee->WorldPosition().z, 0.0f);
    EXPECT_EQ(tee->WorldPosition().x, 1.0f);
    Matrix world = IdentityMatrix;
    // The bone's local matrix times the tee's world matrix gives the bone's world matrix. An
    // identity there means the bone has undone the quarter turn.
    tee->gravityOrient->local.MultiplyAffine(tee->WorldMatrix(), world);
    for (int32_t i = 0; i < 11; ++i) {
        // Elements 3 and 7 close their rows and are no part of the rotation being compared.
        if (i != 3 && i != 7) {
            EXPECT_NEAR(world.m[i], IdentityMatrix.m[i], 1e-5f) << i;
        }
    }
}

TEST_F(TeeTest, AnEmptyTeeMovedKeepsItsArmWhereItWas) {
    // The course editor moves and turns an empty tee a step at a time, and
    // tells it of each step several times: its arm keeps its angle on the
    // tee, whether it was left at rest (as a hole opened in the editor
    // leaves it) or aimed before it emptied.
    MakeTee();
    for (const Vector2& pull : {Vector2{0.0f, 0.0f}, Vector2{0.3f, -1.0f}}) {
        LoadAndAim(pull);
        // More updates than needed: the second pull asks for a turn of about 3040 units, which
        // fits into one update of 6000.
        for (int32_t i = 0; i < 4; ++i) {
            PoseArm();
        }
        tee->Unload();
        PoseArm();
        const Angle armAngle = tee->Arm().armAngle;
        const Angle pivotAngle = tee->Arm().PivotAngle();
        for (int32_t step = 1; step <= 300; ++step) {
            // The turn is counted from the start, not from the last step, so 300 steps reach 3
            // radians, just short of a half turn. A slip of a single unit at any step fails the
            // test.
            const Quaternion turn = TurnAboutZ(0.01f * static_cast<float>(step));
            tee->PlaceLocal(&turn, {0.05f * static_cast<float>(step), 0.0f, 0.0f});
            PoseArm();
            ASSERT_EQ(tee->Arm().armAngle, armAngle) << pull.y << ", step " << step;
            ASSERT_EQ(tee->Arm().PivotAngle(), pivotAngle) << pull.y << ", step " << step;
        }
    }
}

class TeePathTest : public TeeTest {
protected:
    void SetUp() override {
        TeeTest::SetUp();
        paths = new PathSystem();
        // The tests change the clock's step, so the old one is kept here and restored in TearDown.
        savedStep = EngineClock()->stepSeconds;
    }
    void TearDown() override {
        SetStep(savedStep);
        // The usual system becomes the current one again before the path system is released.
        CurrentSystem() = platform.Get();
        paths = nullptr;
        TeeTest::TearDown();
    }
    Ref<PathSystem> paths;
    float savedStep = 0.0f;
};

TEST_F(TeePathTest, NothingIsDrawnForAPullBelowTheLeast) {
    MakeTee();
    tee->DrawTrajectory({0.07f, 0.0f});
    EXPECT_TRUE(paths->strip.empty());
    EXPECT_EQ(paths->LastCall("DrawColouredLineStrip"), nullptr);
    // A pull of exactly the least already draws the whole path.
    tee->DrawTrajectory({0.0f, Tee::kMinStretch});
    EXPECT_EQ(paths->strip.size(), 48u);
}

TEST_F(TeePathTest, TheInterfaceDrawsTheAimedPathOnlyWithTheTrajectorySettingOn) {
    MakeTee();
    LoadAndAim({0.0f, -1.0f});
    Renderer renderer;
    // The case with the setting off has to come first, as the strip fills with the first drawing
    // and would no longer be empty.
    game->trajectory = 0;
    game->Interface().Draw(renderer);
    EXPECT_TRUE(paths->strip.empty());
    game->trajectory = 1;
    game->Interface().Draw(renderer);
    EXPECT_EQ(paths->strip.size(), 48u);
}

TEST_F(TeePathTest, FortyEightPointsFadeInFromInFrontOfTheLaunchPoint) {
    MakeTee();
    tee->PlaceLocal(nullptr, {2.0f, 0.0f, 0.0f});
    SetStep(0.016f);
    tee->DrawTrajectory({-0.5f, -1.0f});
    ASSERT_EQ(paths->strip.size(), 48u);
    // The launch point is 1 above the tee, which stands at x = 2.
    EXPECT_EQ(paths->strip[0].position.x, 2.0f);
    EXPECT_EQ(paths->strip[0].position.y, 1.0f);
    EXPECT_FLOAT_EQ(paths->strip[0].position.z, -0.7f);
    EXPECT_EQ(paths->strip[0].colour, (ColourBytes{0x88, 0x00, 0xDD, 0x00}));
    // 5 / (0.016 x 48) = 6.5: six steps of the launch velocity under the
    // world's gravity between two points.
    Vector p = paths->strip[0].position;
    // The pull of (-0.5, -1) turned round and multiplied by 10.
    Vector u = {5.0f, 10.0f, 0.0f};
    const Vector g = PhysicsWorld::Current() ? PhysicsWorld::Current()->gravity : ZeroVector;
    for (int32_t i = 1; i < 48; ++i) {
        for (int32_t k = 0; k < 6; ++k) {
            // The position moves by the old velocity before gravity changes it. Swapping the two
            // lines would bend the path differently and fail the comparison.
            p = p + u * 0.016f;
            u = u + g * 0.016f;
        }
        EXPECT_EQ(paths->strip[i].colour, (ColourBytes{0x88, 0x00, 0xDD, 0x99})) << i;
        EXPECT_FLOAT_EQ(paths->strip[i].position.x, p.x) << i;
        EXPECT_FLOAT_EQ(paths->strip[i].position.y, p.y) << i;
    }
    EXPECT_NEAR(paths->strip[47].position.x, 2.0f + 47 * 6 * 0.016f * 5.0f, 1e-3f);
    for (int32_t i = 0; i < 16; ++i) {
        // The points are already in world space, so they must be drawn under an identity matrix.
        EXPECT_EQ(paths->modelViewAtDraw.m[i], IdentityMatrix.m[i]);
    }
}

TEST_F(TeePathTest, FramesOfNoTimeOrVeryLongOnesTakeNoStepsBetweenPoints) {
    MakeTee();
    // Zero and negative steps give no usable divisor, and 5 / (1000 x 48) is far below one step.
    // In all three cases the 48 points stay together at the launch point instead of the count
    // running away.
    for (const float step : {0.0f, -0.016f, 1000.0f}) {
        SetStep(step);
        paths->strip.clear();
        tee->DrawTrajectory({0.0f, -1.0f});
        ASSERT_EQ(paths->strip.size(), 48u) << step;
        for (const ColouredVertex& v : paths->strip) {
            EXPECT_EQ(v.position.y, 1.0f) << step;
        }
    }
}

TEST_F(TeeTest, WithoutAPivotTheTeeLogsOnceAndLaunchesAtOnce) {
    // The pass without the resource has to go first, because the second one adds it.
    for (const bool withResource : {false, true}) {
        SCOPED_TRACE(withResource);
        if (withResource) {
            // Content with bones, none of them the arm.
            const Ref<Node> content = new Node();
            const Ref<Skeleton> skeleton = new Skeleton();
            skeleton->SetBoneCount(1);
            skeleton->GetBone(0)->SetName(String::Wrap("Anchor"));
            content->AddComponent(skeleton, true);
            ResourceManager::AddResource(Resource(&ResourceKind::Objects, Resource::kRead, String::Wrap("Tee")),
                                         content, String());
        }
        LogCapture log;
        tee = new Tee(game.Get());
        game->tee = tee;
        tee->SetParent(place.Get(), ParentMode::kAtOrigin, nullptr);
        EXPECT_EQ(log.Count("**ERR** Tee::Tee the Tee resource has no Pivot bone"), 1);
        EXPECT_EQ(tee->Arm().pivot, nullptr);

        tee->Load(tot.Get());
        EXPECT_EQ(tee->State(), Tee::kLoaded);
        tee->Aim({0.7f, -1.0f});
        EXPECT_EQ(tee->State(), Tee::kLoaded);
        EXPECT_EQ(tee->aimVector.x, 0.7f);
        ASSERT_TRUE(tee->Launch());
        // With no arm to drive the character, the launch goes straight from loaded to empty and
        // does the release at once, with the spin of 7 cut to 5.
        EXPECT_EQ(tee->State(), Tee::kEmpty);
        EXPECT_EQ(tot->GetParent(), place.Get());
        EXPECT_EQ(BodyMode(Body()), 0.0f);
        EXPECT_EQ(Body()->spin.z, 5.0f);
        EXPECT_EQ(game->shotState, Tumblequince::kLaunched);
        // Moving the tee and drawing its path must also get by without a pivot.
        tee->TransformChanged(tee.Get(), 1);
        tee->DrawTrajectory({0.0f, -1.0f});

        tee->Load(tot.Get());
        tee->Unload();
        EXPECT_EQ(tee->State(), Tee::kEmpty);
        // Still one line after a launch, a move, a drawing and a second load: the constructor
        // reports the lack once and later calls stay silent.
        EXPECT_EQ(log.Count("Pivot bone"), 1);
        // Takes the character off place, so the next pass starts with it unattached.
        tot->SetParent(nullptr, ParentMode::kKeepWorld, nullptr);
    }
}
