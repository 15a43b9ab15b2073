#pragma once

#include "core/Vector.h"

// The motion an animator gathers in one frame and hands to Node::Move or to
// a body's AddMotion: a displacement in world space and a rotation vector
// (axis times angle in radians).
struct MotionDelta {
    Vector translation = ZeroVector;
    Vector rotation = ZeroVector;

    bool IsZero() const {
        return translation.x == 0.0f && translation.y == 0.0f && translation.z == 0.0f && rotation.x == 0.0f &&
               rotation.y == 0.0f && rotation.z == 0.0f;
    }
    // The six words Node::Move and Physics::AddMotion take.
    void ToWords(float words[6]) const {
        words[0] = translation.x;
        words[1] = translation.y;
        words[2] = translation.z;
        words[3] = rotation.x;
        words[4] = rotation.y;
        words[5] = rotation.z;
    }
};
