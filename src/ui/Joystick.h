#pragma once

#include <cstdint>

#include "core/BitField.h"
#include "core/Vector.h"
#include "ui/InputDevice.h"

// Two analogue sticks that handlers read when polled, and numbered buttons
// offered as keys 236 + n. Sticks are nominally -1 to +1 per axis.
class Joystick : public InputDevice {
public:
    static constexpr int32_t kButtonCount = 15;

    explicit Joystick(const String& name = String());

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // The poll pass with UpdateJoystick.
    void Poll() override;
    // Offers each changed button, the highest first: KeyDown for a pressed
    // one, KeyUp for a released one; then stores the word.
    void SetButtons(int32_t bits);
    // The handlers hear it, then every button is let go, no key offered.
    void CancelAll() override;

    Vector Stick0;
    // Completes Stick0 to four values: the on-screen controls write it.
    int32_t stick0Extra = 0;
    Vector Stick1;
    int32_t stick1Extra = 0;
    int32_t buttons = 0;
};

// A joystick whose first stick follows the arrow keys, keeping the held state
// of the key codes 0 to 255; it can show and hide an on-screen keyboard.
class Keyboard : public Joystick {
public:
    explicit Keyboard(const String& name = String());

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // The sticks from the arrow keys, then the poll pass with UpdateKeyboard.
    void Poll() override;
    // As a joystick's; then no key is held, and nothing is typed.
    void CancelAll() override;
    // Nothing here; a platform keyboard shows its own.
    virtual void ShowVirtualKeyboard();
    virtual void HideVirtualKeyboard();

    // Stick0's x and y from the arrows: right (-1) wins over left (+1), up
    // (-1) over down (+1); z stays.
    void UpdateSticks();

    // Codes outside 0 to 255 have no state: never held, never stored.
    bool IsHeld(int32_t key) const { return key >= 0 && key < KeyCode::kStates && keys.Get(key); }
    void SetHeld(int32_t key, bool held) {
        if (key >= 0 && key < KeyCode::kStates) {
            keys.Put(key, held);
        }
    }

private:
    BitField keys;
};

// The platform's keyboard; null when there is none. Not counted.
Keyboard*& CurrentKeyboardDevice();
