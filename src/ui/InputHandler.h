#pragma once

#include <cstdint>

#include "core/Array.h"

class InputDevice;
class Joystick;
class Keyboard;
class Mouse;

// The one key space of every device: characters by their codes, and these.
namespace KeyCode {
constexpr int32_t kBackspace = 8;
constexpr int32_t kEnter = 10;
constexpr int32_t kScreenshot = 92;
constexpr int32_t kModifier = 224;
constexpr int32_t kCamera = 227;
constexpr int32_t kKeyboardClosed = 228;
constexpr int32_t kUp = 229;
constexpr int32_t kDown = 230;
constexpr int32_t kLeft = 231;
constexpr int32_t kRight = 232;
// Mouse button n is kMouseButton + n; joystick button n is kJoystickButton + n.
constexpr int32_t kMouseButton = 233;
constexpr int32_t kJoystickButton = 236;
constexpr int32_t kUndo = 251;
constexpr int32_t kRedo = 252;
constexpr int32_t kConsole = 253;
constexpr int32_t kEditor = 254;
// Held states are kept for the codes below this.
constexpr int32_t kStates = 256;
}  // namespace KeyCode

// How a handler joins a device's stack; kUncovered is a notice, not a request.
// Any other value joins the top layer.
enum AttachMode : int32_t {
    kNewLayer = 0,
    kReplaceLayer = 1,
    kSameLayer = 2,
    kUncovered = 3,
};

// Why a handler leaves a device: kRequest takes it off without a notice back;
// the others are notices told to the handler.
enum DetachReason : int32_t {
    kRequest = 0,
    kRemoved = 1,
    kCovered = 2,
};

// One touch as devices hand it to handlers. The device owns the record; a
// handler that claims the rest of a touch writes its own address into owner
// when the touch goes down and afterwards answers only touches carrying it.
struct TouchPoint {
    int32_t x = 0;
    int32_t y = 0;
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t taps = 0;
    // Real-time milliseconds of the engine clock when the touch began.
    int32_t pressTime = 0;
    // Pointer-sized: it holds a handler's address.
    intptr_t owner = 0;
};

// What takes keys, touches and pointer moves from input devices. Devices keep
// plain handler addresses on their stacks of modal layers; a handler
// remembers the devices it is on, so that either side may go first.
class InputHandler {
public:
    // The engine's hot keys, served by the default KeyDown.
    static constexpr int32_t kScreenshotKey = KeyCode::kScreenshot;
    static constexpr int32_t kCameraKey = KeyCode::kCamera;
    static constexpr int32_t kConsoleKey = KeyCode::kConsole;
    static constexpr int32_t kEditorKey = KeyCode::kEditor;
    // Attaching with it attaches nothing.
    static constexpr int32_t kNotice = kUncovered;

    // Serves the hot keys that belong above the input layer (the screenshot,
    // the camera, the editor).
    using HotKeys = void (*)(int32_t key, int32_t value);

    InputHandler() = default;
    InputHandler(const InputHandler&) = delete;
    InputHandler& operator=(const InputHandler&) = delete;
    // Leaves every device that holds it, as often as it is held there.
    virtual ~InputHandler();

    // Per-update calls of the devices' polls; nothing by default.
    virtual void UpdateJoystick(Joystick* joystick);
    virtual void UpdateKeyboard(Keyboard* keyboard);
    virtual void UpdateMouse(Mouse* mouse);

    // Non-zero when the event was taken, so that no older handler hears it.
    // The default KeyDown serves the hot keys: the console key toggles the
    // console, the others go to the installed hot keys; other keys are left.
    virtual int32_t KeyDown(int32_t key, int32_t value);
    virtual int32_t KeyUp(int32_t key, int32_t value);
    virtual int32_t MouseMove(int32_t x, int32_t y);
    virtual int32_t TouchDown(TouchPoint* touch, int32_t index, InputDevice* device);
    // The record still holds the old position; the device writes (x, y) after.
    virtual int32_t TouchMove(TouchPoint* touch, int32_t x, int32_t y, int32_t index, InputDevice* device);
    virtual int32_t TouchUp(TouchPoint* touch, int32_t index, InputDevice* device);
    // Everything held on the device (its touches, and the buttons and keys
    // held with them) is cancelled, as a touch screen cancels the touches
    // the system takes from the program when its window goes: their moves
    // and releases never come. The handler drops what they began (a press,
    // a drag, the glide a drag set going, a pull) and carries out nothing a
    // release would. Devices tell every handler they hold, covered ones
    // too, so it must do no harm to one that holds nothing; and the window
    // going cancels every device at once, so a handler on several may drop
    // all it holds at the first. Nothing here.
    virtual void CancelHeld(InputDevice* device);

    // kNewLayer pushes a layer and joins it, kReplaceLayer empties the top
    // layer and joins it, kUncovered does nothing, anything else joins the
    // top layer.
    virtual void Attach(InputDevice* device, int32_t mode);
    // Leaves the System's devices, then attaches to each of them, the last
    // device first: never twice on one device by this road.
    virtual void AttachToAll(int32_t mode);
    // kRequest leaves the device; the notices do nothing here.
    virtual void Detach(InputDevice* device, int32_t reason);
    // Leaves every device of the System, the last first.
    virtual void DetachFromAll(int32_t reason = kRequest);

    bool IsAttachedTo(const InputDevice* device) const { return attached.Find(device) >= 0; }

    // Answers the hot keys it replaced.
    static HotKeys SetHotKeys(HotKeys hotKeys);

private:
    friend class InputDevice;

    // One entry per entry on a device's stack; not counted.
    Array<const InputDevice*> attached;
};
