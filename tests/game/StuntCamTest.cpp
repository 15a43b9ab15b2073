/*
 * Tests the play camera of a Tumblequince game by setting its public state, running single frames
 * through Direct and reading the eased view back. The fixture attaches the game's own StuntCam to
 * the camera; Load and Fly choose between the phases before launch and in flight, and Kinds puts
 * one framing in all four slots. Framing tests go through FrameFromAfar, which undoes the easing
 * to recover the point and distance the framing asked for. The last framed view is static in
 * StuntCam and the screen size is global, so both are put back around each test.
 */
#include "game/StuntCam.h"

#include <cmath>
#include <limits>

#include "TumblequinceTesting.h"
#include "core/CosineTable.h"
#include "core/ScreenSize.h"
#include "game/Hole.h"
#include "game/HoleInfo.h"
#include "game/objects/Barrel.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleSolver.h"
#include "game/objects/WobbleTot.h"
#include "object/Clock.h"
#include "physics/L2dRigidBody.h"
#include "physics/PhysicsWorld.h"
#include "scene/Camera.h"
#include "scene/ListContainer.h"

namespace {

// A Volume limit of infinity stands for no Volume, and it is what a new StuntCam starts with.
constexpr float kNoLimit = std::numeric_limits<float>::infinity();

// A goal a test can make hold something.
class HoldingGoal : public Goal {
public:
    // Passing null empties the goal again.
    void Hold(Node* node) { held.Set(node); }
};

// Writes only the translation of the world matrix. Axes and scale stay as they are, so a test may
// turn or scale the node separately.
void PlaceAt(Node* node, float x, float y, float z = 0.0f) {
    node->world.matrix.m[12] = x;
    node->world.matrix.m[13] = y;
    node->world.matrix.m[14] = z;
}

ZoneBounds Zone(float left, float right, float bottom, float top) {
    // The valid flag is what makes the camera use a zone; a default ZoneBounds, as some tests
    // assign to clear one, counts as none.
    ZoneBounds zone;
    zone.valid = 1;
    zone.left = left;
    zone.right = right;
    zone.bottom = bottom;
    zone.top = top;
    return zone;
}

// What one frame framed, read back from the view it eased from far off.
struct Framed {
    Vector point;
    float distance;
};

// The game with its camera directed by the play camera on a 1024 x 600
// screen at a field of view of 0.25, a hole record, a tee at the origin
// whose launch point is the origin and a character.
class StuntCamTest : public TumblequinceTest {
protected:
    void SetUp() override {
        TumblequinceTest::SetUp();
        // The table has to be filled before TableSin is used, both by the camera and by the
        // look-ahead test's own sum.
        InitCosineTable();
        savedScreen = ScreenSize;
        ScreenSize = {1024, 600};
        camera = game->camera.Get();
        // At 0.25 a view of distance d covers 1.25 d to each side, the factor behind Need and the
        // rectangles worked out below.
        camera->current.fieldOfView = 0.25f;
        camera->desired.letterbox = 1.0f;
        camera->AddComponent(&Cam(), true);
        // Static, so a view framed by an earlier test would otherwise be blended into this one's
        // first frames.
        StuntCam::framedBefore = false;
        record = new HoleInfo();
        game->holeRecord = record.Get();
        game->tee = new Tee(game.Get());
        game->character = new WobbleTot(game.Get(), nullptr);
        // The half-size of the square that several framings put around the launch point.
        game->fullExtension = 2.5f;
    }
    void TearDown() override {
        PhysicsWorld::ReleaseCurrent();
        StuntCam::framedBefore = false;
        // Tests append goals that they hold in local references, so the list is emptied before the
        // game is torn down.
        game->goals.SetCount(0);
        game->holeRecord = nullptr;
        ScreenSize = savedScreen;
        TumblequinceTest::TearDown();
    }

    StuntCam& Cam() { return game->PlayCamera(); }

    void Load() { game->tee->Load(game->character.Get()); }
    // The character out of the tee and launched, at the point.
    void Fly(float x, float y) {
        // Going through Load and Unload leaves the tee as a real launch does. The position is
        // written last, so nothing the tee does to the character can change it.
        Load();
        game->tee->Unload();
        game->shotState = Tumblequince::kLaunched;
        PlaceAt(game->character.Get(), x, y);
    }
    // With the same kind in all four slots, neither the phase nor the variant affects which
    // framing runs. Force makes it take hold even if the kinds are unchanged.
    void Kinds(int32_t kind) { Cam().SetFramingKinds(kind, kind, kind, kind, true); }

    // One frame of dt seconds, none before it to blend from, with the view
    // far off at (100, 100, 0) and distance 100: the point moves the share
    // of the way the framing's point rate gives and the distance the share
    // its rate gives, so both are read back.
    Framed FrameFromAfar(float dt, float distanceRate, float pointRate = 1.0f) {
        // The caller must pass the rates the framing uses at this dt, or the values recovered are
        // wrong. With a rate of 0.421875 and a wanted distance of 9, the view goes from 100 to
        // about 61.6, and -38.4 / 0.421875 + 100 gives 9 again.
        SetStep(dt);
        const Vector from = {100.0f, 100.0f, 0.0f};
        Cam().currentTarget = from;
        Cam().currentDistance = 100.0f;
        // Reset on each call, since Direct itself marks a view as framed; otherwise a second call
        // would blend with the first.
        StuntCam::framedBefore = false;
        EXPECT_TRUE(Cam().Direct(camera, false));
        return {from + (Cam().currentTarget - from) * (1.0f / pointRate),
                100.0f + (Cam().currentDistance - 100.0f) / distanceRate};
    }

    // The distance that covers the half-width and half-height.
    static float Need(float halfWidth, float halfHeight) {
        // Half the height shown is half the width times 600 / 1024, so on this screen a square is
        // limited by its height: Need(3, 3) is max(2.4, 4.096).
        return std::max(halfWidth / 1.25f, halfHeight * 1024.0f / (1.25f * 600.0f));
    }

    Camera* camera = nullptr;
    Ref<HoleInfo> record;
    ScreenDimensions savedScreen = {0, 0};
};

}  // namespace

