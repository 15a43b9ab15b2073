/*
 * Keeps an ordered list of the fingers now down and turns each press, move and release into
 * handler calls, tap counts and mouse state. Handle picks the step by event kind; moves and
 * releases find their finger by id, so one with an unknown id reaches no handler. Each step offers
 * the touch first, and what the handlers answer decides whether the mouse button or mouse move is
 * offered too. A finger's index is its place in the list, so it drops when an earlier finger
 * lifts.
 */
#include "backend/platform/BBTouch.h"

#include <cstdlib>

#include "object/Clock.h"

namespace {

// A real time just past the repeat window, so the next press starts a count.
int32_t LongAgo() {
    return EngineClock()->realTime - (BBTouch::kRepeatTime + 1);
}

int32_t Distance(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    // Sum of the axis distances, not a straight line: a finger 5 across and 4 down from its start
    // is 9 away, past the drag distance of 8.
    return std::abs(ax - bx) + std::abs(ay - by);
}

}  // namespace

BBTouch::BBTouch() : lastTapTime(EngineClock()->realTime) {}

BBTouch::~BBTouch() {
    touches.Clear();
}

TouchPoint* BBTouch::Touch(int32_t index) {
    return index >= 0 && index < touches.Count() ? &touches[index] : nullptr;
}

void BBTouch::Handle(const TouchEvent& event) {
    switch (event.kind) {
        case TouchEvent::kPress:
            HandleTouch(event);
            break;
        case TouchEvent::kMove:
            HandleMove(event);
            break;
        case TouchEvent::kRelease:
            HandleRelease(event);
            break;
        default:
            break;
    }
}

void BBTouch::CountTap(int32_t index, int32_t atX, int32_t atY) {
    // A repeat is quick in the player's time: game time stands still while
    // the game is paused or edited, where every near tap would otherwise
    // count on from the last, however long ago it was.
    const int32_t now = EngineClock()->realTime;
    if (index == 0) {
        // Both limits are inclusive: a press 400 after the last still counts on, one at 401 starts
        // again at 1.
        const bool quick = now - lastTapTime <= kRepeatTime;
        const bool near = Distance(atX, atY, lastTapX, lastTapY) <= kRepeatDistance;
        tapCount = quick && near ? tapCount + 1 : 1;
        lastTapX = atX;
        lastTapY = atY;
        lastTapTime = now;
    } else {
        tapCount = 1;
        // A further finger breaks the run, so the first finger's next press counts as 1 too.
        lastTapTime = LongAgo();
    }
}

void BBTouch::HandleTouch(const TouchEvent& event) {
    const int32_t n = touches.Count();
    FingerTouch touch;
    touch.x = touch.startX = event.x;
    touch.y = touch.startY = event.y;
    touch.pressTime = EngineClock()->realTime;
    touch.id = event.id;
    CountTap(n, event.x, event.y);
    touch.taps = tapCount;
    touch.owner = 0;
    touches.Append(touch);
    if (peakTouches < n + 1) {
        peakTouches = n + 1;
        if (n == 0) {
            gestureX = event.x;
            gestureY = event.y;
            flags &= ~kDragged;
        }
    }
    // The touch is looked up afresh for each handler, since an earlier one may have emptied the
    // list; a null then counts as not taken.
    const bool taken = Offer([this, n](InputHandler* handler) {
        TouchPoint* offered = Touch(n);
        return offered && handler->TouchDown(offered, n, this) != 0;
    });
    if (n >= kButtonFingers) {
        return;
    }
    // The pointer goes to the finger before the button goes down, so the press lands where the
    // finger is.
    if (n == 0 && (event.x != x || event.y != y)) {
        Move(event.x - x, event.y - y);
    }
    if (taken) {
        flags = (flags | (1 << n)) & ~(kDragged | kMoved);
    } else {
        SetButton(n, true);
    }
}

void BBTouch::HandleMove(const TouchEvent& event) {
    const int32_t index = FindTouch(event.id);
    if (index < 0) {
        return;
    }
    if (index == 0 && !(flags & kDragged) && Distance(gestureX, gestureY, event.x, event.y) > kDragDistance) {
        flags |= kDragged;
    }
    const bool taken = Offer([this, index, &event](InputHandler* handler) {
        TouchPoint* offered = Touch(index);
        return offered && handler->TouchMove(offered, event.x, event.y, index, this) != 0;
    });
    // Stored only after the offer: handlers see the old position in the touch and the new one in
    // the arguments.
    if (TouchPoint* moved = Touch(index)) {
        moved->x = event.x;
        moved->y = event.y;
    }
    if (index != 0 || (event.x == x && event.y == y)) {
        return;
    }
    previousX = x;
    previousY = y;
    x = event.x;
    y = event.y;
    if (!taken) {
        OfferMouseMove(x, y);
    }
}

void BBTouch::HandleRelease(const TouchEvent& event) {
    const int32_t index = FindTouch(event.id);
    if (index >= 0) {
        const bool taken = Offer([this, index](InputHandler* handler) {
            TouchPoint* offered = Touch(index);
            return offered && handler->TouchUp(offered, index, this) != 0;
        });
        if (index < kButtonFingers) {
            if (flags & kDragged) {
                lastTapTime = LongAgo();
            }
            // The highest button held goes, whichever finger was lifted.
            const int32_t button = IsHeld(2) ? 2 : IsHeld(1) ? 1 : 0;
            // With two fingers down, lifting the first lets button 1 go; the other finger, then at
            // index 0, later lets button 0 go.
            if (taken) {
                flags &= ~((1 << button) | kDragged);
            } else {
                SetButton(button, false);
            }
            // The second finger is about to become the first, so the pointer jumps to it; it is
            // still at index 1 until the removal below.
            if (index == 0 && touches.Count() >= 2) {
                const FingerTouch& staying = touches[1];
                if (staying.x != x || staying.y != y) {
                    Move(staying.x - x, staying.y - y);
                }
            }
        }
        // Checked again because a handler may have cleared the list during the offer.
        if (index < touches.Count()) {
            touches.RemoveAt(index);
        }
    }
    if (touches.IsEmpty()) {
        peakTouches = 0;
    }
}

void BBTouch::CancelAll() {
    TouchScreen::CancelAll();
    touches.Clear();
    peakTouches = 0;
    // A press before the window went is no first tap of a double one.
    lastTapTime = LongAgo();
}

int32_t BBTouch::FindTouch(intptr_t id) const {
    for (int32_t i = touches.Count() - 1; i >= 0; --i) {
        if (touches[i].id == id) {
            return i;
        }
    }
    return -1;
}
