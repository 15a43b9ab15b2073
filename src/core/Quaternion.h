#pragma once

struct Matrix;
struct Matrix3;

// What a Slerp between two given rotations works out before it looks at t:
// a caller that interpolates between the same two rotations frame after frame
// keeps it and skips the arc cosine.
struct SlerpArc {
    // -1 when the two lie in opposite hemispheres.
    float sign;
    // The sine of the angle between them, from the cosine table.
    float sine;
    // That angle on the 16-bit angle grid, in radians.
    float angle;
};

// A rotation as four floats, the scalar part w last. Nothing here normalises
// its result: callers that need unit length keep it themselves.
//
// Every form may be given the same quaternion for any of its operands: each
// result is formed in full before it is stored.
struct Quaternion {
    float x;
    float y;
    float z;
    float w;

    // The Hamilton product a * b.
    static Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,  //
                a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,  //
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,  //
                a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    // a * conj(b).
    static Quaternion MultiplyConjugate(const Quaternion& a, const Quaternion& b);

    // this := this * q.
    void MultiplyInPlace(const Quaternion& q) { *this = Multiply(*this, q); }
    // this := -(this * conj(q)): the same rotation with every sign flipped.
    void MultiplyConjugateInPlace(const Quaternion& q);
    // out := this * q.
    void MultiplyInto(const Quaternion& q, Quaternion& out) const;
    // out := conj(this) * q.
    void ConjugateMultiply(const Quaternion& q, Quaternion& out) const {
        out = Multiply({-x, -y, -z, w}, q);
    }
    // out := this * conj(q).
    void MultiplyConjugateInto(const Quaternion& q, Quaternion& out) const;
    // out := conj(this) * conj(q).
    void ConjugateMultiplyConjugate(const Quaternion& q, Quaternion& out) const;

    // The unit quaternion of a rotation matrix; of a Matrix only the upper
    // left 3x3 part is read, with element (3, 3) standing in for 1 in the
    // trace test.
    static void FromMatrix3(Quaternion& out, const Matrix3& m);
    static void FromMatrix(Quaternion& out, const Matrix& m);

    // Spherical interpolation from this (t = 0) to q (t = 1) along the shorter
    // arc; t is not clamped. Reads the cosine table for the divisor, and falls
    // back to a plain linear blend within about six degrees.
    void Slerp(const Quaternion& q, float t, Quaternion& out) const;
    // Slerp in two steps: the arc from this to q, then the point at t on it
    // (this and q the same two as the arc's). Together they give Slerp's bits.
    void SlerpArcTo(const Quaternion& q, SlerpArc& arc) const;
    void SlerpAlong(const Quaternion& q, const SlerpArc& arc, float t, Quaternion& out) const;

    // The rotation matrix of this quaternion, scaled by 2 / squared length so
    // that any non-zero length works; the zero quaternion gives the identity.
    // ToMatrix writes all 16 elements, ToMatrix3 the nine, ToRotationScale the
    // nine rotation elements times k and nothing else.
    void ToMatrix(Matrix& out) const;
    void ToMatrix3(Matrix3& out) const;
    void ToRotationScale(Matrix& out, float k) const;
};

inline constexpr Quaternion IdentityQuaternion = {0.0f, 0.0f, 0.0f, 1.0f};
