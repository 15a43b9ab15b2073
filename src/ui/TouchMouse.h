#pragma once

#include <cstdint>

#include "ui/Mouse.h"

// Presents a mouse as a one-finger touch screen, for a system with a mouse
// but no touch screen: its listening half sits in its own layer on top of the
// wrapped mouse and takes every key and move there; button 0 is the finger.
// It reports the TouchScreen class.
class TouchMouse : public TouchScreen, public InputHandler {
public:
    explicit TouchMouse(Mouse* mouse);
    // Leaves the wrapped mouse first.
    ~TouchMouse() override;

    // Polls the wrapped mouse; its own handlers get no update.
    void Poll() override;
    int32_t TouchCount() const override { return pressed ? 1 : 0; }
    // Its one record, whatever the index.
    TouchPoint* Touch(int32_t) override { return &touch; }

    // Button 0 presses and lifts the finger; every key is taken.
    int32_t KeyDown(int32_t key, int32_t value) override;
    int32_t KeyUp(int32_t key, int32_t value) override;
    // Moves the pressed finger; every move is taken.
    int32_t MouseMove(int32_t x, int32_t y) override;
    // A wrapped mouse that goes is forgotten.
    void Detach(InputDevice* device, int32_t reason) override;
    // The wrapped mouse's cancel lifts no finger: its own handlers hear the
    // cancel instead of the release.
    void CancelHeld(InputDevice* device) override;

    // Unless the System has a touch screen already, wraps the last mouse of
    // its devices in the one touch mouse of the process, which takes the
    // mouse's place in the list.
    static void Install();
    // The one touch mouse, once Install made it.
    static TouchMouse* Installed();

    Mouse* Wrapped() const { return wrapped; }
    bool IsPressed() const { return pressed; }
    const TouchPoint& Record() const { return touch; }

private:
    void Wrap(Mouse* mouse);

    // Not counted.
    Mouse* wrapped = nullptr;
    bool pressed = false;
    TouchPoint touch;
};
