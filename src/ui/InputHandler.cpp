#include "ui/InputHandler.h"

#include "ui/InputDevice.h"

InputHandler::~InputHandler() {
    DetachFromAll();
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
