// The text forms of maths values: parenthesised ones for the log, with the
// log's three truncated decimals, and braced Strings with one decimal for
// object files and the screen.

#include <cmath>

#include "core/Angle.h"
#include "core/Colour.h"
#include "core/Console.h"
#include "core/Frustum.h"
#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vector.h"

namespace {

// open, the values with `decimals` decimals separated by ", ", then close.
String Listed(const char* open, const float* values, int32_t n, int32_t decimals, const char* close) {
    String text = String::Wrap(open);
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0) {
            text.AppendText(", ");
        }
        text.Append(String::FromReal(values[i], decimals));
    }
    return text.AppendText(close);
}

String Braced(const float* values, int32_t n, int32_t decimals) { return Listed("{ ", values, n, decimals, "}"); }

}  // namespace

Console& Console::AppendReals(const char* open, const float* values, int32_t n, const char* separator,
                              const char* close) {
    AppendText(open);
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0) {
            AppendText(separator);
        }
        AppendReal(values[i]);
    }
    return AppendText(close);
}

Console& Console::AppendInts(const char* open, const int32_t* values, int32_t n, const char* close) {
    AppendText(open);
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0) {
            AppendText(", ");
        }
        AppendInt(values[i]);
    }
    return AppendText(close);
}

Console& Console::AppendVector2(const Vector2& v) {
    const float values[] = {v.x, v.y};
    return AppendReals("( ", values, 2, ", ", ")");
}

Console& Console::AppendVector(const Vector& v) {
    const float values[] = {v.x, v.y, v.z};
    return AppendReals("( ", values, 3, ", ", ")");
}

Console& Console::AppendQuaternion(const Quaternion& q) { return AppendReal4(q.x, q.y, q.z, q.w); }

Console& Console::AppendReal4(float a, float b, float c, float d) {
    const float values[] = {a, b, c, d};
    return AppendReals("( ", values, 4, ", ", ")");
}

Console& Console::AppendColour(const Colour& colour) {
    const float values[] = {colour.r, colour.g, colour.b, colour.a};
    return AppendReals("RGBA( ", values, 4, ", ", ")");
}

Console& Console::AppendEulerAngles(const EulerAngles& angles) {
    const float values[] = {AngleToDegrees(angles.x), AngleToDegrees(angles.y), AngleToDegrees(angles.z)};
    return AppendReals("( ", values, 3, ", ", ")");
}

Console& Console::AppendVectorPairAt(const Vector& a, const Vector& b) {
    const float first[] = {a.x, a.y, a.z};
    const float second[] = {b.x, b.y, b.z};
    AppendReals("( ", first, 3, ", ", " @");
    return AppendReals("", second, 3, ", ", ")");
}

Console& Console::AppendVectorPair(const Vector& a, const Vector& b) {
    const float first[] = {a.x, a.y, a.z};
    const float second[] = {b.x, b.y, b.z};
    AppendReals("( ", first, 3, ", ", " | ");
    return AppendReals("", second, 3, ", ", ")");
}

Console& Console::AppendVector2Real(const Vector2& v, float r) {
    const float values[] = {v.x, v.y};
    AppendReals("( ", values, 2, ", ", " | ");
    AppendReal(r);
    return AppendText(")");
}

Console& Console::AppendIntPair(int32_t a, int32_t b) {
    const int32_t values[] = {a, b};
    return AppendInts("( ", values, 2, ")");
}

Console& Console::AppendIntPairBraced(int32_t a, int32_t b) {
    const int32_t values[] = {a, b};
    return AppendInts("{ ", values, 2, "}");
}

Console& Console::AppendIntTriple(int32_t a, int32_t b, int32_t c) {
    const int32_t values[] = {a, b, c};
    return AppendInts("( ", values, 3, ")");
}

Console& Console::AppendRectagon(const Rectagon& r) {
    AppendInt(r.width).AppendText("x").AppendInt(r.height).AppendText(" @ ");
    return AppendInt(r.x).AppendText(", ").AppendInt(r.y);
}

Console& Console::AppendMatrix(const Matrix& m) {
    // A dropped trace ends where the form would have ended its last line.
    if (IsDroppingLine()) {
        return EndLine();
    }
    for (int32_t r = 0; r < 4; ++r) {
        AppendReals("[ ", m.m + 4 * r, 4, ", ", " ]").EndLine();
    }
    return *this;
}

Console& Console::AppendMatrix3(const Matrix3& m) {
    // A dropped trace ends where the form would have ended its last line.
    if (IsDroppingLine()) {
        return EndLine();
    }
    for (int32_t r = 0; r < 3; ++r) {
        AppendReals("[ ", m.m + 3 * r, 3, ", ", " ]").EndLine();
    }
    return *this;
}

Console& Console::AppendFrustumPlanes(const Frustum& f) {
    // A dropped trace ends where the form would have ended its last line.
    if (IsDroppingLine()) {
        return EndLine();
    }
    for (int32_t i = 0; i < 6; ++i) {
        const float plane[] = {f.normal[i].x, f.normal[i].y, f.normal[i].z, f.distance[i]};
        AppendReals("{", plane, 4, ",", i < 5 ? "}, " : "}");
        if (i & 1) {
            EndLine();
        }
    }
    return *this;
}

Console& Console::AppendFrustumCorners(const Frustum& f) {
    // A dropped trace ends where the form would have ended its last line.
    if (IsDroppingLine()) {
        return EndLine();
    }
    // Near corners have bit 0 clear, far corners have it set.
    for (int32_t far = 0; far < 2; ++far) {
        AppendText(far ? "     -> (" : "(");
        for (int32_t i = far; i < 8; i += 2) {
            if (i > 1) {
                AppendText(",");
            }
            AppendVector(f.corner[i]);
        }
        AppendText(far ? ")" : ") ->").EndLine();
    }
    return *this;
}

String String::FromVector2(const Vector2& v) {
    const float values[] = {v.x, v.y};
    return Braced(values, 2, 1);
}

String String::FromVector(const Vector& v) {
    const float values[] = {v.x, v.y, v.z};
    return Braced(values, 3, 1);
}

String String::FromQuaternion(const Quaternion& q) {
    const float values[] = {q.x, q.y, q.z, q.w};
    return Braced(values, 4, 1);
}

String String::FromColour(const Colour& colour) {
    const float values[] = {colour.r, colour.g, colour.b, colour.a};
    return Braced(values, 4, 1);
}

String String::FromRotation(const Quaternion& q) {
    Vector axis = {q.x, q.y, q.z};
    axis.Normalise();
    // The half angle in Angle units, doubled within 16 bits.
    const Angle half = RadiansToAngle(std::acos(q.w));
    const Angle angle = static_cast<Angle>(half * 2);
    const float values[] = {axis.x, axis.y, axis.z, AngleToDegrees(angle)};
    return Braced(values, 4, 3);
}

String String::FromEuler(const Quaternion& q) {
    Matrix m;
    q.ToMatrix(m);
    EulerAngles angles;
    angles.FromMatrix(m);
    const float values[] = {AngleToDegrees(angles.z), AngleToDegrees(angles.x), AngleToDegrees(angles.y)};
    return Listed("euler( ", values, 3, 1, ")");
}
