#pragma once

#include <cstdint>

#include "core/Vector.h"
#include "object/ObjectWatch.h"
#include "ui/InputHandler.h"

class Object;
class Tumblequince;

// What a tap anywhere does next: a bomb waiting to go off or a bubble waiting
// to burst puts itself here and takes itself out again when it goes away.
// The target is watched, so one destroyed without taking itself out is
// forgotten rather than called.
class PendingAction {
public:
    using Operation = void (Object::*)(intptr_t argument);

    PendingAction() = default;
    PendingAction(const PendingAction&) = delete;
    PendingAction& operator=(const PendingAction&) = delete;

    // The whole record: the target, its operation and the words 0, -1, 0.
    void Arm(Object* newTarget, Operation newOperation);
    // Nothing waits any more.
    void Clear() { target.Set(nullptr); }
    // Clears the action only when it is the object's own.
    void Withdraw(const Object* object);
    // Null when nothing waits, or the target has gone.
    Object* Target() const { return target.Get(); }
    Operation GetOperation() const { return operation; }
    const int32_t* Words() const { return words; }

private:
    ObjectWatch target;
    Operation operation = nullptr;
    int32_t words[3] = {0, 0, 0};
};

// The play controls: the player aims by dragging from the character, launches
// on release, spins the character in flight and steers the camera with the
// gestures the control scheme gives it. Every touch is offered to the game's
// interface first; whatever reaches the controls is taken, so nothing below
// them on a device hears a touch. They live inside the game object.
class StuntControls : public InputHandler {
public:
    // What the primary touch is doing.
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kDragNear = 2;
    static constexpr int32_t kDragElsewhere = 3;
    static constexpr int32_t kCameraGesture = 4;

    // The key codes that step to the previous and the next hole.
    static constexpr int32_t kPreviousHoleKey = KeyCode::kLeft;
    static constexpr int32_t kNextHoleKey = KeyCode::kRight;

    // A tap: released within this many milliseconds of the press and this
    // many pixels (|dx| + |dy|) of its start.
    static constexpr uint32_t kTapTime = 199;
    static constexpr int32_t kTapReach = 7;
    // Milliseconds between two actions of the controls (retries, framing
    // toggles) that a double tap or a tap must wait.
    static constexpr uint32_t kActionPause = 400;
    // Pixel drags aim this far per pixel, before the sensitivity.
    static constexpr float kPixelAim = 0.0065f;
    // The ground-contact countdown below which the player may spin, and the
    // largest change of spin per move once it has run out.
    static constexpr int32_t kSpinCountdown = 400;
    static constexpr float kSpinStep = 12.5f;
    static constexpr float kSpinLimit = 50.0f;
    static constexpr float kSpinPerPixel = 0.025f;

    // Idle, scheme 2, the framing toggle allowed; the last action now.
    explicit StuntControls(Tumblequince* owner);
    StuntControls(const StuntControls&) = delete;
    StuntControls& operator=(const StuntControls&) = delete;
    ~StuntControls() override;

    // The previous and the next hole keys end the current play as not
    // completed and step to the hole (into the neighbouring course at the
    // ends); every other key goes to the engine's hot keys.
    int32_t KeyDown(int32_t key, int32_t value) override;
    int32_t TouchDown(TouchPoint* touch, int32_t index, InputDevice* device) override;
    int32_t TouchMove(TouchPoint* touch, int32_t x, int32_t y, int32_t index, InputDevice* device) override;
    int32_t TouchUp(TouchPoint* touch, int32_t index, InputDevice* device) override;
    // The interface's widgets hear it first, then the play camera; a pull
    // under way is taken back, and whatever a gesture held is dropped, so
    // the next touch is a fresh one: it aims, taps and retries as ever.
    // Nothing fires, launches or retries.
    void CancelHeld(InputDevice* device) override;

    // While playing: the drag dropped, the aim back to nothing, the tee aimed
    // with it, and the drags blocked until the next primary release.
    void ResetAim();
    // A pull under way (a drag from the loaded tee, begun on the character
    // or anywhere the scheme lets a pull begin) is dropped: the character
    // back in the cup, the gesture over. Without one the aim stands.
    void TakeBackPull();
    // The aim back to nothing; with aimTee the tee is aimed with it.
    void ClearAim(bool aimTee);
    // Whether a touch at the pixel counts as aimed at the character: nearer
    // in the plane than a reach that grows as the pixel nears the
    // character's.
    bool IsNearCharacter(const int32_t point[2]) const;
    // The aim for the drag from start to current by the gesture, handed to
    // the tee. A drag that cannot be followed into the plane keeps the aim.
    void UpdateAim(const int32_t current[2], const int32_t start[2]);
    // Turns the character by the horizontal move, the more freely the longer
    // it has been off the ground.
    void Spin(const int32_t newPoint[2], const TouchPoint& old);

    // Not counted: the controls live inside the game.
    Tumblequince* game = nullptr;
    // World units; z is always 0.
    Vector aim = {0.0f, 0.0f, 0.0f};
    int32_t state = kIdle;
    // 2, or 3 for the scheme "Angry".
    int32_t scheme = 2;
    int32_t framingToggleAllowed = 1;
    int32_t secondFingerSteers = 0;
    // While set a drag neither aims nor spins and a release does not launch.
    int32_t blocked = 0;
    int32_t touchOverPopup = 0;
    // Milliseconds of the clock's raw total, which runs on through pauses.
    int32_t lastActionTime = 0;
    PendingAction pending;

private:
    // The touch began over a pop-up or in play: the pending action, or the
    // start of an aim or a camera gesture.
    void PrimaryDown(TouchPoint* touch, InputDevice* device);
    // A double tap while playing, or any release over the out-of-bounds and
    // tap-to-continue pop-ups, retries.
    void RetryTest(const TouchPoint& touch, const InputDevice* device);
    // Milliseconds of raw time since the last action, unsigned.
    uint32_t SinceLastAction() const;
};
