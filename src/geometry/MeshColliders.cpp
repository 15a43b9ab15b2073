// Spheres and capsules against the triangles of a mesh. Triangles are
// one-sided: only a shape whose centre lies in front of one can touch it.
#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/Mesh.h"
#include "geometry/MeshCollider.h"
#include "geometry/MetTriangles.h"
#include "geometry/ShapeFrames.h"
#include "geometry/Sphere.h"
#include "scene/DiscreteCollider.h"

namespace {

// Axes shorter than this (squared) separate nothing.
constexpr float kShortAxis = 5e-8f;
// A capsule point must reach this far past the triangle to report.
constexpr float kReach = 5e-8f;

// The triangles a walk has tested already, for those stored in several cells.
class VisitedList {
public:
    // Hands each triangle of the cell, last to first, to the test, a shared
    // one only the first time.
    template <class Test>
    void Visit(const OctCell<int32_t>& cell, const MeshCollider& tree, const Test& test) {
        for (int32_t i = cell.count - 1; i >= 0; --i) {
            const int32_t number = cell.items[i];
            // Only shared triangles are ever kept, so the lookup comes first:
            // a repeat visit does not read the record at all.
            if (met.Find(number)) {
                continue;
            }
            const TriangleRecord& triangle = tree.Triangle(number);
            // A triangle in one cell cannot come up twice, so only shared ones are remembered. It
            // is noted before the test, as the outcome does not depend on the cell.
            if (triangle.flags & TriangleRecord::kShared) {
                met.Add(number, 0, 0);
            }
            test(triangle);
        }
    }

private:
    // Nothing empties this, so a list serves one walk; on a second one, shared triangles already
    // met would be passed over.
    MetTriangles met;
};

// The point of the triangle nearest to p; false for a triangle of no area
// whose nearest point would lie inside it.
bool NearestOnTriangle(const Vector& p, const Vector& a, const Vector& b, const Vector& c, Vector& q) {
    // Finds which corner, edge or inside region p projects into from dot products along ab and ac,
    // and stops at the first match. Later steps rely on earlier regions having been ruled out.
    const Vector ab = b - a;
    const Vector ac = c - a;
    const Vector ap = p - a;
    const float d1 = ab.Dot(ap);
    const float d2 = ac.Dot(ap);
    if (d1 <= 0.0f && d2 <= 0.0f) {
        q = a;
        return true;
    }
    const Vector bp = p - b;
    const float d3 = ab.Dot(bp);
    const float d4 = ac.Dot(bp);
    if (d3 >= 0.0f && d4 <= d3) {
        q = b;
        return true;
    }
    // A negative vc puts p outside edge ab. For a = (0, 0, 0), b = (4, 0, 0), c = (0, 4, 0) and p
    // = (1, -2, 0), d1 is 4, d3 -12 and vc -128, so q lies a quarter along, at (1, 0, 0).
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        q = a + ab * (d1 / (d1 - d3));
        return true;
    }
    const Vector cp = p - c;
    const float d5 = ab.Dot(cp);
    const float d6 = ac.Dot(cp);
    if (d6 >= 0.0f && d5 <= d6) {
        q = c;
        return true;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        q = a + ac * (d2 / (d2 - d6));
        return true;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
        q = b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
        return true;
    }
    const float sum = va + vb + vc;
    if (!(sum != 0.0f)) {
        return false;
    }
    // For the same triangle and p = (1, 1, 5), va is 128 and vb and vc are 64, so each edge gets
    // weight 0.25 and q is (1, 1, 0).
    q = a + ab * (vb / sum) + ac * (vc / sum);
    return true;
}

// What a mesh pair collision shares: the pair, the mesh node, the octree.
struct MeshPair {
    DiscreteCollider& collider;
    Node* shapeNode;
    Shape* shape;
    Node* meshNode;
    Mesh* mesh;
    MeshCollider& tree;
    DiscreteCollider::PairRule rule;

    void Report(const Vector& local, const Vector& normal, float depth) {
        collider.Report(rule, ToWorld(meshNode, local), TurnToWorld(meshNode, normal), depth);
    }
};

class SphereMeshCollider : public OctreeSphereWalker {
public:
    SphereMeshCollider(MeshPair& pair_, float radius_) : pair(pair_), radius(radius_) {}