// Construction and the class.

TEST_F(StuntCamTest, StartsNeutralAndListsUnderTheGamesCategory) {
    const Ref<StuntCam> fresh = new StuntCam(game.Get());
    EXPECT_EQ(fresh->volumeLimit, kNoLimit);
    EXPECT_FLOAT_EQ(fresh->zoneBlend, 1.0f);
    EXPECT_FLOAT_EQ(fresh->holeZoom, 6.75f);
    // A new camera counts as in flight, so its first frame with a loaded tee is a change of phase
    // and restarts the blend.
    EXPECT_EQ(fresh->inFlight, 1);
    EXPECT_STREQ(StuntCam::StaticClass()->Category(), "Tumblequince");
}

// Setting up the camera.

TEST_F(StuntCamTest, SetUpCameraTakesTheRecordsZoomThenTheHolesThenTheDefault) {
    const Ref<Hole> scene = new Hole();
    struct Case {
        const char* name;
        float recordZoom;
        float holeZoom;
        float defaultZoom;
        bool withRecord;
        bool withHole;
        float expected;
    };
    // The first zoom that is not 0 wins. The last row also takes the record and the hole away, so
    // the lookup has to cope with null for both.
    const Case cases[] = {
        {"the record's", 5.0f, 7.0f, 9.0f, true, true, 5.0f},
        {"the hole's", 0.0f, 7.0f, 9.0f, true, true, 7.0f},
        {"the default", 0.0f, 0.0f, 9.0f, true, true, 9.0f},
        {"none: kept", 0.0f, 0.0f, 0.0f, false, false, 3.5f},
    };
    for (const Case& c : cases) {
        record->zoom = c.recordZoom;
        scene->Zoom = c.holeZoom;
        game->defaultZoom = c.defaultZoom;
        game->holeRecord = c.withRecord ? record.Get() : nullptr;
        game->hole = c.withHole ? scene.Get() : nullptr;
        // Different from all the zooms in the table, so that a kept value can be told from a
        // chosen one.
        Cam().holeZoom = 3.5f;
        game->SetUpCamera(false);
        EXPECT_FLOAT_EQ(Cam().holeZoom, c.expected) << c.name;
        EXPECT_FLOAT_EQ(Cam().desiredDistance, c.expected) << c.name;
    }
    // The hole belongs to this test and goes with it, so the game must not keep it.
    game->hole = nullptr;
}

TEST_F(StuntCamTest, SetUpCameraGivesEachSchemeItsFramingKinds) {
    struct Case {
        int32_t scheme;
        HoleType type;
        // Before and in flight for variant 0, then for variant 1.
        int32_t kinds[4];
        int32_t toggle;
    };
    // The toggle is allowed just where the two variants differ: "Zoomy" goes from 1 to 3 before
    // the launch, while "Bulletproof" has 2 throughout. Demolition holes use kind 4 in flight
    // under each scheme listed.
    const Case cases[] = {
        {Tumblequince::kZoomy, HoleType::kDefault, {1, 2, 3, 2}, 1},
        {Tumblequince::kBulletproof, HoleType::kDefault, {2, 2, 2, 2}, 0},
        {Tumblequince::kPro, HoleType::kDefault, {0, 0, 3, 0}, 1},
        {Tumblequince::kAngry, HoleType::kDefault, {0, 2, 0, 2}, 0},
        {Tumblequince::kZoomy, HoleType::kDemolition, {1, 4, 3, 4}, 1},
        {Tumblequince::kPro, HoleType::kDemolition, {0, 4, 3, 4}, 1},
        {Tumblequince::kAngry, HoleType::kDemolition, {0, 4, 0, 4}, 0},
        // A scheme no menu offers (a saved game's) frames as "Zoomy".
        {9, HoleType::kDefault, {1, 2, 3, 2}, 1},
    };
    // The record asks for variant 1 while each case starts the camera at 0, so the check on
    // variant shows that it was read from the record.
    record->mode = 1;
    for (const Case& c : cases) {
        game->controlScheme = c.scheme;
        record->type = c.type;
        Cam().framingState = StuntCam::kManual;
        Cam().variant = 0;
        game->SetUpCamera(false);
        const int32_t* k = Cam().framingKinds;
        const std::string name = std::to_string(c.scheme) + " " + std::to_string(static_cast<int>(c.type));
        // framingKinds is indexed by the variant plus 2 in flight, so slots 1 and 2 are swapped
        // against the order of the table.
        EXPECT_EQ(k[0], c.kinds[0]) << name;
        EXPECT_EQ(k[2], c.kinds[1]) << name;
        EXPECT_EQ(k[1], c.kinds[2]) << name;
        EXPECT_EQ(k[3], c.kinds[3]) << name;
        EXPECT_EQ(game->controls.framingToggleAllowed, c.toggle) << name;
        EXPECT_EQ(Cam().framingState, StuntCam::kAutomatic) << name;
        EXPECT_EQ(Cam().variant, 1) << name;
        EXPECT_FLOAT_EQ(Cam().zoneBlend, 1.0f) << name;
    }
}

TEST_F(StuntCamTest, SetUpCameraWithSnapJumpsToTheDesiredView) {
    record->zoom = 12.0f;
    game->SetUpCamera(false);
    EXPECT_FLOAT_EQ(Cam().desiredDistance, 12.0f);
    // Without snap only the desired view changes; the current distance is still the one from
    // construction.
    EXPECT_FLOAT_EQ(Cam().currentDistance, 6.75f);

    game->SetUpCamera(true);
    EXPECT_EQ(Cam().currentDistance, Cam().desiredDistance);
    EXPECT_EQ(Cam().currentTarget.x, Cam().desiredTarget.x);
    EXPECT_EQ(Cam().currentTarget.y, Cam().desiredTarget.y);
    EXPECT_EQ(Cam().currentYaw, Cam().desiredYaw);
}

