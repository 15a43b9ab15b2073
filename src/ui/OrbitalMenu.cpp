/*
 * Places the menu's items afresh in each Animate call, from the resting height, the spin and the
 * opening swing. Open and TouchMove set the spin velocity, and Animate turns the ring by it and
 * slows it down. The resting height is kept as a fraction, so SetPosition derives it from a point
 * and OnResize turns it back into pixels. Angles are 65536 to a turn, with a quarter turn pointing
 * down the screen.
 */
#include "ui/OrbitalMenu.h"

#include "core/CosineTable.h"
#include "core/ScreenSize.h"
#include "object/Clock.h"
#include "scene/Viewport.h"

namespace {

// The sine of t turns.
float SineOfTurns(float turns) {
    // The mask keeps the fraction of a turn: 1.25 turns give 81920, which becomes 16384.
    return TableSin(static_cast<int32_t>(turns * 65536.0f) & 0xFFFF);
}

constexpr int32_t kQuarterTurn = 0x4000;
// The spacing of a few items on the arc, and half of it.
constexpr int32_t kArcStep = 9216;
constexpr int32_t kHalfArcStep = 4608;

}  // namespace

OrbitalMenu::OrbitalMenu(int32_t rowWhenFew_) : rowWhenFew(rowWhenFew_) {
    position[0] = 0;
    position[1] = static_cast<int32_t>(static_cast<float>(ScreenSize.height) * verticalFraction);
}

// One sign shared by all menus, so the direction alternates even between different ones.
int32_t& OrbitalMenu::SpinSign() {
    static int32_t sign = 1;
    return sign;
}

void OrbitalMenu::SetPosition(const int32_t point[2]) {
    WidgetContainer::SetPosition(point);
    // Without a screen height the old fraction stays, which avoids a division by zero.
    if (ScreenSize.height > 0) {
        verticalFraction = static_cast<float>(point[1]) / static_cast<float>(ScreenSize.height);
    }
}

bool OrbitalMenu::TouchMove(const TouchPoint* old, const int32_t newPoint[2], int32_t, InputDevice*) {
    const int32_t n = ItemCount();
    // A ring's radius grows with its item count, so its spin per pixel shrinks in step: about
    // 0.080 for 6 items and half that for 12.
    const float k = n > 5 ? 0.02275f / (static_cast<float>(n) * radiusPerItem) : 0.035f;
    float velocity = static_cast<float>(newPoint[0] - old->x) * EngineClock()->stepsPerSecond * k;
    if (velocity >= 100.0f) {
        velocity = 100.0f;
    } else if (velocity <= -100.0f) {
        velocity = -100.0f;
    }
    spinVelocity = velocity;
    return true;
}

void OrbitalMenu::CancelHeld(InputDevice* device) {
    spinVelocity = 0.0f;
    Menu::CancelHeld(device);
}

void OrbitalMenu::Open(bool silent) {
    Menu::Open(silent);
    int32_t& sign = SpinSign();
    spinVelocity = ItemCount() >= 6 ? 20.0f * static_cast<float>(sign) : 0.0f;
    opening = 1.0f;
    // Flipped after the spin is set, so Animate reads the opposite sign during this opening and
    // subtracts its swing.
    sign = -sign;
}

void OrbitalMenu::OnResize(Viewport* viewport) {
    const int32_t height = viewport ? viewport->height : ScreenSize.height;
    position[0] = 0;
    position[1] = static_cast<int32_t>(static_cast<float>(height) * verticalFraction);
    Menu::OnResize(viewport);
}

