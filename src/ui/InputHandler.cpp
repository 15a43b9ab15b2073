#include "ui/InputHandler.h"

#include "core/Console.h"
#include "ui/InputDevice.h"

namespace {

InputHandler::HotKeys hotKeys = nullptr;

}  // namespace

InputHandler::~InputHandler() {
    DetachFromAll();
}

int32_t InputHandler::KeyDown(int32_t key, int32_t value) {
    switch (key) {
        case kConsoleKey:
            Console::Get()->Toggle();
            return 1;
        case kScreenshotKey:
        case kCameraKey:
        case kEditorKey:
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

void InputHandler::Attach(InputDevice* device, int32_t mode) {
    if (device && mode != kNotice) {
        device->Attach(this, mode);
    }
}

void InputHandler::AttachToAll(const Array<InputDevice*>& devices, int32_t mode) {
    DetachFromAll();
    for (int32_t i = devices.Count() - 1; i >= 0; --i) {
        if (devices[i]) {
            devices[i]->Attach(this, mode);
        }
    }
}

void InputHandler::DetachFromAll() {
    while (!attached.IsEmpty()) {
        const_cast<InputDevice*>(attached[attached.Count() - 1])->Detach(this);
    }
}

InputHandler::HotKeys InputHandler::SetHotKeys(HotKeys given) {
    const HotKeys former = hotKeys;
    hotKeys = given;
    return former;
}