TEST_F(StuntCamTest, SetControlsSetsTheControlsAndTheCameraOnAChangeOnly) {
    // The current value: nothing, and the camera is not set up again.
    game->controls.scheme = 7;
    Cam().framingState = StuntCam::kOverview;
    game->SetControls(Tumblequince::kZoomy);
    EXPECT_EQ(game->controls.scheme, 7);
    EXPECT_EQ(Cam().framingState, StuntCam::kOverview);

    struct Case {
        int32_t value;
        int32_t scheme;
        int32_t secondFinger;
        int32_t firstKind;
    };
    // Each value differs from the one before it, starting from "Zoomy". Two equal neighbours would
    // make the second call do nothing and fail the check on the framing state.
    const Case cases[] = {
        {Tumblequince::kPro, 2, 1, 0},
        {Tumblequince::kAngry, 3, 1, 0},
        {Tumblequince::kBulletproof, 2, 0, 2},
        {Tumblequince::kZoomy, 2, 0, 1},
    };
    for (const Case& c : cases) {
        // Leaving the automatic framing first makes the camera's new set-up visible.
        Cam().framingState = StuntCam::kOverview;
        game->SetControls(c.value);
        EXPECT_EQ(game->controlScheme, c.value);
        EXPECT_EQ(game->controls.scheme, c.scheme) << c.value;
        EXPECT_EQ(game->controls.secondFingerSteers, c.secondFinger) << c.value;
        EXPECT_EQ(Cam().framingState, StuntCam::kAutomatic) << c.value;
        EXPECT_EQ(Cam().framingKinds[0], c.firstKind) << c.value;
    }
}

// The camera's own settings.

TEST_F(StuntCamTest, SetDistanceKeepsToTheZoomLimitsAndTheVolume) {
    struct Case {
        float volumeLimit;
        float asked;
        float expected;
    };
    // The zoom limits of 0.1 and 200 come first and the Volume last, so 3 passes them and is then
    // cut to 0.05. Not-a-number has to end on the lower limit, because it would otherwise stay in
    // the view for good.
    const Case cases[] = {
        {kNoLimit, 0.01f, 0.1f},
        {kNoLimit, 500.0f, 200.0f},
        {kNoLimit, 12.0f, 12.0f},
        {50.0f, 80.0f, 50.0f},
        // A Volume limit below MinZoom wins.
        {0.05f, 3.0f, 0.05f},
        {kNoLimit, std::nanf(""), 0.1f},
    };
    for (const Case& c : cases) {
        Cam().volumeLimit = c.volumeLimit;
        // Put back for each case, so that the call without snap can be seen to leave the current
        // distance alone.
        Cam().currentDistance = 6.75f;
        EXPECT_FLOAT_EQ(Cam().SetDistance(c.asked, false), c.expected) << c.asked;
        EXPECT_FLOAT_EQ(Cam().desiredDistance, c.expected) << c.asked;
        EXPECT_FLOAT_EQ(Cam().currentDistance, 6.75f) << c.asked;
        EXPECT_FLOAT_EQ(Cam().SetDistance(c.asked, true), c.expected) << c.asked;
        EXPECT_FLOAT_EQ(Cam().currentDistance, c.expected) << c.asked;
    }
}

TEST_F(StuntCamTest, SetDistanceDuringACameraGestureKeepsTheZoomForTheHole) {
    Cam().holeZoom = 6.75f;
    record->zoom = 0.0f;
    // Outside a gesture a new distance is only a view; neither the hole's zoom nor the record
    // takes it over.
    Cam().SetDistance(9.0f, false);
    EXPECT_FLOAT_EQ(Cam().holeZoom, 6.75f);
    EXPECT_FLOAT_EQ(record->zoom, 0.0f);

    game->controls.state = StuntControls::kCameraGesture;
    Cam().SetDistance(300.0f, true);
    // The limited value is stored, 200 and not the 300 asked for, so the record never receives a
    // zoom the camera would refuse.
    EXPECT_FLOAT_EQ(Cam().holeZoom, 200.0f);
    EXPECT_FLOAT_EQ(record->zoom, 200.0f);
}

TEST_F(StuntCamTest, FrameZoneShowsTheZoneAtOnce) {
    Cam().desiredTarget = {3.0f, 3.0f, 2.0f};
    // A blend under way must be dropped, or the next frames would mix the old framing into the
    // zone shown.
    Cam().blendProgress = 0.7f;
    Cam().FrameZone(Zone(-10.0f, 10.0f, 0.0f, 10.0f));
    EXPECT_FLOAT_EQ(Cam().desiredTarget.x, 0.0f);
    EXPECT_FLOAT_EQ(Cam().desiredTarget.y, 5.0f);
    EXPECT_FLOAT_EQ(Cam().desiredTarget.z, 2.0f);
    // 1.125 x max(11.5 / 1.25, 6.5 x 1024 / 750).
    EXPECT_FLOAT_EQ(Cam().desiredDistance, 10.35f);
    EXPECT_EQ(Cam().currentDistance, Cam().desiredDistance);
    EXPECT_EQ(Cam().currentTarget.x, Cam().desiredTarget.x);
    EXPECT_EQ(Cam().currentTarget.y, Cam().desiredTarget.y);
    EXPECT_EQ(Cam().currentPitch, Cam().desiredPitch);
    EXPECT_EQ(Cam().blendProgress, 0.0f);
    EXPECT_EQ(Cam().framingState, StuntCam::kOverview);
}

TEST_F(StuntCamTest, ZoomOutShowsTheVolumeAtOnceOrEasesThere) {
    Cam().ZoomOut(false);
    EXPECT_FLOAT_EQ(Cam().desiredDistance, 160.0f);
    EXPECT_FLOAT_EQ(Cam().currentDistance, 160.0f);
    EXPECT_EQ(Cam().framingState, StuntCam::kOverview);

    // The Volume limit holds for the zoomed-out view as well, so 160 is cut to 40.
    Cam().volumeLimit = 40.0f;
    Cam().ZoomOut(false);
    EXPECT_FLOAT_EQ(Cam().currentDistance, 40.0f);

    Cam().volumeLimit = kNoLimit;
    // With true only the desired distance moves, and the frames that follow have to ease from 40
    // to 160.
    Cam().ZoomOut(true);
    EXPECT_FLOAT_EQ(Cam().desiredDistance, 160.0f);
    EXPECT_FLOAT_EQ(Cam().currentDistance, 40.0f);
}

