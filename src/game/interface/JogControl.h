#pragma once

#include <cstdint>

#include "ui/Widget.h"

class Icon;
class WobbleUI;

// The play control: one widget that is the pause button during play and the
// resume button while the game is paused. It owns no image: it draws and
// hands touches to the atlas's pause or resume button, chosen afresh by the
// interface's mode on every call, and keeps both buttons where it stands.
class JogControl : public Widget {
public:
    // At the left edge, three quarters down the screen.
    explicit JogControl(WobbleUI* owner);
    ~JogControl() override = default;

    // Its own position and both buttons'.
    void SetPosition(const int32_t point[2]) override;
    void Draw(WidgetRenderer* renderer) override;
    // The first finger only; when the button takes it the play controls'
    // aim is reset, so a press of pause during an aim cancels the aim.
    bool TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    // A click fires the button's command.
    bool TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    // Placed at its fractions of the screen.
    void OnResize(Viewport* viewport) override;

    // The button of the interface's current mode.
    Icon& Button() const;

    // The place as fractions of the screen's width and height.
    float Fraction[2] = {0.0f, 0.75f};

private:
    using Widget::TouchDown;
    using Widget::TouchUp;

    // Not counted: the control lives inside the interface.
    WobbleUI* owner;
};
