/*
 * Computes matrix products, inverses and vector transforms in the row-vector convention, mostly
 * through a few file-local kernels that work on bare float arrays. A stride argument lets one 3x3
 * kernel serve 4x4 and 3x3 operands in any mix, so the product methods mainly choose strides and a
 * row count. The kernels build their results in locals, which is what allows an output to alias an
 * input. Products into a 4x4 output that use the three-column kernel finish with SetAffineColumn,
 * because that kernel leaves column 3 untouched.
 */
#include "core/Matrix.h"

namespace {

// The first `rows` rows (columns 0 to 2) of a times the 3x3 block of b; each
// operand has its own row stride (4 for Matrix, 3 for Matrix3). The result is
// formed in full before it is stored, so out may be a or b.
void Product3(const float* a, int sa, const float* b, int sb, float* out, int so, int rows) {
    // Sized for the largest case, four rows of three, so rows must not exceed 4.
    float r[12];
    for (int i = 0; i < rows; ++i) {
        const float* ai = a + sa * i;
        for (int c = 0; c < 3; ++c) {
            r[3 * i + c] = ai[0] * b[c] + ai[1] * b[sb + c] + ai[2] * b[2 * sb + c];
        }
    }
    for (int i = 0; i < rows; ++i) {
        for (int c = 0; c < 3; ++c) {
            out[so * i + c] = r[3 * i + c];
        }
    }
}

// The 3x3 block of a times the transpose of b's 3x3 block into a Matrix3.
void ProductTransposed3(const float* a, int sa, const float* b, int sb, float* out) {
    float r[9];
    for (int i = 0; i < 3; ++i) {
        const float* ai = a + sa * i;
        for (int c = 0; c < 3; ++c) {
            // Row c of b is column c of its transpose, so each element is the dot product of two
            // rows.
            const float* bc = b + sb * c;
            r[3 * i + c] = ai[0] * bc[0] + ai[1] * bc[1] + ai[2] * bc[2];
        }
    }
    for (int i = 0; i < 9; ++i) {
        out[i] = r[i];
    }
}

void SetAffineColumn(Matrix& out) {
    out.m[3] = 0.0f;
    out.m[7] = 0.0f;
    out.m[11] = 0.0f;
    out.m[15] = 1.0f;
}

Vector TransformPoint(const float* m, const Vector& p) {
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12],  //
            p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],  //
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

Vector RotateDirection(const float* m, const Vector& v) {
    return {v.x * m[0] + v.y * m[4] + v.z * m[8],  //
            v.x * m[1] + v.y * m[5] + v.z * m[9],  //
            v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

void AddScaled(Vector& acc, const Vector& v, float k) {
    acc.x += v.x * k;
    acc.y += v.y * k;
    acc.z += v.z * k;
}

// The determinant of the 3x3 minor of a 4x4 matrix without row `row` and
// column `col`.
float Minor(const float* m, int row, int col) {
    // r keeps the offsets of the three remaining rows, already times 4, and c the remaining column
    // numbers. Leaving out row 1 and column 2 gives r = {0, 8, 12} and c = {0, 1, 3}.
    int r[3];
    int c[3];
    for (int i = 0, n = 0; i < 4; ++i) {
        if (i != row) {
            r[n++] = 4 * i;
        }
    }
    for (int i = 0, n = 0; i < 4; ++i) {
        if (i != col) {
            c[n++] = i;
        }
    }
    return m[r[0] + c[0]] * (m[r[1] + c[1]] * m[r[2] + c[2]] - m[r[1] + c[2]] * m[r[2] + c[1]]) -
           m[r[0] + c[1]] * (m[r[1] + c[0]] * m[r[2] + c[2]] - m[r[1] + c[2]] * m[r[2] + c[0]]) +
           m[r[0] + c[2]] * (m[r[1] + c[0]] * m[r[2] + c[1]] - m[r[1] + c[1]] * m[r[2] + c[0]]);
}

}  // namespace

void Matrix::Inverse(Matrix& out) const {
    float cofactor[16];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const float minor = Minor(m, r, c);
            // Signs alternate like a checkerboard: (0, 1) is negated, (1, 1) is not.
            cofactor[4 * r + c] = ((r + c) & 1) ? -minor : minor;
        }
    }
    // Expansion along column 0, which reuses cofactors already at hand.
    const float det = m[0] * cofactor[0] + m[4] * cofactor[4] + m[8] * cofactor[8] + m[12] * cofactor[12];
    // out is written only now, so it may be this.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The swapped indices transpose the cofactors into the adjugate: out.m[1] comes from
            // cofactor[4].
            out.m[4 * r + c] = cofactor[4 * c + r] / det;
        }
    }
}