TEST_F(StuntCamTest, TheVariantFollowsTheHoleRecordsMode) {
    record->mode = 1;
    Cam().framingState = StuntCam::kManual;
    Cam().ResetFraming();
    EXPECT_EQ(Cam().framingState, StuntCam::kAutomatic);
    EXPECT_EQ(Cam().variant, 1);

    // The variant is written back to the record, so a later ResetFraming finds the same one.
    Cam().SetFramingVariant(0);
    EXPECT_EQ(Cam().variant, 0);
    EXPECT_EQ(record->mode, 0);

    // The same kinds without force leave the framing alone; the toggle flag
    // is written all the same.
    Cam().SetFramingKinds(1, 2, 3, 2, true);
    Cam().framingState = StuntCam::kManual;
    // If the unforced call read the record again the variant would become 1, so 0 below shows that
    // it did not.
    record->mode = 1;
    game->controls.framingToggleAllowed = 0;
    Cam().SetFramingKinds(1, 2, 3, 2, false);
    EXPECT_EQ(Cam().framingState, StuntCam::kManual);
    EXPECT_EQ(Cam().variant, 0);
    EXPECT_EQ(game->controls.framingToggleAllowed, 1);
    // One changed kind is enough to start the framing afresh, which now takes mode 1. Both
    // variants have equal kinds here, so the toggle goes off.
    Cam().SetFramingKinds(1, 2, 1, 2, false);
    EXPECT_EQ(Cam().framingState, StuntCam::kAutomatic);
    EXPECT_EQ(Cam().variant, 1);
    EXPECT_EQ(game->controls.framingToggleAllowed, 0);

    // A Mode from a file other than 0 or 1 frames as variant 1.
    Cam().SetFramingKinds(StuntCam::kFollow, StuntCam::kFollow, StuntCam::kThumbnail, StuntCam::kFollow, true);
    record->mode = 5;
    Cam().ResetFraming();
    Cam().volumeLimit = 40.0f;
    Load();
    Cam().Direct(camera, false);
    EXPECT_FLOAT_EQ(Cam().currentDistance, 40.0f);
}

// Directing.

TEST_F(StuntCamTest, DirectMovesNothingWhenSkippedWithoutTeeInThePauseMenuOrOnNoScreen) {
    Cam().currentTarget = {1.0f, 2.0f, 3.0f};
    camera->current.eye = {7.0f, 7.0f, 7.0f};
    auto unmoved = [&](const char* name) {
        EXPECT_FLOAT_EQ(Cam().currentDistance, 6.75f) << name;
        EXPECT_FLOAT_EQ(Cam().currentTarget.x, 1.0f) << name;
        EXPECT_FLOAT_EQ(camera->current.eye.x, 7.0f) << name;
        EXPECT_EQ(Cam().blendProgress, 0.0f) << name;
    };
    // This framing goes to the Volume limit in a single frame. A call that should have been
    // refused would show at once as a distance of 30.
    Kinds(StuntCam::kThumbnail);
    Cam().volumeLimit = 30.0f;
    EXPECT_FALSE(Cam().Direct(camera, true));
    unmoved("skip");

    // The test uses user interface mode 6 for the pause menu and goes back to mode 5 for the
    // checks that follow.
    ui->SetMode(6);
    EXPECT_FALSE(Cam().Direct(camera, false));
    unmoved("pause menu");
    ui->SetMode(5);

    // A screen of no size would divide by its nothing.
    ScreenSize = {0, 600};
    EXPECT_FALSE(Cam().Direct(camera, false));
    unmoved("no screen");
    ScreenSize = {1024, 600};

    // The reference keeps the tee alive while the game has none, so that it can be put back.
    const Ref<Tee> tee = game->tee;
    game->tee = nullptr;
    EXPECT_FALSE(Cam().Direct(camera, false));
    unmoved("no tee");
    game->tee = tee;
    // With everything in place again the same call directs, so the refusals above came from the
    // conditions and not from the set-up.
    EXPECT_TRUE(Cam().Direct(camera, false));
}

TEST_F(StuntCamTest, EachChangeOfPhaseRestartsTheBlendWhichEndsAfterTwoSeconds) {
    Load();
    // Near the end on purpose: a blend that merely went on would pass 0.9 and not fall to 0.125.
    Cam().blendProgress = 0.9f;
    SetStep(0.25f);
    // In flight at construction: the first frame with the tee loaded is a
    // change of phase.
    Cam().Direct(camera, false);
    EXPECT_EQ(Cam().inFlight, 0);
    // The blend gains half the step per frame, and it is reset before the gain: 0 + 0.25 / 2.
    EXPECT_FLOAT_EQ(Cam().blendProgress, 0.125f);
    for (int i = 0; i < 6; ++i) {
        Cam().Direct(camera, false);
    }
    EXPECT_FLOAT_EQ(Cam().blendProgress, 0.875f);
    Cam().Direct(camera, false);
    // The eighth frame completes the two seconds; this ninth one shows that the progress stops at
    // 1.
    Cam().Direct(camera, false);
    EXPECT_FLOAT_EQ(Cam().blendProgress, 1.0f);

    // Leaving the tee is a change of phase too, so the finished blend starts over.
    game->tee->Unload();
    Cam().Direct(camera, false);
    EXPECT_EQ(Cam().inFlight, 1);
    EXPECT_FLOAT_EQ(Cam().blendProgress, 0.125f);
}

