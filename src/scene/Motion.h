#pragma once

#include "core/Vector.h"

// The motion an animation asks of a body: linear and angular velocity.
struct Motion {
    Vector linear = ZeroVector;
    Vector angular = ZeroVector;
};