void OrbitalMenu::Animate(int32_t now, int32_t) {
    const float dt = static_cast<float>(now - lastAnimationTime);
    // Stored before the size check, so time spent without a screen does not add up to one large
    // step later.
    lastAnimationTime = now;
    if (ScreenSize.width <= 0 || ScreenSize.height <= 0) {
        return;
    }
    const float w = static_cast<float>(ScreenSize.width);
    const float h = static_cast<float>(ScreenSize.height);
    const int32_t n = ItemCount();

    int32_t maxWidth = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t width = contents[i]->Width();
        if (width > maxWidth) {
            maxWidth = width;
        }
    }
    float r0 = 1.75f * static_cast<float>(maxWidth) / w;
    if (r0 > 0.38f) {
        r0 = 0.38f;
    }

    // Centres the arc on the quarter turn: three items start at 7168 and stand at 7168, 16384 and
    // 25600.
    int32_t a0 = (kQuarterTurn + kHalfArcStep * (1 - n)) & 0xFFFF;
    int32_t step = kArcStep;
    float radius = r0;
    if (n >= 6) {
        step = (65536 / n) & 0xFFFF;
        spinAngle = static_cast<Angle>(spinAngle + static_cast<int32_t>(dt * spinVelocity));
        spinVelocity *= 1.0f - 0.001f * dt;
        a0 += spinAngle;
        radius = static_cast<float>(n) * radiusPerItem;
    }
    // Taken before the swing widens the radius, so the items swing about a fixed centre.
    const float centreY = verticalFraction - radius;

    if (opening != 0.0f) {
        const float p = opening;
        const int32_t sign = SpinSign();
        // Both swings are a fall to zero followed by two damped waves. The sine is zero where the
        // branches meet (0.75 or 0.9), so nothing jumps there.
        if (n >= 6) {
            float s;
            if (p > 0.75f) {
                s = 4.0f * (p - 0.75f);
                radius += 0.5f * s;
            } else {
                s = 0.2f * p * SineOfTurns(2.0f * p / 0.75f);
                radius += 0.3f * s;
            }
            // The swing turns a ring only when it has no spin of its own; otherwise the two
            // motions would add up.
            if (spinVelocity == 0.0f) {
                a0 -= static_cast<int32_t>(s * 32767.0f * static_cast<float>(sign));
            }
            opening -= 0.0005f * dt;
        } else {
            if (p > 0.9f) {
                radius += 0.3f * (p - 0.9f) / 0.100000024f;
            } else {
                radius += 0.3f * 0.15f * p * SineOfTurns(2.0f * p / 0.9f);
            }
            a0 -= static_cast<int32_t>(p * static_cast<float>(sign * 16384) * SineOfTurns(1.8f * p) * 0.15f);
            opening -= 0.00075f * dt;
        }
        if (opening < 0.0f) {
            opening = 0.0f;
        }
    }

    // On a portrait screen this makes the orbit round in pixels: at 600 by 800 a radius of 0.2
    // becomes 0.15 vertically, 120 pixels both ways.
    const float radiusY = w < h ? radius * w / h : radius;
    if (rowWhenFew && n <= 4) {
        PlaceRow(n, r0, radius, radiusY, a0, step);
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        const int32_t a = (a0 + i * step) & 0xFFFF;
        const int32_t at[2] = {
            static_cast<int32_t>(0.5f + (0.5f - radius * TableCos(a)) * w),
            static_cast<int32_t>(0.5f + (centreY + radiusY * TableSin(a)) * h),
        };
        contents[i]->SetPosition(at);
    }
}

// Shifts each item from its place in the row by the difference between its present and resting
// points on the arc. Once the opening has run out the two points coincide and the row stands
// still.
void OrbitalMenu::PlaceRow(int32_t n, float r0, float radius, float radiusY, int32_t a0, int32_t step) {
    const float w = static_cast<float>(ScreenSize.width);
    const float h = static_cast<float>(ScreenSize.height);
    const float r0y = w < h ? r0 * w / h : r0;
    int32_t total = 0;
    for (int32_t i = 0; i < n; ++i) {
        total += contents[i]->Width() + 5;
    }
    int32_t cursor = (ScreenSize.width - total) >> 1;
    for (int32_t i = 0; i < n; ++i) {
        // Where the item stands at rest on the arc, and where it stands now.
        const int32_t b = (kQuarterTurn + (1 - n) * kHalfArcStep + i * kArcStep) & 0xFFFF;
        const int32_t a = (a0 + i * step) & 0xFFFF;
        const int32_t half = (contents[i]->Width() + 5) >> 1;
        const int32_t at[2] = {
            static_cast<int32_t>(static_cast<float>(cursor + half) + (r0 * TableCos(b) - radius * TableCos(a)) * w),
            static_cast<int32_t>(static_cast<float>(position[1]) + (radiusY * TableSin(a) - r0y * TableSin(b)) * h),
        };
        contents[i]->SetPosition(at);
        // Advances by twice the halved width, so an odd sum loses a pixel: a width of 100 takes
        // 104, not 105.
        cursor += 2 * half;
    }
}
