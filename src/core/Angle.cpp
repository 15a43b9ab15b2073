#include "core/Angle.h"

#include <cmath>

#include "core/CosineTable.h"
#include "core/Matrix.h"

Angle AngleFromUnits(float units) {
    const float v = units + 0.5f;
    if (v > -2147483648.0f && v < 2147483648.0f) {
        return static_cast<Angle>(static_cast<int32_t>(v));
    }
    // Angles read from files or scripts may be anything: a float beyond 32 bits
    // is a whole number already and keeps its low 16 bits; NaN and the
    // infinities have none.
    if (!std::isfinite(v)) {
        return 0;
    }
    return static_cast<Angle>(static_cast<int32_t>(std::fmod(static_cast<double>(v), 65536.0)));
}

void EulerAngles::ToMatrix(Matrix& out) const {
    const float cx = TableCos(x);
    const float sx = TableSin(x);
    const float cz = TableCos(z);
    const float sz = TableSin(z);
    // The middle angle is applied negated: both look-ups are of -y.
    const Angle ny = static_cast<Angle>(-y);
    const float cy = TableCos(ny);
    const float sy = -TableSin(ny);
    float* m = out.m;
    m[0] = cy * cz - sx * sy * sz;
    m[1] = cx * sz;
    m[2] = sx * sz * cy + sy * cz;
    m[4] = -sx * sy * cz - cy * sz;
    m[5] = cx * cz;
    m[6] = sx * cz * cy - sy * sz;
    m[8] = -cx * sy;
    m[9] = -sx;
    m[10] = cx * cy;
}

void EulerAngles::FromMatrix(const Matrix& m) {
    // Rounding can carry a rotation's element a hair past 1; asin would give NaN.
    const float s = std::fmax(-1.0f, std::fmin(1.0f, -m(2, 1)));
    x = RadiansToAngle(std::asin(s));
    y = RadiansToAngle(std::atan2(m(2, 0), m(2, 2)));
    z = RadiansToAngle(std::atan2(m(0, 1), m(1, 1)));
}
