#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Vector.h"
#include "ui/Widget.h"

class Font;
class TouchScreen;

// A stretch of time shown as a horizontal ruler: a view window in
// milliseconds with ticks and second labels, the active range from start to
// end shaded, and a cursor. One finger drags the cursor or the end marker,
// or flings the ruler sideways (it coasts on, slowing, as it is drawn); two
// fingers pinch to zoom, keeping the times under them. The position is the
// rectangle's top-left corner; its size is the owner's to set.
class Timeline : public Widget {
public:
    // Drag modes.
    static constexpr int32_t kNoDrag = 0;
    static constexpr int32_t kDragCursor = 2;
    static constexpr int32_t kDragEnd = 3;
    // Snap modes: none; SetTime and SetEnd may snap; the dragged cursor
    // snaps as well.
    static constexpr int32_t kNoSnap = 0;
    static constexpr int32_t kSnapWhileDragged = 2;
    // The narrowest view: a label interval is always above 0 for it.
    static constexpr int32_t kMinimumSpan = 5;

    // The font labels the ruler (not counted; none: no labels).
    explicit Timeline(Font* font);
    ~Timeline() override;

    using Widget::TouchDown;
    using Widget::TouchMove;
    using Widget::TouchUp;

    // The rectangle from the position, of the owner's width and height.
    void GetExtents(int32_t min[2], int32_t max[2]) const override;
    // Scrolls, then shades the range and draws the ticks, the cursor (and
    // the end marker while it is dragged); the labels follow in the font's
    // text pass.
    void Draw(WidgetRenderer* renderer) override;
    // The labels at the ticks and the cursor's time; sets the snap step to
    // a quarter of the label interval.
    void DrawText(Font* textFont) override;
    // Taken when the first finger began on the ruler. The first finger
    // within 20 pixels of the cursor drags it, else of the end marker the
    // end; a second finger starts a pinch from the view as it stands.
    bool TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    bool TouchMove(const TouchPoint* old, const int32_t point[2], int32_t index, InputDevice* device) override;
    // Ends a drag, snapping a dragged cursor.
    bool TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    // A drag ends where it stands, unsnapped, and a flung view stops.
    void CancelHeld(InputDevice* device) override;
    // Scrolling restarts from now; unless silent the menus' opening sound
    // plays at a random pitch.
    void Open(bool silent) override;

    // The cursor, snapped when asked and the snap mode allows, held within
    // the active range.
    virtual void SetTime(int32_t milliseconds, bool snap);
    // The end, snapped whenever the snap mode allows, not before the start;
    // a cursor beyond it is pulled back to it.
    virtual void SetEnd(int32_t milliseconds);
    // Moves the view by the scroll speed for the real time passed since the
    // last step, and slows the speed by a thousandth per millisecond.
    void Scroll();

    // The label interval for a view of span ms: the smallest of 1000, 2000,
    // 4000, ... or 500, 250, 125, 62, ... that is at least a fifth of the
    // span.
    static int32_t LabelInterval(int32_t span);

    int32_t ViewStart() const { return viewStart; }
    int32_t ViewEnd() const { return viewEnd; }
    int32_t Cursor() const { return cursor; }
    int32_t Start() const { return start; }
    int32_t End() const { return end; }
    int32_t DragMode() const { return dragMode; }
    int32_t SnapStep() const { return snapStep; }
    float ScrollSpeed() const { return scrollSpeed; }
    Font* GetFont() const { return font; }
    // The scratch array of line points, refilled every frame.
    const Array<Vector>& Points() const { return points; }
    // The view window; a window narrower than kMinimumSpan is refused.
    bool SetView(int32_t first, int32_t last);

    int32_t snapMode = kSnapWhileDragged;
    // The rectangle's size in pixels.
    int32_t width = 0;
    int32_t height = 0;

protected:
    // The pixel offset from the left edge of a time in the view.
    int32_t OffsetOf(int32_t milliseconds) const;
    // The vertical line at a time, from y0 to y1, appended to the points.
    void AddLine(int32_t milliseconds, int32_t y0, int32_t y1);
    // Draws the points as lines in screen pixels and empties them.
    void FlushLines(uint32_t colour);
    // A label centred at a pixel offset.
    void QueueLabel(Font* textFont, int32_t milliseconds, int32_t offset, int32_t y, uint32_t colour) const;
    // The time under a pixel offset from the left edge.
    int32_t TimeAt(int32_t offset) const;
    // The first finger's record as the device holds it, else the one handed.
    static const TouchPoint* FirstTouch(const TouchPoint* handed, InputDevice* device);
    bool StartsOnRuler(const TouchPoint* touch) const;
    static int32_t Now();

    int32_t viewStart = -500;
    int32_t viewEnd = 4500;
    int32_t snapStep = 0;
    int32_t dragStart = 0;
    int32_t savedView[2] = {0, 0};
    float scrollSpeed = 0.0f;
    int32_t cursor = 0;
    int32_t start = 0;
    int32_t end = 3000;
    Array<Vector> points;
    Font* font;
    int32_t lastAnimationTime;
    int32_t dragMode = kNoDrag;

private:
    // Rewrites the view so that the times under the two fingers when the
    // pinch began stay under them; a view narrower than kMinimumSpan, or
    // two fingers at one x, change nothing.
    void Pinch(TouchScreen* screen, const int32_t point[2], int32_t index);
};