void Matrix::Multiply(const Matrix& b, Matrix& out) const {
    float r[16];
    for (int i = 0; i < 4; ++i) {
        const float* ai = m + 4 * i;
        for (int c = 0; c < 4; ++c) {
            r[4 * i + c] = ai[0] * b.m[c] + ai[1] * b.m[4 + c] + ai[2] * b.m[8 + c] + ai[3] * b.m[12 + c];
        }
    }
    for (int i = 0; i < 16; ++i) {
        out.m[i] = r[i];
    }
}

void Matrix::MultiplyAffine(const Matrix& b, Matrix& out) const {
    // Whole rows of four keep the loop in vector registers; the column 3 that
    // comes out is overwritten, and column 3 of this is never read.
    float r[16];
    for (int i = 0; i < 4; ++i) {
        const float* ai = m + 4 * i;
        for (int c = 0; c < 4; ++c) {
            r[4 * i + c] = ai[0] * b.m[c] + ai[1] * b.m[4 + c] + ai[2] * b.m[8 + c];
        }
    }
    // Row 3 of this has an implied 1 in column 3, so b's translation is added once, to row 3
    // alone. With b unrotated, translations (1, 0, 0) and (0, 5, 0) give (1, 5, 0).
    for (int c = 0; c < 4; ++c) {
        r[12 + c] += b.m[12 + c];
    }
    for (int i = 0; i < 16; ++i) {
        out.m[i] = r[i];
    }
    SetAffineColumn(out);
}

void Matrix::MultiplyByMatrix3(const Matrix3& r, Matrix& out) const {
    Product3(m, 4, r.m, 3, out.m, 4, 4);
    SetAffineColumn(out);
}

void Matrix::MultiplyAddTranslation(const Matrix& b, Matrix& out) const {
    const Vector t = Row(3) + b.Row(3);
    // Three rows only: the kernel would otherwise turn this translation by b. Row 3 is set from
    // the sum instead.
    Product3(m, 4, b.m, 4, out.m, 4, 3);
    out.SetRow(3, t);
    SetAffineColumn(out);
}

void Matrix::MultiplyMatrix3(const Matrix3& r, Matrix3& out) const { Product3(m, 4, r.m, 3, out.m, 3, 3); }

void Matrix::MultiplyRotation(const Matrix& b, Matrix3& out) const { Product3(m, 4, b.m, 4, out.m, 3, 3); }

void Matrix::TransformInPlace(Vector& p) const { p = TransformPoint(m, p); }

void Matrix::ProjectInPlace(Vector& p) const {
    // An affine matrix skips the division, so a 0 left in element (3, 3) as a stale mark does not
    // reach the result.
    if (m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f) {
        p = TransformPoint(m, p);
        return;
    }
    // w needs the original p, so it is taken before p is overwritten. With m[11] = 1, m[15] = 0
    // and the rest as in the identity, (2, 4, 2) has w = 2 and becomes (1, 2, 1).
    const float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
    const Vector q = TransformPoint(m, p);
    p = {q.x / w, q.y / w, q.z / w};
}

// k multiplies the finished point, so the translation is scaled too.
void Matrix::TransformScaled(const Vector& p, Vector& out, float k) const { out = TransformPoint(m, p) * k; }

void Matrix::TransformAccumulate(const Vector& p, Vector& acc, float k) const { AddScaled(acc, TransformPoint(m, p), k); }

void Matrix::RotateInPlace(Vector& v) const { v = RotateDirection(m, v); }

void Matrix::RotateScaled(const Vector& v, Vector& out, float k) const { out = RotateDirection(m, v) * k; }

void Matrix::RotateAccumulate(const Vector& v, Vector& acc) const { acc = acc + RotateDirection(m, v); }

void Matrix::RotateAccumulateWeighted(const Vector& v, Vector& acc, float k) const { AddScaled(acc, RotateDirection(m, v), k); }

// Dotting v with the rows multiplies by the transpose. If row 0 is (0, 1, 0), Rotate sends (1, 0,
// 0) to (0, 1, 0), and this brings it back.
void Matrix::RotateTransposed(const Vector& v, Vector& out) const {
    out = {Row(0).Dot(v), Row(1).Dot(v), Row(2).Dot(v)};
}

