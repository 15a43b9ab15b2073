#pragma once

#include <cstdint>

#include "core/Array.h"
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
