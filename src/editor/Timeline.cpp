/*
 * Draws a ruler of time and turns touches on it into cursor moves, end moves, scrolling and
 * zooming. All of it goes through the view window: OffsetOf maps a time to a pixel and TimeAt maps
 * a pixel back. TouchDown picks what a finger holds, TouchMove carries it on, and TouchUp or
 * CancelHeld lets go. A fling only sets scrollSpeed, and the view then moves when Draw calls
 * Scroll. DrawText sets the snap step that SetTime and SetEnd use, so nothing snaps until the
 * labels have been drawn once.
 */
#include "editor/Timeline.h"

#include <climits>

#include "audio/Sound.h"
#include "core/Random.h"
#include "core/String.h"
#include "object/Clock.h"
#include "render/Font.h"
#include "render/ScreenPainter.h"
#include "ui/Label.h"
#include "ui/Menu.h"
#include "ui/Mouse.h"
#include "ui/WidgetRenderer.h"

namespace {

// DrawLines and DrawArrow in screen pixels.
constexpr int32_t kScreenSpace = 16;
constexpr float kLineWidth = 2.0f;
// Half the width of the window in which a touch takes the cursor or the end.
constexpr int32_t kGrab = 20;
constexpr float kMaxSpeed = 20.0f;
// Scroll speed (view ms per real ms) per pixel per second of a fling,
// per ms of view per pixel.
constexpr float kFling = 0.00065f;

// Fills and lines 0xRRGGBBAA; the cursor's line and the labels 0xAARRGGBB.
constexpr uint32_t kOutsideFill = 0x66666688u;
constexpr uint32_t kRangeFill = 0xFFFF4488u;
constexpr uint32_t kTickColour = 0x000000AAu;
constexpr uint32_t kCursorColour = 0xFFFF0044u;
constexpr uint32_t kDraggedColour = 0xFFFFFF66u;
constexpr uint32_t kLabelColour = 0xFFFFFFFFu;
constexpr uint32_t kCursorLabelColour = 0xFFFF8888u;

// Where a tick starts, as a fraction of the height from the top: whole
// seconds longest, half seconds shorter, the rest short.
float TickTop(int64_t milliseconds) {
    const int64_t rest = milliseconds % 1000;
    return rest == 0 ? 0.33f : rest == 500 ? 0.66f : 0.75f;
}

int64_t FirstTick(int32_t viewStart, int32_t interval) {
    // Division cuts toward zero, so a positive start may land before the view and is moved up:
    // 1200 with interval 1000 gives 1000, then 2000. A start of -1500 gives -1000, which is
    // already inside.
    int64_t first = int64_t(viewStart) / interval * interval;
    if (first < viewStart) {
        first += interval;
    }
    return first;
}

int32_t Clamp(int64_t value) {
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int32_t>(value);
}

}  // namespace

Timeline::Timeline(Font* font_) : font(font_), lastAnimationTime(Now()) {}

Timeline::~Timeline() = default;

int32_t Timeline::Now() {
    return EngineClock()->realTime;
}

void Timeline::GetExtents(int32_t min[2], int32_t max[2]) const {
    min[0] = 0;
    min[1] = 0;
    max[0] = width;
    max[1] = height;
}

int32_t Timeline::LabelInterval(int32_t span) {
    // A span of 12000 gives c = 2400 and doubles 1000 up to 4000. A span of 1000 gives c = 200,
    // halves down to 125 and steps back to 250. A span below 5 would give 0, which FirstTick
    // cannot divide by, and this is why SetView refuses such spans.
    const int32_t c = span / 5;
    int32_t d = 1000;
    if (c >= 1000) {
        // The bound on d keeps the shift from overflowing.
        while (d < c && d <= INT_MAX / 2) {
            d <<= 1;
        }
        return d;
    }
    while (c < d) {
        d >>= 1;
    }
    if (c > d) {
        d <<= 1;
    }
    return d;
}

bool Timeline::SetView(int32_t first, int32_t last) {
    if (int64_t(last) - first < kMinimumSpan) {
        return false;
    }
    viewStart = first;
    viewEnd = last;
    return true;
}

