/*
 * Steers a third-person camera to look across the curve that its target is constrained to. On each
 * call that is not superseded, Direct first sets the desired yaw from the curve's direction at the
 * target and then hands over to the base class.
 */
#include "ui/CurveCam.h"

#include <algorithm>
#include <cmath>

#include "geometry/Curve.h"
#include "object/Class.h"
#include "object/Clock.h"
#include "physics/Joints.h"
#include "scene/Constraint.h"
#include "scene/Node.h"
#include "scene/Physics.h"

Class* CurveCam::StaticClass() {
    return ClassRecordOf<CurveCam>("CurveCam", ThirdPersonCamera::StaticClass(), &CurveCam::Create,
                                   &CurveCam::CreateCopy);
}

Object* CurveCam::Create() {
    return new CurveCam();
}

Object* CurveCam::CreateCopy(const Object* source) {
    return new CurveCam(*static_cast<const CurveCam*>(source));
}

bool CurveCam::Direct(Camera* camera, bool superseded) {
    if (!superseded) {
        TurnToCurve();
    }
    return ThirdPersonCamera::Direct(camera, superseded);
}

// Without a target, physics, curve constraint, second end or curve, the desired yaw stays as it
// was.
void CurveCam::TurnToCurve() {
    Node* followed = GetTarget();
    const Physics* body = followed ? followed->physics : nullptr;
    if (!body) {
        return;
    }
    const CurveConstraint* held = ObjectCast<CurveConstraint>(body->FindConstraint(ConstraintType::kCurve, nullptr));
    // The curve is given in the frame of the constraint's second end.
    Node* frame = held ? held->GetEnd(1) : nullptr;
    if (!frame || !held->curve) {
        return;
    }
    Vector local = ZeroVector;
    frame->InverseWorld().Transform(followed->WorldPosition(), local);
    Vector closest = ZeroVector;
    Vector tangent = ZeroVector;
    float t = 0.0f;
    held->curve->ClosestPoint(local, closest, tangent, t);
    Vector along = ZeroVector;
    // The tangent goes back to world space, because the up vector and the yaws are not in the
    // curve's frame.
    frame->WorldMatrix().Rotate(tangent, along);
    Vector side = ZeroVector;
    UpVector.Cross(along, side);
    side.Normalise();
    const Angle aim = static_cast<Angle>(-RadiansToAngle(std::atan2(side.x, side.z)));
    // A turn of 5000 is cut to 2000, and at u = 0.5 about 1000 of it is applied.
    const int32_t diff = std::clamp(Turn(currentYaw, aim), -kMaxTurn, kMaxTurn);
    const float u = EaseStep();
    desiredYaw = static_cast<Angle>(currentYaw + Units(static_cast<float>(diff) * u));
}
