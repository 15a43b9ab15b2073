#include "FlightScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Checks.h"
#include "FlatBox.h"
#include "ProgramRun.h"
#include "Screens.h"
#include "game/Tumblequince.h"
#include "game/objects/Tee.h"
#include "geometry/Box.h"
#include "scene/Viewport.h"
#include "skeleton/Bone.h"

namespace {

// The passes of flight before the look: the arm has swung through, and the
// camera, turning to the character, still shows the launcher.
constexpr int32_t kFlownPasses = 25;

// How far outside the arm's widened box a pixel of the band may lie: the
// edges' rounding, and the boxes' depth seen in perspective.
constexpr float kMarginPixels = 3.0f;
// Fewer band pixels than this: the band is not in view, and the look says
// nothing.
constexpr int32_t kLeastBandPixels = 20;

// A box's corners on the screen, in turn round it, and how far a pixel lies
// outside them (0 or less inside).
struct ScreenQuad {
    float x[4];
    float y[4];

    float Outside(float px, float py) const {
        // The corners' turn decides which side of each edge is inside.
        float area = 0.0f;
        for (int32_t i = 0; i < 4; ++i) {
            const int32_t j = (i + 1) % 4;
            area += x[i] * y[j] - x[j] * y[i];
        }
        const float inward = area < 0.0f ? -1.0f : 1.0f;
        float outside = -INFINITY;
        for (int32_t i = 0; i < 4; ++i) {
            const int32_t j = (i + 1) % 4;
            const float ex = x[j] - x[i];
            const float ey = y[j] - y[i];
            const float length = std::sqrt(ex * ex + ey * ey);
            const float side = inward * (ex * (py - y[i]) - ey * (px - x[i])) / length;
            outside = std::max(outside, -side);
        }
        return outside;
    }
};

}  // namespace

FlightScreen::FlightScreen(ProgramRun& run, Checks& checks)
    : ScreenWatch(run, checks, kFlownPasses,
                  "FirstFlight1: the character never flew for " + std::to_string(kFlownPasses) + " passes") {}

bool FlightScreen::Holds() {
    const Tumblequince& game = run.Game();
    const Tee* tee = game.GetTee();
    return tee && tee->State() == Tee::kEmpty && game.shotState == Tumblequince::kLaunched;
}

void FlightScreen::Look() {
    Tee* tee = run.Game().GetTee();
    Bone* pivot = tee->Arm().pivot;
    Bone* anchor = tee->anchor;
    Box* arm = pivot ? ObjectCast<Box>(pivot->FindComponentByName(String::Wrap("Arm"))) : nullptr;
    Box* band = anchor ? ObjectCast<Box>(anchor->FindComponentByName(String::Wrap("Band"))) : nullptr;
    checks.Expect(arm && band, "FirstFlight1: the tee has no arm or no band");
    Screen with;
    if (!arm || !band || !TakeScreen(run, checks, "hole-1-1-flight", with, 0)) {
        return;
    }
    // The same frame drawn again without the band.
    Screen without;
    GrabWithout(run, *band, without);

    pivot->MakeWorldCurrent();
    anchor->MakeWorldCurrent();
    FlatBox onArm = FlatBoxOf(*pivot, *arm);
    const FlatBox bandBox = FlatBoxOf(*anchor, *band);
    onArm.half[0] = std::max(onArm.half[0], std::max(bandBox.half[0], bandBox.half[1]));
    Vector corners[4];
    onArm.Corners(corners);
    ScreenQuad quad;
    const Viewport& viewport = run.System().ScreenViewport();
    for (int32_t i = 0; i < 4; ++i) {
        int32_t pixel[2];
        viewport.WorldToScreen(pixel, corners[i]);
        quad.x[i] = static_cast<float>(pixel[0]);
        quad.y[i] = static_cast<float>(pixel[1]);
    }
    int32_t pixels = 0;
    int32_t apart = 0;
    float farthest = 0.0f;
    for (int32_t y = 0; y < with.height && without.width == with.width; ++y) {
        for (int32_t x = 0; x < with.width; ++x) {
            if (!with.Differs(without, x, y)) {
                continue;
            }
            ++pixels;
            // The pixel's middle.
            const float outside = quad.Outside(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            farthest = std::max(farthest, outside);
            apart += outside > kMarginPixels ? 1 : 0;
        }
    }
    std::printf("play-through: the band in flight: %d pixels, %d of them apart from the arm (up to %.1f pixels)\n",
                pixels, apart, static_cast<double>(farthest));
    checks.Expect(pixels >= kLeastBandPixels,
                  "FirstFlight1: the band does not show in flight (" + std::to_string(pixels) + " pixels)");
    checks.Expect(apart == 0, "FirstFlight1: " + std::to_string(apart) + " of the band's " + std::to_string(pixels) +
                                  " pixels lie apart from the launcher's arm in flight, up to " +
                                  std::to_string(static_cast<int32_t>(farthest)) + " pixels away");
}
