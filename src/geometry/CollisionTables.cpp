// The two collision tables. Only the lower triangle is filled, and
// [Cylinder][Capsule] above it: the scene tries every other pair transposed.
#include "geometry/CollisionTables.h"

namespace {

enum Kind { kMesh = 0, kBox = 1, kCylinder = 2, kSphere = 3, kCapsule = 4, kPolygon = 5 };

// Rows stand for the first shape and columns for the second. flat changes four cells: box-box,
// sphere-box, sphere-sphere and polygon-polygon. A cylinder shares the capsule routines, which
// read it as a Capsule.
CollisionTable MakeTable(bool flat) {
    using C = DiscreteCollider;
    CollisionTable table;
    auto& e = table.entries;
    e[kMesh][kMesh] = &C::CollideMeshMesh;
    e[kBox][kMesh] = &C::CollideBoxMesh;
    e[kBox][kBox] = flat ? &C::CollideBoxBox2d : &C::CollideBoxBox;
    e[kCylinder][kMesh] = &C::CollideCapsuleMesh;
    e[kCylinder][kBox] = &C::CollideCapsuleBox;
    e[kCylinder][kCylinder] = &C::CollideCapsuleCapsule;
    e[kCylinder][kCapsule] = &C::CollideCapsuleCapsule;
    e[kSphere][kMesh] = &C::CollideSphereMesh;
    e[kSphere][kBox] = flat ? &C::CollideSphereBox2d : &C::CollideSphereBox;
    e[kSphere][kCylinder] = &C::CollideSphereCapsule;
    e[kSphere][kSphere] = flat ? &C::CollideSphereSphere2d : &C::CollideSphereSphere;
    // This cell lies above the diagonal as well: the routine takes the sphere first, and
    // [kCapsule][kSphere] is not set here.
    e[kSphere][kCapsule] = &C::CollideSphereCapsule;
    e[kCapsule][kMesh] = &C::CollideCapsuleMesh;
    e[kCapsule][kBox] = &C::CollideCapsuleBox;
    e[kCapsule][kCapsule] = &C::CollideCapsuleCapsule;
    e[kPolygon][kPolygon] = flat ? &C::CollidePolygonPolygon : nullptr;
    return table;
}

}  // namespace

const CollisionTable& CollisionTable2d() {
    static const CollisionTable table = MakeTable(true);
    return table;
}

const CollisionTable& CollisionTable3d() {
    static const CollisionTable table = MakeTable(false);
    return table;
}

// Does nothing on purpose of the table: two meshes have a routine to call, and it reports no
// contact.
void DiscreteCollider::CollideMeshMesh(Node*, Shape*, Node*, Shape*) {}