TEST_F(StuntCamTest, BlendingKeepsTheLastFramedRectanglesShare) {
    // The overview without a thumbnail frames the Volume limit at once.
    Kinds(StuntCam::kThumbnail);
    Cam().volumeLimit = 4.0f;
    Load();
    // Already in the phase of a loaded tee, so Direct sees no change and does not restart the
    // blend set on the next line.
    Cam().inFlight = 0;
    Cam().blendProgress = 0.5f;
    StuntCam::framedBefore = true;
    // At distance 2 the old view covers 10 ± 2.5; the new one, at the limit of 4, covers ±5.
    StuntCam::lastFramedPoint = {10.0f, 0.0f, 0.0f};
    StuntCam::lastFramedDistance = 2.0f;
    SetStep(0.5f);
    // The blend goes to 0.5 + 0.5 / 2 = 0.75. The left edge is 0.75 x -5 + 0.25 x 7.5 and the
    // right one 0.75 x 5 + 0.25 x 12.5; half of their gap, 4.375, over 1.25 gives the distance of
    // 3.5.
    Cam().Direct(camera, false);
    // h = 0.75: x from [-5, 5] and [7.5, 12.5] to [-1.875, 6.875].
    EXPECT_FLOAT_EQ(Cam().currentTarget.x, 2.5f);
    EXPECT_FLOAT_EQ(Cam().currentTarget.y, 0.0f);
    EXPECT_FLOAT_EQ(Cam().currentDistance, 3.5f);
    // The blended view is what is remembered, not the framing's own rectangle, so the next frame
    // starts from what was shown.
    EXPECT_FLOAT_EQ(StuntCam::lastFramedPoint.x, 2.5f);
    EXPECT_FLOAT_EQ(StuntCam::lastFramedDistance, 3.5f);
}

TEST_F(StuntCamTest, KindZeroFollowsWithALookAheadAndChaseCamTurnsBehind) {
    Kinds(StuntCam::kFollow);
    const Ref<ListContainer> room = new ListContainer();
    Fly(2.0f, 3.0f);
    // The room gives the camera something to move into, and keeping the world transform leaves the
    // character where Fly put it.
    game->character->SetParent(room, ParentMode::kKeepWorld, nullptr);
    // Turned a quarter about y: its z axis along -x, its x axis along z.
    Matrix& m = game->character->world.matrix;
    m.SetRow(0, {0.0f, 0.0f, 1.0f});
    m.SetRow(2, {-1.0f, 0.0f, 0.0f});
    PlaceAt(game->character.Get(), 2.0f, 3.0f);
    game->character->world.scale = 2.0f;
    camera->desired.letterbox = 0.8f;
    Cam().followFlags |= ThirdPersonCamera::kChaseCam;
    Cam().holeZoom = 9.0f;

    // The look-ahead grows with the current distance, which FrameFromAfar sets to 100, and with
    // the square of the letterbox, 0.8 x 0.8. It is divided by the character's scale of 2.
    const float l = 100.0f * TableSin(Cam().currentPitch) * 0.64f / 2.0f;
    const Framed framed = FrameFromAfar(0.25f, 0.25f * 6.75f * 0.25f, 0.45f);
    // The character's z axis points along -x, so looking ahead lowers x and leaves y and z alone.
    EXPECT_NEAR(framed.point.x, 2.0f - l * 0.225f, 1e-3f);
    EXPECT_NEAR(framed.point.y, 3.0f, 1e-3f);
    EXPECT_NEAR(framed.point.z, 0.0f, 1e-3f);
    EXPECT_NEAR(framed.distance, 9.0f, 1e-3f);
    // A quarter turn plus half a turn.
    EXPECT_EQ(Cam().desiredYaw, static_cast<Angle>(16384 + 0x7FFF));
    EXPECT_EQ(camera->GetRoom(), room.Get());

    // A character of no scale (or a negative one) looks nowhere ahead.
    for (const float scale : {0.0f, -1.0f}) {
        game->character->world.scale = scale;
        const Framed still = FrameFromAfar(0.25f, 0.25f * 6.75f * 0.25f, 0.45f);
        EXPECT_NEAR(still.point.x, 2.0f, 1e-3f) << scale;
        EXPECT_TRUE(std::isfinite(Cam().currentTarget.x) && std::isfinite(Cam().currentTarget.z)) << scale;
    }
}

