/*
 * Scrolls a row of items by a position counted in items and a velocity in pixels per millisecond.
 * TouchMove only sets the velocity and flags; Animate then moves the position, picks the nearest
 * item, applies the spring and has PlaceAround position the items. Layout must have measured the
 * items first, since placing and touch tests read the album's height, and Open sets the time the
 * first step counts from. The list can change between steps, so Animate clamps the selection and
 * SelectedItem checks it.
 */
#include "ui/WidgetAlbum.h"

#include "core/Random.h"
#include "core/RefCounter.h"
#include "core/ScreenSize.h"
#include "render/ScreenPainter.h"

namespace {

// Vertically centred in the band of that height from the top down.
int32_t CentredY(int32_t top, int32_t bandHeight, const int32_t min[2], const int32_t max[2]) {
    // Extents are relative to the item's position, so min is subtracted at the end. With top 0, a
    // band of 100 and extents -10 to 30, the result is 30 + 10 = 40, and the item covers 30 to 70.
    return top + ((bandHeight + min[1] - max[1]) >> 1) - min[1];
}

}  // namespace

WidgetAlbum::WidgetAlbum(bool freeDrag_, int32_t spacing_) : freeDrag(freeDrag_ ? 1 : 0), spacing(spacing_) {}

// The selection is not touched here; the next Animate derives it from the new position.
void WidgetAlbum::SetScroll(float newPosition, float newVelocity) {
    scroll = newPosition;
    velocity = newVelocity;
}

// The index is not checked, so callers clamp it first.
int32_t WidgetAlbum::SlotOf(int32_t item) const {
    return contents[item]->Width() + spacing;
}

Widget* WidgetAlbum::SelectedItem() const {
    return selected >= 0 && selected < ItemCount() ? contents[selected].Get() : nullptr;
}

void WidgetAlbum::GetExtents(int32_t min[2], int32_t max[2]) const {
    min[0] = 0;
    min[1] = 0;
    max[0] = ScreenSize.width;
    max[1] = albumHeight;
}

void WidgetAlbum::Layout() {
    // No gap before the first item.
    MeasureItems(spacing, albumWidth, albumHeight);
    albumWidth -= spacing;
}

void WidgetAlbum::Animate(int32_t now, int32_t) {
    const int32_t n = ItemCount();
    if (n == 0) {
        return;
    }
    // Items added after an empty album opened, or removed since, leave the
    // selection outside the list: the nearest item stands in.
    if (selected < 0) {
        // This must happen before SlotOf reads the selected entry below.
        selected = 0;
    } else if (selected >= n) {
        selected = n - 1;
    }
    const float dt = static_cast<float>(now - lastAnimationTime);
    lastAnimationTime = now;
    // Dividing by the slot turns pixels into items, and the minus makes a positive velocity carry
    // items right. At 0.5 over 16 ms with a slot of 200, the position drops by 8 / 200 = 0.04.
    scroll -= dt * velocity / static_cast<float>(SlotOf(selected));
    // The speed decays less while the drag flag is set: over 16 ms it keeps 0.984 of itself,
    // otherwise 0.92.
    velocity *= 1.0f - (dragging ? 0.001f : 0.005f) * dt;

    // The position is left beyond an end: the spring brings it back.
    if (scroll < 0.0f) {
        selected = 0;
        dragging = 0;
        changed = 1;
    } else if (scroll >= static_cast<float>(n - 1)) {
        selected = n - 1;
        changed = 1;
        dragging = 0;
    } else {
        // Rounds to the nearest item: 1.6 selects item 2 and leaves d at -0.4.
        selected = static_cast<int32_t>(scroll + 0.5f);
    }
    const float d = scroll - static_cast<float>(selected);
    if (d * velocity > 0.0f) {
        // Moving towards the selected item: the spring takes over.
        dragging = 0;
    }
    const int32_t slot = SlotOf(selected);
    if (!dragging) {
        // The pull grows with the distance up to a quarter of a slot and is constant beyond; both
        // formulas give 0.00125 at 0.25, so there is no jump.
        const float g = d <= -0.25f ? -0.00125f : d >= 0.25f ? 0.00125f : d * 0.005f;
        const float pull = g * dt * static_cast<float>(slot);
        // The spring acts only while the velocity falls short of the pull in its direction. With d
        // at -0.4, 16 ms and a slot of 200, pull is -4, so each step adds -0.2 to the damped
        // velocity.
        if ((pull < 0.0f && velocity > pull) || (pull > 0.0f && velocity < pull)) {
            velocity = 0.05f * pull + (1.0f - 0.005f * dt) * velocity;
        }
    }
    // The selected item sits off centre by its remaining distance: on a screen 800 wide with a
    // slot of 200, d at -0.4 puts it at 480.
    const int32_t point[2] = {
        static_cast<int32_t>(static_cast<float>(ScreenSize.width >> 1) - static_cast<float>(slot) * d),
        position[1],
    };
    PlaceAround(point, contents[selected].Get());
}

