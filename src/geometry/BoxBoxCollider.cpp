// Box against box: fifteen separating axes, then one point for two edges or
// the incident face clipped to the reference face.
#include "geometry/BoxBoxCollider.h"

#include <cmath>
#include <cstring>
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

// The four corners of a face in its outline's order, clipped to the
// rectangle |x| <= hx, |y| <= hy; clipped ends pointing at the result.
int32_t ClipToRectangle(Point2*& clipped, Point2* spare, float hx, float hy) {
    int32_t n = ClipSide(clipped, 4, 0, 1.0f, hx, spare);
    n = ClipSide(clipped, n, 0, -1.0f, hx, spare);
    n = ClipSide(clipped, n, 1, 1.0f, hy, spare);
    return ClipSide(clipped, n, 1, -1.0f, hy, spare);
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

// Which box holds the face the separating-axis test chose, and the normal
// out of it.
struct FaceRoles {
    FaceRoles(const OrientedBox& b1, const OrientedBox& b2, const Cosines& cosines, float sign,
              const BoxBoxResult& result)
        : firstIsReference(result.code <= 3),
          ref(firstIsReference ? b1 : b2),
          inc(firstIsReference ? b2 : b1),
          normal(firstIsReference ? result.normal : result.normal * -1.0f),
          face(firstIsReference ? result.code - 1 : result.code - 4),
          towards(firstIsReference ? sign : -sign),
          cosines(cosines) {}

    // Reference axis i against incident axis k.
    float Cosine(int i, int k) const { return firstIsReference ? cosines[i][k] : cosines[k][i]; }

    const bool firstIsReference;
    const OrientedBox& ref;
    const OrientedBox& inc;
    const Vector normal;
    const int face;
    const float towards;
    const Cosines& cosines;
};

// The normal is the reference face's axis times sign (from the first box
// towards the second), so every cosine the face needs is one the
// separating-axis test has already made.
int32_t FaceContacts(const OrientedBox& b1, const OrientedBox& b2, const Cosines& cosines, float sign,
                     BoxBoxResult& result) {
    const FaceRoles roles(b1, b2, cosines, sign, result);
    const OrientedBox& ref = roles.ref;
    const OrientedBox& inc = roles.inc;
    const Vector& m = roles.normal;
    const int f = roles.face;
    const int a1 = f == 0 ? 1 : 0;
    const int a2 = f == 2 ? 1 : 2;
    const auto cosine = [&roles](int i, int k) { return roles.Cosine(i, k); };
    float r[3];
    for (int k = 0; k < 3; ++k) {
        r[k] = roles.towards * cosine(f, k);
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
    const int32_t n = ClipToRectangle(clipped, other, ref.half[a1], ref.half[a2]);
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

// Of two flat boxes meeting at a side, the incident box's side most against
// the reference normal: the in-plane axis along its edge, and the edge's
// middle in x-y from the reference centre.
struct IncidentSide {
    explicit IncidentSide(const FaceRoles& roles) {
        const float r0 = roles.towards * roles.Cosine(roles.face, 0);
        const float r1 = roles.towards * roles.Cosine(roles.face, 1);
        const int k = std::fabs(r1) > std::fabs(r0) ? 1 : 0;
        const float rk = k ? r1 : r0;
        const OrientedBox& inc = roles.inc;
        const Vector& incAxis = inc.axes[k];
        const float hk = rk < 0.0f ? inc.half[k] : -inc.half[k];
        k1 = 1 - k;
        cx = (inc.centre.x - roles.ref.centre.x) + incAxis.x * hk;
        cy = (inc.centre.y - roles.ref.centre.y) + incAxis.y * hk;
    }

    int k1;
    float cx;
    float cy;
};

// FaceContacts for two boxes whose third axes both lie along world z and
// whose reference face is a side (an axis in the plane): every cosine with
// the third axis is 0 or +-1, so the terms the general form would add are
// exact zeros and are left out. The incident face is a side too, its outline
// clipped in the reference side's (in-plane, z) coordinates.
int32_t SideContactsFlat(const OrientedBox& b1, const OrientedBox& b2, const Cosines& cosines, float sign,
                         BoxBoxResult& result) {
    const FaceRoles roles(b1, b2, cosines, sign, result);
    const OrientedBox& ref = roles.ref;
    const OrientedBox& inc = roles.inc;
    const Vector& m = roles.normal;
    const int f = roles.face;
    const int a1 = 1 - f;
    const auto cosine = [&roles](int i, int k) { return roles.Cosine(i, k); };
    const IncidentSide incident(roles);
    const int k1 = incident.k1;
    const float cx = incident.cx;
    const float cy = incident.cy;
    const float cz = inc.centre.z - ref.centre.z;
    const Vector& side = inc.axes[k1];
    const float e1x = side.x * inc.half[k1];
    const float e1y = side.y * inc.half[k1];
    const float e2z = inc.axes[2].z * inc.half[2];
    const Vector& x = ref.axes[a1];
    const float yz = ref.axes[2].z;
    Point2 quad[8];
    const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int c = 0; c < 4; ++c) {
        const float px = cx + e1x * signs[c][0];
        const float py = cy + e1y * signs[c][0];
        const float pz = cz + e2z * signs[c][1];
        quad[c] = {px * x.x + py * x.y, pz * yz};
    }
    Point2 other[8];
    Point2* clipped = quad;
    const int32_t n = ClipToRectangle(clipped, other, ref.half[a1], ref.half[2]);
    // Back onto the incident side: along its in-plane edge and along z.
    const float m00 = cosine(a1, k1);
    const float m11 = cosine(2, 2);
    const float det = m00 * m11;
    if (det == 0.0f) {
        return 0;
    }
    const float inverse = 1.0f / det;
    const float qx0 = cx * x.x + cy * x.y;
    const float qy0 = cz * yz;
    const float incZ = inc.axes[2].z;
    int32_t count = 0;
    for (int32_t i = 0; i < n && count < BoxBoxResult::kMaxPoints; ++i) {
        const float s = (m11 * (clipped[i].x - qx0)) * inverse;
        const float t = (m00 * (clipped[i].y - qy0)) * inverse;
        const float px = cx + side.x * s;
        const float py = cy + side.y * s;
        const float depth = ref.half[f] - (m.x * px + m.y * py);
        if (depth < 0.0f) {
            continue;
        }
        result.points[count] = {px + ref.centre.x, py + ref.centre.y, cz + incZ * t + ref.centre.z};
        result.depths[count] = depth;
        ++count;
    }
    return result.count = count;
}

// The contacts of two flat boxes where the solver acts in the plane only:
// the incident side's in-plane edge clipped to the reference side's ends,
// at most two points in the middle of the boxes' overlap in z. The near and far
// corners the clip in space gives differ only in z and stand for one
// condition, and a z face, which can win only for boxes sunk deeper than
// their thickness, pushes along no direction the plane has.
int32_t EdgeContactsPlanar(const OrientedBox& b1, const OrientedBox& b2, const Cosines& cosines, float sign,
                           BoxBoxResult& result) {
    const FaceRoles roles(b1, b2, cosines, sign, result);
    const OrientedBox& ref = roles.ref;
    const OrientedBox& inc = roles.inc;
    const Vector& m = roles.normal;
    const int f = roles.face;
    const int a1 = 1 - f;
    const IncidentSide incident(roles);
    const int k1 = incident.k1;
    const float cx = incident.cx;
    const float cy = incident.cy;
    // The incident edge runs along side; s along it from -half to half.
    const Vector& side = inc.axes[k1];
    const float half = inc.half[k1];
    const Vector& x = ref.axes[a1];
    const float u0 = cx * x.x + cy * x.y;
    const float du = roles.Cosine(a1, k1);
    const float hx = ref.half[a1];
    // The part of the edge between the reference side's ends: the incident
    // axis lies closest to the normal, so the edge leans at most 45 degrees
    // from the reference side and du is never small.
    if (du == 0.0f) {
        return 0;
    }
    const float inverse = 1.0f / du;
    float low = (-hx - u0) * inverse;
    float high = (hx - u0) * inverse;
    if (low > high) {
        const float swap = low;
        low = high;
        high = swap;
    }
    const float ends[2] = {half < high ? half : high, -half > low ? -half : low};
    if (ends[0] < ends[1]) {
        return 0;
    }
    const int32_t endCount = ends[0] == ends[1] ? 1 : 2;
    // In z, the middle of where the two boxes overlap.
    const float top1 = b1.centre.z + b1.half[2];
    const float top2 = b2.centre.z + b2.half[2];
    const float bottom1 = b1.centre.z - b1.half[2];
    const float bottom2 = b2.centre.z - b2.half[2];
    const float z = 0.5f * ((top1 < top2 ? top1 : top2) + (bottom1 > bottom2 ? bottom1 : bottom2));
    int32_t count = 0;
    for (int32_t i = 0; i < endCount; ++i) {
        const float px = cx + side.x * ends[i];
        const float py = cy + side.y * ends[i];
        const float depth = ref.half[f] - (m.x * px + m.y * py);
        if (depth < 0.0f) {
            continue;
        }
        result.points[count] = {px + ref.centre.x, py + ref.centre.y, z};
        result.depths[count] = depth;
        ++count;
    }
    return result.count = count;
}

// The box in the world, its frame made afresh only when the node's world
// matrix or the box's centre differ in any bit from what it was made from.
// With a visit (the moving body's node, while the collider visits it), a
// frame already found good for the node in that visit is not compared again.
const OrientedBox& Oriented(const Node* node, Box& box, bool& flat, uint32_t visit) {
    Box::WorldFrame& frame = box.frame;
    OrientedBox& out = frame.oriented;
    if (!(visit && frame.checkedVisit == visit && frame.checkedFor == node && frame.made)) {
        const Matrix& world = node->WorldMatrix();
        if (!frame.made || std::memcmp(&frame.world, &world, sizeof(Matrix)) != 0 ||
            std::memcmp(&frame.localCentre, &box.centre, sizeof(Vector)) != 0) {
            frame.world = world;
            frame.localCentre = box.centre;
            out.centre = ToWorld(node, box.centre);
            // Unit axes: a node's scale does not change the half sizes.
            for (int k = 0; k < 3; ++k) {
                out.axes[k] = Normalised(world.Row(k));
            }
            frame.flat = IsFlat(out);
            frame.made = true;
        }
        // A box shared by two nodes serves one at a time: only the visit's
        // own node may skip the comparison.
        frame.checkedFor = visit ? node : nullptr;
        frame.checkedVisit = visit;
    }
    out.half[0] = box.half.x;
    out.half[1] = box.half.y;
    out.half[2] = box.half.z;
    flat = frame.flat;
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

bool IsFlat(const OrientedBox& box) {
    return box.axes[0].z == 0.0f && box.axes[1].z == 0.0f && box.axes[2].x == 0.0f && box.axes[2].y == 0.0f;
}

namespace {

// The separating-axis test of two flat boxes, less the cosines between the
// plane and z (0) and between the two z axes (+-1): the axis's code, 0 when
// the boxes are apart. The z axis separates as any does, but wins only when
// the caller lets it. Inlined into each of its two callers: as a call it
// cost the test in space a tenth of its time.
inline int32_t FlatAxis(const OrientedBox& b1, const OrientedBox& b2, bool zMayWin, Cosines& r, float& sign,
                        float& best) {
    const float dx = b2.centre.x - b1.centre.x;
    const float dy = b2.centre.y - b1.centre.y;
    const float dz = b2.centre.z - b1.centre.z;
    float a[2][2];
    float t[3];
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            r[i][j] = b1.axes[i].x * b2.axes[j].x + b1.axes[i].y * b2.axes[j].y;
            a[i][j] = std::fabs(r[i][j]);
        }
        r[i][2] = 0.0f;
        r[2][i] = 0.0f;
        t[i] = b1.axes[i].x * dx + b1.axes[i].y * dy;
    }
    r[2][2] = b1.axes[2].z * b2.axes[2].z;
    t[2] = b1.axes[2].z * dz;
    const float* h1 = b1.half;
    const float* h2 = b2.half;
    best = -std::numeric_limits<float>::infinity();
    int32_t code = 0;
    sign = 1.0f;
    for (int i = 0; i < 2; ++i) {
        const float separation = std::fabs(t[i]) - h1[i] - (h2[0] * a[i][0] + h2[1] * a[i][1]);
        if (separation > 0.0f) {
            return 0;
        }
        const bool better = separation > best;
        best = better ? separation : best;
        code = better ? 1 + i : code;
        sign = better ? (t[i] < 0.0f ? -1.0f : 1.0f) : sign;
    }
    {
        const float separation = std::fabs(t[2]) - h1[2] - h2[2] * std::fabs(r[2][2]);
        if (separation > 0.0f) {
            return 0;
        }
        const bool better = zMayWin && separation > best;
        best = better ? separation : best;
        code = better ? 3 : code;
        sign = better ? (t[2] < 0.0f ? -1.0f : 1.0f) : sign;
    }
    for (int j = 0; j < 2; ++j) {
        const float along = b2.axes[j].x * dx + b2.axes[j].y * dy;
        const float separation = std::fabs(along) - (h1[0] * a[0][j] + h1[1] * a[1][j]) - h2[j];
        if (separation > 0.0f) {
            return 0;
        }
        const bool better = separation > best;
        best = better ? separation : best;
        code = better ? 4 + j : code;
        sign = better ? (along < 0.0f ? -1.0f : 1.0f) : sign;
    }
    // The second box's z face gives the first's z separation again, and the
    // edge axes are z itself or a side's axis again: in the plane each
    // measures what a face axis does, which the edge margin lets win.
    return code;
}

}  // namespace

int32_t BoxBoxContactsFlat(const OrientedBox& b1, const OrientedBox& b2, BoxBoxResult& result) {
    result.count = 0;
    Cosines r;
    float sign = 1.0f;
    float best = 0.0f;
    const int32_t code = FlatAxis(b1, b2, true, r, sign, best);
    if (!code) {
        return 0;
    }
    if (code == 3) {
        // Lying one on the other: the faces are clipped as any two are.
        return BoxBoxContacts(b1, b2, result);
    }
    result.code = code;
    result.normal = code <= 3 ? b1.axes[code - 1] * sign : b2.axes[code - 4] * sign;
    result.penetration = -best;
    return SideContactsFlat(b1, b2, r, sign, result);
}

int32_t BoxBoxContactsPlanar(const OrientedBox& b1, const OrientedBox& b2, BoxBoxResult& result) {
    result.count = 0;
    Cosines r;
    float sign = 1.0f;
    float best = 0.0f;
    const int32_t code = FlatAxis(b1, b2, false, r, sign, best);
    if (!code) {
        return 0;
    }
    result.code = code;
    result.normal = code <= 3 ? b1.axes[code - 1] * sign : b2.axes[code - 4] * sign;
    result.penetration = -best;
    return EdgeContactsPlanar(b1, b2, r, sign, result);
}

void DiscreteCollider::CollideBoxBox(Node* firstNode, Shape* firstShape, Node* secondNode, Shape* secondShape) {
    CollideBoxBoxIn(false, firstNode, firstShape, secondNode, secondShape);
}

void DiscreteCollider::CollideBoxBox2d(Node* firstNode, Shape* firstShape, Node* secondNode, Shape* secondShape) {
    CollideBoxBoxIn(true, firstNode, firstShape, secondNode, secondShape);
}

void DiscreteCollider::CollideBoxBoxIn(bool planar, Node* firstNode, Shape* firstShape, Node* secondNode,
                                       Shape* secondShape) {
    BoxBoxResult result;
    Box& firstBox = *static_cast<Box*>(firstShape);
    Box& secondBox = *static_cast<Box*>(secondShape);
    bool firstFlat = false;
    bool secondFlat = false;
    // Two nodes sharing a box share its frame: the first is copied out
    // before the second is made.
    OrientedBox firstCopy;
    const OrientedBox* firstOriented = &Oriented(firstNode, firstBox, firstFlat, firstNode == moving ? visit : 0);
    if (&firstBox == &secondBox) {
        firstCopy = *firstOriented;
        firstOriented = &firstCopy;
    }
    const OrientedBox& first = *firstOriented;
    const OrientedBox& second = Oriented(secondNode, secondBox, secondFlat, secondNode == moving ? visit : 0);
    const bool flat = firstFlat && secondFlat;
    if (!(flat && planar ? BoxBoxContactsPlanar(first, second, result)
          : flat         ? BoxBoxContactsFlat(first, second, result)
                         : BoxBoxContacts(first, second, result))) {
        return;
    }
    const Vector normal = Normalised(result.normal * -1.0f);
    const PairRule rule = Rule(firstShape, secondShape);
    for (int32_t i = 0; i < result.count; ++i) {
        Report(rule, result.points[i], normal, result.depths[i]);
    }
}
