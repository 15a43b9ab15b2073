#include "BubbleScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Checks.h"
#include "ProgramRun.h"
#include "Screens.h"
#include "game/Tumblequince.h"
#include "game/objects/Bubble.h"
#include "game/objects/WobbleTot.h"
#include "scene/Viewport.h"

namespace {

// The passes of carrying before the shot: the camera has caught up with the
// rising character.
constexpr int32_t kCarriedPasses = 30;

// The bubble's pale blue in the hole's material times its texture, from the
// inside of its disc to its rim: per channel the lowest and highest, 0-255.
constexpr int32_t kBubbleLow[3] = {125, 184, 255};
constexpr int32_t kBubbleHigh[3] = {179, 217, 255};
// A channel this far off still counts as between (the blend's rounding).
constexpr int32_t kTolerance = 3;
// The part of the ring around the character that must show the bubble.
constexpr float kShownShare = 0.3f;

// The ring looked at: between these parts of the bubble's radius on screen,
// outside the character and inside the bubble's rim.
constexpr float kRingInner = 0.55f;
constexpr float kRingOuter = 0.8f;

// The pixel of the frame with the bubble differs from the one without it,
// every channel moved towards the bubble's colour (or kept).
bool ShowsBubble(const uint8_t* with, const uint8_t* without) {
    bool differs = false;
    for (int32_t c = 0; c < 3; ++c) {
        const int32_t behind = without[c];
        const int32_t lowest = std::min(behind, kBubbleLow[c]) - kTolerance;
        const int32_t highest = std::max(behind, kBubbleHigh[c]) + kTolerance;
        if (with[c] < lowest || with[c] > highest) {
            return false;
        }
        differs = differs || std::abs(with[c] - behind) >= kTolerance;
    }
    return differs;
}

}  // namespace

BubbleScreen::BubbleScreen(ProgramRun& run, Checks& checks)
    : ScreenWatch(run, checks, kCarriedPasses,
                  "FirstFlight9: the bubble never carried the character for " + std::to_string(kCarriedPasses) +
                      " passes") {}

bool BubbleScreen::Holds() {
    const WobbleTot* character = run.Game().Character();
    const Bubble* bubble = character ? ObjectCast<Bubble>(character->GetParent()) : nullptr;
    return bubble && bubble->Captive() == character;
}

void BubbleScreen::Look() {
    WobbleTot* character = run.Game().Character();
    Bubble* bubble = ObjectCast<Bubble>(character->GetParent());
    Screen with;
    if (!TakeScreen(run, checks, "hole-1-9-bubble", with, 0)) {
        return;
    }
    // The same frame drawn again without the bubble's sphere.
    Component* sphere = bubble->FindComponentByName(String::Wrap(Bubble::kCollisionName));
    checks.Expect(sphere != nullptr, "FirstFlight9: the bubble has no sphere");
    Screen without;
    if (sphere) {
        GrabWithout(run, *sphere, without);
    }
    const Viewport& viewport = run.System().ScreenViewport();
    int32_t middle[2];
    viewport.WorldToScreen(middle, character->WorldPosition());
    int32_t edge[2];
    viewport.WorldToScreen(edge, bubble->WorldPosition() + Vector{bubble->collisionRadius, 0.0f, 0.0f});
    const float radius = std::hypot(static_cast<float>(edge[0] - middle[0]), static_cast<float>(edge[1] - middle[1]));
    int32_t ring = 0;
    int32_t shown = 0;
    const int32_t reach = static_cast<int32_t>(std::ceil(radius));
    for (int32_t dy = -reach; dy <= reach && without.width == with.width; ++dy) {
        for (int32_t dx = -reach; dx <= reach; ++dx) {
            const float d = std::hypot(static_cast<float>(dx), static_cast<float>(dy));
            const int32_t x = middle[0] + dx;
            const int32_t y = middle[1] + dy;
            if (d < kRingInner * radius || d > kRingOuter * radius || x < 0 || y < 0 || x >= with.width ||
                y >= with.height) {
                continue;
            }
            ++ring;
            shown += ShowsBubble(with.Pixel(x, y), without.Pixel(x, y)) ? 1 : 0;
        }
    }
    std::printf("play-through: the bubble around the character at %d %d (radius %.1f): %d of %d pixels\n",
                middle[0], middle[1], static_cast<double>(radius), shown, ring);
    checks.Expect(ring > 0 && static_cast<float>(shown) >= kShownShare * static_cast<float>(ring),
                  "FirstFlight9: the bubble is not drawn around the character (" + std::to_string(shown) + " of " +
                      std::to_string(ring) + " pixels around it show its colour)");
}
