#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/BitField.h"
#include "object/Object.h"

class InputHandler;

// A source of input (touch screen, keyboard, mouse, joystick). Its handlers
// form a stack: the newest handler hears first.
class InputDevice : public Object {
public:
    InputDevice() = default;
    InputDevice(const InputDevice&) = delete;
    // Lets every handler go.
    ~InputDevice() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Reads the device's state once. Nothing here.
    virtual void Poll();

    // Pushes the handler; nothing when it is on the stack already.
    void Attach(InputHandler* handler, int32_t mode);
    void Detach(InputHandler* handler);
    int32_t HandlerCount() const { return handlers.Count(); }
    InputHandler* GetHandler(int32_t i) const { return handlers[i]; }

private:
    // Not counted: handlers leave when they go.
    Array<InputHandler*> handlers;
};

// The keyboard: which of the 256 key codes are held down.
class KeyboardDevice : public InputDevice {
public:
    static constexpr int32_t kKeys = 256;

    KeyboardDevice() : keys(kKeys) {}

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    bool IsHeld(int32_t key) const { return key >= 0 && key < kKeys && keys.Get(key); }
    void SetHeld(int32_t key, bool held) {
        if (key >= 0 && key < kKeys) {
            keys.Put(key, held);
        }
    }

private:
    BitField keys;
};

// The platform's keyboard; null when there is none. Not counted.
KeyboardDevice*& CurrentKeyboardDevice();
