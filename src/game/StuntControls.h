#pragma once

#include <cstdint>

#include "core/Vector.h"
#include "ui/InputHandler.h"

class Object;
class Tumblequince;

// What a tap anywhere does next: a bomb waiting to go off or a bubble waiting
// to burst puts itself here and takes itself out again when it goes away.
struct PendingAction {
    using Operation = void (Object::*)(intptr_t argument);

    // Not counted; null for none.
    Object* target = nullptr;
    Operation operation = nullptr;
    // The game objects store 0, -1 and 0.
    int32_t words[3] = {0, 0, 0};
};

// The play controls: the player aims by dragging from the character, launches
// on release, spins the character in flight and steers the camera with the
// gestures the control scheme gives it. They live inside the game object.
class StuntControls : public InputHandler {
public:
    // What the primary touch is doing.
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kDragNear = 2;
    static constexpr int32_t kDragElsewhere = 3;
    static constexpr int32_t kCameraGesture = 4;

    // Idle, scheme 2, the framing toggle allowed; the last action now.
    explicit StuntControls(Tumblequince* owner);
    StuntControls(const StuntControls&) = delete;
    StuntControls& operator=(const StuntControls&) = delete;
    ~StuntControls() override;

    // The aim back to nothing. With aimTee the tee is to be aimed with it
    // too, once the tee takes an aim.
    void ClearAim(bool aimTee);
    // While the interface is in play, drops the drag and aims the tee with
    // nothing; otherwise nothing.
    void ResetAim();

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
};
