#pragma once

#include <vector>

#include "MeshTesting.h"
#include "core/Ref.h"

// A floor of n x n unit squares in y = 0 (two triangles each, facing up),
// its corner at (x0, 0, z0); heights bump it when given.
Ref<Mesh> FloorMesh(int32_t n, float x0, float z0, float (*height)(float x, float z) = nullptr);
// A closed cube of half size h around the origin, facing out: 12 triangles.
Ref<Mesh> CubeMesh(float h);
