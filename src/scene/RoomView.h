#pragma once

#include "core/Vector.h"

class Container;

// One room that a client currently sees: the six clipping planes of the view
// and the room container where the view starts. A point P with radius r lies
// outside a plane when normal·P − distance < −r.
struct RoomView {
    static constexpr int kPlanes = 6;

    Vector normals[kPlanes] = {};
    float distances[kPlanes] = {};
    Container* room = nullptr;

    // True when the sphere lies outside none of the planes.
    bool Contains(const Vector& centre, float radius) const {
        for (int i = 0; i < kPlanes; ++i) {
            if (normals[i].Dot(centre) - distances[i] < -radius) {
                return false;
            }
        }
        return true;
    }
};
