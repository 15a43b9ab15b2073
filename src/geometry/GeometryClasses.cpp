// The geometry classes, in the order they register (see ClassOrder.h).
#include "geometry/Curve.h"
#include "geometry/Mesh.h"
#include "geometry/Path.h"
#include "object/ClassOrder.h"

namespace {

const ClassGetter kClasses[] = {
    &Curve::StaticClass,
    // The plain single-index mesh takes the name "Mesh" from the abstract one.
    &Mesh::StaticClass,
    &SingleIndexMesh::StaticClass,
    &Path::StaticClass,
};

const ClassList kList(ClassGroup::kGeometry, kClasses);

}  // namespace
