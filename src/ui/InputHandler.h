#pragma once

#include <cstdint>

#include "core/Array.h"

class InputDevice;

// What takes keys, touches and pointer moves from input devices. A handler is
// attached to devices, which keep it on their handler stacks; it remembers
// where it is attached so that either side may go first.
class InputHandler {
public:
    // The engine's hot keys.
    static constexpr int32_t kScreenshotKey = 92;
    static constexpr int32_t kCameraKey = 227;
    static constexpr int32_t kConsoleKey = 253;
    static constexpr int32_t kEditorKey = 254;

    // Mode of Attach: a notice that attaches nothing.
    static constexpr int32_t kNotice = 3;

    // Serves the hot keys that belong above the input layer (the
    // screenshot, the camera, the editor).
    using HotKeys = void (*)(int32_t key, int32_t value);

    InputHandler() = default;
    InputHandler(const InputHandler&) = delete;
    InputHandler& operator=(const InputHandler&) = delete;
    // Leaves every device it is attached to.
    virtual ~InputHandler();

    // Non-zero when the key was taken. Here the engine's hot keys: the
    // console key toggles the console (making it first), the others go to
    // the installed hot keys; every other key is left to others.
    virtual int32_t KeyDown(int32_t key, int32_t value);
    virtual int32_t KeyUp(int32_t key, int32_t value);
    // Puts the handler on the device's stack, where it hears first; a notice
    // attaches nothing.
    virtual void Attach(InputDevice* device, int32_t mode);

    // Detaches from every device, then attaches to each of the given ones,
    // the last device first.
    void AttachToAll(const Array<InputDevice*>& devices, int32_t mode);
    void DetachFromAll();
    bool IsAttachedTo(const InputDevice* device) const { return attached.Find(device) >= 0; }

    // Answers the hot keys it replaced.
    static HotKeys SetHotKeys(HotKeys hotKeys);

private:
    friend class InputDevice;

    // The devices it is attached to; not counted.
    Array<const InputDevice*> attached;
};
