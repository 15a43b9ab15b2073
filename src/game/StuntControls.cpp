/*
 * Turns presses, moves and releases into pulls on the tee, launches, camera gestures, spin in
 * flight and retries. The interface's widgets get each touch first; what they leave is sorted by
 * the interface mode and then by state, which a press sets and the later moves and release read.
 * Moves either keep the tee's aim in step with the finger or steer the play camera, and releasing
 * a drag that was no tap launches. The blocked and touchOverPopup flags and the time of the last
 * action hold back leftover fingers and quick repeat taps.
 */
#include "game/StuntControls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/RayQuery.h"
#include "core/Ref.h"
#include "game/Tumblequince.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleTot.h"
#include "object/Clock.h"
#include "runtime/System.h"
#include "scene/Physics.h"
#include "ui/Mouse.h"
#include "ui/Widget.h"
#include "ui/WidgetContainer.h"

namespace {

// Below this a screen ray runs along the plane z = 0 for the aim.
constexpr float kFlatRay = 5e-8f;

int32_t RealNow() {
    return EngineClock()->realTime;
}

void AimTee(Tee* tee, const Vector& aim) {
    if (tee) {
        tee->Aim({aim.x, aim.y});
    }
}

// A missing tee counts as an empty one, so a result of kLoaded also proves the pointer is not
// null.
int32_t TeeStateOf(const Tee* tee) {
    return tee ? tee->State() : Tee::kEmpty;
}

bool IsFinite(const Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Where the screen ray through the pixel meets the plane z = 0; false when
// it runs along the plane or misses it.
bool PlanePoint(Viewport& view, const int32_t pixel[2], Vector& point) {
    RayQuery ray;
    view.ScreenToRay(pixel[0], pixel[1], ray);
    if (std::fabs(ray.direction.z) < kFlatRay) {
        return false;
    }
    // Steps along the ray until z is 0: from (0, 0, 10) along (0.6, 0, -0.8) the factor is -12.5,
    // which gives (7.5, 0, 0).
    point = ray.origin - ray.direction * (ray.origin.z / ray.direction.z);
    return IsFinite(point);
}

// Released soon enough after the press and near enough to its start.
bool IsTap(const TouchPoint& touch) {
    // The unsigned difference stays right when the clock wraps: a press at 2147483640 released at
    // -2147483640 was held for 16.
    const uint32_t held = static_cast<uint32_t>(RealNow()) - static_cast<uint32_t>(touch.pressTime);
    const int32_t moved = std::abs(touch.x - touch.startX) + std::abs(touch.y - touch.startY);
    return held <= StuntControls::kTapTime && moved <= StuntControls::kTapReach;
}

// Divides by the length, so v must not be zero. UpdateAim calls it only once the squared length
// has exceeded a square, which rules zero out.
void ScaleToLength(Vector& v, float length) {
    v = v * (length / std::sqrt(v.LengthSquared()));
}

}  // namespace

void PendingAction::Arm(Object* newTarget, Operation newOperation) {
    target.Set(newTarget);
    operation = newOperation;
    words[0] = 0;
    words[1] = -1;
    words[2] = 0;
}

// A null object withdraws nothing. The operation stays behind, but PrimaryDown asks for the target
// first, so it cannot run without one.
void PendingAction::Withdraw(const Object* object) {
    if (object && target.Get() == object) {
        target.Set(nullptr);
    }
}

// Counting from construction keeps taps in the first kActionPause from toggling the framing or
// retrying by double tap.
StuntControls::StuntControls(Tumblequince* owner) : game(owner), lastActionTime(RealNow()) {}

StuntControls::~StuntControls() = default;

uint32_t StuntControls::SinceLastAction() const {
    return static_cast<uint32_t>(RealNow()) - static_cast<uint32_t>(lastActionTime);
}

int32_t StuntControls::KeyDown(int32_t key, int32_t value) {
    if (key != kPreviousHoleKey && key != kNextHoleKey) {
        return InputHandler::KeyDown(key, value);
    }
    // The current hole is finished before the interface steps away from it.
    game->FinishHole(0);
    game->Interface().StepHole(key == kPreviousHoleKey ? -1 : 1, true);
    return 1;
}

int32_t StuntControls::TouchDown(TouchPoint* touch, int32_t index, InputDevice* device) {
    WobbleUI& ui = game->Interface();
    if (static_cast<WidgetContainer&>(ui).TouchDown(touch, index, device)) {
        return 1;
    }
    const int32_t mode = ui.Mode();
    // Relies on the order of the mode constants: in a mode outside this range the press is
    // swallowed, although no widget took it.
    if (mode < WobbleUI::kPlaying || mode > WobbleUI::kHoleOpening) {
        return 1;
    }
    // A press ends the hole's opening and then goes on as an ordinary press. mode keeps its old
    // value, so the pop-up test below judges the mode the press arrived in.
    if (mode == WobbleUI::kHoleOpening) {
        game->SetUpCamera(false);
        ui.SetMode(WobbleUI::kPlaying);
        lastActionTime = RealNow();
    }
    if (index == 0) {
        if (mode >= WobbleUI::kOutOfBounds) {
            touchOverPopup = 1;
        }
        PrimaryDown(touch, device);
    } else if (index == 1 && secondFingerSteers) {
        // A second finger turns a pull already under way into a camera gesture: the next move
        // zeroes the aim, and the release no longer finds a drag state to launch from.
        state = kCameraGesture;
        game->PlayCamera().Hold();
        game->PlayCamera().TouchDown(touch, 1, device);
    }
    return 1;
}

void StuntControls::PrimaryDown(TouchPoint* touch, InputDevice* device) {
    Tee* tee = game->GetTee();
    if (TeeStateOf(tee) == Tee::kEmpty && pending.Target()) {
        // Held through the call: the action may take its object out of the
        // scene, which can drop the last other reference to it.
        const Ref<Object> held = pending.Target();
        const PendingAction::Operation operation = pending.GetOperation();
        // Cleared before the call, so that an action armed by the operation itself is not wiped
        // afterwards.
        pending.Clear();
        if (operation) {
            (held.Get()->*operation)(0);
        }
        lastActionTime = RealNow();
        return;
    }
    const int32_t start[2] = {touch->startX, touch->startY};
    const int32_t current[2] = {touch->x, touch->y};
    // Tested before the scheme, so a press near the character pulls the tee even under kAngry.
    // There, a press anywhere else steers the camera, which keeps its framing state until the
    // first move calls Hold.
    if (IsNearCharacter(start)) {
        state = kDragNear;
    } else if (scheme == Tumblequince::kAngry) {
        state = kCameraGesture;
        game->PlayCamera().TouchDown(touch, 0, device);
        return;
    } else {
        state = kDragElsewhere;
    }
    UpdateAim(current, start);
}

int32_t StuntControls::TouchMove(TouchPoint* touch, int32_t x, int32_t y, int32_t index, InputDevice* device) {
    WobbleUI& ui = game->Interface();
    const int32_t newPoint[2] = {x, y};
    if (static_cast<WidgetContainer&>(ui).TouchMove(touch, newPoint, index, device)) {
        return 1;
    }
    const int32_t mode = ui.Mode();
    if (mode != WobbleUI::kPlaying && mode != WobbleUI::kPauseMenu) {
        return 1;
    }
    Tee* tee = game->GetTee();
    const bool loaded = TeeStateOf(tee) == Tee::kLoaded;
    if (state == kCameraGesture && loaded) {
        // Zeroed on each move of the gesture, so no pull from before it stays on the tee.
        aim = {0.0f, 0.0f, 0.0f};
        AimTee(tee, aim);
        if (mode == WobbleUI::kPlaying) {
            game->PlayCamera().Hold();
            game->PlayCamera().TouchMove(touch, x, y, index, device);
        }
    } else if (index == 0 && !blocked) {
        if (loaded) {
            const int32_t start[2] = {touch->startX, touch->startY};
            // The aim is worked out afresh from the press point on every move, so errors do not
            // add up and dragging back shrinks the pull.
            UpdateAim(newPoint, start);
        } else if (game->groundContact < kSpinCountdown) {
            Spin(newPoint, *touch);
        }
    }
    return 1;
}

int32_t StuntControls::TouchUp(TouchPoint* touch, int32_t index, InputDevice* device) {
    WobbleUI& ui = game->Interface();
    if (static_cast<WidgetContainer&>(ui).TouchUp(touch, index, device)) {
        if (index == 0) {
            touchOverPopup = 0;
            blocked = 0;
        }
        return 1;
    }
    const int32_t mode = ui.Mode();
    if (mode == WobbleUI::kPlaying) {
        // Lifting the second finger leaves state alone, so the first one goes on steering the
        // camera instead of starting to aim.
        if (index != 0) {
            touchOverPopup = 0;
            return 1;
        }
        Tee* tee = game->GetTee();
        const bool loaded = TeeStateOf(tee) == Tee::kLoaded;
        const bool tap = IsTap(*touch);
        StuntCam& cam = game->PlayCamera();
        if ((state == kDragNear || state == kDragElsewhere) && !blocked && loaded && !tap) {
            // Only the aim kept here is cleared. The tee must keep its own until Launch, so
            // passing true would take the pull away first.
            ClearAim(false);
            tee->Launch();
            const float far = std::numeric_limits<float>::infinity();
            game->dampingPoint = {far, far, far};
            cam.ResetFraming();
        } else {
            ClearAim(true);
            blocked = 0;
            // Must run before RetryTest, which clears touchOverPopup. The toggle swaps variants 0
            // and 1 and restarts the blend.
            if (framingToggleAllowed && !touchOverPopup && tap && loaded && SinceLastAction() > kActionPause) {
                cam.SetFramingVariant(1 - cam.variant);
                cam.blendProgress = 0.0f;
                cam.blendBoost = 1.0f;
            }
        }
        state = kIdle;
        RetryTest(*touch, device);
    } else if (mode == WobbleUI::kOutOfBounds || mode == WobbleUI::kTapToContinue) {
        if (index == 0) {
            RetryTest(*touch, device);
        }
    } else if (mode == WobbleUI::kPauseMenu) {
        // Unlike IsTap, this checks each axis on its own and sets no time limit, so a long, still
        // press also resumes.
        if (std::abs(touch->x - touch->startX) <= kTapReach && std::abs(touch->y - touch->startY) <= kTapReach) {
            WidgetAction resume;
            resume.id = WobbleUI::kResume;
            ui.HandleAction(&resume);
        }
    }
    return 1;
}

// In play a retry takes a double tap without a mouse drag, at least a pause after the last action.
// In the two modes after a hole's end or a loss a single release is enough. Each retry restarts
// the pause, so further taps do not retry at once.
void StuntControls::RetryTest(const TouchPoint& touch, const InputDevice* device) {
    touchOverPopup = 0;
    const Mouse* pointer = ObjectCast<Mouse>(device);
    const bool dragged = pointer && (pointer->flags & Mouse::kDragged);
    const int32_t mode = game->Interface().Mode();
    const bool doubleTap = touch.taps > 1 && !dragged && SinceLastAction() > kActionPause;
    if (doubleTap || mode == WobbleUI::kOutOfBounds || mode == WobbleUI::kTapToContinue) {
        game->Retry();
        lastActionTime = RealNow();
    }
}

void StuntControls::ResetAim() {
    if (game->Interface().Mode() != WobbleUI::kPlaying) {
        return;
    }
    state = kIdle;
    ClearAim(true);
    // A finger still down can then neither aim nor spin, and its release launches nothing but
    // lifts the block.
    blocked = 1;
}

void StuntControls::CancelHeld(InputDevice* device) {
    static_cast<WidgetContainer&>(game->Interface()).CancelHeld(device);
    game->PlayCamera().CancelHeld(device);
    // Must come before state is reset, since it only clears the tee's aim while state is still one
    // of the drags.
    TakeBackPull();
    // What a release would have cleared: a block from the pause button's
    // press, a press over a pop-up, a camera gesture.
    state = kIdle;
    blocked = 0;
    touchOverPopup = 0;
}

void StuntControls::TakeBackPull() {
    if (state == kDragNear || state == kDragElsewhere) {
        state = kIdle;
        ClearAim(true);
    }
}

void StuntControls::ClearAim(bool aimTee) {
    aim = {0.0f, 0.0f, 0.0f};
    if (aimTee && game) {
        AimTee(game->GetTee(), aim);
    }
}

// Compares a world distance with a reach that follows the zoom. False without a character or a
// system.
bool StuntControls::IsNearCharacter(const int32_t point[2]) const {
    const WobbleTot* character = game->Character();
    System* system = CurrentSystem().Get();
    if (!character || !system) {
        return false;
    }
    Viewport& view = system->ScreenViewport();
    const Vector c = character->WorldPosition();
    RayQuery ray;
    view.ScreenToRay(point[0], point[1], ray);
    // b is the distance in x and y from the ray's origin to the character in world units; d below
    // is the distance between their pixels.
    const float bx = ray.origin.x - c.x;
    const float by = ray.origin.y - c.y;
    const float b = std::sqrt(bx * bx + by * by);
    int32_t seen[2] = {0, 0};
    view.WorldToScreen(seen, c);
    const float dx = static_cast<float>(point[0] - seen[0]);
    const float dy = static_cast<float>(point[1] - seen[1]);
    const float d = std::sqrt(dx * dx + dy * dy);
    const float m = static_cast<float>(std::min(system->ScreenWidth(), system->ScreenHeight()));
    // In this order: a pixel on the character's own (d = 0) divides by zero,
    // which makes every b > 0 near and b = 0 not.
    const float reach = 0.1f * b / (d / m) + game->fullExtension * 0.5f;
    return b < reach;
}

void StuntControls::UpdateAim(const int32_t current[2], const int32_t start[2]) {
    const float maxPower = game->maxPower;
    if (state == kDragNear) {
        System* system = CurrentSystem().Get();
        Vector to;
        Vector from;
        if (system && PlanePoint(system->ScreenViewport(), current, to) &&
            PlanePoint(system->ScreenViewport(), start, from)) {
            Vector next = to - from;
            next.z = 0.0f;
            // A drag of fullExtension world units means full power. With maxPower 20 and an
            // extension of 4, a drag of 3 gives 15, and one of 6 gives 30, cut to 20.
            next = next * (maxPower / game->fullExtension);
            if (next.LengthSquared() > maxPower * maxPower) {
                ScaleToLength(next, maxPower);
            }
            // An overflowing drag fails this test, and the previous aim stays in force.
            if (IsFinite(next)) {
                aim = next;
            }
        }
    } else if (state == kDragElsewhere) {
        aim = {static_cast<float>(start[0] - current[0]) * kPixelAim,
               static_cast<float>(start[1] - current[1]) * kPixelAim, 0.0f};
        const float sensitivity = game->sensitivity;
        // Tests the length after sensitivity without a square root. With maxPower 10 and
        // sensitivity 2, a length of 4 becomes 8, while 6 would become 12 and is set to 10.
        if (sensitivity * sensitivity * aim.LengthSquared() > maxPower * maxPower) {
            ScaleToLength(aim, maxPower);
        } else {
            aim = aim * sensitivity;
        }
    }
    AimTee(game->GetTee(), aim);
}

void StuntControls::Spin(const int32_t newPoint[2], const TouchPoint& old) {
    WobbleTot* character = game->Character();
    Physics* body = character ? character->physics : nullptr;
    if (!body) {
        return;
    }
    // The last move's pixels times the steps per second give a finger speed, so old must still
    // hold the position before this move.
    float wanted = static_cast<float>(newPoint[0] - old.x) * EngineClock()->stepsPerSecond * kSpinPerPixel;
    if (!game->invertSpin) {
        wanted = -wanted;
    }
    const float spin = body->spin.z;
    // The allowed change shrinks evenly as groundContact rises, from kSpinStep at 0 to half of it
    // at half the countdown. TouchMove stops calling at the full countdown.
    const float limit = static_cast<float>(kSpinCountdown - game->groundContact) * kSpinStep /
                        static_cast<float>(kSpinCountdown);
    // Moves toward the wanted spin by at most limit: from 2 toward 10 with a limit of 3 gives 5.
    // The total is then held within kSpinLimit either way.
    float next = spin + std::max(-limit, std::min(wanted - spin, limit));
    next = std::max(-kSpinLimit, std::min(next, kSpinLimit));
    body->spin.z = next;
    character->spinOverride =
        character->GetParent() == game->hole.Get() ? next : std::numeric_limits<float>::infinity();
}
