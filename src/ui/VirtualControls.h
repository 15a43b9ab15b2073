#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "ui/Icon.h"
#include "ui/Joystick.h"
#include "ui/WidgetContainer.h"

// A joystick on the touch screen: a container whose children are on-screen
// controls, and a joystick device named "Virtual" those controls write and
// offer keys through, so that anything reading joysticks works unchanged.
// The device is in the System's list for the container's whole life. Built
// by code; as a widget it reports the container's class.
class VirtualJoystick : public WidgetContainer {
public:
    VirtualJoystick();
    ~VirtualJoystick() override;

    // The device's handlers read the sticks.
    void Poll();
    Joystick* Device() const { return joystick.Get(); }

    // Writes (x, y, z) into stick 0 or 1; any other index writes nothing.
    void WriteStick(int32_t index, float x, float y, float z);
    // The word completing a stick to four values; other indices write
    // nothing.
    void WriteStickExtra(int32_t index, int32_t word);

private:
    Ref<Joystick> joystick;
};

// The touch regions and value rules of pads and analogue sticks.
namespace StickMode {
constexpr int32_t kSquare = 0;
constexpr int32_t kCircle = 1;
constexpr int32_t kCircleDominantAxis = 2;
constexpr int32_t kAnywhere = 3;
constexpr int32_t kVertical = 4;
constexpr int32_t kHorizontal = 5;
}  // namespace StickMode

// A circular button that presses a joystick key while a touch that began
// on it lasts. It answers touches by its centre and radius alone; its own
// position stays (0, 0). The pressed image is kept but not drawn.
class VirtualButton : public Widget {
public:
    // The images are copied (either may be null); both are placed at the
    // centre.
    VirtualButton(VirtualJoystick* owner, int32_t key, const Icon* image, const Icon* pressedImage,
                  const int32_t centre[2], int32_t radius);
    ~VirtualButton() override = default;

    using Widget::TouchDown;
    using Widget::TouchUp;
    // A touch within the radius is claimed and offers KeyDown (key, 0).
    bool TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    // The release of its own touch offers KeyUp (key, 0).
    bool TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    void Draw(WidgetRenderer* renderer) override;

    const Icon& Image() const { return image; }

private:
    int32_t centre[2];
    int32_t radius;
    int32_t key;
    Icon image;
    Icon pressedImage;
    VirtualJoystick* owner;
};

// What pads and analogue sticks share: the touch region of their mode, the
// origin a finger's offset is measured from, the scale from pixels to stick
// units and the stick they write.
class VirtualStickControl : public Widget {
public:
    struct Settings {
        int32_t mode = StickMode::kSquare;
        // From the chosen side edge and from the bottom edge of the screen.
        int32_t cornerMargin[2] = {0, 0};
        float scale = 1.0f;
        int32_t radius = 0;
        int32_t innerRadius = 0;
        // 0 or 1; any other stick is never written.
        int32_t stickIndex = 0;
    };

    VirtualStickControl(VirtualJoystick* owner, const Settings& settings);
    ~VirtualStickControl() override = default;

    using Widget::TouchDown;
    using Widget::TouchMove;
    using Widget::TouchUp;
    // Claims a touch in the mode's region, choosing the origin, and takes
    // the value at it.
    bool TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    bool TouchMove(const TouchPoint* old, const int32_t newPoint[2], int32_t index, InputDevice* device) override;
    // Its own touch's release returns the value to 0.
    bool TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    // The value goes back to 0, as after a release.
    void CancelHeld(InputDevice* device) override;

    // Takes the value at the point and writes the stick.
    virtual void UpdateFromPoint(const int32_t point[2]) = 0;

    void SetOrigin(const int32_t point[2]);
    const int32_t* Origin() const { return origin; }
    const float* Value() const { return value; }
    const Settings& GetSettings() const { return settings; }

protected:
    // Whether the mode's touch region is the square about the position: the
    // square mode and, for the analogue stick, the one-axis modes too.
    virtual bool InSquareRegion() const;
    // The position and origin at a bottom corner (right or left) by the
    // corner margin, set directly; the image given is anchored at the
    // screen's corner.
    void MoveToCorner(bool right, Icon& anchored);
    bool Owns(const TouchPoint* touch) const;

    Settings settings;
    int32_t origin[2] = {0, 0};
    float value[2] = {0.0f, 0.0f};
    VirtualJoystick* owner;
};

// A pad that sets its stick along the dominant axis of the finger's offset,
// nothing near the diagonals.
class VirtualDPad : public VirtualStickControl {
public:
    VirtualDPad(VirtualJoystick* owner, const Settings& settings, const Icon* image);
    ~VirtualDPad() override = default;

    void UpdateFromPoint(const int32_t point[2]) override;
    // Queues the image, then polls the owner.
    void Draw(WidgetRenderer* renderer) override;
    // Side 1: the bottom-right corner, the image mirrored; any other: the
    // bottom-left corner, unmirrored. Marks the stick's fourth word 1.
    void PlaceAtCorner(int32_t side);

    const Icon& Image() const { return image; }

protected:
    // A pad has one value rule for every mode: only the square mode keeps it
    // to its square, and the one-axis modes accept anywhere.
    bool InSquareRegion() const override;

private:
    Icon image;
};

// A stick whose knob follows the finger up to its travel, its value by the
// mode's rule.
class VirtualAnalogStick : public VirtualStickControl {
public:
    VirtualAnalogStick(VirtualJoystick* owner, const Settings& settings, int32_t travel, const Icon* knob,
                       const Icon* base);
    ~VirtualAnalogStick() override = default;

    void UpdateFromPoint(const int32_t point[2]) override;
    // Queues the base, then the knob, then polls the owner.
    void Draw(WidgetRenderer* renderer) override;
    // 1: bottom right, images as they are; 2: bottom left, unmirrored; 3:
    // bottom right, mirrored; any other: bottom left, as they are. The knob
    // rests at the new position.
    void PlaceAtCorner(int32_t side);

    const Icon& Knob() const { return knob; }
    const Icon& Base() const { return base; }

private:
    int32_t travel;
    Icon knob;
    Icon base;
};
