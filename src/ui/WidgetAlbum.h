#pragma once

#include <cstdint>

#include "ui/Menu.h"

// The menu that shows its items side by side with one of them selected at the
// centre of the screen: a drag scrolls it, it glides on, and a spring settles
// it on the nearest item, which becomes the selected one and is highlighted.
// It spans the screen's width from its position downwards. Film strips are
// the albums the toolkit builds.
class WidgetAlbum : public Menu {
public:
    using Widget::TouchDown;
    using Widget::TouchMove;
    using Widget::TouchUp;
    // From the position downwards, the screen's width wide.
    void GetExtents(int32_t min[2], int32_t max[2]) const override;
    // The band behind the album, then the menu.
    void Draw(WidgetRenderer* renderer) override;
    // Only the selected item is asked.
    bool TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    // The selected item, then the fixed ones; a release on another item
    // selects it.
    bool TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    // The first finger's drag sets the velocity; without free drag only
    // touches that began on the band are the album's.
    bool TouchMove(const TouchPoint* old, const int32_t newPoint[2], int32_t index, InputDevice* device) override;
    // The drag and its glide stop, so the spring settles on the nearest
    // item; then the items hear it.
    void CancelHeld(InputDevice* device) override;
    // Stops, keeps the selection within the items, and starts a little to one
    // side of the selected item so that it springs onto it.
    void Open(bool silent) override;
    void Animate(int32_t now, int32_t last) override;
    // Measures the album.
    void Layout() override;

    // The selected item centred on the point's x, the others beside it in
    // order, each centred in the band from the point's y down; only the
    // selected one highlighted.
    virtual void PlaceAround(const int32_t point[2], Widget* selectedItem);

    // The item's width and the spacing.
    int32_t SlotOf(int32_t item) const;
    // The selected item, or null when there is none.
    Widget* SelectedItem() const;

    int32_t AlbumWidth() const { return albumWidth; }
    int32_t AlbumHeight() const { return albumHeight; }
    float ScrollPosition() const { return scroll; }
    int32_t Selected() const { return selected; }
    bool Dragging() const { return dragging != 0; }
    bool Changed() const { return changed != 0; }
    float Velocity() const { return velocity; }
    void SetScroll(float newPosition, float newVelocity);
    void SetSelected(int32_t item) { selected = item; }

    int32_t freeDrag;
    // In the fill's red, green, blue, alpha order; 0 draws no band.
    uint32_t bandColour = 0;
    int32_t spacing = 0;

protected:
    WidgetAlbum(bool freeDrag, int32_t spacing);

private:
    int32_t albumWidth = 0;
    int32_t albumHeight = 0;
    // The fractional item at the centre of the screen.
    float scroll = 0.0f;
    int32_t selected = 0;
    int32_t dragging = 0;
    int32_t changed = 1;
    // Pixels per millisecond; positive carries the items to the right.
    float velocity = 0.0f;
};