    void Visit(const OctCell<int32_t>& cell) override {
        visited.Visit(cell, pair.tree, [this](const TriangleRecord& triangle) { Test(triangle); });
    }

private:
    // Works from the nearest point alone and does not read the edge and vertex flags. The normal
    // given is the face's even when that point is on an edge or corner.
    void Test(const TriangleRecord& triangle) {
        const Vector p0 = triangle.Corner(0);
        const Vector p1 = triangle.Corner(1);
        const Vector p2 = triangle.Corner(2);
        const Vector n = Cross(p1 - p0, p2 - p0);
        if (n.Dot(centre) - n.Dot(p0) < 0.0f) {
            return;
        }
        Vector q;
        if (!NearestOnTriangle(centre, p0, p1, p2, q)) {
            return;
        }
        const float squared = (centre - q).LengthSquared();
        if (radius * radius < squared) {
            return;
        }
        // The root is taken only for hits: radius 2 and distance 1.5 report depth 0.5.
        pair.Report(q, n * (1.0f / std::sqrt(n.LengthSquared())), radius - std::sqrt(squared));
    }

    MeshPair& pair;
    float radius;
    VisitedList visited;
};

// The separating-axis state of the capsule test.
struct AxisChoice {
    // Starting at minus infinity lets the first axis that does not separate be taken. middle and
    // halfWidth give the triangle's span along axis, measured from the capsule's centre.
    float separation = -std::numeric_limits<float>::infinity();
    Vector axis = ZeroVector;
    float middle = 0.0f;
    float halfWidth = 0.0f;
};

class CapsuleMeshCollider : public OctreeCapsuleWalker {
public:
    CapsuleMeshCollider(MeshPair& pair_, const Vector& centre_, const Vector& direction, float segment, float radius_)
        : pair(pair_), centre(centre_), axis(direction), half(direction * segment), radius(radius_) {}

    void Visit(const OctCell<int32_t>& cell) override {
        visited.Visit(cell, pair.tree, [this](const TriangleRecord& triangle) { Test(triangle); });
    }

private:
    // Tries one candidate axis against the corners taken relative to the
    // centre; false when it separates the shapes.
    bool TryAxis(Vector l, const Vector rel[3], bool face, AxisChoice& best) const {
        // Parallel directions cross to almost nothing and give no usable axis, so the test goes on
        // with the others.
        if (l.LengthSquared() < kShortAxis) {
            return true;
        }
        l.Normalise();
        float low = std::numeric_limits<float>::infinity();
        float high = -low;
        for (int k = 0; k < 3; ++k) {
            const float at = l.Dot(rel[k]);
            low = std::min(low, at);
            high = std::max(high, at);
        }
        float middle = (low + high) * 0.5f;
        const float width = high - middle;
        // Along l the capsule reaches |l.Dot(half)| + radius each side of zero. With 1 and 0.5
        // there and corners from 1 to 2, this is 1.5 - (1 + 0.5 + 0.5) = -0.5, an overlap of 0.5.
        const float separation = std::fabs(middle) - (std::fabs(l.Dot(half)) + radius + width);
        if (separation > 0.0f) {
            return false;
        }
        // The largest separation is the least overlap; ties keep the earlier axis, so the face
        // wins them. Other axes are turned to point from the capsule to the triangle, which the
        // face axis does already.
        if (separation > best.separation) {
            if (!face && middle < 0.0f) {
                l = l * -1.0f;
                middle = -middle;
            }
            best = {separation, l, middle, width};
        }
        return true;
    }