TEST_F(StuntCamTest, KindOneFramesTheLaunchSquareReachingForTheAimZoneAndGoals) {
    Kinds(StuntCam::kLaunchArea);
    // The launch point is the tee's position plus this offset: (0, 2) and (1, 0) make (1, 2).
    game->tee->pivotRest = {1.0f, 0.0f, 0.0f};
    PlaceAt(game->tee.Get(), 0.0f, 2.0f);
    Load();
    const float rate = 0.25f * 6.75f * 0.25f;

    // The square of half-size FullExtension around the launch point (1, 2).
    Framed framed = FrameFromAfar(0.25f, rate);
    EXPECT_NEAR(framed.point.x, 1.0f, 1e-3f);
    EXPECT_NEAR(framed.point.y, 2.0f, 1e-3f);
    // A margin of 0.5 makes the half-size 3, which needs 4.096 for its height; times 1.2 that is
    // about 4.9, above the least distance of 4.
    EXPECT_NEAR(framed.distance, std::max(4.0f, 1.2f * Need(3.0f, 3.0f)), 1e-2f);
    EXPECT_FLOAT_EQ(Cam().focusPull, 1.0f);

    // Out of the tee it shrinks by 2 a second around the character.
    Fly(5.0f, 2.0f);
    framed = FrameFromAfar(0.25f, rate);
    // 2.5 less 2 x 0.25 seconds.
    EXPECT_FLOAT_EQ(Cam().launchHalfSize, 2.0f);
    EXPECT_NEAR(framed.point.x, 5.0f, 1e-3f);
    EXPECT_NEAR(framed.distance, std::max(4.0f, 1.2f * Need(2.5f, 2.5f)), 1e-2f);
    // Four of these frames bring the half-size from 2 to 0; the rest show that it does not go
    // below.
    for (int i = 0; i < 8; ++i) {
        FrameFromAfar(0.25f, rate);
    }
    EXPECT_EQ(Cam().launchHalfSize, 0.0f);

    // Reaching out to the AimZone by the zone blend: whole while no goal
    // holds anything, half once the blend has fallen to 0.5.
    game->tee->Unload();
    game->shotState = Tumblequince::kBeforeLaunch;
    game->tee->Load(game->character.Get());
    game->aimZone = Zone(-20.0f, 20.0f, -1.0f, 30.0f);
    framed = FrameFromAfar(0.25f, rate);
    // The whole aim zone takes in the square, so the centre is that of the zone: x 0, y (-1 + 30)
    // / 2.
    EXPECT_NEAR(framed.point.x, 0.0f, 1e-3f);
    EXPECT_NEAR(framed.point.y, 14.5f, 1e-3f);

    const Ref<HoldingGoal> goal = new HoldingGoal();
    // The goal stands on the launch point, so holding something affects only the zone blend and
    // its position widens nothing.
    PlaceAt(goal.Get(), 1.0f, 2.0f);
    goal->Hold(game->character.Get());
    game->goals.Append(goal.Get());
    // The blend falls by 1.25 a second while a goal holds something: 0.8125 - 0.3125 = 0.5 after
    // this frame.
    Cam().zoneBlend = 0.8125f;
    framed = FrameFromAfar(0.25f, rate);
    EXPECT_FLOAT_EQ(Cam().zoneBlend, 0.5f);
    // x from [-1.5, 3.5] half way to [-20, 20]: [-10.75, 11.75].
    EXPECT_NEAR(framed.point.x, 0.5f, 1e-3f);
    goal->Hold(nullptr);
    game->goals.SetCount(0);
    game->aimZone = ZoneBounds();

    // Goals widen it, by no more than the box that FocusZoom.y frames.
    const float a = 1.25f * 6.5f / 1.2f;
    const float mx = 2.0f * (a - 0.5f);
    const float my = 2.0f * (a * 600.0f / 1024.0f - 0.5f);
    const Ref<Goal> far = new Goal();
    const Ref<Goal> below = new Goal();
    PlaceAt(far.Get(), 40.0f, 2.0f);
    PlaceAt(below.Get(), 2.0f, -4.0f);
    game->goals.Append(far.Get());
    game->goals.Append(below.Get());
    framed = FrameFromAfar(0.25f, rate);
    const float left = 1.0f - 2.5f;
    const float top = 2.0f + 2.5f;
    // The left edge of the square stays and the right one is cut at about 11.04, well short of the
    // goal at 40.
    const float right = left + mx;
    // The goal at -4 is out of reach as well: 4.5 - 6.93 is about -2.43, and the higher of the two
    // is taken.
    const float bottom = std::max(-4.0f, top - my);
    EXPECT_NEAR(framed.point.x, (left + right) / 2.0f, 1e-3f);
    EXPECT_NEAR(framed.point.y, (bottom + top) / 2.0f, 1e-3f);
    // Both half-sizes fill the box exactly, so the distance comes out at 6.5, the one the box was
    // built from.
    EXPECT_NEAR(framed.distance, std::max(4.0f, 1.2f * Need(0.5f + mx / 2.0f, 0.5f + (top - bottom) / 2.0f)),
                1e-2f);
    game->goals.SetCount(0);

    // Edges inside the PlayZone reach for its edges, within that box too.
    game->aimZone = Zone(0.0f, 1.0f, 0.0f, 1.0f);
    game->playZone = Zone(-3.0f, 30.0f, -1.0f, 4.6f);
    framed = FrameFromAfar(0.25f, rate);
    EXPECT_NEAR(framed.point.x, (-3.0f + (-3.0f + mx)) / 2.0f, 1e-3f);
    EXPECT_NEAR(framed.point.y, (-1.0f + 4.6f) / 2.0f, 1e-3f);
}

TEST_F(StuntCamTest, KindTwoCapsAtTheSmallerOfFrameZoomAndTheVolumeLimitOnlyBelowTheNeed) {
    Kinds(StuntCam::kPlayZone);
    Load();
    // The square of half-size 2.5 needs 1.125 x (1.5 + 2.5) x 1024 / 750.
    const float needed = 1.125f * (4.0f * 1024.0f / (1.25f * 600.0f));
    Cam().FrameZoom = needed;
    FrameFromAfar(0.25f, 0.25f * 6.75f * 0.25f);
    // A need equal to FrameZoom is not above it, so the view is not capped and the pull stays 0.
    EXPECT_EQ(Cam().focusPull, 0.0f);

    Cam().FrameZoom = std::nextafter(needed, 0.0f);
    const Framed capped = FrameFromAfar(0.25f, 0.25f * 6.75f * 0.25f);
    // The first capped frame raises the pull by 1.25 a second, 0.3125 for a quarter second. The
    // distance hardly changes, as the cap is only a hair below the need.
    EXPECT_FLOAT_EQ(Cam().focusPull, 0.3125f);
    EXPECT_NEAR(capped.distance, needed, 1e-2f);
}

TEST_F(StuntCamTest, KindTwoStaysOnTheFollowPointAfterAKindOneFrame) {
    Cam().SetFramingKinds(StuntCam::kLaunchArea, StuntCam::kPlayZone, StuntCam::kLaunchArea, StuntCam::kPlayZone,
                          true);
    game->playZone = Zone(-50.0f, 50.0f, -50.0f, 50.0f);
    Load();
    // One frame of kind 1 leaves the pull at 1, and that is the state the flight starts from.
    Cam().Direct(camera, false);
    EXPECT_FLOAT_EQ(Cam().focusPull, 1.0f);

    Fly(30.0f, 5.0f);
    for (int i = 0; i < 3; ++i) {
        const Framed framed = FrameFromAfar(0.25f, 0.25f * 6.75f * 0.25f);
        // With the full pull the point is the character's at once. The centre of the play zone,
        // (0, 0), has no share in it.
        EXPECT_NEAR(framed.point.x, 30.0f, 1e-3f);
        EXPECT_NEAR(framed.point.y, 5.0f, 1e-3f);
        EXPECT_EQ(Cam().focusPull, 1.0f);
    }
}

