// Box against box: fifteen separating axes, then one point for two edges or
// the incident face clipped to the reference face.
#include "geometry/BoxBoxCollider.h"

#include <cmath>
#include <limits>

#include "geometry/Box.h"
#include "geometry/ShapeFrames.h"
#include "scene/DiscreteCollider.h"

namespace {

// An edge axis must beat a face axis by this factor to win.
constexpr float kEdgeMargin = 1.05f;
// Edges closer to parallel than this (the squared sine of their angle, about
// 0.06 degrees) span no axis of their own: a face axis stands for it.
constexpr float kParallelSquared = 1e-6f;

struct Point2 {
    float x;
    float y;
};

// Keeps the part of the polygon in from where sign * coordinate (x when
// axis 0, else y) is at most limit. Each corner's distance is worked out
// once. An outline wholly inside is left as it stands, in from; otherwise
// the kept part is written to spare and the two are swapped, so from always
// holds the result.
inline int32_t ClipSide(Point2*& from, int32_t n, int axis, float sign, float limit, Point2*& spare) {
    float distances[8];
    bool inside = true;
    for (int32_t i = 0; i < n; ++i) {
        distances[i] = sign * (axis == 0 ? from[i].x : from[i].y) - limit;
        inside &= distances[i] <= 0.0f;
    }
    if (inside) {
        return n;
    }
    const Point2* in = from;
    Point2* out = spare;
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t next = i + 1 == n ? 0 : i + 1;
        const Point2& a = in[i];
        const Point2& b = in[next];
        const float da = distances[i];
        const float db = distances[next];
        if (da <= 0.0f) {
            out[m++] = a;
        }
        if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f)) {
            const float t = da / (da - db);
            out[m++] = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        }
    }
    spare = from;
    from = out;
    return m;
}

int32_t EdgeContact(const OrientedBox& b1, const OrientedBox& b2, BoxBoxResult& result) {
    const int i = (result.code - 7) / 3;
    const int j = (result.code - 7) % 3;
    const Vector& n = result.normal;
    Vector corner1 = b1.centre;
    Vector corner2 = b2.centre;
    for (int k = 0; k < 3; ++k) {
        corner1 = corner1 + b1.axes[k] * (b1.axes[k].Dot(n) > 0.0f ? b1.half[k] : -b1.half[k]);
        corner2 = corner2 + b2.axes[k] * (b2.axes[k].Dot(n) > 0.0f ? -b2.half[k] : b2.half[k]);
    }
    const Vector& ui = b1.axes[i];
    const Vector& wj = b2.axes[j];
    float alpha = 0.0f;
    float beta = 0.0f;
    ClosestApproach(corner1, ui, corner2, wj, alpha, beta);
    result.points[0] = (corner1 + ui * alpha + corner2 + wj * beta) * 0.5f;
    result.depths[0] = result.penetration;
    return result.count = 1;
}

// The cosines of the axes' angles, first box's axis i against the second's
// axis j, as the separating-axis test worked them out.
using Cosines = float[3][3];

// The normal is the reference face's axis times sign (from the first box
// towards the second), so every cosine the face needs is one the
// separating-axis test has already made.
int32_t FaceContacts(const OrientedBox& b1, const OrientedBox& b2, const Cosines& cosines, float sign,
                     BoxBoxResult& result) {
    const bool firstIsReference = result.code <= 3;
    const OrientedBox& ref = firstIsReference ? b1 : b2;
    const OrientedBox& inc = firstIsReference ? b2 : b1;
    const Vector m = firstIsReference ? result.normal : result.normal * -1.0f;
    const int f = firstIsReference ? result.code - 1 : result.code - 4;
    const int a1 = f == 0 ? 1 : 0;
    const int a2 = f == 2 ? 1 : 2;
    // Reference axis i against incident axis k.
    const auto cosine = [&](int i, int k) { return firstIsReference ? cosines[i][k] : cosines[k][i]; };
    const float towards = firstIsReference ? sign : -sign;
    float r[3];
    for (int k = 0; k < 3; ++k) {
        r[k] = towards * cosine(f, k);
    }
    int k = 2;
    if (std::fabs(r[1]) > std::fabs(r[0]) && std::fabs(r[1]) > std::fabs(r[2])) {
        k = 1;
    } else if (std::fabs(r[0]) >= std::fabs(r[1]) && std::fabs(r[0]) > std::fabs(r[2])) {
        k = 0;
    }
    const Vector offset = inc.axes[k] * inc.half[k];
    const Vector centre = (inc.centre - ref.centre) + (r[k] < 0.0f ? offset : offset * -1.0f);
    const int k1 = k == 0 ? 1 : 0;
    const int k2 = k == 2 ? 1 : 2;
    const Vector e1 = inc.axes[k1] * inc.half[k1];
    const Vector e2 = inc.axes[k2] * inc.half[k2];
    const Vector& x = ref.axes[a1];
    const Vector& y = ref.axes[a2];
    Point2 quad[8];
    const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int c = 0; c < 4; ++c) {
        const Vector p = centre + e1 * signs[c][0] + e2 * signs[c][1];
        quad[c] = {p.Dot(x), p.Dot(y)};
    }
    Point2 other[8];
    Point2* clipped = quad;
    Point2* spare = other;
    int32_t n = ClipSide(clipped, 4, 0, 1.0f, ref.half[a1], spare);
    n = ClipSide(clipped, n, 0, -1.0f, ref.half[a1], spare);
    n = ClipSide(clipped, n, 1, 1.0f, ref.half[a2], spare);
    n = ClipSide(clipped, n, 1, -1.0f, ref.half[a2], spare);
    // Back onto the incident face: solve for its two in-plane coordinates.
    const float m00 = cosine(a1, k1);
    const float m01 = cosine(a1, k2);
    const float m10 = cosine(a2, k1);
    const float m11 = cosine(a2, k2);
    const float det = m00 * m11 - m01 * m10;
    if (det == 0.0f) {
        return 0;
    }
    const float inverse = 1.0f / det;
    const float cx = centre.Dot(x);
    const float cy = centre.Dot(y);
    int32_t count = 0;
    for (int32_t i = 0; i < n && count < BoxBoxResult::kMaxPoints; ++i) {
        const float qx = clipped[i].x - cx;
        const float qy = clipped[i].y - cy;
        const float s = (m11 * qx - m01 * qy) * inverse;
        const float t = (m00 * qy - m10 * qx) * inverse;
        const Vector p = centre + inc.axes[k1] * s + inc.axes[k2] * t;
        const float depth = ref.half[f] - m.Dot(p);
        if (depth < 0.0f) {
            continue;
        }
        result.points[count] = p + ref.centre;
        result.depths[count] = depth;
        ++count;
    }
    return result.count = count;
}

