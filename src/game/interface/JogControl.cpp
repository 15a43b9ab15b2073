/*
 * Stands in for two shared atlas buttons, passing drawing and touches to whichever one the
 * interface's mode selects at that moment. Both are moved together, so the swap between pause and
 * resume does not shift the image.
 */
#include "game/interface/JogControl.h"

#include "game/Tumblequince.h"
#include "game/interface/IconAtlas.h"
#include "game/interface/WobbleUI.h"

JogControl::JogControl(WobbleUI* owner_) : owner(owner_) {}

Icon& JogControl::Button() const {
    // Without an owner the pause button is chosen.
    const bool paused = owner && owner->Mode() == WobbleUI::kPauseMenu;
    return IconAtlas::Get(paused ? IconAtlas::kResumeButton : IconAtlas::kPauseButton);
}

void JogControl::SetPosition(const int32_t point[2]) {
    Widget::SetPosition(point);
    IconAtlas::Get(IconAtlas::kPauseButton).SetPosition(point);
    IconAtlas::Get(IconAtlas::kResumeButton).SetPosition(point);
}

void JogControl::Draw(WidgetRenderer* renderer) {
    Button().Draw(renderer);
}

bool JogControl::TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device) {
    // The index is tested first, so a second finger does not reach the button.
    if (index != 0 || !Button().TouchDown(touch, index, device)) {
        return false;
    }
    if (owner && owner->game) {
        owner->game->Controls().ResetAim();
    }
    return true;
}

bool JogControl::TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) {
    return Button().TouchUp(touch, index, device);
}

void JogControl::OnResize(Viewport*) {
    SetPositionFraction(Fraction);
}
