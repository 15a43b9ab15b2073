#pragma once

#include <cstdint>
#include <limits>

#include "core/Vector.h"

class Camera;
class Shape;
class Viewport;

// The x-y extent of one zone of a hole (its Volume, Thumbnail, AimZone or
// PlayZone box), in world units. Invalid bounds reach to infinity on every
// side, so every test against them passes and every distance measured from
// them is infinite: a hole without the zone is treated as unbounded.
//
// The screen's width W and height H in pixels and the camera's current field
// of view f give a view at distance d half a width of (f + 1) d and half a
// height of (f + 1) d H / W.
struct ZoneBounds {
    // From a Box: its own Centre, Width and Height, without the transform of
    // the node that holds it. Any other shape, or none, gives invalid bounds.
    void Set(const Shape* zone);
    // The distance at which the view covers the whole zone, its width and
    // its height; +infinity when invalid.
    float FitDistance(const Camera& camera) const;
    // Moves the view's centre so that a view at the distance stays inside the
    // zone: centred on an axis where the view is the wider, otherwise pushed
    // in from the nearer edge only. Nothing when invalid.
    void ClampView(const Camera& camera, float distance, Vector& centre) const;
    // Where the zone's edges fall on the screen of the viewport, in pixels:
    // the rows of its top and bottom and the columns of its right and left
    // edge. The play camera looks down z, so the larger x (right) lies at
    // the screen's left.
    struct OnScreen {
        int32_t topRow;
        int32_t bottomRow;
        int32_t rightColumn;
        int32_t leftColumn;
    };
    OnScreen Project(const Viewport& viewport) const;
    // Fills the screen outside the zone in the colour (0xAARRGGBB), as seen
    // through the System's screen viewport, with bars at the top and bottom
    // at least minimum pixels high. Nothing when invalid or without a System.
    void DrawOutside(uint32_t colour, int32_t minimum) const;

    // 0 while the zone is missing or is not a box.
    int32_t valid = 0;
    float top = std::numeric_limits<float>::infinity();
    float bottom = -std::numeric_limits<float>::infinity();
    // The edge of the smaller x.
    float left = -std::numeric_limits<float>::infinity();
    float right = std::numeric_limits<float>::infinity();
};
