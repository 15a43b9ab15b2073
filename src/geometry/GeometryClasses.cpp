// The geometry classes, in the order they register (see ClassOrder.h).
#include "geometry/Box.h"
#include "geometry/Curve.h"
#include "geometry/Mesh.h"
#include "geometry/ParametricShape.h"
#include "geometry/Path.h"
#include "geometry/Polygon.h"
#include "geometry/Sphere.h"
#include "geometry/Sprite.h"
#include "object/ClassOrder.h"

namespace {

const ClassGetter kClasses[] = {
    &Curve::StaticClass,
    // The plain single-index mesh takes the name "Mesh" from the abstract one.
    &Mesh::StaticClass,
    &SingleIndexMesh::StaticClass,
    &Path::StaticClass,
    &Polygon::StaticClass,
    &Sprite::StaticClass,
    &Backdrop::StaticClass,
    &ParametricShape::StaticClass,
    &Box::StaticClass,
    &Sphere::StaticClass,
    &Capsule::StaticClass,
    &Cylinder::StaticClass,
};

const ClassList kList(ClassGroup::kGeometry, kClasses);

}  // namespace
