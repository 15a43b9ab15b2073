#pragma once

#include <cstdint>

struct Matrix;

// A 16-bit angle: 65536 units to the turn, wrapping. Conversions take 32767
// units, not 32768, for half a turn; data and scripts rely on those factors.
typedef int16_t Angle;

inline constexpr float kAngleUnitsPerDegree = 182.0389f;   // 32767 / 180
inline constexpr float kDegreesPerAngleUnit = 0.0054933317f;  // 180 / 32767
inline constexpr float kAngleUnitsPerRadian = 10430.06f;   // 32767 / pi
inline constexpr float kRadiansPerAngleUnit = 9.587673e-5f;  // pi / 32767

// units + 0.5 truncated toward zero and kept to its low 16 bits (32768 becomes
// -32768). Values beyond 32 bits wrap the same way; NaN gives 0.
Angle AngleFromUnits(float units);

inline Angle DegreesToAngle(float degrees) { return AngleFromUnits(degrees * kAngleUnitsPerDegree); }
inline Angle RadiansToAngle(float radians) { return AngleFromUnits(radians * kAngleUnitsPerRadian); }
inline float AngleToDegrees(Angle a) { return static_cast<float>(a) * kDegreesPerAngleUnit; }
inline float AngleToRadians(Angle a) { return static_cast<float>(a) * kRadiansPerAngleUnit; }

// Three angles: x turns about the x axis (pitch in scripts), y about y (roll),
// z about z (yaw).
struct EulerAngles {
    Angle x;
    Angle y;
    Angle z;

    // Writes the nine rotation elements of out (translation and column 3 are
    // left alone): a turn about z, then about x, then about y by the negated
    // middle angle. Sines and cosines come from the cosine table.
    void ToMatrix(Matrix& out) const;
    // Reads the three angles back from m's rotation part, each in its own
    // sense; so of ToMatrix (x, y, z) it gives (x, -y, z) for |x| below a
    // quarter turn. Object files, scripts and the third-person camera depend
    // on that negated middle angle.
    void FromMatrix(const Matrix& m);
};
