#pragma once

#include <cmath>
#include <cstdint>

#include "core/Vector.h"

class Node;
class Component;

// The record a ray cast carries down the scene: the ray, what narrows it and
// the nearest hit so far. Containers, nodes, shapes and meshes each lower
// distance when they find something nearer.
struct RayQuery {
    static constexpr float kNoHit = 100000000.0f;

    // A ray that starts inside a box does not hit it.
    static constexpr uint32_t kSkipInside = 0x1;
    // A physics sweep: portals note the swept node for their crossing test.
    static constexpr uint32_t kSweep = 0x2;
    // Nodes with a physics body are passed over.
    static constexpr uint32_t kSkipBodies = 0x4;

    Vector origin = ZeroVector;
    // Not normalised: every distance is a multiple of it.
    Vector direction = ZeroVector;
    // The radius of a swept sphere.
    float radius = 0.0f;
    float distance = kNoHit;
    // The innermost node holding the hit shape; not counted.
    Node* hit = nullptr;
    // The shape that reported the nearest hit; not counted.
    Component* hitShape = nullptr;
    // Element indices filled by the shape that reports the hit.
    int32_t hitIndex[4] = {-1, -1, -1, -1};
    uint32_t options = 0;
    // The node that casts (the swept body of a sweep); not counted.
    Node* subject = nullptr;
    // Component flags: only nodes and components sharing a bit are tested.
    uint32_t mask = 0xFFFFFFFFu;

    // A shape's hit at distance t: nearer than the nearest so far, it becomes
    // the nearest, with the shape and no node yet (the holding node fills it
    // in). True when it did.
    bool Report(float t, Component* shape) {
        if (t < 0.0f || !(t < distance)) {
            return false;
        }
        distance = t;
        hitShape = shape;
        hit = nullptr;
        return true;
    }

    // Where the ray (in units of its direction) enters a sphere of the radius
    // around the origin of its space; false when it misses it.
    bool SphereEntry(float sphereRadius, float& t) const {
        const float a = direction.Dot(direction);
        const float b = origin.Dot(direction);
        const float c = origin.Dot(origin) - sphereRadius * sphereRadius;
        const float disc = b * b - a * c;
        if (a == 0.0f || disc < 0.0f) {
            return false;
        }
        t = (-b - std::sqrt(disc)) / a;
        return true;
    }

    // Forgets the hit before a new cast; the ray and its settings stay.
    void ResetHit() {
        distance = kNoHit;
        hit = nullptr;
        hitShape = nullptr;
        for (int32_t& i : hitIndex) {
            i = -1;
        }
    }
};
