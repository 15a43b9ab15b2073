#pragma once

#include <cstdint>

#include "ui/Menu.h"
#include "ui/Widget.h"

// The menu that lays its items out as one horizontal row scrolling sideways:
// a drag moves it, it glides on when the finger lifts, a spring pulls its ends
// back inside the screen, and a row narrower than the screen is centred. A
// release clicks only when the finger has not drifted sideways. Without free
// drag only touches that began on the row's band scroll it, and an item can
// be pulled up out of the row: the pull action fires with the item in its
// extra word, again at every further move that pulls, and the row springs
// back to where it stood at the press.
class RowMenu : public Menu {
public:
    explicit RowMenu(bool freeDrag);

    using Widget::TouchDown;
    using Widget::TouchMove;
    using Widget::TouchUp;
    // The band behind the row, then the menu.
    void Draw(WidgetRenderer* renderer) override;
    bool TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    bool TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    bool TouchMove(const TouchPoint* old, const int32_t newPoint[2], int32_t index, InputDevice* device) override;
    // The glide a drag set going stops where the row stands (the spring
    // still brings its ends back); then the items hear it.
    void CancelHeld(InputDevice* device) override;
    // Starts a third of the screen to one side of its settled place.
    void Open(bool silent) override;
    // Moves the row by the time since its last step (a long pause in
    // steps of at most kLongestStep) and places the items.
    void Animate(int32_t now, int32_t last) override;
    // Measures the row.
    void Layout() override;

    // Aims a point of the (fractional) item at the screen's left edge (align
    // 0), centre (2) or right edge (any other); without animate the row
    // jumps there.
    void ScrollTo(float item, int32_t align, bool animate);
    // Short rows centred; a target kept within the row's ends; without one,
    // an offset beyond an end aims at that end.
    void ClampTarget();
    // The (fractional) item at the screen's left edge, by the target.
    float ScrollPosition() const;

    bool HasTarget() const;
    float Offset() const { return offset; }
    float Target() const { return target; }
    float Velocity() const { return velocity; }
    int32_t RowWidth() const { return rowWidth; }
    int32_t RowHeight() const { return rowHeight; }
    void SetScroll(float newOffset, float newVelocity);

    int32_t freeDrag;
    // In the fill's red, green, blue, alpha order; 0 draws no band.
    uint32_t bandColour = 0xFFFFFF88u;
    // Set, the row eases towards its target; clear, it jumps there.
    int32_t spring = 1;
    int32_t spacing = 6;
    // Fired when an item is pulled out, the item in its extra word; no target
    // until the owner binds one.
    WidgetAction pullAction;
    // Milliseconds of the longest step the row's motion takes at once.
    static constexpr int32_t kLongestStep = 50;

private:
    // The motion over dt milliseconds: the glide, its decay and the spring
    // towards the target.
    void Step(float dt);
    // The target rule; true when there is a target to move towards.
    bool SettleTarget();
    void PlaceItems();

    int32_t rowWidth = 0;
    int32_t rowHeight = 0;
    float offset = 0.0f;
    float target;
    float offsetAtPress = 0.0f;
    float velocity = 0.0f;
};
