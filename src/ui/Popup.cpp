/*
 * Implements a button with a pop-up list and a modal box, and keeps the installed GamePause that
 * the box works through. For the list, TouchDown sets pressed, TouchUp ends the press and may flip
 * open, and IsShowing combines the two to decide whether drawing and hit tests reach the children.
 * The box pauses the game in SetParent and undoes that in Close, which TouchUp calls when a child
 * takes the release.
 */
#include "ui/Popup.h"

#include <cstdlib>

#include "object/Clock.h"
#include "ui/GamePause.h"

namespace {

GamePause* installedPause = nullptr;

}  // namespace

GamePause* GamePause::Current() {
    return installedPause;
}

void GamePause::Install(GamePause* pause) {
    installedPause = pause;
}

Popup::Popup(Widget* background_, Widget* header_, bool showWhileHeld_)
    : showWhileHeld(showWhileHeld_), background(background_), header(header_) {}

Popup::~Popup() {
    header = nullptr;
    background = nullptr;
}

void Popup::SetPosition(const int32_t point[2]) {
    const int32_t headerHeight = header ? header->Height() : 0;
    if (header) {
        header->SetPosition(point);
    }
    if (background) {
        const int32_t at[2] = {point[0], point[1] - ((headerHeight - background->Height()) >> 1)};
        background->SetPosition(at);
    }
    // The column is filled from the last child, stepping by each height rounded down to even so
    // that it matches the two halves. With the point's y at 300, a header 40 high and children 21
    // high, y starts at 280, the last child goes to 270 and the one before it to 250.
    int32_t y = point[1] - (headerHeight >> 1);
    for (int32_t i = Count() - 1; i >= 0; --i) {
        Widget* child = At(i);
        const int32_t height = child->Height();
        const int32_t at[2] = {point[0], y - (height >> 1)};
        child->SetPosition(at);
        y -= (height / 2) * 2;
    }
}

int32_t Popup::Width() const {
    return header ? header->Width() : 0;
}

int32_t Popup::Height() const {
    return header ? header->Height() : 0;
}

void Popup::GetExtents(int32_t min[2], int32_t max[2]) const {
    if (header) {
        header->GetExtents(min, max);
    } else {
        Widget::GetExtents(min, max);
    }
}

void Popup::Draw(WidgetRenderer* renderer) {
    if (header) {
        header->Draw(renderer);
    }
    if (background) {
        background->Draw(renderer);
    }
    if (IsShowing()) {
        WidgetContainer::Draw(renderer);
    }
}

bool Popup::HitTest(const int32_t point[2], int32_t margin) const {
    if (header && header->HitTest(point, margin)) {
        return true;
    }
    return IsShowing() && WidgetContainer::HitTest(point, margin);
}

Widget* Popup::FindWidgetAt(const int32_t point[2], bool deep, int32_t margin) {
    if (header) {
        if (Widget* found = header->FindWidgetAt(point, deep, margin)) {
            return found;
        }
    }
    return IsShowing() ? WidgetContainer::FindWidgetAt(point, deep, margin) : nullptr;
}

bool Popup::TouchDown(const TouchPoint* touch, int32_t index, InputDevice*) {
    if (touch && index == 0) {
        // A new gesture: only a press that begins on the pop-up is its own.
        pressed = false;
        // The flag has to be cleared before this test, because HitTest reads it through IsShowing:
        // with showWhileHeld, a press left over would let the hidden children be hit.
        const int32_t start[2] = {touch->startX, touch->startY};
        pressed = HitTest(start, 0);
    }
    return pressed;
}

bool Popup::TouchMove(const TouchPoint*, const int32_t[2], int32_t, InputDevice*) {
    return pressed;
}

bool Popup::TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) {
    if (!pressed) {
        return false;
    }
    if (index != 0 || !touch) {
        return true;
    }
    // The child's release may run an action that drops the last other reference to this pop-up,
    // and its fields are still used below.
    const KeepAlive self(this);
    if (!IsDimmed()) {
        const int32_t now[2] = {touch->x, touch->y};
        // Closed lists still hand the release to the child under it.
        const Ref<Widget> child = WidgetContainer::FindWidgetAt(now, false, 0);
        if (child) {
            child->TouchUp(touch, 0, device);
        }
        const int32_t held = EngineClock()->realTime - touch->pressTime;
        // Travel adds both axes: 4 across and 3 down make 7 and still toggle, 4 and 4 do not. The
        // child's answer is ignored, so a quick tap on a child of an open list also closes the
        // list.
        const int32_t travel = std::abs(touch->x - touch->startX) + std::abs(touch->y - touch->startY);
        if (held <= kTapMilliseconds && travel <= kTapTravel) {
            open = open == 0 ? 1 : 0;
        }
    }
    pressed = false;
    return true;
}

void Popup::CancelHeld(InputDevice* device) {
    pressed = false;
    WidgetContainer::CancelHeld(device);
    if (header) {
        header->CancelHeld(device);
    }
}

void Popup::SetEnabled(bool enabled, bool fromParent) {
    WidgetContainer::SetEnabled(enabled, fromParent);
    if (header) {
        header->SetEnabled(enabled, true);
    }
    if (background) {
        background->SetEnabled(enabled, true);
    }
}

void DialogBox::SetParent(WidgetContainer* container) {
    Widget::SetParent(container);
    // A box moved straight to another container is already pausing. Reading the pause state again
    // would record its own pause as an earlier one, and Close would then leave the game paused.
    if (!container || pausing) {
        return;
    }
    pausing = true;
    GamePause* game = GamePause::Current();
    gameWasPaused = game && game->IsGamePaused();
    if (game && !gameWasPaused) {
        game->SetGamePaused(true);
    }
}

bool DialogBox::TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device) {
    WidgetContainer::TouchDown(touch, index, device);
    return true;
}

bool DialogBox::TouchMove(const TouchPoint* old, const int32_t newPoint[2], int32_t index, InputDevice* device) {
    WidgetContainer::TouchMove(old, newPoint, index, device);
    return true;
}

bool DialogBox::TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) {
    // Closing may drop the last other holder of the dialog box.
    const KeepAlive self(this);
    if (WidgetContainer::TouchUp(touch, index, device)) {
        Close();
    }
    return true;
}

void DialogBox::Close() {
    if (pausing) {
        pausing = false;
        GamePause* game = GamePause::Current();
        if (game && !gameWasPaused) {
            game->SetGamePaused(false);
        }
    }
    // Leaving the container may drop the last reference, yet action is a field of this box and
    // fires afterwards. By then the game has been resumed, if this box paused it, and the box has
    // been taken out.
    const KeepAlive self(this);
    if (WidgetContainer* container = Parent()) {
        container->RemoveWidget(this);
    }
    action.Fire(true);
}
