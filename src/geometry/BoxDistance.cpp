#include "geometry/BoxDistance.h"

#include <initializer_list>

namespace {

// The slope of the squared distance from s + t d (d non-negative on every
// axis) to the box [-h, h].
float Slope(const float s[3], const float d[3], const float h[3], float t) {
    float g = 0.0f;
    for (int a = 0; a < 3; ++a) {
        g += 2.0f * BoxExcess(s[a] + t * d[a], h[a]) * d[a];
    }
    return g;
}

}  // namespace

float SquaredDistancePointToBox(const Vector& point, const Vector& centre, const Vector& half) {
    return BoxExcess(point - centre, half).LengthSquared();
}

float SquaredDistanceSegmentToBox(const Vector& from, const Vector& along, const Vector& centre, const Vector& half,
                                  float& t) {
    // The squared distance is convex and piecewise quadratic in t, so its
    // slope is piecewise linear and rises through the breaks where the
    // segment crosses a slab face: walk the breaks to where it reaches 0.
    const Vector start = from - centre;
    float s[3] = {start.x, start.y, start.z};
    float d[3] = {along.x, along.y, along.z};
    const float h[3] = {half.x, half.y, half.z};
    float breaks[7];
    int n = 0;
    for (int a = 0; a < 3; ++a) {
        if (d[a] < 0.0f) {
            s[a] = -s[a];
            d[a] = -d[a];
        }
        if (d[a] > 0.0f) {
            for (const float face : {-h[a], h[a]}) {
                const float at = (face - s[a]) / d[a];
                if (at > 0.0f && at < 1.0f) {
                    breaks[n++] = at;
                }
            }
        }
    }
    breaks[n++] = 1.0f;
    // At most seven: an insertion sort says it plainly.
    for (int i = 1; i < n; ++i) {
        const float key = breaks[i];
        int j = i;
        for (; j > 0 && breaks[j - 1] > key; --j) {
            breaks[j] = breaks[j - 1];
        }
        breaks[j] = key;
    }
    t = 1.0f;
    float before = 0.0f;
    float slopeBefore = Slope(s, d, h, 0.0f);
    if (slopeBefore >= 0.0f) {
        t = 0.0f;
    } else {
        for (int i = 0; i < n; ++i) {
            const float slope = Slope(s, d, h, breaks[i]);
            if (slope >= 0.0f) {
                t = before + (breaks[i] - before) * (-slopeBefore / (slope - slopeBefore));
                break;
            }
            before = breaks[i];
            slopeBefore = slope;
        }
    }
    return SquaredDistancePointToBox(from + along * t, centre, half);
}