// With width 1000 and the view from -500 to 4500, time 1000 lies at pixel 300. Times outside the
// view give offsets below 0 or above the width, so callers must clip.
int32_t Timeline::OffsetOf(int32_t milliseconds) const {
    const float k = static_cast<float>(width) / static_cast<float>(int64_t(viewEnd) - viewStart);
    return static_cast<int32_t>(static_cast<float>(int64_t(milliseconds) - viewStart) * k);
}

// The inverse of OffsetOf; the width must not be 0.
int32_t Timeline::TimeAt(int32_t offset) const {
    return Clamp(viewStart + (int64_t(viewEnd) - viewStart) * offset / width);
}

void Timeline::Scroll() {
    const int32_t now = Now();
    if (now == lastAnimationTime) {
        return;
    }
    // At speed 2, a step of 16 ms moves the view by 32 ms and leaves a speed of 1.968. Both ends
    // move by the same whole number, so the span does not drift.
    const int32_t dt = now - lastAnimationTime;
    lastAnimationTime = now;
    const int32_t offset = static_cast<int32_t>(static_cast<float>(dt) * scrollSpeed);
    scrollSpeed *= 1.0f - 0.001f * static_cast<float>(dt);
    viewStart += offset;
    viewEnd += offset;
}

void Timeline::AddLine(int32_t milliseconds, int32_t y0, int32_t y1) {
    const float px = static_cast<float>(X() + OffsetOf(milliseconds));
    points.Append({px, static_cast<float>(y0), 0.0f});
    points.Append({px, static_cast<float>(y1), 0.0f});
}

void Timeline::FlushLines(uint32_t colour) {
    ScreenPainter* painter = ScreenPainter::Current();
    if (painter && points.Count() > 0) {
        painter->DrawLines(points.Data(), points.Count(), colour, kScreenSpace, kLineWidth);
    }
    // Emptied, not freed: the next frame fills the same buffer.
    points.Resize(0);
}

void Timeline::Draw(WidgetRenderer* renderer) {
    // Scrolling comes first so that the fills, ticks and cursor below share one view; it also runs
    // when there is no painter.
    Scroll();
    ScreenPainter* painter = ScreenPainter::Current();
    if (!painter) {
        return;
    }
    const int32_t x = X();
    const int32_t y = Y();
    const int32_t w = width;
    const int32_t h = height;
    int32_t xs = OffsetOf(start);
    int32_t xe = OffsetOf(end);
    // Clamping makes the three fills meet without overlapping. With width 1000, the view from -500
    // to 4500 and the range 0 to 3000, they cover 0 to 100, 100 to 700 and 700 to 1000.
    xs = xs < 0 ? 0 : xs > w ? w : xs;
    xe = xe < 0 ? 0 : xe > w ? w : xe;
    if (xs > 0) {
        painter->FillRect(x, y, xs, h, kOutsideFill);
    }
    if (xs < w && xe > 0) {
        painter->FillRect(x + xs, y, (xe < w ? xe : w) - xs, h, kRangeFill);
    }
    if (xe < w) {
        painter->FillRect(x + xe, y, w - xe, h, kOutsideFill);
    }

    const int32_t interval = LabelInterval(viewEnd - viewStart);
    for (int64_t t = FirstTick(viewStart, interval); t < viewEnd; t += interval) {
        AddLine(static_cast<int32_t>(t), y + h, y + static_cast<int32_t>(static_cast<float>(h) * TickTop(t)));
    }
    FlushLines(kTickColour);

    const int32_t cursorOffset = OffsetOf(cursor);
    if (cursorOffset >= 0 && cursorOffset <= w) {
        const float cx = static_cast<float>(x + cursorOffset);
        const uint32_t colour = dragMode == kDragCursor ? kDraggedColour : kCursorColour;
        painter->DrawArrow({cx, float(y), 0.0f}, {cx, float(y + h), 0.0f}, colour, colour, kScreenSpace, kLineWidth,
                           0);
    }
    if (dragMode == kDragEnd) {
        const int32_t endOffset = OffsetOf(end);
        if (endOffset >= 0 && endOffset <= w) {
            const float ex = static_cast<float>(x + endOffset);
            painter->DrawArrow({ex, float(y), 0.0f}, {ex, float(y + h), 0.0f}, kDraggedColour, kDraggedColour,
                               kScreenSpace, kLineWidth, 0);
        }
    }
    if (renderer && font) {
        renderer->QueueText(font, this);
    }
}

