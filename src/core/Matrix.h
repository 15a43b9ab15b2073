#pragma once

#include "core/Vector.h"

struct Matrix3;

// A 4x4 transform stored row by row, element (r, c) at 4r + c. Points are row
// vectors multiplied on the left (p' = p M), so row 3 holds the translation
// and A * B applies A first. The same 16 floats read column by column are the
// column-vector matrix OpenGL ES expects. A holder that caches a matrix marks
// it stale with a 0 in element (3, 3); every valid affine matrix has a 1 there.
//
// Products and transforms form each result in full before storing it, so an
// output may be one of the inputs.
struct Matrix {
    float m[16];

    float& operator()(int r, int c) { return m[4 * r + c]; }
    float operator()(int r, int c) const { return m[4 * r + c]; }
    Vector Row(int r) const { return {m[4 * r], m[4 * r + 1], m[4 * r + 2]}; }
    void SetRow(int r, const Vector& v) {
        m[4 * r] = v.x;
        m[4 * r + 1] = v.y;
        m[4 * r + 2] = v.z;
    }

    // The full 4x4 inverse (projections too). There is no singular check:
    // callers invert only placements and projections, and a singular matrix
    // yields non-finite elements.
    void Inverse(Matrix& out) const;
    // out = this * b, full 4x4.
    void Multiply(const Matrix& b, Matrix& out) const;
    // out = this * b for affine matrices: column 3 of both is taken as
    // (0, 0, 0, 1) and written so into out.
    void MultiplyAffine(const Matrix& b, Matrix& out) const;
    // Each of the four rows (columns 0 to 2) times r, so the translation turns
    // too; out's column 3 becomes (0, 0, 0, 1).
    void MultiplyByMatrix3(const Matrix3& r, Matrix& out) const;
    // out's rotation = this rotation * b's rotation; out's translation is the
    // sum of both translations, unrotated.
    void MultiplyAddTranslation(const Matrix& b, Matrix& out) const;
    // 3x3 products into a Matrix3: (this 3x3) * r and (this 3x3) * (b 3x3).
    void MultiplyMatrix3(const Matrix3& r, Matrix3& out) const;
    void MultiplyRotation(const Matrix& b, Matrix3& out) const;

    // Points: p R + t. Transform, Rotate and Transform2d are inline: the pair
    // colliders move every point they find between frames.
    void Transform(const Vector& p, Vector& out) const {
        out = {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12],  //
               p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],  //
               p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
    }
    void TransformInPlace(Vector& p) const;
    // A transform followed by the division by w for perspective matrices;
    // when column 3 (rows 0 to 2) is all zero, w and element (3, 3) are unused.
    void ProjectInPlace(Vector& p) const;
    void TransformScaled(const Vector& p, Vector& out, float k) const;
    // acc += (p R + t) k: one call per bone weight when blending vertices.
    void TransformAccumulate(const Vector& p, Vector& acc, float k) const;

    // Directions: v R.
    void Rotate(const Vector& v, Vector& out) const {
        out = {v.x * m[0] + v.y * m[4] + v.z * m[8],  //
               v.x * m[1] + v.y * m[5] + v.z * m[9],  //
               v.x * m[2] + v.y * m[6] + v.z * m[10]};
    }
    void RotateInPlace(Vector& v) const;
    void RotateScaled(const Vector& v, Vector& out, float k) const;
    void RotateAccumulate(const Vector& v, Vector& acc) const;
    void RotateAccumulateWeighted(const Vector& v, Vector& acc, float k) const;
    // v R^T: the inverse turn when R is a pure rotation.
    void RotateTransposed(const Vector& v, Vector& out) const;

    // The x-y plane only.
    void Transform2d(const Vector2& p, Vector2& out) const {
        out = {p.x * m[0] + p.y * m[4] + m[12], p.x * m[1] + p.y * m[5] + m[13]};
    }
    void Rotate2dInPlace(Vector2& v) const;

    // Writes into out's nine rotation elements a rotation between this one
    // (t = 0) and the target's (t = 1), made orthonormal again from rows 0
    // and 2; row 1 of the inputs is not read. out may be this.
    void BlendRotation(const Matrix3& target, float t, Matrix& out) const;
};

// A 3x3 rotation or inertia tensor, row by row, element (r, c) at 3r + c, in
// the same row-vector convention. Outputs may be inputs.
struct Matrix3 {
    float m[9];

    float& operator()(int r, int c) { return m[3 * r + c]; }
    float operator()(int r, int c) const { return m[3 * r + c]; }

    void Multiply(const Matrix3& b, Matrix3& out) const;
    // out = this * b^T.
    void MultiplyTransposed(const Matrix3& b, Matrix3& out) const;
    // out = this * (b's 3x3 part).
    void MultiplyRotation(const Matrix& b, Matrix3& out) const;
    // (b 3x3) * (a 3x3)^T: for pure rotations, the turn R with R * a = b.
    static Matrix3 FromRelativeRotation(const Matrix& a, const Matrix& b);
    // The adjugate over the determinant, without a singular check.
    void Inverse(Matrix3& out) const;

    void Transform(const Vector& v, Vector& out) const;
    void TransformInPlace(Vector& v) const;
    void TransformTransposed(const Vector& v, Vector& out) const;
};

// A transform with its cached inverse and the uniform scale that its holder
// multiplies into every rotation it writes. Nodes and portals share this shape.
struct ScaledTransform {
    Matrix matrix;
    // Valid only while its element (3, 3) is non-zero.
    Matrix inverse;
    float scale;

    // Rescales the rotation elements by s / old scale and marks the inverse
    // stale; the same scale again changes nothing.
    void SetScale(float s);
};

inline constexpr Matrix IdentityMatrix = {{1.0f, 0.0f, 0.0f, 0.0f,  //
                                           0.0f, 1.0f, 0.0f, 0.0f,  //
                                           0.0f, 0.0f, 1.0f, 0.0f,  //
                                           0.0f, 0.0f, 0.0f, 1.0f}};
inline constexpr Matrix3 IdentityMatrix3 = {{1.0f, 0.0f, 0.0f,  //
                                             0.0f, 1.0f, 0.0f,  //
                                             0.0f, 0.0f, 1.0f}};
// Stands in for the world transform of a node that has no parent.
inline constexpr ScaledTransform IdentityWorldTransform = {IdentityMatrix, IdentityMatrix, 1.0f};