TEST_F(StuntCamTest, KindTwoWithoutAPlayZoneFramesTheLaunchSquareAndTheGoalsOnly) {
    Kinds(StuntCam::kPlayZone);
    // These two zones are far larger than what is expected, so a framing that fell back on either
    // of them would show in the distance.
    game->aimZone = Zone(-90.0f, 90.0f, -90.0f, 90.0f);
    game->thumbnailZone = Zone(-90.0f, 90.0f, -90.0f, 90.0f);
    const Ref<Goal> east = new Goal();
    const Ref<Goal> north = new Goal();
    PlaceAt(east.Get(), 10.0f, 0.0f);
    PlaceAt(north.Get(), -4.0f, 6.0f);
    game->goals.Append(east.Get());
    game->goals.Append(north.Get());
    Load();
    const Framed framed = FrameFromAfar(0.25f, 0.25f * 6.75f * 0.25f);
    // [-4, 10] x [-2.5, 6].
    EXPECT_NEAR(framed.point.x, 3.0f, 1e-3f);
    EXPECT_NEAR(framed.point.y, 1.75f, 1e-3f);
    // The half-sizes 7 and 4.25 get the margin of 1.5. The height decides with 5.75 x 1024 / 750,
    // about 7.85, and the distance is about 8.83.
    EXPECT_NEAR(framed.distance, 1.125f * Need(1.5f + 7.0f, 1.5f + 4.25f), 1e-2f);

    // With a PlayZone, goals that hold nothing are left to it.
    game->playZone = Zone(-1.0f, 1.0f, -1.0f, 1.0f);
    const Framed zoned = FrameFromAfar(0.25f, 0.25f * 6.75f * 0.25f);
    EXPECT_NEAR(zoned.point.x, 0.0f, 1e-3f);
    EXPECT_NEAR(zoned.point.y, 0.0f, 1e-3f);
}

TEST_F(StuntCamTest, KindThreeWithoutAThumbnailFramesTheVolumeLimitAtOnce) {
    Kinds(StuntCam::kThumbnail);
    Cam().volumeLimit = 40.0f;
    Cam().desiredTarget = {0.0f, 0.0f, 0.0f};
    Load();
    SetStep(0.016f);
    Cam().currentTarget = {100.0f, 100.0f, 0.0f};
    Cam().Direct(camera, false);
    // The distance does not ease here: one 16 ms frame brings it from 6.75 to the limit.
    EXPECT_FLOAT_EQ(Cam().currentDistance, 40.0f);
    // The point at no more than a tenth of the way.
    EXPECT_FLOAT_EQ(Cam().currentTarget.x, 90.0f);
}

TEST_F(StuntCamTest, KindThreeWithoutAnyZoneKeepsItsDistance) {
    Kinds(StuntCam::kThumbnail);
    // No thumbnail and no Volume leaves only infinity to frame. The desired distance is kept then,
    // since an infinite one could never be eased back.
    Cam().volumeLimit = std::numeric_limits<float>::infinity();
    Load();
    SetStep(0.016f);
    const float before = Cam().desiredDistance;
    for (int32_t i = 0; i < 3; ++i) {
        Cam().Direct(camera, false);
    }
    EXPECT_TRUE(std::isfinite(Cam().currentDistance));
    EXPECT_FLOAT_EQ(Cam().currentDistance, before);
    EXPECT_TRUE(std::isfinite(Cam().currentTarget.x));
}

TEST_F(StuntCamTest, KindFourFramesWhatMovesAtAPerFrameRate) {
    Kinds(StuntCam::kEverythingMoving);
    const Ref<WobbleSolver> solver = new WobbleSolver();
    const Ref<ListContainer> world = new ListContainer();
    // The solver collects the bodies of the current world, so the world is set before
    // CollectPhysics runs.
    CurrentWorld() = world.Get();
    auto addBody = [&](float x, float y, const Vector& velocity, float spin) {
        const Ref<Node> node = new Node();
        // The parent keeps the node after the local reference is gone, and places it where the
        // solver finds it.
        node->SetParent(world, ParentMode::kKeepLocal, nullptr);
        L2dRigidBody* body = new L2dRigidBody();
        node->AddComponent(body, true);
        PlaceAt(node.Get(), x, y);
        body->velocity = velocity;
        body->spin = {0.0f, 0.0f, spin};
    };
    addBody(20.0f, 0.0f, {0.6f, 0.0f, 0.0f}, 0.0f);
    // The spin is negative, so it is its size that counts; this body does not move and is framed
    // for turning alone.
    addBody(0.0f, -10.0f, {0.0f, 0.0f, 0.0f}, -0.7f);
    // Too slow to be framed.
    addBody(-80.0f, 0.0f, {0.5f, -0.5f, 0.0f}, 0.5f);
    // Collected once the three bodies are in place; one added later would not be in this
    // collection.
    solver->CollectPhysics();
    Load();

    const Framed framed = FrameFromAfar(0.016f, 0.02f, 0.1f);
    // [-2.5, 20] x [-10, 2.5].
    EXPECT_NEAR(framed.point.x, 8.75f, 1e-2f);
    EXPECT_NEAR(framed.point.y, -3.75f, 1e-2f);
    // The margin is 8.5, giving half-sizes of 19.75 and 14.75. The height decides, and the
    // distance is about 24.2.
    EXPECT_NEAR(framed.distance, 1.2f * Need(8.5f + 11.25f, 8.5f + 6.25f), 1e-2f);

    // A second at 30 frames ends far from a second at 60.
    float ends[2];
    for (const int rate : {30, 60}) {
        // The distance closes 0.02 of the gap per frame whatever the step. After 30 frames about
        // 0.55 of it is left and after 60 about 0.30, so the two ends lie clearly apart.
        SetStep(1.0f / static_cast<float>(rate));
        Cam().currentDistance = 100.0f;
        for (int i = 0; i < rate; ++i) {
            Cam().Direct(camera, false);
        }
        // Integer division: 30 goes to slot 0 and 60 to slot 1.
        ends[rate / 60] = Cam().currentDistance;
    }
    EXPECT_GT(ends[0] - ends[1], 10.0f);
    // The world is a local reference, so the global must not point at it after the test.
    CurrentWorld() = nullptr;
}