void Timeline::QueueLabel(Font* textFont, int32_t milliseconds, int32_t offset, int32_t y, uint32_t colour) const {
    const String text = String::FromReal(static_cast<float>(milliseconds) * 0.001f, 3);
    const int32_t textWidth = Label::TextWidth(*textFont, text.Text(), text.Length());
    textFont->QueueText(text.Text(), X() + offset - textWidth / 2, y, colour);
}

void Timeline::DrawText(Font* textFont) {
    if (!textFont || textFont != font) {
        return;
    }
    const int32_t y = Y();
    const int32_t h = height;
    const int32_t lineHeight = textFont->lineHeight;
    const int32_t interval = LabelInterval(viewEnd - viewStart);
    // A 5000 ms view has labels 1000 apart and so a step of 250. The step follows the zoom, and a
    // step of 0 turns snapping off.
    snapStep = interval >> 2;
    const int32_t labelY = y + h - lineHeight - (lineHeight >> 2);
    for (int64_t t = FirstTick(viewStart, interval); t < viewEnd; t += interval) {
        const int32_t time = static_cast<int32_t>(t);
        QueueLabel(textFont, time, OffsetOf(time), labelY, kLabelColour);
    }
    if (viewStart <= cursor && cursor <= viewEnd) {
        QueueLabel(textFont, cursor, OffsetOf(cursor), y + ((h - lineHeight) >> 1), kCursorLabelColour);
    }
}

const TouchPoint* Timeline::FirstTouch(const TouchPoint* handed, InputDevice* device) {
    TouchScreen* screen = ObjectCast<TouchScreen>(device);
    if (screen && screen->TouchCount() > 0) {
        if (const TouchPoint* first = screen->Touch(0)) {
            return first;
        }
    }
    return handed;
}

// Tests where the touch began, not where it is, so a finger that slides off the ruler keeps its
// hold.
bool Timeline::StartsOnRuler(const TouchPoint* touch) const {
    const int32_t at[2] = {touch->startX, touch->startY};
    return HitTest(at, 0);
}

bool Timeline::TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device) {
    if (!StartsOnRuler(FirstTouch(touch, device))) {
        return false;
    }
    if (index > 0) {
        // The pinch measures from where the first finger is now.
        TouchScreen* screen = ObjectCast<TouchScreen>(device);
        if (TouchPoint* first = screen ? screen->Touch(0) : nullptr) {
            first->startX = first->x;
            first->startY = first->y;
        }
        savedView[0] = viewStart;
        savedView[1] = viewEnd;
        return true;
    }
    const int32_t offset = touch->x - X();
    const int32_t t1 = TimeAt(offset - kGrab);
    const int32_t t2 = TimeAt(offset + kGrab);
    // At 5 ms per pixel the window reaches 100 ms to either side of the touch. The cursor is
    // tested first, so it wins when the end marker is also in reach; with neither in reach no drag
    // starts and moving the finger flings the view.
    if (t1 <= cursor && cursor < t2) {
        dragMode = kDragCursor;
        dragStart = cursor;
    } else if (t1 <= end && end < t2) {
        dragMode = kDragEnd;
        dragStart = end;
    }
    return true;
}

bool Timeline::TouchMove(const TouchPoint* old, const int32_t point[2], int32_t index, InputDevice* device) {
    if (width <= 0) {
        return false;
    }
    const int64_t span = int64_t(viewEnd) - viewStart;
    if (dragMode != kNoDrag) {
        if (index != 0) {
            return true;
        }
        // Measured from the press rather than from the last move, so rounding does not add up: at
        // 5 ms per pixel, 50 pixels to the right of the press turn 1000 into 1250.
        const int32_t v = Clamp((int64_t(point[0]) - old->startX) * span / width + dragStart);
        if (dragMode == kDragCursor) {
            SetTime(v, snapMode == kSnapWhileDragged);
        } else if (dragMode == kDragEnd) {
            SetEnd(v);
        }
        return true;
    }
    if (!StartsOnRuler(FirstTouch(old, device))) {
        return false;
    }
    TouchScreen* screen = ObjectCast<TouchScreen>(device);
    const int32_t touches = screen ? screen->TouchCount() : 1;
    if (touches < 2) {
        if (!StartsOnRuler(old)) {
            return false;
        }
        const float perSecond = EngineClock()->stepsPerSecond;
        // Moving the finger left scrolls to later times. 10 pixels in one move at 60 steps per
        // second, with 5 ms per pixel, give 10 * 60 * 5 * 0.00065 = 1.95.
        float speed = static_cast<float>(old->x - point[0]) * perSecond * static_cast<float>(span) /
                      static_cast<float>(width) * kFling;
        speed = speed > kMaxSpeed ? kMaxSpeed : speed < -kMaxSpeed ? -kMaxSpeed : speed;
        scrollSpeed = speed;
        return true;
    }
    Pinch(screen, point, index);
    return true;
}

