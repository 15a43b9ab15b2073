#pragma once

#include <cstdint>

#include "core/Array.h"

class InputDevice;

// What takes keys, touches and pointer moves from input devices. A handler is
// attached to devices, which keep it on their handler stacks; it remembers
// where it is attached so that either side may go first.
class InputHandler {
public:
    InputHandler() = default;
    InputHandler(const InputHandler&) = delete;
    InputHandler& operator=(const InputHandler&) = delete;
    // Leaves every device it is attached to.
    virtual ~InputHandler();

    // Detaches from every device, then attaches to each of the given ones,
    // the last device first.
    void AttachToAll(const Array<InputDevice*>& devices, int32_t mode);
    void DetachFromAll();
    bool IsAttachedTo(const InputDevice* device) const { return attached.Find(device) >= 0; }

private:
    friend class InputDevice;

    // The devices it is attached to; not counted.
    Array<const InputDevice*> attached;
};
