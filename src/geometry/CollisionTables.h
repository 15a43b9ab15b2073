#pragma once

#include "scene/DiscreteCollider.h"

// The constant tables of pair routines. The solvers use the two-dimensional
// one; the three-dimensional one differs in the sphere-sphere and
// sphere-box cells and pairs no polygons.
const CollisionTable& CollisionTable2d();
const CollisionTable& CollisionTable3d();