void Timeline::Pinch(TouchScreen* screen, const int32_t point[2], int32_t index) {
    const TouchPoint* first = screen->Touch(0);
    const TouchPoint* second = screen->Touch(1);
    if (!first || !second) {
        return;
    }
    const int32_t x = X();
    const int64_t savedSpan = int64_t(savedView[1]) - savedView[0];
    // The times under the two fingers when the pinch began.
    const int64_t a = savedView[0] + (int64_t(first->startX) - x) * savedSpan / width;
    const int64_t b = savedView[0] + (int64_t(second->startX) - x) * savedSpan / width;
    // The moving finger's place comes from point, the other one's from its record.
    const int64_t x0 = int64_t(index == 0 ? point[0] : first->x) - x;
    const int64_t x1 = int64_t(index == 1 ? point[0] : second->x) - x;
    if (x0 == x1) {
        // Fingers at one x hold no span between them.
        return;
    }
    // Solves for the view that shows a at x0 and b at x1. With a = 1000, b = 2000, width 1000 and
    // fingers now at 200 and 600, the view becomes 500 to 3000, at 2.5 ms per pixel.
    const int64_t first64 = a + x0 * (b - a) / (x0 - x1);
    const int64_t last64 = first64 + int64_t(width) * (b - a) / (x1 - x0);
    // Fingers that have crossed give a negative span, which fails here and leaves the view as it
    // was.
    if (last64 - first64 >= kMinimumSpan && first64 >= INT_MIN && last64 <= INT_MAX) {
        SetView(static_cast<int32_t>(first64), static_cast<int32_t>(last64));
    }
}

bool Timeline::TouchUp(const TouchPoint* touch, int32_t, InputDevice* device) {
    if (!StartsOnRuler(FirstTouch(touch, device))) {
        return false;
    }
    // Covers snap modes that leave the cursor free during the drag. The end needs no such step,
    // since SetEnd has snapped it on the way.
    if (dragMode == kDragCursor && snapMode != kNoSnap) {
        SetTime(cursor, true);
    }
    dragMode = kNoDrag;
    return true;
}

void Timeline::CancelHeld(InputDevice*) {
    dragMode = kNoDrag;
    scrollSpeed = 0.0f;
}

void Timeline::Open(bool silent) {
    // One millisecond back, so that the next Scroll does not count the time before opening.
    lastAnimationTime = Now() - 1;
    if (silent) {
        return;
    }
    if (Sound* sound = Menu::OpenSound()) {
        const float pitch = 0.8f + 0.2f * RandomReal();
        sound->SetPitch(pitch, pitch);
        sound->Play();
    }
}

void Timeline::SetTime(int32_t milliseconds, bool snap) {
    int64_t ms = milliseconds;
    if (snap && snapMode != kNoSnap && snapStep != 0) {
        // Rounds to the nearest step: with 250, 1100 becomes 1000 and 1130 becomes 1250. The range
        // is applied afterwards, so a cursor held at the start or end may lie off the grid.
        ms = int64_t(snapStep) * ((ms + (snapStep >> 1)) / snapStep);
    }
    ms = ms < end ? ms : end;
    cursor = static_cast<int32_t>(ms > start ? ms : start);
}

void Timeline::SetEnd(int32_t milliseconds) {
    int64_t ms = milliseconds;
    if (snapMode != kNoSnap && snapStep != 0) {
        ms = int64_t(snapStep) * ((ms + (snapStep >> 1)) / snapStep);
    }
    end = Clamp(ms > start ? ms : start);
    // The new end must be stored before this call, because SetTime limits the cursor by it.
    if (end < cursor) {
        SetTime(end, true);
    }
}
