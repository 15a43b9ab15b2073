/*
 * Attaches the handler to a joining player's devices and finds the control part of a scheme object
 * through an installed cast. AddPlayer runs PlayerAdded before any device is attached. The cast
 * sits in one file-wide pointer, and Of answers null until SetSchemeOf has installed one.
 */
#include "ui/PlayerControl.h"

#include "ui/Joystick.h"
#include "ui/Mouse.h"
#include "ui/Player.h"

namespace {

PlayerControl::SchemeOf schemeOf = nullptr;

}  // namespace

void PlayerControl::AddPlayer(Player* player) {
    PlayerAdded(player);
    // The array is held, so that attaching may not pull it from under us.
    const Array<InputDevice*> devices = player->Devices();
    for (int32_t i = 0; i < devices.Count(); ++i) {
        Attach(devices[i], kNewLayer);
    }
}

void PlayerControl::RemovePlayer(Player*) {
    DetachFromAll(kRequest);
}

void PlayerControl::PlayerAdded(Player*) {}

void PlayerControl::Attach(InputDevice* device, int32_t mode) {
    InputHandler::Attach(device, mode);
    if (device && device->IsA(Mouse::StaticClass())) {
        // The current pointer device need not be the mouse being attached, and there may be none.
        if (Mouse* pointer = CurrentPointerDevice()) {
            pointer->CapturePointer();
            pointer->flags |= Mouse::kRelative;
        }
    }
}

void PlayerControl::UpdateKeyboard(Keyboard* keyboard) {
    UpdateJoystick(keyboard);
}

PlayerControl::SchemeOf PlayerControl::SetSchemeOf(SchemeOf cast) {
    const SchemeOf former = schemeOf;
    schemeOf = cast;
    return former;
}

PlayerControl* PlayerControl::Of(Object* object) {
    return object && schemeOf ? schemeOf(object) : nullptr;
}
