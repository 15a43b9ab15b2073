/*
 * Moves the desired yaw on by the clock's time step in each Direct call, then lets the
 * third-person camera do the directing.
 */
#include "ui/OrbitCam.h"

#include "object/Class.h"
#include "object/Clock.h"

namespace {

// Angle units a millisecond: a turn in about 6.55 seconds.
constexpr float kOrbitRate = 10.0f;

}  // namespace

Class* OrbitCam::StaticClass() {
    return ClassRecordOf<OrbitCam>("OrbitCam", ThirdPersonCamera::StaticClass(), &OrbitCam::Create,
                                   &OrbitCam::CreateCopy);
}

Object* OrbitCam::Create() {
    return new OrbitCam();
}

Object* OrbitCam::CreateCopy(const Object* source) {
    return new OrbitCam(*static_cast<const OrbitCam*>(source));
}

bool OrbitCam::Direct(Camera* camera, bool superseded) {
    // A step of 16 ms adds 160 units. Adding first lets the base call work from the new yaw.
    desiredYaw = static_cast<Angle>(desiredYaw + Units(static_cast<float>(EngineClock()->TimeStep) * kOrbitRate));
    return ThirdPersonCamera::Direct(camera, superseded);
}
