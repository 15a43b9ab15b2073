/*
 * Plays made-up touches and keys into the game's stunt controls and checks what becomes of the
 * tee, the character, the camera and the interface. The fixture lays out a world in which pixels
 * turn into units by a round factor; its helpers then carry one touch point through press, move
 * and release. Tests advance the engine clock by hand, so limits in milliseconds can be met
 * exactly. Clock and screen size are globals, saved in SetUp and put back in TearDown, and a test
 * that needs a clean state between cases runs that pair again.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "HoleTesting.h"
#include "TumblequinceTesting.h"
#include "core/ScreenSize.h"
#include "game/objects/Barrel.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleTot.h"
#include "object/Clock.h"
#include "object/ObjectWatch.h"
#include "scene/Camera.h"
#include "scene/Physics.h"
#include "ui/Mouse.h"

namespace {

// Stands for "none" in two places: a launch sets the game's damping point to it, and a character
// whose spin is not held has it as spinOverride.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A touch screen of two fingers.
class Fingers : public TouchScreen {
public:
    int32_t TouchCount() const override { return 2; }
    TouchPoint* Touch(int32_t index) override { return index >= 0 && index < 2 ? &points[index] : nullptr; }
    // Press hands out references into this array and the controls get the same addresses, so a
    // test can change a touch between calls simply by writing to it.
    TouchPoint points[2];
};

// The interface of these tests also notes the holes stepped to, with the
// result lines that stood then.
class SteppingUI : public RecordingUI {
public:
    SteppingUI(Tumblequince* owner, std::vector<std::string>& events_) : RecordingUI(owner, events_) {}
    // Only takes notes and changes no hole, so a key test can go on with the same game. The line
    // count shows whether the results were emptied before the step or after it.
    void StepHole(int32_t step, bool wrap) override {
        events.push_back("UI:StepHole " + std::to_string(step) + (wrap ? " wrap" : "") + " after " +
                         std::to_string(game->results.lines.Count()) + " lines");
    }
};

// A widget that takes every touch.
class Grabber : public Widget {
public:
    bool TouchDown(const TouchPoint*, int32_t, InputDevice*) override { return true; }
    bool TouchUp(const TouchPoint*, int32_t, InputDevice*) override { return true; }
    bool TouchMove(const TouchPoint*, const int32_t*, int32_t, InputDevice*) override { return true; }
};

// A node that waits for a tap: it notes the call and whether the action
// was already cleared then. Set to drop its holder's reference, it does so
// first and goes on using itself.
class Trap : public Node {
public:
    // When holder is set, the first assignment may drop the last reference held outside the
    // controls. The writes that follow then land in a live object only if the caller keeps its own
    // reference for the length of the call.
    void Spring(intptr_t) {
        if (holder) {
            *holder = nullptr;
        }
        ++sprung;
        // Tells whether the action was disarmed before the call rather than after it. Without
        // controls set it stays false.
        clearedFirst = controls && !controls->pending.Target();
    }
    // The cast gives a Trap method the general operation type, so the target armed along with it
    // must really be a Trap.
    static PendingAction::Operation Operation() { return static_cast<PendingAction::Operation>(&Trap::Spring); }
    StuntControls* controls = nullptr;
    Ref<Trap>* holder = nullptr;
    int sprung = 0;
    bool clearedFirst = false;
};

// A global because the hot key hook is a plain function pointer and can't carry a fixture with it.
// A test has to clear it before listening.
std::vector<std::string> heardKeys;
void NoteHotKey(int32_t key, int32_t) {
    heardKeys.push_back(std::to_string(key));
}

// The game's controls over a 200 x 200 pixel screen that sees ten units
// across: pixel (100, 100) is the world origin, one pixel a tenth of a unit,
// y upwards. The character sits in the tee at the origin, in a hole; the
// interface plays; the last action was long ago.
class StuntControlsTest : public TumblequinceTest {
protected:
    void SetUp() override {
        TumblequinceTest::SetUp();
        // The interface has to be in place before the steps below that set its mode, and the
        // fixture keeps a reference so that tests can read that mode back.
        stepping = new SteppingUI(game.Get(), events);
        game->ReplaceInterface(stepping.Get());
        WriteCharacters({});
        game->FindCharacters();
        // Saved before anything below overwrites them. These outlive the fixture, so a value left
        // behind would leak into the next test.
        savedScreen = ScreenSize;
        savedRealTime = EngineClock()->realTime;
        savedPerSecond = EngineClock()->stepsPerSecond;
        // These two entries scale x and y. At 0.1, the world from -10 to 10 fills the clip range
        // from -1 to 1, and 200 pixels over 20 units make a tenth of a unit per pixel.
        game->camera->projection.m[0] = 0.1f;
        game->camera->projection.m[5] = 0.1f;
        CurrentCamera() = game->camera;
        platform->SetScreenSize(200, 200, 0);
        hole = new Hole();
        game->hole = hole.Get();
        CurrentWorld() = hole.Get();
        tot = game->Character();
        ASSERT_NE(tot, nullptr);
        // The tee joins the hole before it takes the character, so the loaded character's world
        // position comes out at the origin, which the check below insists on. The pixel sums in
        // the tests rest on that.
        game->tee->SetParent(hole.Get(), ParentMode::kKeepLocal, nullptr);
        game->tee->Load(tot);
        ASSERT_EQ(Xyz(tot->WorldPosition()), Xyz({0.0f, 0.0f, 0.0f}));
        stepping->SetMode(WobbleUI::kPlaying);
        // Ten seconds lie between the last action and now, far more than the 400 ms that taps must
        // wait after one. Tests of that wait set lastActionTime themselves.
        EngineClock()->realTime = 50000;
        controls().lastActionTime = 40000;
        // Comes last so that events caused by the setup itself don't show up in a test that
        // compares the whole list.
        events.clear();
    }
    void TearDown() override {
        // The game unloads while the interface and the hole are still referenced here; only then
        // are those let go and the globals put back.
        game->Unload();
        game->ReplaceInterface(nullptr);
        stepping = nullptr;
        hole = nullptr;
        ScreenSize = savedScreen;
        EngineClock()->realTime = savedRealTime;
        EngineClock()->stepsPerSecond = savedPerSecond;
        TumblequinceTest::TearDown();
    }

    // Fetched through the game at each call, so it stays right after Again has replaced the game.
    // A reference kept across Again would not.
    StuntControls& controls() { return game->controls; }
    Tee& tee() { return *game->tee; }
    void Later(int32_t ms) { EngineClock()->realTime += ms; }

    // A touch pressed now at the pixel, held by the finger of the index.
    TouchPoint& Press(int32_t x, int32_t y, int32_t index = 0, int32_t taps = 1) {
        // The result refers to the finger's own slot. A second Press with the same index resets
        // that slot, and an earlier reference then reads the new touch.
        TouchPoint& touch = fingers.points[index];
        touch = TouchPoint();
        touch.x = touch.startX = x;
        touch.y = touch.startY = y;
        touch.taps = taps;
        // The start position, tap count and press time must be filled in before TouchDown. The
        // release later measures how long and how far the touch went from them.
        touch.pressTime = EngineClock()->realTime;
        controls().TouchDown(&touch, index, &fingers);
        return touch;
    }
    void MoveTo(TouchPoint& touch, int32_t x, int32_t y, int32_t index = 0) {
        // The new position goes in as arguments while the touch still holds the old one, so the
        // controls can take the difference. Storing it first would turn every move into a move of
        // zero.
        controls().TouchMove(&touch, x, y, index, &fingers);
        touch.x = x;
        touch.y = y;
    }
    void Release(TouchPoint& touch, int32_t index = 0) { controls().TouchUp(&touch, index, &fingers); }
    // Press, move and release after the milliseconds.
    void Drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t held) {
        TouchPoint& touch = Press(x0, y0);
        MoveTo(touch, x1, y1);
        // The time passes after the move, so the hold counts from the press to the release and a
        // drag can be made too short or just long enough.
        Later(held);
        Release(touch);
    }
    // Starts over: a new game, a new screen, a new hole.
    void Again() {
        // Needed where a case may launch the character or leave the mode changed, since later
        // cases expect a loaded tee and a playing interface.
        TearDown();
        SetUp();
    }

    Ref<SteppingUI> stepping;
    Ref<Hole> hole;
    WobbleTot* tot = nullptr;
    Fingers fingers;
    ScreenDimensions savedScreen = {0, 0};
    int32_t savedRealTime = 0;
    float savedPerSecond = 0.0f;
};

// The tee's aim, in the plane z = 0.
Vector Spatial(const Vector2& v) {
    return {v.x, v.y, 0.0f};
}

// x and y come from scaled and capped floats and get a small tolerance. z must be exactly zero,
// because the aim may not leave the plane.
void ExpectAim(const Vector& aim, const Vector& expected) {
    EXPECT_NEAR(aim.x, expected.x, 1e-5f);
    EXPECT_NEAR(aim.y, expected.y, 1e-5f);
    EXPECT_EQ(aim.z, 0.0f);
}

}  // namespace

TEST_F(StuntControlsTest, NearTheCharacter) {
    struct Case {
        int32_t x;
        int32_t y;
        float fullExtension;
        bool near;
    };
    // A tenth of the screen's side is 20 pixels; beyond it the reach is
    // 2 units plus half the full extension.
    const Case cases[] = {
        {100, 100, 2.7f, false},  // on the character's own pixel
        {110, 100, 2.7f, true},   {100, 119, 0.0f, true},  {125, 100, 0.0f, false},
        {130, 100, 2.7f, true},   {100, 140, 2.7f, false},
    };
    // With an extension of 0 the reach is 2 units: 25 pixels are 2.5 units and too far, while 19
    // pixels pass by the pixel rule alone. With 2.7 the reach is 3.35 units, so 30 pixels (3.0)
    // are near and 40 pixels (4.0) are not.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.fullExtension));
        game->fullExtension = c.fullExtension;
        const int32_t point[2] = {c.x, c.y};
        EXPECT_EQ(controls().IsNearCharacter(point), c.near);
    }
}

TEST_F(StuntControlsTest, DragsAim) {
    struct Case {
        const char* what;
        int32_t start[2];
        int32_t current[2];
        float sensitivity;
        int32_t state;
        Vector aim;
    };
    // A drag from the character is measured in world units and scaled so that the full extension
    // of 2.7 gives an aim of length 2. Moving 20 pixels right and 10 up is (2, 1) units and gives
    // about (1.48, 0.74). Moving 40 pixels right would give 2.96 and is capped at 2.
    const float power = 2.0f / 2.7f;
    // Elsewhere the aim is the pixel movement times -0.0065 times the sensitivity: (-20, 30) gives
    // (0.13, -0.195). At sensitivity 100 that would be (13, -19.5), so it is cut back to length 2
    // with its direction kept, which is what this factor works out.
    const float away = 2.0f / std::sqrt(0.13f * 0.13f + 0.195f * 0.195f);
    const Case cases[] = {
        {"world", {110, 100}, {130, 90}, 1.0f, StuntControls::kDragNear, {2.0f * power, 1.0f * power, 0.0f}},
        {"world, capped", {110, 100}, {150, 100}, 1.0f, StuntControls::kDragNear, {2.0f, 0.0f, 0.0f}},
        {"pixels", {160, 100}, {140, 130}, 1.0f, StuntControls::kDragElsewhere, {0.13f, -0.195f, 0.0f}},
        {"pixels, sensitive", {160, 100}, {140, 130}, 2.0f, StuntControls::kDragElsewhere, {0.26f, -0.39f, 0.0f}},
        {"pixels, capped", {160, 100}, {140, 130}, 100.0f, StuntControls::kDragElsewhere,
         {0.13f * away, -0.195f * away, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game->sensitivity = c.sensitivity;
        TouchPoint& touch = Press(c.start[0], c.start[1]);
        EXPECT_EQ(controls().state, c.state);
        MoveTo(touch, c.current[0], c.current[1]);
        ExpectAim(controls().aim, c.aim);
        ExpectAim(Spatial(tee().aimVector), c.aim);
        // The reset blocks the touch, so the release can't launch the character and the tee is
        // still loaded for the next case. The release in turn lifts the block.
        controls().ResetAim();
        Release(touch);
    }
}

TEST_F(StuntControlsTest, AnAimThatCannotBeFollowedIsKept) {
    for (const char* what : {"a ray along the plane", "no full extension"}) {
        SCOPED_TRACE(what);
        Viewport& view = platform->ScreenViewport();
        const float far = view.depthFar;
        if (std::string(what) == "a ray along the plane") {
            // With both depths equal, the near and far points of the pixel's ray coincide in
            // depth, so the ray doesn't cross the plane z = 0 and yields no world point.
            view.depthFar = view.depthNear;
        } else {
            // Full extension divides the pull, so zero leaves no usable scale.
            game->fullExtension = 0.0f;
        }
        controls().state = StuntControls::kDragNear;
        // Put straight into the controls, not through a drag, so the tee can only have got this
        // aim from the UpdateAim call below. Keeping the old aim includes passing it on.
        controls().aim = {0.5f, 0.25f, 0.0f};
        const int32_t start[2] = {110, 100};
        const int32_t current[2] = {130, 80};
        controls().UpdateAim(current, start);
        EXPECT_EQ(Xyz(controls().aim), Xyz({0.5f, 0.25f, 0.0f}));
        EXPECT_EQ(Xyz(Spatial(tee().aimVector)), Xyz({0.5f, 0.25f, 0.0f}));
        // Both are put back whichever case ran, so the second case fails to aim for its own reason
        // alone.
        view.depthFar = far;
        game->fullExtension = 2.7f;
    }
}

TEST_F(StuntControlsTest, OnlyADragLaunches) {
    struct Case {
        int32_t held;
        int32_t dx;
        int32_t dy;
        bool launches;
    };
    const Case cases[] = {
        {199, 3, 4, false}, {0, 0, 0, false}, {200, 3, 4, true}, {199, 4, 4, true}, {199, 8, 0, true},
    };
    // Either a hold of 200 ms or a long enough movement makes a drag. (3, 4) is 5 pixels long and
    // at 199 ms still a tap, while (4, 4), about 5.7 pixels, launches at the same time. With 200
    // ms, the 5 pixels launch too.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.held) + " ms, " + std::to_string(c.dx) + "," + std::to_string(c.dy));
        Again();
        // Set to values that a launch has to change, so that the checks below can tell a launch
        // from a tap.
        game->playCamera.framingState = StuntCam::kManual;
        game->dampingPoint = {1.0f, 1.0f, 1.0f};
        Drag(110, 100, 110 + c.dx, 100 + c.dy, c.held);
        // A launch drives the character out, perhaps gone already.
        EXPECT_EQ(tee().State() != Tee::kLoaded, c.launches);
        // The aim and the state are cleared on both paths; the tap also takes the tee's own aim
        // back to zero.
        EXPECT_EQ(Xyz(controls().aim), Xyz({0.0f, 0.0f, 0.0f}));
        EXPECT_EQ(controls().state, StuntControls::kIdle);
        if (c.launches) {
            EXPECT_EQ(Xyz(game->dampingPoint), Xyz({kInfinity, kInfinity, kInfinity}));
            EXPECT_EQ(game->playCamera.framingState, StuntCam::kAutomatic);
        } else {
            EXPECT_EQ(Xyz(Spatial(tee().aimVector)), Xyz({0.0f, 0.0f, 0.0f}));
            EXPECT_EQ(game->dampingPoint.x, 1.0f);
        }
    }
}

TEST_F(StuntControlsTest, ATapTogglesTheFramingVariant) {
    struct Case {
        const char* what;
        int32_t allowed;
        int32_t overPopup;
        uint32_t since;
        bool toggles;
    };
    const Case cases[] = {
        {"a tap", 1, 0, 1000, true},
        {"variants alike", 0, 0, 1000, false},
        {"begun over a pop-up", 1, 1, 1000, false},
        {"400 ms after a retry", 1, 0, 400, false},
        {"401 ms after a retry", 1, 0, 401, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StuntCam& cam = game->playCamera;
        // The starting values differ from those a toggle leaves behind: variant 1, a blend begun
        // again at 0 and a boost of 1.
        cam.variant = 0;
        cam.blendProgress = 0.5f;
        cam.blendBoost = 0.0f;
        controls().framingToggleAllowed = c.allowed;
        TouchPoint& touch = Press(160, 100);
        // Set after the press, because a press may decide this flag itself, as it does when it
        // ends the opening of a hole.
        controls().touchOverPopup = c.overPopup;
        // 50 ms on the spot is well under the 200 ms that would make this a launch.
        Later(50);
        // Counted back from the moment of release, so the gap is exact. 400 ms is still too soon
        // and 401 is enough: the wait must be exceeded, not just reached.
        controls().lastActionTime = EngineClock()->realTime - static_cast<int32_t>(c.since);
        Release(touch);
        EXPECT_EQ(cam.variant, c.toggles ? 1 : 0);
        EXPECT_EQ(cam.blendProgress, c.toggles ? 0.0f : 0.5f);
        EXPECT_EQ(cam.blendBoost, c.toggles ? 1.0f : 0.0f);
        EXPECT_EQ(controls().touchOverPopup, 0);
        EXPECT_EQ(tee().State(), Tee::kLoaded);
    }
}

TEST_F(StuntControlsTest, ResetAimBlocksTheDragUntilTheRelease) {
    TouchPoint& touch = Press(110, 100);
    MoveTo(touch, 130, 100);
    // Proves that there was a pull to take back; otherwise the zero aim below would show nothing.
    ASSERT_GT(tee().stretch, 0.0f);
    controls().ResetAim();
    EXPECT_EQ(controls().blocked, 1);
    EXPECT_EQ(controls().state, StuntControls::kIdle);
    EXPECT_EQ(Xyz(Spatial(tee().aimVector)), Xyz({0.0f, 0.0f, 0.0f}));
    MoveTo(touch, 150, 100);
    EXPECT_EQ(Xyz(controls().aim), Xyz({0.0f, 0.0f, 0.0f}));
    // Long enough to launch if the block were not there, so the loaded tee afterwards is the
    // block's doing.
    Later(500);
    Release(touch);
    EXPECT_EQ(tee().State(), Tee::kLoaded);
    EXPECT_EQ(controls().blocked, 0);
    // The next touch aims again; outside play nothing blocks.
    TouchPoint& next = Press(110, 100);
    MoveTo(next, 130, 100);
    EXPECT_GT(controls().aim.x, 0.0f);
    stepping->SetMode(WobbleUI::kPauseMenu);
    // In the pause menu the call leaves both the block and the aim alone, which is why the aim
    // made just before is still there.
    controls().ResetAim();
    EXPECT_EQ(controls().blocked, 0);
    EXPECT_GT(controls().aim.x, 0.0f);
}

TEST_F(StuntControlsTest, DoubleTapsAndPopUpsRetry) {
    struct Case {
        const char* what;
        int32_t mode;
        int32_t taps;
        int32_t since;
        bool dragged;
        bool retries;
    };
    const Case cases[] = {
        {"double tap", WobbleUI::kPlaying, 2, 401, false, true},
        {"double tap too soon", WobbleUI::kPlaying, 2, 400, false, false},
        {"double tap dragged", WobbleUI::kPlaying, 2, 1000, true, false},
        {"single tap", WobbleUI::kPlaying, 1, 1000, false, false},
        {"out of bounds", WobbleUI::kOutOfBounds, 1, 0, false, true},
        {"tap to continue", WobbleUI::kTapToContinue, 1, 0, true, true},
    };
    // While playing, a retry takes two taps, no drag and more than 400 ms since the last action.
    // On the two pop-ups a single tap does it, right after an action and even with the device
    // marked as dragged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stepping->SetMode(c.mode);
        fingers.flags = c.dragged ? Mouse::kDragged : 0;
        TouchPoint& touch = Press(160, 100, 0, c.taps);
        Later(20);
        controls().lastActionTime = EngineClock()->realTime - c.since;
        const int32_t before = controls().lastActionTime;
        Release(touch);
        // While playing, the mode is the same with or without a retry, so the time tells them
        // apart. In the pop-up cases the last action is already now, and there the mode tells.
        EXPECT_EQ(controls().lastActionTime, c.retries ? EngineClock()->realTime : before);
        EXPECT_EQ(stepping->Mode(), c.retries ? WobbleUI::kPlaying : c.mode);
        EXPECT_EQ(tee().State(), Tee::kLoaded);
    }
}

TEST_F(StuntControlsTest, TheFirstTouchInFlightRunsThePendingAction) {
    Ref<Trap> trap = new Trap();
    trap->controls = &controls();
    controls().pending.Arm(trap.Get(), Trap::Operation());
    EXPECT_EQ(controls().pending.Words()[1], -1);
    // Not while the character sits in the tee.
    TouchPoint& aiming = Press(160, 100);
    Release(aiming);
    EXPECT_EQ(trap->sprung, 0);

    // From here the character is in flight, the condition under which a press runs the pending
    // action.
    tee().Unload();
    TouchPoint& first = Press(160, 100);
    EXPECT_EQ(trap->sprung, 1);
    EXPECT_TRUE(trap->clearedFirst);
    EXPECT_EQ(controls().lastActionTime, EngineClock()->realTime);
    // The touch that runs the action is used up by it and begins no drag. The second press finds
    // nothing armed and is an ordinary drag again.
    EXPECT_EQ(controls().state, StuntControls::kIdle);
    Release(first);
    Press(160, 100);
    EXPECT_EQ(trap->sprung, 1);
    EXPECT_EQ(controls().state, StuntControls::kDragElsewhere);
}

TEST_F(StuntControlsTest, APendingTargetIsWatchedAndHeldThroughItsCall) {
    tee().Unload();
    // Gone without taking itself out: forgotten, never called.
    Ref<Trap> gone = new Trap();
    controls().pending.Arm(gone.Get(), Trap::Operation());
    // Drops the only reference while the action is armed. The controls don't keep their target
    // alive, they notice that it is gone, so the press below has nothing to call.
    gone = nullptr;
    EXPECT_EQ(controls().pending.Target(), nullptr);
    Release(Press(160, 100));

    // Its own call drops the last other reference to it.
    Ref<Trap> trap = new Trap();
    // The trap clears this very variable from inside its own call, so the controls must hold it
    // for that long. The empty watch afterwards shows that they let go once the call is over.
    trap->holder = &trap;
    ObjectWatch watch(trap.Get());
    controls().pending.Arm(trap.Get(), Trap::Operation());
    Press(160, 100);
    EXPECT_EQ(trap, nullptr);
    EXPECT_EQ(watch.Get(), nullptr);

    // Another's release leaves it armed.
    Ref<Trap> kept = new Trap();
    const Ref<Trap> other = new Trap();
    controls().pending.Arm(kept.Get(), Trap::Operation());
    // Withdrawing names the target, so an object that was not armed can't disarm another's action.
    controls().pending.Withdraw(other.Get());
    EXPECT_EQ(controls().pending.Target(), kept.Get());
    controls().pending.Withdraw(kept.Get());
    EXPECT_EQ(controls().pending.Target(), nullptr);
}

TEST_F(StuntControlsTest, SpinInFlight) {
    struct Case {
        const char* what;
        int32_t countdown;
        float spin;
        int32_t dx;
        int32_t invert;
        bool inHole;
        float expected;
        float held;
    };
    // 40 frames a second: a pixel asks for one radian per second.
    const Case cases[] = {
        {"refused at 400", 400, 0.0f, -10, 0, true, 0.0f, kInfinity},
        {"a little at 399", 399, 0.0f, -10, 0, true, 0.03125f, 0.03125f},
        {"as asked", 0, 0.0f, -10, 0, true, 10.0f, 10.0f},
        {"limited at 0", 0, 0.0f, -100, 0, true, 12.5f, 12.5f},
        {"limited at 200", 200, 0.0f, -100, 0, true, 6.25f, 6.25f},
        {"at most 50", 0, 45.0f, -100, 0, true, 50.0f, 50.0f},
        {"at least -50", 0, -45.0f, 100, 0, true, -50.0f, -50.0f},
        {"inverted", 0, 0.0f, -10, 1, true, -10.0f, -10.0f},
        {"held elsewhere", 0, 0.0f, -10, 0, false, 10.0f, kInfinity},
    };
    // With the character out of the tee, a sideways move turns it instead of aiming.
    tee().Unload();
    EngineClock()->stepsPerSecond = 40.0f;
    const Ref<Barrel> barrel = new Barrel();
    barrel->SetParent(hole.Get(), ParentMode::kKeepLocal, nullptr);
    // One move can change the spin by at most 12.5 * (400 - countdown) / 400: 12.5 at 0, 6.25 at
    // 200, 0.03125 at 399 and nothing at 400. The sum is then kept within 50 either way, so 45
    // plus 12.5 ends at 50. Moving left spins positively unless inverted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cast gives both branches one common pointer type. In the barrel the spin still
        // changes, but it is not held.
        tot->SetParent(c.inHole ? static_cast<Node*>(hole.Get()) : barrel.Get(), ParentMode::kKeepLocal, nullptr);
        // Reset for each case, or a value held by the case before would hide that this one held
        // none.
        tot->spinOverride = kInfinity;
        tot->physics->spin = {0.0f, 0.0f, c.spin};
        game->groundContact = c.countdown;
        game->invertSpin = c.invert;
        fingers.points[0] = TouchPoint();
        // TouchMove is called without a press: the steering needs just the old position here and
        // the new one in the arguments.
        fingers.points[0].x = 100;
        controls().TouchMove(&fingers.points[0], 100 + c.dx, 100, 0, &fingers);
        EXPECT_FLOAT_EQ(tot->physics->spin.z, c.expected);
        EXPECT_EQ(tot->spinOverride, c.held);
    }
}

TEST_F(StuntControlsTest, SchemesGiveTheCameraItsGestures) {
    struct Case {
        const char* what;
        int32_t scheme;
        int32_t steers;
        int32_t index;
        int32_t x;
        int32_t state;
    };
    const Case cases[] = {
        {"Angry, away", Tumblequince::kAngry, 1, 0, 160, StuntControls::kCameraGesture},
        {"Angry, near", Tumblequince::kAngry, 1, 0, 110, StuntControls::kDragNear},
        {"Zoomy, away", Tumblequince::kPro, 0, 0, 160, StuntControls::kDragElsewhere},
        {"second finger steering", Tumblequince::kPro, 1, 1, 160, StuntControls::kCameraGesture},
        {"second finger ignored", Tumblequince::kPro, 0, 1, 160, StuntControls::kIdle},
    };
    // In the first scheme a lone finger away from the character moves the camera, but one near it
    // still aims. In the other scheme that finger aims from anywhere, and a second finger moves
    // the camera or does nothing, as secondFingerSteers says.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controls().state = StuntControls::kIdle;
        controls().scheme = c.scheme;
        controls().secondFingerSteers = c.steers;
        game->playCamera.framingState = StuntCam::kAutomatic;
        TouchPoint& touch = Press(c.x, 100, c.index);
        EXPECT_EQ(controls().state, c.state);
        // Far enough to show the effect: a camera gesture switches the framing to manual and must
        // leave the aim and the tee untouched.
        MoveTo(touch, c.x + 30, 130, c.index);
        const bool camera = c.state == StuntControls::kCameraGesture;
        EXPECT_EQ(game->playCamera.framingState, camera ? StuntCam::kManual : StuntCam::kAutomatic);
        if (camera) {
            EXPECT_EQ(Xyz(controls().aim), Xyz({0.0f, 0.0f, 0.0f}));
            EXPECT_EQ(tee().stretch, 0.0f);
        }
        // Let go without a launch.
        controls().ResetAim();
        Release(touch, c.index);
        // Cleared by hand so that no case depends on the second finger's release having lifted the
        // block.
        controls().blocked = 0;
    }
}

TEST_F(StuntControlsTest, PopUpsAndThePauseMenu) {
    // A touch that ends the opening plays and frames for the player.
    stepping->SetMode(WobbleUI::kHoleOpening);
    game->playCamera.framingState = StuntCam::kOverview;
    Press(160, 100);
    EXPECT_EQ(stepping->Mode(), WobbleUI::kPlaying);
    // The touch is marked as begun over a pop-up, so its release won't also count as a tap that
    // toggles the framing.
    EXPECT_EQ(controls().touchOverPopup, 1);
    EXPECT_EQ(controls().lastActionTime, EngineClock()->realTime);
    EXPECT_EQ(game->playCamera.framingState, StuntCam::kAutomatic);

    struct Case {
        int32_t dx;
        int32_t dy;
        bool resumes;
    };
    // The limit holds for each axis by itself: (7, 7) is nearly 10 pixels long and still resumes,
    // while 8 pixels along one axis do not.
    for (const Case& c : {Case{7, 7, true}, Case{-7, 7, true}, Case{8, 0, false}, Case{0, -8, false}}) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        stepping->SetMode(WobbleUI::kPauseMenu);
        TouchPoint& touch = Press(100, 100);
        // Written straight into the touch without a TouchMove, so the release must be comparing
        // the start with the final position.
        touch.x += c.dx;
        touch.y += c.dy;
        Release(touch);
        EXPECT_EQ(stepping->Mode(), c.resumes ? WobbleUI::kPlaying : WobbleUI::kPauseMenu);
    }
}

TEST_F(StuntControlsTest, TouchesAWidgetTakesNeverReachTheTee) {
    const Ref<Grabber> grabber = new Grabber();
    stepping->AddWidget(grabber);
    // Left over on purpose: both flags must be cleared even when a widget takes the touch and the
    // controls do nothing else with it.
    controls().blocked = 1;
    controls().touchOverPopup = 1;
    // Begun next to the character, 40 pixels long and held for 500 ms, this would launch if the
    // widget let it through.
    Drag(110, 100, 150, 100, 500);
    EXPECT_EQ(tee().State(), Tee::kLoaded);
    EXPECT_EQ(tee().stretch, 0.0f);
    EXPECT_EQ(controls().state, StuntControls::kIdle);
    EXPECT_EQ(controls().blocked, 0);
    EXPECT_EQ(controls().touchOverPopup, 0);
    stepping->RemoveWidget(grabber.Get());
}

TEST_F(StuntControlsTest, KeysStepHolesAfterRecordingThePlay) {
    // A leftover line before each key, so the count of 0 noted at the step means that the results
    // were emptied first.
    game->results.Add(String::Wrap("Left"), String::Wrap("over"));
    EXPECT_EQ(controls().KeyDown(231, 0), 1);
    game->results.Add(String::Wrap("Left"), String::Wrap("over"));
    EXPECT_EQ(controls().KeyDown(232, 0), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"UI:StepHole -1 wrap after 0 lines",
                                                "UI:StepHole 1 wrap after 0 lines"}));
    heardKeys.clear();
    const InputHandler::HotKeys saved = InputHandler::SetHotKeys(&NoteHotKey);
    // A hot key goes to the hook and counts as handled. The letter after it returns 0 and must not
    // reach the hook, so a single key is heard.
    EXPECT_EQ(controls().KeyDown(InputHandler::kScreenshotKey, 0), 1);
    EXPECT_EQ(controls().KeyDown('a', 0), 0);
    // The hook outlasts this test, so the earlier one is put back.
    InputHandler::SetHotKeys(saved);
    EXPECT_EQ(heardKeys, std::vector<std::string>{"92"});
}

TEST_F(StuntControlsTest, ACancelTakesBackThePullActsOnNothingAndTheNextTouchIsFresh) {
    struct Case {
        const char* what;
        int32_t mode;
        int32_t scheme;
        int32_t index;
        int32_t start[2];
        int32_t to[2];
        bool pauseButton;
    };
    const Case cases[] = {
        {"a pull from the character", WobbleUI::kPlaying, Tumblequince::kPro, 0, {110, 100}, {130, 90}, false},
        {"a pull from elsewhere", WobbleUI::kPlaying, Tumblequince::kPro, 0, {160, 100}, {140, 130}, false},
        {"a pull blocked by the pause button", WobbleUI::kPlaying, Tumblequince::kPro, 0, {110, 100}, {130, 90},
         true},
        {"the camera's drag", WobbleUI::kPlaying, Tumblequince::kAngry, 0, {160, 100}, {190, 130}, false},
        {"the camera's second finger", WobbleUI::kPlaying, Tumblequince::kPro, 1, {160, 100}, {190, 130}, false},
        // Released, these would retry or resume.
        {"on the out-of-bounds pop-up", WobbleUI::kOutOfBounds, Tumblequince::kPro, 0, {160, 100}, {160, 100},
         false},
        {"on the pause menu", WobbleUI::kPauseMenu, Tumblequince::kPro, 0, {100, 100}, {100, 100}, false},
    };
    // Each case takes one touch into a different held state and then cancels it. A cancel must
    // clear what a release would, but without its effects: no launch, no retry, no resuming.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Again();
        controls().scheme = c.scheme;
        controls().secondFingerSteers = 1;
        stepping->SetMode(c.mode);
        TouchPoint& touch = Press(c.start[0], c.start[1], c.index);
        MoveTo(touch, c.to[0], c.to[1], c.index);
        if (c.pauseButton) {
            // Stands in for the pause button, leaving the touch held but blocked.
            controls().ResetAim();
        }
        // Beyond the 200 ms of a launch, so that a cancel treated as a release would fire the
        // character.
        Later(300);
        controls().CancelHeld(&fingers);
        EXPECT_EQ(controls().state, StuntControls::kIdle);
        EXPECT_EQ(controls().blocked, 0);
        EXPECT_EQ(controls().touchOverPopup, 0);
        EXPECT_EQ(Xyz(Spatial(tee().aimVector)), Xyz({0.0f, 0.0f, 0.0f})) << "back in the cup";
        EXPECT_EQ(tee().State(), Tee::kLoaded);
        EXPECT_EQ(stepping->Mode(), c.mode);
        // 40000 is the value from SetUp; a retry would have replaced it with the current time.
        EXPECT_EQ(controls().lastActionTime, 40000) << "nothing retried";

        // The next pull launches.
        stepping->SetMode(WobbleUI::kPlaying);
        // Starts near the character because there a pull aims under both schemes. It launches only
        // if the cancel left no block behind.
        Drag(110, 100, 130, 90, 300);
        EXPECT_NE(tee().State(), Tee::kLoaded);
    }
}

// A camera gesture held as the window goes: the glide its drag set going
// goes with it, so the view stands still when the window is back.
TEST_F(StuntControlsTest, ACameraDragCancelledLeavesTheViewStill) {
    struct Case {
        const char* what;
        int32_t scheme;
        int32_t index;
    };
    const Case cases[] = {
        {"the camera's drag", Tumblequince::kAngry, 0},
        {"the camera's second finger", Tumblequince::kPro, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Again();
        // Makes the frame rate agree with the clock's step length, so that the camera's movement
        // per frame fits the time a frame takes.
        EngineClock()->stepsPerSecond = 1.0f / EngineClock()->stepSeconds;
        controls().scheme = c.scheme;
        controls().secondFingerSteers = 1;
        TouchPoint& touch = Press(160, 100, c.index);
        ASSERT_EQ(controls().state, StuntControls::kCameraGesture);
        MoveTo(touch, 190, 130, c.index);
        Camera* camera = game->camera.Get();
        StuntCam& view = game->PlayCamera();
        controls().CancelHeld(&fingers);
        // One frame runs before the view is noted, so that what the drag itself moved has been
        // applied. A glide still going would then shift the view during the ten frames below.
        view.Direct(camera, false);
        const Vector seen = camera->current.lookAt;
        for (int32_t frame = 0; frame < 10; ++frame) {
            view.Direct(camera, false);
        }
        EXPECT_EQ(Xyz(camera->current.lookAt), Xyz(seen));
    }
}
