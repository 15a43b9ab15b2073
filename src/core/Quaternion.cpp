/*
 * Converts rotations between quaternions and matrices, multiplies them with operands conjugated,
 * and interpolates between two of them. Conversions from a matrix split on the trace into
 * FromTrace or FromDiagonal, and conversions to one share RotationElements; a stride of 3 or 4
 * lets these helpers serve both Matrix3 and Matrix. Slerp is SlerpArcTo followed by SlerpAlong, so
 * a kept arc gives the same result as a fresh one.
 */
#include "core/Quaternion.h"

#include <cmath>

#include "core/Angle.h"
#include "core/CosineTable.h"
#include "core/Matrix.h"

namespace {

Quaternion Conjugate(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

float At(const float* m, int stride, int r, int c) { return m[stride * r + c]; }

// The rotation of a matrix whose trace test passed; root is the trace plus
// the 1 (or plus element (3, 3) for a Matrix). m is the upper-left 3x3 block
// with the given row stride.
void FromTrace(Quaternion& out, const float* m, int stride, double root) {
    // For a rotation matrix root is 4w^2, so s is 4w and each difference below is 4w times one
    // component. The callers' test keeps root at 1 or more, hence s at 2 or more. The identity
    // gives root 4, s 4 and w 1.
    const double s = 2.0 * std::sqrt(root);
    out.w = static_cast<float>(s / 4.0);
    out.x = static_cast<float>((At(m, stride, 2, 1) - At(m, stride, 1, 2)) / s);
    out.y = static_cast<float>((At(m, stride, 0, 2) - At(m, stride, 2, 0)) / s);
    out.z = static_cast<float>((At(m, stride, 1, 0) - At(m, stride, 0, 1)) / s);
}

// The rotation of a matrix with a negative trace, from its largest diagonal
// element (a tie between the first two picks the second).
void FromDiagonal(Quaternion& out, const float* m, int stride) {
    int i = At(m, stride, 0, 0) > At(m, stride, 1, 1) ? 0 : 1;
    if (At(m, stride, 2, 2) > At(m, stride, i, i)) {
        i = 2;
    }
    // Cyclic order keeps the sign of w's difference right for each i.
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    // s is four times component i. A negative trace means w^2 is below 1/4, so the largest of the
    // other squares exceeds 1/4 and s stays above 2. The diagonal (1, -1, -1) gives i = 0, s = 4,
    // x = 1 and w = 0.
    const double s = 2.0 * std::sqrt(At(m, stride, i, i) - At(m, stride, j, j) - At(m, stride, k, k) + 1.0);
    float v[3];
    v[i] = static_cast<float>(s / 4.0);
    v[j] = static_cast<float>((At(m, stride, j, i) + At(m, stride, i, j)) / s);
    v[k] = static_cast<float>((At(m, stride, k, i) + At(m, stride, i, k)) / s);
    out = {v[0], v[1], v[2], static_cast<float>((At(m, stride, k, j) - At(m, stride, j, k)) / s)};
}

// The nine rotation elements k R(q) into rows of the given stride: the
// pairwise products in single precision, the rest in double, each element
// rounded once when stored.
void RotationElements(const Quaternion& q, double k, float* m, int stride) {
    const float xx = q.x * q.x;
    const float yy = q.y * q.y;
    const float zz = q.z * q.z;
    const float ww = q.w * q.w;
    const float xy = q.x * q.y;
    const float xz = q.x * q.z;
    const float yz = q.y * q.z;
    const float xw = q.x * q.w;
    const float yw = q.y * q.w;
    const float zw = q.z * q.w;
    const float n = xx + yy + zz + ww;
    // Dividing by the squared length cancels it: (0, 0, 1, 1) has n = 2, so with k = 1, s is 1 and
    // the first row becomes (0, -1, 0). A zero quaternion leaves s at 0, and the result is k times
    // the identity.
    const double s = n > 0.0f ? 2.0 * k / n : 0.0;
    float* r0 = m;
    float* r1 = m + stride;
    float* r2 = m + 2 * stride;
    r0[0] = static_cast<float>(k - s * (static_cast<double>(yy) + zz));
    r0[1] = static_cast<float>(s * (static_cast<double>(xy) - zw));
    r0[2] = static_cast<float>(s * (static_cast<double>(xz) + yw));
    r1[0] = static_cast<float>(s * (static_cast<double>(xy) + zw));
    r1[1] = static_cast<float>(k - s * (static_cast<double>(xx) + zz));
    r1[2] = static_cast<float>(s * (static_cast<double>(yz) - xw));
    r2[0] = static_cast<float>(s * (static_cast<double>(xz) - yw));
    r2[1] = static_cast<float>(s * (static_cast<double>(yz) + xw));
    r2[2] = static_cast<float>(k - s * (static_cast<double>(xx) + yy));
}

}  // namespace

Quaternion Quaternion::MultiplyConjugate(const Quaternion& a, const Quaternion& b) { return Multiply(a, Conjugate(b)); }

void Quaternion::MultiplyConjugateInPlace(const Quaternion& q) {
    const Quaternion r = Multiply(*this, Conjugate(q));
    *this = {-r.x, -r.y, -r.z, -r.w};
}

void Quaternion::MultiplyInto(const Quaternion& q, Quaternion& out) const { out = Multiply(*this, q); }

void Quaternion::MultiplyConjugateInto(const Quaternion& q, Quaternion& out) const { out = Multiply(*this, Conjugate(q)); }

void Quaternion::ConjugateMultiplyConjugate(const Quaternion& q, Quaternion& out) const {
    // Equals the conjugate of q * this.
    out = Multiply(Conjugate(*this), Conjugate(q));
}

void Quaternion::FromMatrix3(Quaternion& out, const Matrix3& m) {
    const float trace = m.m[0] + m.m[4] + m.m[8];
    if (trace + 1.0 >= 1.0) {
        FromTrace(out, m.m, 3, trace + 1.0);
    } else {
        FromDiagonal(out, m.m, 3);
    }
}

void Quaternion::FromMatrix(Quaternion& out, const Matrix& m) {
    // Element (3, 3), 1 in every affine matrix, takes the place of the 1.
    const float root = m.m[0] + m.m[5] + m.m[10] + m.m[15];
    if (root >= 1.0f) {
        FromTrace(out, m.m, 4, root);
    } else {
        FromDiagonal(out, m.m, 4);
    }
}

void Quaternion::SlerpArcTo(const Quaternion& q, SlerpArc& arc) const {
    const Quaternion& p = *this;
    const float d = p.y * q.y + p.x * q.x + p.z * q.z + p.w * q.w;
    arc.sign = d < 0.0f ? -1.0f : 1.0f;
    // The dot product serves as a cosine, so both quaternions need unit length. Sine and angle
    // both come from the grid value, so they agree in SlerpAlong.
    const Angle a = RadiansToAngle(std::acos(std::fabs(d)));
    arc.sine = TableSin(a);
    arc.angle = AngleToRadians(a);
}

void Quaternion::SlerpAlong(const Quaternion& q, const SlerpArc& arc, float t, Quaternion& out) const {
    const Quaternion& p = *this;
    float wp;
    float wq;
    // A small sine would make the divisions below inaccurate or divide by zero. The sign goes on
    // this quaternion's weight, so t = 1 ends at q and t = 0 may give -p, the same rotation.
    if (arc.sine <= 0.1) {
        wq = t;
        wp = (1.0f - t) * arc.sign;
    } else {
        // At 60 degrees and t = 0.25 the weights are about 0.816 and 0.299.
        wp = std::sin((1.0f - t) * arc.angle) / arc.sine * arc.sign;
        wq = std::sin(t * arc.angle) / arc.sine;
    }
    out = {wq * q.x + wp * p.x, wq * q.y + wp * p.y, wq * q.z + wp * p.z, wq * q.w + wp * p.w};
}

void Quaternion::Slerp(const Quaternion& q, float t, Quaternion& out) const {
    SlerpArc arc;
    SlerpArcTo(q, arc);
    SlerpAlong(q, arc, t, out);
}

void Quaternion::ToMatrix(Matrix& out) const {
    // The identity supplies column 3 and the zero translation, which RotationElements leaves
    // alone.
    out = IdentityMatrix;
    RotationElements(*this, 1.0, out.m, 4);
}

void Quaternion::ToMatrix3(Matrix3& out) const { RotationElements(*this, 1.0, out.m, 3); }

void Quaternion::ToRotationScale(Matrix& out, float k) const { RotationElements(*this, k, out.m, 4); }
