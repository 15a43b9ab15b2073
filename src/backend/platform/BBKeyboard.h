#pragma once

#include <cstdint>

#include "ui/Joystick.h"

// The platform's keyboard: the engine keyboard with the platform's on-screen
// keyboard behind ShowVirtualKeyboard and HideVirtualKeyboard. It remembers
// whether the program has the on-screen keyboard shown, asks the platform
// only on a change, and reports a user's dismissal once as key 228. It is
// never made from data.
class BBKeyboard : public Keyboard {
public:
    // How the platform shows (true) or hides (false) its on-screen keyboard.
    using VirtualKeyboardHook = void (*)(bool show);

    // "BlackberryVirtualKeyboard".
    BBKeyboard();

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void ShowVirtualKeyboard() override;
    void HideVirtualKeyboard() override;

    // The platform's notices of the on-screen keyboard: shown changes
    // nothing; hidden while the program had it shown means the user
    // dismissed it.
    void KeyboardVisible();
    void KeyboardHidden();
    // A key the platform delivered, offered as pressed; the platform reports
    // no releases.
    void KeyPressed(int32_t key);

    bool IsShown() const { return shown; }

    // Answers the hook it replaced; null asks nothing of the platform.
    static VirtualKeyboardHook SetVirtualKeyboardHook(VirtualKeyboardHook hook);

private:
    bool shown = false;
};
