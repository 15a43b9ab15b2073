#pragma once

#include <cstdint>

#include "ui/WidgetContainer.h"

// Children that act as the parts of one control: a release a part takes
// also fires the compound's own action. Presses, movements and drawing are
// the container's. Built by code; it reports the container's class.
class CompoundWidget : public WidgetContainer {
public:
    CompoundWidget() = default;
    ~CompoundWidget() override = default;

    using WidgetContainer::TouchUp;
    // Any part, the last first.
    bool HitTest(const int32_t point[2], int32_t margin) const override;
    // Offered to the parts from the last; when one takes it the compound's
    // action fires after the part's.
    bool TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) override;
};

// Shows one child at a time, every child at the switch's position; a tap
// steps to the next child and fires its action. Built by code; it reports
// the container's class.
class SwitchWidget : public WidgetContainer {
public:
    SwitchWidget() = default;
    ~SwitchWidget() override = default;

    using WidgetContainer::TouchUp;
    // The first child added becomes the current one.
    bool AddWidget(const Ref<Widget>& widget) override;
    // When the current index falls off the end, the new last child becomes
    // current.
    void RemoveWidget(Widget* widget) override;
    void RemoveAll() override;
    // Moves every child by the offset, then puts the current one exactly at
    // the point.
    void SetPosition(const int32_t point[2]) override;
    void Draw(WidgetRenderer* renderer) override;
    bool HitTest(const int32_t point[2], int32_t margin) const override;
    // A tap by any finger, begun and ended on the current child, steps to
    // the next child and fires its action. The children are not asked.
    bool TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) override;

    // Shows the child at the index (-1 for none), firing its action when
    // asked. Any other index does nothing.
    void SetCurrent(int32_t index, bool fire);
    int32_t Current() const { return current; }

private:
    // Puts the current child at the switch's position and fires it when
    // asked.
    void ShowCurrent(bool fire);

    int32_t current = -1;
};
