// The physics classes, in the order they register (see ClassOrder.h).
#include "object/ClassOrder.h"
#include "physics/Contact.h"
#include "physics/Field.h"
#include "physics/Joints.h"
#include "physics/L2dJoints.h"
#include "physics/L2dRigidBody.h"
#include "physics/L2dSolver.h"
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
    &Contact::StaticClass,
    // The solver's classes come after the generic ones whose names they take.
    &L2dRigidBody::StaticClass,
    &L2dSolver::StaticClass,
    &L2dBallJoint::StaticClass,
    &L2dSpringLoadedBallJoint::StaticClass,
    &L2dGlue::StaticClass,
    &L2dCurveConstraint::StaticClass,
};

const ClassList kList(ClassGroup::kPhysics, kClasses);

}  // namespace