// Does nothing for a widget outside the items, so a fixed one cannot become the centre.
void WidgetAlbum::PlaceAround(const int32_t point[2], Widget* selectedItem) {
    const int32_t at = IndexOf(selectedItem);
    if (!selectedItem || at < 0 || at >= ItemCount()) {
        return;
    }
    const int32_t h = albumHeight;
    const int32_t half = spacing >> 1;
    int32_t min[2];
    int32_t max[2];
    selectedItem->GetExtents(min, max);
    selectedItem->SetHighlight(1.0f);
    const int32_t w = max[0] - min[0];
    const int32_t centred[2] = {point[0] - (w >> 1) - min[0], CentredY(point[1], h, min, max)};
    selectedItem->SetPosition(centred);

    // The cursor runs along the middle of the gaps, each item keeping half the spacing on either
    // side. With the point at 400, a width of 100 and spacing 20, it starts at 340; a left
    // neighbour with extents 0 to 80 lands at 250 and ends at 330, 20 short of the selected item's
    // edge at 350.
    int32_t cursor = point[0] - ((w + spacing) >> 1);
    for (int32_t i = at - 1; i >= 0; --i) {
        Widget* item = contents[i].Get();
        item->SetHighlight(0.0f);
        item->GetExtents(min, max);
        const int32_t placed[2] = {cursor - max[0] - half, CentredY(point[1], h, min, max)};
        item->SetPosition(placed);
        cursor = placed[0] + min[0] - half;
    }
    cursor = point[0] + ((spacing + w) >> 1);
    for (int32_t i = at + 1; i < ItemCount(); ++i) {
        Widget* item = contents[i].Get();
        item->SetHighlight(0.0f);
        item->GetExtents(min, max);
        const int32_t placed[2] = {cursor + half - min[0], CentredY(point[1], h, min, max)};
        item->SetPosition(placed);
        cursor = placed[0] + max[0] + half;
    }
}

// An item's action may change the list or drop the album: both are held
// while it answers.
bool WidgetAlbum::TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device) {
    if (ItemCount() == 0) {
        return false;
    }
    const KeepAlive self(this);
    const Ref<Widget> item = SelectedItem();
    return item && item->TouchDown(touch, index, device);
}

bool WidgetAlbum::TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) {
    if (ItemCount() == 0) {
        return false;
    }
    const KeepAlive self(this);
    if (const Ref<Widget> item = SelectedItem()) {
        if (item->TouchUp(touch, index, device)) {
            return true;
        }
    }
    // Fixed widgets follow the items in the same list, from ItemCount() up to Count().
    for (int32_t i = ItemCount(); i < Count(); ++i) {
        const Ref<Widget> fixed = contents[i];
        if (fixed->TouchUp(touch, index, device)) {
            return true;
        }
    }
    const int32_t at[2] = {touch->x, touch->y};
    for (int32_t i = 0; i < ItemCount(); ++i) {
        if (i != selected && contents[i]->HitTest(at, 0)) {
            // Selected without scrolling to it: the next animation step reads
            // the selection from the position again.
            selected = i;
            changed = 1;
            return true;
        }
    }
    return false;
}

bool WidgetAlbum::TouchMove(const TouchPoint* old, const int32_t newPoint[2], int32_t index, InputDevice* device) {
    if (!freeDrag) {
        const TouchPoint* first = FirstTouch(old, device);
        if (first->startY < position[1] || first->startY > position[1] + albumHeight) {
            return false;
        }
    }
    // Further fingers are claimed but do not steer the album.
    if (index != 0) {
        return true;
    }
    // The position itself moves only in Animate, which reads this velocity.
    velocity = DragSpeed(old, newPoint);
    dragging = 1;
    changed = 0;
    return true;
}

void WidgetAlbum::CancelHeld(InputDevice* device) {
    velocity = 0.0f;
    dragging = 0;
    Menu::CancelHeld(device);
}

void WidgetAlbum::Open(bool silent) {
    Menu::Open(silent);
    velocity = 0.0f;
    const int32_t n = ItemCount();
    if (selected >= n) {
        selected = n - 1;
    }
    changed = 1;
    // 0.4 is under half a slot, so Animate rounds back to the same item: from item 2 the start is
    // 1.6 or 2.4. From item 0 it may be -0.4, which the end check also gives to item 0.
    dragging = 0;
    // A little off the selected item, so that it springs onto it.
    scroll = static_cast<float>(selected) + ((RandomNext() & 1) ? -0.4f : 0.4f);
    lastAnimationTime = Now();
}

void WidgetAlbum::Draw(WidgetRenderer* renderer) {
    if (bandColour != 0) {
        if (ScreenPainter* painter = ScreenPainter::Current()) {
            // The band reaches one spacing beyond the items above and below: position 100, height
            // 80 and spacing 10 fill 90 to 190.
            painter->FillRect(0, position[1] - spacing, ScreenSize.width, albumHeight + 2 * spacing, bandColour);
        }
    }
    Menu::Draw(renderer);
}