    // Tries the candidate axes in turn, leaving at the first that separates, then clips the
    // capsule's deepest line to the triangle to get up to two contacts.
    void Test(const TriangleRecord& triangle) {
        const Vector p[3] = {triangle.Corner(0), triangle.Corner(1), triangle.Corner(2)};
        const Vector e[3] = {p[1] - p[0], p[2] - p[1], p[0] - p[2]};
        const Vector n = Normalised(Cross(e[0], e[1]));
        if (n.Dot(centre) - n.Dot(p[0]) < 0.0f) {
            return;
        }
        static const uint32_t edgeBits[3] = {TriangleRecord::kEdge0, TriangleRecord::kEdge1, TriangleRecord::kEdge2};
        static const uint32_t vertexBits[3] = {TriangleRecord::kVertex0, TriangleRecord::kVertex1,
                                               TriangleRecord::kVertex2};
        const Vector ends[2] = {centre + half, centre - half};
        const Vector rel[3] = {p[0] - centre, p[1] - centre, p[2] - centre};
        AxisChoice best;
        if (!TryAxis(n * -1.0f, rel, true, best)) {
            return;
        }
        for (int k = 0; k < 3; ++k) {
            if (!(triangle.flags & edgeBits[k]) && !TryAxis(Cross(axis, e[k]), rel, false, best)) {
                return;
            }
        }
        // The double cross product is perpendicular to the edge, in the plane of edge and segment
        // end: the shortest way between that end and the edge's line.
        for (const Vector& end : ends) {
            for (int k = 0; k < 3; ++k) {
                if (!(triangle.flags & edgeBits[k]) &&
                    !TryAxis(Cross(Cross(end - p[k], e[k]), e[k]), rel, false, best)) {
                    return;
                }
            }
        }
        // One end is enough: both lie on the capsule's axis, so the part of the offset
        // perpendicular to it is the same.
        for (int j = 0; j < 3; ++j) {
            if (!(triangle.flags & vertexBits[j]) &&
                !TryAxis(Cross(Cross(p[j] - ends[0], axis), axis), rel, false, best)) {
                return;
            }
        }
        for (const Vector& end : ends) {
            for (int j = 0; j < 3; ++j) {
                if (!(triangle.flags & vertexBits[j]) && !TryAxis(p[j] - end, rel, false, best)) {
                    return;
                }
            }
        }
        const Vector& l = best.axis;
        // The segment is moved by the radius towards the triangle and taken relative to p[0].
        Vector x0 = ends[0] + l * radius - p[0];
        Vector x1 = ends[1] + l * radius - p[0];
        // The part of the segment behind the face and over the triangle.
        const Vector planes[4] = {n * -1.0f, Cross(n, e[0]), Cross(n, e[1]), Cross(n, e[2])};
        // Edges 0 and 2 pass through p[0] and need only a little slack; edge 1 does not, so its
        // plane is also shifted by e[0].
        const float offsets[4] = {0.0f, 1e-5f, -Cross(n, e[1]).Dot(e[0]) + 5e-8f, 5e-8f};
        for (int k = 0; k < 4; ++k) {
            const float d0 = planes[k].Dot(x0) + offsets[k];
            const float d1 = planes[k].Dot(x1) + offsets[k];
            if (d0 < 0.0f && d1 < 0.0f) {
                return;
            }
            // The outer end moves to the crossing: d0 = -1 and d1 = 3 move x0 a quarter of the
            // way. One distance is negative and the other is not, so the divisor is not zero.
            if (d0 < 0.0f) {
                x0 = x0 + (x1 - x0) * (d0 / (d0 - d1));
            } else if (d1 < 0.0f) {
                x1 = x1 + (x0 - x1) * (d1 / (d1 - d0));
            }
        }
        const Vector normal = l * -1.0f;
        for (const Vector& x : {x0, x1}) {
            const Vector at = x + p[0];
            // Depth runs along l from the triangle's near side: near side at 1 and a point at 1.2
            // give 0.2.
            const float depth = (at - centre).Dot(l) - (best.middle - best.halfWidth);
            if (depth > kReach) {
                pair.Report(at, normal, depth);
            }
        }
    }

    MeshPair& pair;
    Vector centre;
    Vector axis;
    Vector half;
    float radius;
    VisitedList visited;
};

}  // namespace

// The casts are unchecked, so the first shape must be a Sphere and the second a Mesh. The work is
// done in the mesh's space, with the radius carried over unscaled.
void DiscreteCollider::CollideSphereMesh(Node* firstNode, Shape* firstShape, Node* secondNode, Shape* secondShape) {
    Mesh* mesh = static_cast<Mesh*>(secondShape);
    const Sphere* sphere = static_cast<const Sphere*>(firstShape);
    MeshPair pair = {*this, firstNode, firstShape, secondNode, mesh, *mesh->Octree(), Rule(firstShape, mesh)};
    SphereMeshCollider walker(pair, sphere->sphereRadius);
    walker.centre = ToLocal(secondNode, ToWorld(firstNode, sphere->centre));
    walker.radiusSquared = sphere->sphereRadius * sphere->sphereRadius;
    walker.Walk(pair.tree);
}

void DiscreteCollider::CollideCapsuleMesh(Node* firstNode, Shape* firstShape, Node* secondNode,
                                          Shape* secondShape) {
    Mesh* mesh = static_cast<Mesh*>(secondShape);
    const Capsule* capsule = static_cast<const Capsule*>(firstShape);
    MeshPair pair = {*this, firstNode, firstShape, secondNode, mesh, *mesh->Octree(), Rule(firstShape, mesh)};
    const Vector centre = ToLocal(secondNode, ToWorld(firstNode, capsule->centre));
    const Vector direction = TurnToLocal(secondNode, TurnToWorld(firstNode, UpVector));
    CapsuleMeshCollider walker(pair, centre, direction, capsule->segment, capsule->sphereRadius);
    // These must match the ends Test works out from centre and direction, or the walk would pick
    // cells for another segment. The capsule's segment is half the distance between them.
    walker.end0 = centre + direction * capsule->segment;
    walker.end1 = centre - direction * capsule->segment;
    walker.radiusSquared = capsule->sphereRadius * capsule->sphereRadius;
    walker.Walk(pair.tree);
}
