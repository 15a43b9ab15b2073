/*
 * Gives handlers their default answers to events and the means to join and leave devices. Joining
 * and leaving end in the device's AddHandler and RemoveHandler, which keep the stack and the
 * handler's list of devices in step. The hot key function is one setting shared by all handlers.
 */
#include "ui/InputHandler.h"

#include "core/Console.h"
#include "ui/InputDevice.h"
#include "ui/InputServices.h"

namespace {

InputHandler::HotKeys hotKeys = nullptr;

}  // namespace

InputHandler::~InputHandler() {
    // Every device that still holds it, in the System's list or not (a
    // wrapped mouse, an on-screen joystick), lets go of every entry: a device
    // must never keep the address of a handler that is gone.
    while (!attached.IsEmpty()) {
        // Each call removes one entry from the list, so the loop ends. kRequest keeps the device
        // from calling Detach on a handler already being destroyed.
        const_cast<InputDevice*>(attached[attached.Count() - 1])->RemoveHandler(this, kRequest);
    }
}

void InputHandler::UpdateJoystick(Joystick*) {}

void InputHandler::UpdateKeyboard(Keyboard*) {}

void InputHandler::UpdateMouse(Mouse*) {}

int32_t InputHandler::KeyDown(int32_t key, int32_t value) {
    switch (key) {
        case kConsoleKey:
            Console::Get()->Toggle();
            return 1;
        case kScreenshotKey:
        case kCameraKey:
        case kEditorKey:
            // These keys count as taken even when no function is installed.
            if (hotKeys) {
                hotKeys(key, value);
            }
            return 1;
        default:
            return 0;
    }
}

int32_t InputHandler::KeyUp(int32_t, int32_t) {
    return 0;
}

int32_t InputHandler::MouseMove(int32_t, int32_t) {
    return 0;
}

int32_t InputHandler::TouchDown(TouchPoint*, int32_t, InputDevice*) {
    return 0;
}

int32_t InputHandler::TouchMove(TouchPoint*, int32_t, int32_t, int32_t, InputDevice*) {
    return 0;
}

int32_t InputHandler::TouchUp(TouchPoint*, int32_t, InputDevice*) {
    return 0;
}

void InputHandler::CancelHeld(InputDevice*) {}

void InputHandler::Attach(InputDevice* device, int32_t mode) {
    if (!device) {
        return;
    }
    switch (mode) {
        // The device sends this to handlers already on its stack; adding here would list them
        // twice.
        case kUncovered:
            return;
        case kNewLayer:
            device->PushLayer();
            break;
        case kReplaceLayer:
            device->PopLayer(false);
            break;
        default:
            break;
    }
    device->AddHandler(this);
}

void InputHandler::AttachToAll(int32_t mode) {
    DetachFromAll(kRequest);
    const Array<InputDevice*>& devices = SystemDevices();
    // Walking down skips no device if a call takes out the current one: the last, already visited,
    // fills its place.
    for (int32_t i = devices.Count() - 1; i >= 0; --i) {
        Attach(devices[i], mode);
    }
}

void InputHandler::Detach(InputDevice* device, int32_t reason) {
    // Notices come from a device that is itself changing its stack, so only a request may call
    // back into it.
    if (device && reason == kRequest) {
        device->RemoveHandler(this, kRequest);
    }
}

void InputHandler::DetachFromAll(int32_t reason) {
    const Array<InputDevice*>& devices = SystemDevices();
    for (int32_t i = devices.Count() - 1; i >= 0; --i) {
        if (devices[i]) {
            // Takes off one entry per device; any reason but kRequest makes the device call Detach
            // with kRemoved first.
            devices[i]->RemoveHandler(this, reason);
        }
    }
}

InputHandler::HotKeys InputHandler::SetHotKeys(HotKeys given) {
    const HotKeys former = hotKeys;
    hotKeys = given;
    return former;
}
