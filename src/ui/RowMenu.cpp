/*
 * Moves a horizontal row of items by an offset, a velocity in pixels per millisecond and a target,
 * where infinity means no target. The touch handlers do not shift items themselves: a drag sets
 * the velocity and clears the target, then Animate steps the motion and PlaceItems turns the
 * offset into item positions. SettleTarget decides at each step whether the row glides freely or
 * is drawn to a place. Layout supplies the row's size, on which the end limits, the centring and
 * the touch band depend.
 */
#include "ui/RowMenu.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Random.h"
#include "core/ScreenSize.h"
#include "render/ScreenPainter.h"
#include "ui/Mouse.h"

namespace {

constexpr float kNoTarget = std::numeric_limits<float>::infinity();

// A plain pointer is one finger.
int32_t TouchesOn(InputDevice* device) {
    TouchScreen* screen = ObjectCast<TouchScreen>(device);
    return screen ? screen->TouchCount() : 1;
}

}  // namespace

RowMenu::RowMenu(bool freeDrag_) : freeDrag(freeDrag_ ? 1 : 0), target(kNoTarget) {}

bool RowMenu::HasTarget() const {
    return !std::isinf(target);
}

void RowMenu::SetScroll(float newOffset, float newVelocity) {
    offset = newOffset;
    velocity = newVelocity;
}

void RowMenu::Layout() {
    MeasureItems(spacing, rowWidth, rowHeight);
}

bool RowMenu::SettleTarget() {
    const int32_t w = ScreenSize.width;
    // Offset 0 shows the row's left end and leftmost its right end: a row of 800 on a screen of
    // 480 may rest from -320 to 0. A row of 300 gets the target 90, whatever it had before.
    const float leftmost = static_cast<float>(w - rowWidth);
    if (rowWidth < w) {
        target = static_cast<float>((w - rowWidth) >> 1);
        return true;
    }
    // This check has to come first, since infinity would pass the test against 0 and be clamped
    // into a real target.
    if (HasTarget()) {
        if (target > 0.0f) {
            target = 0.0f;
        } else if (target < leftmost) {
            target = leftmost;
        }
        return true;
    }
    if (offset > 0.0f) {
        target = 0.0f;
        return true;
    }
    if (offset < leftmost) {
        target = leftmost;
        return true;
    }
    return false;
}

void RowMenu::ClampTarget() {
    SettleTarget();
}

void RowMenu::Animate(int32_t now, int32_t) {
    // The decays and the spring hold only for short steps: from about 70 ms
    // on the spring overshoots by more than it pulls, and a few slow frames
    // (a hitch while something loads) would fling the row out past any
    // pixel. A long pause is taken in steps of a few frames at most.
    int32_t elapsed = now - lastAnimationTime;
    lastAnimationTime = now;
    // A gap of 120 ms runs as steps of 50, 50 and 20.
    while (elapsed > kLongestStep) {
        Step(static_cast<float>(kLongestStep));
        elapsed -= kLongestStep;
    }
    Step(static_cast<float>(elapsed));
    PlaceItems();
}

void RowMenu::Step(float dt) {
    offset += dt * velocity;
    velocity *= 1.0f - 0.001f * dt;
    if (SettleTarget()) {
        const float distance = target - offset;
        if (!spring) {
            offset = target;
            velocity = 0.0f;
        } else {
            velocity *= 1.0f - 0.005f * dt;
            const float pull = distance * 0.002f * dt;
            // The pull adds speed only while the velocity towards the target is below it. For a
            // row at rest 100 short of its target, a 50 ms step gives a pull of 10 and a velocity
            // of 1, so the next such step covers 50.
            if ((pull < 0.0f && velocity > pull) || (pull > 0.0f && velocity < pull)) {
                velocity += 0.1f * pull;
            }
        }
    }
}

void RowMenu::PlaceItems() {
    int32_t at[2] = {PixelOf(offset), position[1] - spacing};
    const int32_t half = spacing >> 1;
    const int32_t rest = spacing - half;
    for (int32_t i = 0; i < ItemCount(); ++i) {
        Widget* item = contents[i].Get();
        int32_t min[2];
        int32_t max[2];
        item->GetExtents(min, max);
        // Extents count from the item's own position, so taking off min puts its left edge half a
        // spacing into its slot. Starting from 0 with spacing 6 and extents of -20 to 20, the
        // first two items land at 23 and 69, each slot being 46 wide.
        at[0] += half - min[0];
        item->SetPosition(at);
        at[0] += max[0] + rest;
    }
}

