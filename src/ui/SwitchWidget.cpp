/*
 * Gives two containers their own handling of a release. One offers it to its parts and follows the
 * action of the part that takes it with its own; the other shows only the child at current and
 * steps that index on a tap. An index of -1 means that nothing is shown, and drawing, hit tests
 * and placing check for it before they reach for a child.
 */
#include "ui/SwitchWidget.h"

bool CompoundWidget::HitTest(const int32_t point[2], int32_t margin) const {
    for (int32_t i = Count() - 1; i >= 0; --i) {
        if (At(i)->HitTest(point, margin)) {
            return true;
        }
    }
    return false;
}

bool CompoundWidget::TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) {
    const KeepAlive self(this);
    for (int32_t i = Count() - 1; i >= 0; --i) {
        // A part may remove siblings while it handles a release, even one it declines. If five
        // parts shrink to two at index 4, indices 3 and 2 are skipped and the walk resumes at 1.
        if (i >= Count()) {
            continue;
        }
        const Ref<Widget> part = At(i);
        if (part->TouchUp(touch, index, device)) {
            action.Fire(false);
            return true;
        }
    }
    return false;
}

bool SwitchWidget::AddWidget(const Ref<Widget>& widget) {
    const bool added = WidgetContainer::AddWidget(widget);
    if (added && Count() == 1) {
        current = 0;
        ShowCurrent(false);
    }
    return added;
}

void SwitchWidget::RemoveWidget(Widget* widget) {
    WidgetContainer::RemoveWidget(widget);
    if (current < Count()) {
        return;
    }
    // Removing the only child makes this -1, the empty state, and ShowCurrent then does nothing.
    current = Count() - 1;
    ShowCurrent(false);
}

void SwitchWidget::RemoveAll() {
    WidgetContainer::RemoveAll();
    current = -1;
}

void SwitchWidget::SetPosition(const int32_t point[2]) {
    WidgetContainer::SetPosition(point);
    ShowCurrent(false);
}

void SwitchWidget::Draw(WidgetRenderer* renderer) {
    if (current >= 0) {
        At(current)->Draw(renderer);
    }
}

bool SwitchWidget::HitTest(const int32_t point[2], int32_t margin) const {
    return current >= 0 && At(current)->HitTest(point, margin);
}

bool SwitchWidget::TouchUp(const TouchPoint* touch, int32_t, InputDevice*) {
    if (!touch) {
        return false;
    }
    const int32_t now[2] = {touch->x, touch->y};
    const int32_t start[2] = {touch->startX, touch->startY};
    if (!HitTest(now, 0) || !HitTest(start, 0)) {
        return false;
    }
    const KeepAlive self(this);
    // Count cannot be 0 here, since HitTest passes only with a current child. With three children,
    // 2 is followed by 0.
    current = (current + 1) % Count();
    ShowCurrent(true);
    return true;
}

void SwitchWidget::SetCurrent(int32_t index, bool fire) {
    // An index naming no child would leave the switch showing nothing it
    // holds and break every later step.
    if (index < -1 || index >= Count()) {
        return;
    }
    current = index;
    ShowCurrent(fire);
}

void SwitchWidget::ShowCurrent(bool fire) {
    if (current < 0) {
        return;
    }
    const Ref<Widget> shown = At(current);
    shown->SetPosition(position);
    if (fire) {
        shown->Action().Fire(false);
    }
}
