#include "geometry/Box.h"
#include "geometry/ParametricShape.h"
#include "geometry/Sphere.h"

Ref<Shape> ParametricShape::MakeMesh() {
    return Ref<Shape>();
}

void Box::BuildMesh(Mesh&) {}

void Sphere::BuildMesh(Mesh&) {}

void Capsule::BuildMesh(Mesh&) {}
