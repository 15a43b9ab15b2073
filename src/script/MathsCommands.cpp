// The maths commands: orientations from angles, vectors and random numbers.
#include <cmath>

#include "core/Angle.h"
#include "core/Console.h"
#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "core/Random.h"
#include "script/FlowCommands.h"
#include "script/ScriptNativeFn.h"
#include "script/VirtualMachine.h"

namespace {

// Whole degrees as a 16-bit angle: the fraction dropped, the turn wrapped,
// so 360 comes out two units short of a full turn.
Angle DegreeAngle(int32_t degrees) {
    return static_cast<Angle>(static_cast<int32_t>(static_cast<float>(degrees) * 182.0389f + 0.5f));
}

// Orientation Euler( Angle Yaw, Angle Pitch = 0, Angle Roll = 0)
int32_t Euler(VirtualMachine* m) {
    const int32_t yaw = m->PopInt();
    const int32_t pitch = m->PopInt();
    const int32_t roll = m->PopInt();
    const EulerAngles angles = {DegreeAngle(pitch), DegreeAngle(yaw), DegreeAngle(roll)};
    Matrix rotation = IdentityMatrix;
    angles.ToMatrix(rotation);
    Quaternion q;
    Quaternion::FromMatrix(q, rotation);
    m->PushQuaternion(q);
    return 0;
}

// Position Normalise( Position V): to the middle of the band of lengths
// taken as unit (0.9999 to 1), not to 1.
int32_t Normalise(VirtualMachine* m) {
    Vector v = m->PopVector();
    const float l = v.x * v.x + v.y * v.y + v.z * v.z;
    if (l < 5e-8f) {
        v = {0.0f, 1.0f, 0.0f};
    } else if (l < 0.99980001f || l > 1.0f) {
        const float k = static_cast<float>(0.99995 / static_cast<double>(std::sqrt(l)));
        v = {v.x * k, v.y * k, v.z * k};
    }
    m->PushVector(v);
    return 0;
}

// Real Magnitude( Position V)
int32_t Magnitude(VirtualMachine* m) {
    const Vector v = m->PopVector();
    m->PushReal(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
    return 0;
}

// Real Random( Real Max = 1.0)
int32_t RandomRealCommand(VirtualMachine* m) {
    const float max = m->PopReal();
    m->PushReal(RandomReal() * max);
    return 0;
}

// int Random( int Max): no remainder by 0, which is undefined.
int32_t RandomIntCommand(VirtualMachine* m) {
    const int32_t max = m->PopInt();
    const int32_t drawn = static_cast<int32_t>(RandomNext());
    if (max == 0) {
        Log() << "**ERR** " << "Random( int Max) called with Max 0" << EndLine;
        m->PushInt(0);
        return 0;
    }
    const int32_t r = drawn % max;
    m->PushInt(r < 0 ? -r : r);
    return 0;
}

}  // namespace

void RegisterMathsCommands() {
    RegisterCommand(&Euler, "Orientation Euler( Angle Yaw, Angle Pitch = 0, Angle Roll = 0)", false);
    RegisterCommand(&Normalise, "Position Normalise( Position V)", false);
    RegisterCommand(&Magnitude, "Real Magnitude( Position V)", false);
    RegisterCommand(&RandomRealCommand, "Real Random( Real Max = 1.0)", false);
    RegisterCommand(&RandomIntCommand, "int Random( int Max)", false);
}
