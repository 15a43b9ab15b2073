#pragma once

#include <cstdint>

#include "core/Angle.h"
#include "ui/Menu.h"

// The menu that puts its items on an arc (five or fewer) or a whole ring (six
// or more) in the lower part of the screen. A drag across it spins a ring;
// opening it makes the items swing into place. With the row flag, four items
// or fewer stand in a centred row at the menu's height instead.
class OrbitalMenu : public Menu {
public:
    explicit OrbitalMenu(int32_t rowWhenFew);

    using Widget::TouchMove;
    // Moves every item with it; its height becomes the new resting height.
    void SetPosition(const int32_t point[2]) override;
    // Spins the ring by the drag's speed; takes every movement.
    bool TouchMove(const TouchPoint* old, const int32_t newPoint[2], int32_t index, InputDevice* device) override;
    // The ring stops turning where it stands; then the items hear it.
    void CancelHeld(InputDevice* device) override;
    // Starts the swing (and a ring's spin) the other way from the last one.
    void Open(bool silent) override;
    // The menu's height from the resting fraction of the new height, then
    // the fixed items.
    void OnResize(Viewport* viewport) override;
    void Animate(int32_t now, int32_t last) override;

    float SpinVelocity() const { return spinVelocity; }
    Angle SpinAngle() const { return spinAngle; }
    float Opening() const { return opening; }
    float VerticalFraction() const { return verticalFraction; }

    // Chooses the way the next opening turns; every opening negates it.
    static int32_t& SpinSign();

    // Orbit radius per item, as a fraction of the screen's width.
    float radiusPerItem = 0.0471239f;
    int32_t rowWhenFew;

private:
    // The row of a menu with few items, displaced as the arc swings.
    void PlaceRow(int32_t n, float r0, float radius, float radiusY, int32_t a0, int32_t step);

    Angle spinAngle = 0;
    float spinVelocity = 0.0f;
    // 1 when the menu opens, falling to 0; 0 before the first opening, so a
    // menu never opened does not swing.
    float opening = 0.0f;
    // The orbit's lowest point at rest, as a fraction of the screen's height.
    float verticalFraction = 0.725f;
};
