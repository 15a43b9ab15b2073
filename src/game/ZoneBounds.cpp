#include "game/ZoneBounds.h"

#include "core/ScreenSize.h"
#include "geometry/Box.h"
#include "runtime/System.h"
#include "scene/Camera.h"

namespace {

// The view's half-width at unit distance.
float Spread(const Camera& camera) {
    return camera.current.fieldOfView + 1.0f;
}

}  // namespace

void ZoneBounds::Set(const Shape* zone) {
    const Box* box = ObjectCast<Box>(zone);
    if (!box) {
        *this = ZoneBounds();
        return;
    }
    valid = 1;
    top = box->centre.y + box->half.y;
    bottom = box->centre.y - box->half.y;
    left = box->centre.x - box->half.x;
    right = box->centre.x + box->half.x;
}

float ZoneBounds::FitDistance(const Camera& camera) const {
    const float k = Spread(camera);
    const float w = static_cast<float>(ScreenSize.width);
    const float h = static_cast<float>(ScreenSize.height);
    const float across = (right - left) * 0.5f / k;
    const float down = (top - bottom) * 0.5f * w / (k * h);
    // The farther of the two, so that the view spans the zone both ways: a
    // zone of another shape than the screen's shows beside it what the
    // interface blacks out, but none of the zone is ever out of reach.
    return across > down ? across : down;
}

void ZoneBounds::ClampView(const Camera& camera, float distance, Vector& centre) const {
    if (!valid) {
        return;
    }
    const float halfWidth = Spread(camera) * distance;
    const float halfHeight =
        halfWidth * static_cast<float>(ScreenSize.height) / static_cast<float>(ScreenSize.width);
    if (2.0f * halfWidth > right - left) {
        centre.x = (left + right) * 0.5f;
    } else if (centre.x < left + halfWidth) {
        centre.x = left + halfWidth;
    } else if (centre.x > right - halfWidth) {
        centre.x = right - halfWidth;
    }
    if (2.0f * halfHeight > top - bottom) {
        centre.y = (top + bottom) * 0.5f;
    } else if (centre.y < bottom + halfHeight) {
        centre.y = bottom + halfHeight;
    } else if (centre.y > top - halfHeight) {
        centre.y = top - halfHeight;
    }
}

void ZoneBounds::DrawOutside(uint32_t colour, int32_t minimum) const {
    System* system = CurrentSystem().Get();
    if (!valid || !system) {
        return;
    }
    const Viewport& viewport = system->ScreenViewport();
    int32_t pixel[2];
    viewport.WorldToScreen(pixel, {0.0f, top, 0.0f});
    const int32_t topRow = pixel[1];
    viewport.WorldToScreen(pixel, {0.0f, bottom, 0.0f});
    const int32_t bottomRow = pixel[1];
    viewport.WorldToScreen(pixel, {right, 0.0f, 0.0f});
    const int32_t rightColumn = pixel[0];
    viewport.WorldToScreen(pixel, {left, 0.0f, 0.0f});
    const int32_t leftColumn = pixel[0];

    const int32_t w = ScreenSize.width;
    const int32_t h = ScreenSize.height;
    const int32_t start = rightColumn > 0 ? rightColumn : 0;
    const int32_t beyond = w - leftColumn > 0 ? w - leftColumn : 0;
    const int32_t span = (w - beyond) - start;
    const int32_t topBar = topRow > minimum ? topRow : minimum;
    const int32_t bottomBar = h - bottomRow > minimum ? h - bottomRow : minimum;
    // FillRect takes 0xRRGGBBAA.
    const uint32_t rgba = (colour << 8) | (colour >> 24);
    if (topBar > 0) {
        system->FillRect(start, 0, span, topBar, rgba);
    }
    if (bottomBar > 0) {
        system->FillRect(start, h - bottomBar, span, bottomBar, rgba);
    }
    // With the play camera looking down z, the larger x lies at the screen's
    // left: the strip before the zone's right edge is the left one.
    if (rightColumn > 0) {
        system->FillRect(0, 0, rightColumn, h, rgba);
    }
    if (w - leftColumn > 0) {
        system->FillRect(leftColumn, 0, w - leftColumn, h, rgba);
    }
}
