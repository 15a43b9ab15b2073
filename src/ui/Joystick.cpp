/*
 * Turns button words into key events and arrow keys into stick values. SetButtons offers one event
 * per changed bit below kButtonCount, while Poll passes the device itself to the handlers. The
 * keyboard refreshes Stick0 from its held keys before that pass, so handlers read values belonging
 * to the same poll.
 */
#include "ui/Joystick.h"

#include "object/ClassOrder.h"
#include "object/Property.h"
#include "object/PropertyInfo.h"

Joystick::Joystick(const String& name) : InputDevice(name), Stick0{0, 0, 0}, Stick1{0, 0, 0} {}

Class* Joystick::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Joystick", sizeof(Joystick), InputDevice::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        new PropertyInfo("Stick0", PropertyType::kVector, 0, MemberOffset(&Joystick::Stick0), &record);
        new PropertyInfo("Stick1", PropertyType::kVector, 0, MemberOffset(&Joystick::Stick1), &record);
    }
    return &record;
}

void Joystick::Poll() {
    PollHandlers([this](InputHandler* handler) { handler->UpdateJoystick(this); });
}

void Joystick::SetButtons(int32_t bits) {
    if (bits == buttons) {
        return;
    }
    // A set bit marks a button that differs: from 0101 to 0110 this is 0011, so button 1 goes down
    // and then button 0 goes up.
    const int32_t changed = bits ^ buttons;
    for (int32_t n = kButtonCount - 1; n >= 0; --n) {
        const int32_t bit = 1 << n;
        if (!(changed & bit)) {
            continue;
        }
        if (bits & bit) {
            OfferKeyDown(KeyCode::kJoystickButton + n, 0);
        } else {
            OfferKeyUp(KeyCode::kJoystickButton + n, 0);
        }
    }
    // Stored after the offers, so buttons still holds the previous word while they run.
    buttons = bits;
}

void Joystick::CancelAll() {
    InputDevice::CancelAll();
    // A button still held physically counts as newly pressed in the next SetButtons.
    buttons = 0;
}

Keyboard::Keyboard(const String& name) : Joystick(name), keys(KeyCode::kStates) {}

Class* Keyboard::StaticClass() {
    return ClassRecordOf<Keyboard>("Keyboard", Joystick::StaticClass(), nullptr, nullptr);
}

void Keyboard::Poll() {
    UpdateSticks();
    PollHandlers([this](InputHandler* handler) { handler->UpdateKeyboard(this); });
}

void Keyboard::CancelAll() {
    Joystick::CancelAll();
    keys.ClearAll();
}

void Keyboard::ShowVirtualKeyboard() {}

void Keyboard::HideVirtualKeyboard() {}

void Keyboard::UpdateSticks() {
    Stick0.x = IsHeld(KeyCode::kRight) ? -1.0f : IsHeld(KeyCode::kLeft) ? 1.0f : 0.0f;
    Stick0.y = IsHeld(KeyCode::kUp) ? -1.0f : IsHeld(KeyCode::kDown) ? 1.0f : 0.0f;
}

Keyboard*& CurrentKeyboardDevice() {
    static Keyboard* keyboard = nullptr;
    return keyboard;
}