void RowMenu::Open(bool silent) {
    Menu::Open(silent);
    const int32_t w = ScreenSize.width;
    // A row resting without a target takes its present offset as one, so that it slides back to
    // where it stood. After SettleTarget the target is finite on every path, which base relies on.
    if (!HasTarget() && rowWidth >= w && offset <= 0.0f && offset >= static_cast<float>(w - rowWidth)) {
        target = offset;
    }
    SettleTarget();
    const float base = target;
    const float side = static_cast<float>(w / 3);
    offset = (RandomNext() & 1) ? base + side : base - side;
}

void RowMenu::ScrollTo(float item, int32_t align, bool animate) {
    const float w = static_cast<float>(ScreenSize.width);
    // The sum walks the same slots as PlaceItems, less the screen point to be met. With the slots
    // of 46 described there, item 1 at align 0 gives 69 and so a target of -69. Nothing is limited
    // to the row's ends here; the next Step does that through SettleTarget.
    float s = align == 0 ? 0.0f : align == 2 ? -w / 2.0f : -w;
    const int32_t half = spacing >> 1;
    for (int32_t i = 0; i < ItemCount(); ++i) {
        int32_t min[2];
        int32_t max[2];
        contents[i]->GetExtents(min, max);
        s -= static_cast<float>(min[0] - half);
        if (item < 1.0f) {
            s += static_cast<float>(max[0]) * item;
            break;
        }
        s += static_cast<float>(spacing - half + max[0]);
        item -= 1.0f;
    }
    target = -s;
    if (!animate) {
        offset = -s;
    }
}

float RowMenu::ScrollPosition() const {
    // Whole slots are taken off x until it falls within one: slots of 46 and a target of -69 give
    // 1 + 23 / 46 = 1.5.
    float x = HasTarget() ? -target : -offset;
    int32_t count = 0;
    for (int32_t i = 0; i < ItemCount(); ++i) {
        const float slot = static_cast<float>(contents[i]->Width() + spacing);
        if (slot >= x) {
            return static_cast<float>(count) + x / slot;
        }
        x -= slot;
        ++count;
    }
    return static_cast<float>(ItemCount());
}

bool RowMenu::TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device) {
    if (index == 0) {
        offsetAtPress = offset;
    }
    return WidgetContainer::TouchDown(touch, index, device);
}

bool RowMenu::TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) {
    // A release after a sideways drag is no click.
    if (std::abs(touch->x - touch->startX) > 7) {
        return false;
    }
    return WidgetContainer::TouchUp(touch, index, device);
}

bool RowMenu::TouchMove(const TouchPoint* old, const int32_t newPoint[2], int32_t index, InputDevice* device) {
    const int32_t bandTop = position[1] - (rowHeight >> 1);
    if (!freeDrag) {
        const TouchPoint* first = FirstTouch(old, device);
        if (first->startY < bandTop || first->startY > position[1] + (rowHeight >> 1)) {
            return false;
        }
    }
    if (index != 0) {
        return true;
    }
    velocity = DragSpeed(old, newPoint);
    target = kNoTarget;
    if (freeDrag) {
        return true;
    }
    // The pull-out: one finger leaving the band upwards more steeply than
    // sideways.
    if (TouchesOn(device) != 1 || newPoint[1] >= bandTop ||
        std::abs(newPoint[0] - old->startX) >= std::abs(newPoint[1] - old->startY)) {
        return true;
    }
    // The finger is already above the band, so the item is looked up at its present x but at the
    // height where the press began.
    const int32_t under[2] = {newPoint[0], old->startY};
    Widget* item = FindWidgetAt(under, false, 0);
    if (!item) {
        return true;
    }
    // The owner takes the item from here (every move that pulls tells it
    // again); the row goes back to where it stood at the press.
    const KeepAlive self(this);
    pullAction.extra = reinterpret_cast<intptr_t>(item);
    pullAction.Fire(false);
    velocity = 0.0f;
    target = offsetAtPress;
    return true;
}

void RowMenu::CancelHeld(InputDevice* device) {
    velocity = 0.0f;
    Menu::CancelHeld(device);
}

void RowMenu::Draw(WidgetRenderer* renderer) {
    if (bandColour != 0) {
        if (ScreenPainter* painter = ScreenPainter::Current()) {
            painter->FillRect(0, position[1] - (rowHeight >> 1), ScreenSize.width, rowHeight, bandColour);
        }
    }
    Menu::Draw(renderer);
}
