// The physics classes, in the order they register (see ClassOrder.h).
#include "object/ClassOrder.h"
#include "physics/Field.h"
#include "physics/Joints.h"
#include "physics/PhysicsWorld.h"
#include "physics/RigidBody.h"
#include "physics/Substance.h"

namespace {

const ClassGetter kClasses[] = {
    &Substance::StaticClass,
    &RigidBody::StaticClass,
    &PhysicsWorld::StaticClass,
    &Field::StaticClass,
    &BallJoint::StaticClass,
    &SpringLoadedBallJoint::StaticClass,
    &Glue::StaticClass,
    &PlaneConstraint::StaticClass,
    &CurveConstraint::StaticClass,
};

const ClassList kList(ClassGroup::kPhysics, kClasses);

}  // namespace