TEST_F(StuntCamTest, TheViewStaysInsideTheVolumeAlsoAfterTheScreenOffset) {
    Kinds(StuntCam::kThumbnail);
    game->volumeZone = Zone(-10.0f, 10.0f, -10.0f, 10.0f);
    Cam().volumeLimit = 4.0f;
    // Desired and current points are the same, so no easing is involved and any movement comes
    // from the Volume.
    Cam().desiredTarget = {-9.0f, 9.0f, 0.0f};
    Cam().currentTarget = {-9.0f, 9.0f, 0.0f};
    Load();
    SetStep(0.016f);
    Cam().Direct(camera, false);
    // Half-width 5, half-height 5 x 600 / 1024.
    const float topEdge = 10.0f - 5.0f * 600.0f / 1024.0f;
    // At distance 4 the view is 10 wide in a Volume of 20, so its centre has to stay between -5
    // and 5.
    EXPECT_FLOAT_EQ(Cam().currentTarget.x, -5.0f);
    EXPECT_FLOAT_EQ(Cam().currentTarget.y, topEdge);

    // The offset moves the view down and to the smaller x, where the Volume
    // holds it again.
    Cam().screenOffset[0] = -0.075f;
    Cam().screenOffset[1] = -0.025f;
    Cam().currentTarget = {-9.0f, 9.0f, 0.0f};
    Cam().Direct(camera, false);
    EXPECT_FLOAT_EQ(Cam().currentTarget.x, -5.0f);
    EXPECT_FLOAT_EQ(Cam().currentTarget.y, topEdge - 0.025f * 5.0f * 600.0f / 1024.0f);
    // The framing remembered is the one before the offset.
    EXPECT_FLOAT_EQ(StuntCam::lastFramedPoint.y, topEdge);
}

TEST_F(StuntCamTest, AFramingThatAsksForMoreThanTheVolumeHoldsStopsAtTheVolumeLimit) {
    // The launch area's least distance (50) and the zone overview's (the
    // aim zone's 180 units) both pass the Volume's limit of 4; overviews
    // and blends alike stay at it, so the view never shows past the Volume.
    game->volumeZone = Zone(-10.0f, 10.0f, -10.0f, 10.0f);
    game->aimZone = Zone(-90.0f, 90.0f, -90.0f, 90.0f);
    Cam().volumeLimit = 4.0f;
    // FocusZoom[0] is the least distance of kind 1, the 4 of the earlier test.
    Cam().FocusZoom[0] = 50.0f;
    Load();
    SetStep(0.1f);
    for (const int32_t kind : {StuntCam::kLaunchArea, StuntCam::kThumbnail}) {
        Kinds(kind);
        // Below the limit, so the view has to climb to 4 and could overshoot on the way.
        Cam().currentDistance = 3.0f;
        // Forty frames of 0.1 seconds last longer than the two-second blend, so both the blend and
        // the settled framing are checked.
        for (int i = 0; i < 40; ++i) {
            Cam().Direct(camera, false);
            ASSERT_LE(Cam().currentDistance, 4.0f) << "kind " << kind << " frame " << i;
        }
        EXPECT_FLOAT_EQ(Cam().currentDistance, 4.0f) << "kind " << kind;
    }
}

TEST_F(StuntCamTest, TheEyeLooksDownZFromDistanceOverF) {
    // In the manual state no framing replaces the view set here. With current equal to desired
    // there is nothing to ease, and the eye depends on the numbers alone.
    Cam().framingState = StuntCam::kManual;
    Cam().desiredTarget = Cam().currentTarget = {1.0f, 2.0f, 3.0f};
    Cam().desiredDistance = Cam().currentDistance = 5.0f;
    Load();
    EXPECT_TRUE(Cam().Direct(camera, false));
    // Both states are written, so the camera has nothing left to ease from one to the other.
    for (const CameraState* state : {&camera->current, &camera->desired}) {
        EXPECT_FLOAT_EQ(state->lookAt.x, 1.0f);
        EXPECT_FLOAT_EQ(state->lookAt.z, 3.0f);
        EXPECT_FLOAT_EQ(state->eye.x, 1.0f);
        EXPECT_FLOAT_EQ(state->eye.y, 2.0f);
        // 3 + 5 / 0.25 = 23, straight out along z from the point looked at.
        EXPECT_FLOAT_EQ(state->eye.z, 3.0f + 5.0f / 0.25f);
    }

    // With no field of view the eye would stand at infinity: it stays.
    camera->current.fieldOfView = 0.0f;
    EXPECT_TRUE(Cam().Direct(camera, false));
    EXPECT_FLOAT_EQ(camera->current.eye.z, 23.0f);
    // Dividing by -0.5 would put the eye at z = -7, behind the point; it is kept at 23 as well.
    camera->current.fieldOfView = -0.5f;
    Cam().Direct(camera, false);
    EXPECT_FLOAT_EQ(camera->desired.eye.z, 23.0f);
}

TEST_F(StuntCamTest, APointWithNoReachKeepsTheFramingsPointRate) {
    Cam().framingState = StuntCam::kManual;
    Cam().desiredTarget = {0.0f, 0.0f, 0.0f};
    Cam().desiredDistance = 5.0f;
    Load();
    SetStep(0.1f);
    // 0.1 x 6.75 x 0.25 x 0.275, about 0.046: the share the point moves when its distance from the
    // target cannot be measured against the view.
    const float pointRate = 0.1f * 6.75f * 0.25f * 0.275f;
    // (1 - f) x distance of 0, below 0, and so small that e is beyond
    // measure.
    struct Case {
        float f;
        float distance;
    };
    // The reaches are 0, -5 and 7.5e-39. Dividing 1e30 by the last overflows a float, so a rate
    // built from that ratio would be useless.
    for (const Case c : {Case{1.0f, 5.0f}, Case{2.0f, 5.0f}, Case{0.25f, 1e-38f}}) {
        camera->current.fieldOfView = c.f;
        // Set after f and equal for both, so the distance has no easing of its own in this frame.
        Cam().desiredDistance = Cam().currentDistance = c.distance;
        Cam().currentTarget = {1e30f, 0.0f, 0.0f};
        Cam().Direct(camera, false);
        // The target is at 0, so what is left of x is 1 less the rate. The plain rate has to hold
        // in all three cases, with no jump to the target and no step away from it.
        EXPECT_FLOAT_EQ(Cam().currentTarget.x, 1e30f * (1.0f - pointRate)) << c.f;
        EXPECT_TRUE(std::isfinite(Cam().currentDistance)) << c.f;
    }
}
