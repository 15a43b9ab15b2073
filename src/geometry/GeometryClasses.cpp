// The geometry classes, in the order they register (see ClassOrder.h).
#include "geometry/Curve.h"
#include "object/ClassOrder.h"

namespace {

const ClassGetter kClasses[] = {
    &Curve::StaticClass,
};

const ClassList kList(ClassGroup::kGeometry, kClasses);

}  // namespace