OrientedBox Oriented(const Node* node, const Box& box) {
    OrientedBox out;
    out.centre = ToWorld(node, box.centre);
    // Unit axes: a node's scale does not change the half sizes.
    for (int k = 0; k < 3; ++k) {
        out.axes[k] = Normalised(node->WorldMatrix().Row(k));
    }
    out.half[0] = box.half.x;
    out.half[1] = box.half.y;
    out.half[2] = box.half.z;
    return out;
}

}  // namespace

int32_t BoxBoxContacts(const OrientedBox& b1, const OrientedBox& b2, BoxBoxResult& result) {
    result.count = 0;
    const Vector d = b2.centre - b1.centre;
    // The second box's axes in the first's frame, and the centre offset
    // there: every radius and projection below is read from them.
    float r[3][3];
    float a[3][3];
    float t[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = b1.axes[i].Dot(b2.axes[j]);
            a[i][j] = std::fabs(r[i][j]);
        }
        t[i] = b1.axes[i].Dot(d);
    }
    const float* h1 = b1.half;
    const float* h2 = b2.half;
    float best = -std::numeric_limits<float>::infinity();
    int32_t code = 0;
    float sign = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float separation = std::fabs(t[i]) - h1[i] - (h2[0] * a[i][0] + h2[1] * a[i][1] + h2[2] * a[i][2]);
        if (separation > 0.0f) {
            return 0;
        }
        // Chosen without a branch: which face axis is least apart is as good
        // as random from pair to pair.
        const bool better = separation > best;
        best = better ? separation : best;
        code = better ? 1 + i : code;
        sign = better ? (t[i] < 0.0f ? -1.0f : 1.0f) : sign;
    }
    for (int j = 0; j < 3; ++j) {
        const float along = b2.axes[j].Dot(d);
        const float separation = std::fabs(along) - (h1[0] * a[0][j] + h1[1] * a[1][j] + h1[2] * a[2][j]) - h2[j];
        if (separation > 0.0f) {
            return 0;
        }
        const bool better = separation > best;
        best = better ? separation : best;
        code = better ? 4 + j : code;
        sign = better ? (along < 0.0f ? -1.0f : 1.0f) : sign;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            // L = u_i x w_j, unnormalised.
            const float along = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            const float separation = std::fabs(along) - (h1[i1] * a[i2][j] + h1[i2] * a[i1][j]) -
                                     (h2[j1] * a[i][j2] + h2[j2] * a[i][j1]);
            if (separation > 0.0f) {
                return 0;
            }
            // The axis is at most unit length, so dividing by its length
            // only deepens the separation: one that cannot win even undivided
            // needs no square root.
            if (kEdgeMargin * separation <= best) {
                continue;
            }
            // |L| from L's own components: 1 - cos^2 rounds to noise for
            // parallel axes, and so does the separation along them, so the
            // two must never be divided.
            const float lengthSquared = r[i1][j] * r[i1][j] + r[i2][j] * r[i2][j];
            if (lengthSquared > kParallelSquared) {
                const float length = std::sqrt(lengthSquared);
                if (kEdgeMargin * (separation / length) > best) {
                    best = separation / length;
                    code = 7 + 3 * i + j;
                }
            }
        }
    }
    if (!code) {
        return 0;
    }
    Vector normal;
    if (code <= 3) {
        normal = b1.axes[code - 1] * sign;
    } else if (code <= 6) {
        normal = b2.axes[code - 4] * sign;
    } else {
        const Vector l = Cross(b1.axes[(code - 7) / 3], b2.axes[(code - 7) % 3]);
        normal = l * ((l.Dot(d) < 0.0f ? -1.0f : 1.0f) / std::sqrt(l.LengthSquared()));
    }
    result.code = code;
    result.normal = normal;
    result.penetration = -best;
    return code >= 7 ? EdgeContact(b1, b2, result) : FaceContacts(b1, b2, r, sign, result);
}

void DiscreteCollider::CollideBoxBox(Node* firstNode, Shape* firstShape, Node* secondNode, Shape* secondShape) {
    BoxBoxResult result;
    if (!BoxBoxContacts(Oriented(firstNode, *static_cast<const Box*>(firstShape)),
                        Oriented(secondNode, *static_cast<const Box*>(secondShape)), result)) {
        return;
    }
    const Vector normal = Normalised(result.normal * -1.0f);
    const PairRule rule = Rule(firstShape, secondShape);
    for (int32_t i = 0; i < result.count; ++i) {
        Report(rule, result.points[i], normal, result.depths[i]);
    }
}
