#pragma once

#include <cstdint>

#include "scene/Node.h"
#include "ui/InputHandler.h"

// A paddle that swings up while the player holds the first finger down
// during a shot and falls back when it lifts. Its "Fire" animation is the
// swing, so whatever that animation moves (a paddle with a body) hits the
// character. It listens to every device from its hole's "Start" until the
// hole is cleared, beside the play controls, never taking a touch from them.
class Flipper : public Node, public InputHandler {
public:
    // The swing's states.
    static constexpr int32_t kRest = 0;
    // Rising while the finger is down.
    static constexpr int32_t kRising = 1;
    // Up, held by the finger.
    static constexpr int32_t kHeld = 2;
    // Still rising, the finger lifted: it falls once the rise ends.
    static constexpr int32_t kRisingReleased = 3;

    // The swing's speeds: a full-speed rise and a half-speed fall.
    static constexpr float kRiseSpeed = 1.0f;
    static constexpr float kFallSpeed = -0.5f;

    Flipper() = default;
    // At rest and listening to nothing, as a new flipper.
    Flipper(const Flipper& other);
    // Leaves every device (the handler part goes before the node part).
    ~Flipper() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // "Start" joins the top layer of every device, the clearing of the hole
    // leaves them; the end of a "Fire" it asked for moves the swing on.
    int32_t Receive(Message* message) override;

    // The first finger only, and only while the character is in flight:
    // starts (or resumes holding) the rise. Always 0, so the touch goes on
    // to the play controls.
    int32_t TouchDown(TouchPoint* touch, int32_t index, InputDevice* device) override;
    // The first finger only: a held flipper falls, a rising one falls once
    // its rise ends. Always 0.
    int32_t TouchUp(TouchPoint* touch, int32_t index, InputDevice* device) override;
    // The finger is gone: the swing falls back as when it lifts, rather than
    // stay up for good.
    void CancelHeld(InputDevice* device) override;

    int32_t FlipState() const { return flipState; }

private:
    // The first finger let go of the swing.
    void LetGo();

    int32_t flipState = kRest;
};
