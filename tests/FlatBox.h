#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/Vector.h"
#include "geometry/Box.h"
#include "scene/Node.h"

// A box shape as it lies on the play plane, drawn on its node: its centre,
// its two axes in the plane (unit) and its half sizes along them.
struct FlatBox {
    Vector centre = ZeroVector;
    Vector axes[2] = {ZeroVector, ZeroVector};
    float half[2] = {0.0f, 0.0f};

    // The corners in turn round the box.
    void Corners(Vector corners[4]) const {
        const Vector across = axes[0] * half[0];
        const Vector along = axes[1] * half[1];
        corners[0] = centre - across - along;
        corners[1] = centre + across - along;
        corners[2] = centre + across + along;
        corners[3] = centre - across + along;
    }
};

// The box where its node's world matrix (kept current by the caller) draws
// it.
inline FlatBox FlatBoxOf(const Node& node, const Box& box) {
    const Matrix& world = node.WorldMatrix();
    FlatBox flat;
    world.Transform(box.centre, flat.centre);
    const float half[2] = {box.half.x, box.half.y};
    for (int32_t k = 0; k < 2; ++k) {
        const Vector axis = world.Row(k);
        const float length = std::sqrt(axis.LengthSquared());
        flat.axes[k] = axis * (1.0f / length);
        flat.half[k] = half[k] * length;
    }
    return flat;
}

// How far the point lies from the box on the plane: 0 inside it.
inline float DistanceTo(const FlatBox& box, const Vector& point) {
    const Vector d = point - box.centre;
    float sum = 0.0f;
    for (int32_t k = 0; k < 2; ++k) {
        const float along = d.x * box.axes[k].x + d.y * box.axes[k].y;
        const float out = std::max(std::fabs(along) - box.half[k], 0.0f);
        sum += out * out;
    }
    return std::sqrt(sum);
}

// How far apart the two boxes lie along the one of their axes that parts
// them most: above 0 they are apart, at or below it they overlap.
inline float Gap(const FlatBox& a, const FlatBox& b) {
    const Vector d = b.centre - a.centre;
    float gap = -INFINITY;
    for (const FlatBox* box : {&a, &b}) {
        for (const Vector& axis : box->axes) {
            float reach = 0.0f;
            for (const FlatBox* other : {&a, &b}) {
                for (int32_t k = 0; k < 2; ++k) {
                    reach += other->half[k] * std::fabs(axis.x * other->axes[k].x + axis.y * other->axes[k].y);
                }
            }
            gap = std::max(gap, std::fabs(d.x * axis.x + d.y * axis.y) - reach);
        }
    }
    return gap;
}
