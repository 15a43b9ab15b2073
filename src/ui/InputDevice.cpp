#include "ui/InputDevice.h"

#include "object/ClassOrder.h"
#include "ui/InputHandler.h"

InputDevice::~InputDevice() {
    while (!handlers.IsEmpty()) {
        Detach(handlers[handlers.Count() - 1]);
    }
}

Class* InputDevice::StaticClass() {
    return ClassRecordOf<InputDevice>("InputDevice", Object::StaticClass(), nullptr, nullptr);
}

void InputDevice::Poll() {}

void InputDevice::Attach(InputHandler* handler, int32_t) {
    if (!handler || handlers.Find(handler) >= 0) {
        return;
    }
    handlers.Append(handler);
    handler->attached.Append(this);
}

void InputDevice::Detach(InputHandler* handler) {
    const int32_t at = handlers.Find(handler);
    if (at < 0) {
        return;
    }
    handlers.RemoveAt(at);
    const int32_t back = handler->attached.Find(this);
    if (back >= 0) {
        handler->attached.RemoveAt(back);
    }
}

Class* KeyboardDevice::StaticClass() {
    return ClassRecordOf<KeyboardDevice>("KeyboardDevice", InputDevice::StaticClass(), nullptr, nullptr);
}

KeyboardDevice*& CurrentKeyboardDevice() {
    static KeyboardDevice* keyboard = nullptr;
    return keyboard;
}
