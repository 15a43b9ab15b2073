#include "game/ZoneBounds.h"

#include "core/ScreenSize.h"
#include "geometry/Box.h"
#include "runtime/System.h"
#include "scene/Camera.h"
#include "scene/Viewport.h"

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

ZoneBounds::OnScreen ZoneBounds::Project(const Viewport& viewport) const {
    OnScreen edges;
    int32_t pixel[2];
    viewport.WorldToScreen(pixel, {0.0f, top, 0.0f});
    edges.topRow = pixel[1];
    viewport.WorldToScreen(pixel, {0.0f, bottom, 0.0f});
    edges.bottomRow = pixel[1];
    viewport.WorldToScreen(pixel, {right, 0.0f, 0.0f});
    edges.rightColumn = pixel[0];
    viewport.WorldToScreen(pixel, {left, 0.0f, 0.0f});
    edges.leftColumn = pixel[0];
    return edges;
}

void ZoneBounds::DrawOutside(uint32_t colour, int32_t minimum) const {
    System* system = CurrentSystem().Get();
    if (!valid || !system) {
        return;
    }
    const OnScreen edges = Project(system->ScreenViewport());

    const int32_t w = ScreenSize.width;
    const int32_t h = ScreenSize.height;
    const int32_t start = edges.rightColumn > 0 ? edges.rightColumn : 0;
    const int32_t beyond = w - edges.leftColumn > 0 ? w - edges.leftColumn : 0;
    const int32_t span = (w - beyond) - start;
    const int32_t topBar = edges.topRow > minimum ? edges.topRow : minimum;
    const int32_t bottomBar = h - edges.bottomRow > minimum ? h - edges.bottomRow : minimum;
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
    if (edges.rightColumn > 0) {
        system->FillRect(0, 0, edges.rightColumn, h, rgba);
    }
    if (w - edges.leftColumn > 0) {
        system->FillRect(edges.leftColumn, 0, w - edges.leftColumn, h, rgba);
    }
}