void Matrix::Rotate2dInPlace(Vector2& v) const { v = {v.x * m[0] + v.y * m[4], v.x * m[1] + v.y * m[5]}; }

// Blends rows 0 and 2 linearly, then rebuilds a perpendicular frame in which row 0 keeps its
// blended direction and row 2 gives way. The blended rows must not vanish or become parallel, as
// (1, 0, 0) and (-1, 0, 0) do at t = 0.5.
void Matrix::BlendRotation(const Matrix3& target, float t, Matrix& out) const {
    const float s = 1.0f - t;
    const Vector a0 = Row(0);
    const Vector a2 = Row(2);
    Vector r0 = {s * a0.x + t * target.m[0], s * a0.y + t * target.m[1], s * a0.z + t * target.m[2]};
    r0.Normalise();
    Vector r2 = {s * a2.x + t * target.m[6], s * a2.y + t * target.m[7], s * a2.z + t * target.m[8]};
    // Removes the part of r2 along r0, which relies on r0 having unit length. For r0 = (1, 0, 0)
    // and r2 = (0.6, 0, 0.8) the dot is 0.6, leaving (0, 0, 0.8) to be normalised.
    r2 = r2 - r0 * r2.Dot(r0);
    r2.Normalise();
    Vector r1;
    // The operand order sets the handedness: z cross x gives +y, while the reverse would mirror
    // row 1.
    r2.Cross(r0, r1);
    out.SetRow(0, r0);
    out.SetRow(2, r2);
    out.SetRow(1, r1);
}

void Matrix3::Multiply(const Matrix3& b, Matrix3& out) const { Product3(m, 3, b.m, 3, out.m, 3, 3); }

void Matrix3::MultiplyTransposed(const Matrix3& b, Matrix3& out) const { ProductTransposed3(m, 3, b.m, 3, out.m); }

void Matrix3::MultiplyRotation(const Matrix& b, Matrix3& out) const { Product3(m, 3, b.m, 4, out.m, 3, 3); }

Matrix3 Matrix3::FromRelativeRotation(const Matrix& a, const Matrix& b) {
    Matrix3 r;
    // b comes first because R is applied before a. Equal pure rotations give the identity.
    ProductTransposed3(b.m, 4, a.m, 4, r.m);
    return r;
}

void Matrix3::Inverse(Matrix3& out) const {
    const float* a = m;
    // Written out already transposed, so the loop below copies index for index, unlike the 4x4
    // inverse.
    const float adj[9] = {a[4] * a[8] - a[5] * a[7], a[2] * a[7] - a[1] * a[8], a[1] * a[5] - a[2] * a[4],
                          a[5] * a[6] - a[3] * a[8], a[0] * a[8] - a[2] * a[6], a[2] * a[3] - a[0] * a[5],
                          a[3] * a[7] - a[4] * a[6], a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3]};
    // Along the first column, like the 4x4 inverse; adj[0], adj[1], adj[2]
    // are the cofactors of that column.
    const float det = a[0] * adj[0] + a[3] * adj[1] + a[6] * adj[2];
    for (int i = 0; i < 9; ++i) {
        out.m[i] = adj[i] / det;
    }
}

void Matrix3::Transform(const Vector& v, Vector& out) const {
    out = {v.x * m[0] + v.y * m[3] + v.z * m[6], v.x * m[1] + v.y * m[4] + v.z * m[7], v.x * m[2] + v.y * m[5] + v.z * m[8]};
}

// Passing v twice works because Transform builds the whole vector before assigning it.
void Matrix3::TransformInPlace(Vector& v) const { Transform(v, v); }

void Matrix3::TransformTransposed(const Vector& v, Vector& out) const {
    out = {v.x * m[0] + v.y * m[1] + v.z * m[2], v.x * m[3] + v.y * m[4] + v.z * m[5], v.x * m[6] + v.y * m[7] + v.z * m[8]};
}

void ScaledTransform::SetScale(float s) {
    if (s == scale) {
        return;
    }
    // The elements already carry the old scale, so only the ratio is applied: going from 2 to 3
    // multiplies by 1.5. The current scale must be non-zero.
    const float k = s / scale;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Touches columns 0 to 2 of the first three rows, so the translation in row 3 stays
            // where it is.
            matrix.m[4 * r + c] *= k;
        }
    }
    scale = s;
    inverse.m[15] = 0.0f;
}
