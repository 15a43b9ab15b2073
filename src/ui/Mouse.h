#pragma once

#include <cstdint>

#include "ui/InputDevice.h"

// The pointer device: turns pointer movements and button changes into moves
// and keys (mouse button n is key 233 + n), keeping the position on the
// screen.
class Mouse : public InputDevice {
public:
    // The flags word: bits 0 to 7 are the buttons held.
    static constexpr int32_t kButtons = 0xFF;
    // The pointer moved while a button was held, since the last button change.
    static constexpr int32_t kDragged = 0x100;
    // Moves are reported as movements, not positions, and never clamped.
    static constexpr int32_t kRelative = 0x200;
    // A position leaving the screen re-enters on the other side.
    static constexpr int32_t kWrap = 0x400;
    // The pointer moved since the last button change.
    static constexpr int32_t kMoved = 0x1000;
    static constexpr int32_t kButtonCount = 8;

    // "Mouse", at the screen's centre.
    Mouse();

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // The poll pass with UpdateMouse.
    void Poll() override;
    // The handlers hear it with the buttons still held; then every button
    // is let go, no key offered, and the pointer counts as neither moved
    // nor dragged.
    void CancelAll() override;
    // Captures the pointer for relative movement; nothing here.
    virtual void CapturePointer();
    // Moves the pointer to a point; nothing here.
    virtual void SetPointerPosition(int32_t x, int32_t y);

    // Adds a movement: outside relative mode each coordinate is brought back
    // on the screen by one correction (wrapped or clamped), and a position
    // that did not change offers nothing.
    void Move(int32_t dx, int32_t dy);
    // A button change, offered as key 233 + button with the time since the
    // previous change (0 for a press after a move). Buttons outside 0 to 7
    // are offered but leave the flags alone.
    void SetButton(int32_t button, bool down);

    bool IsHeld(int32_t button) const { return button >= 0 && button < kButtonCount && (flags & (1 << button)); }

    int32_t flags = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t previousX = 0;
    int32_t previousY = 0;
};

// A mouse that also has touches. The concrete device keeps the peak touches:
// the most touches down at once since none was down.
class TouchScreen : public Mouse {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    virtual int32_t TouchCount() const = 0;
    // The touch of that index (0 for the first finger), or null when there is
    // no such touch.
    virtual TouchPoint* Touch(int32_t index) = 0;

    int32_t peakTouches = 0;
};

// The platform's pointer device; null when there is none. Not counted.
Mouse*& CurrentPointerDevice();
