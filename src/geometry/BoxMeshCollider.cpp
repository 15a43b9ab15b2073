// A box against the triangles of a mesh: thirteen separating axes per
// triangle, then one point for two edges or a face clipped to the other
// shape, up to eight points.
#include <cmath>
#include <algorithm>
#include <limits>
#include <vector>

#include "geometry/Box.h"
#include "geometry/Mesh.h"
#include "geometry/MeshCollider.h"
#include "geometry/MetTriangles.h"
#include "geometry/ShapeFrames.h"
#include "scene/DiscreteCollider.h"

namespace {

// An edge axis must beat the best depth by this factor to win.
constexpr float kEdgeMargin = 1.5f;
// Room for a polygon after clipping. Each cut of a convex polygon adds at most one corner, so a
// box face cut by four planes and a triangle cut by five both end with eight at most.
constexpr int32_t kMaxClip = 16;
// Points of shared triangles kept on the stack for repeating.
constexpr int32_t kKeptOnStack = 64;

// A convex polygon clipped to the side where n.p + d >= 0.
int32_t ClipPolygon(const Vector* in, int32_t count, const Vector& n, float d, Vector* out) {
    // The corners are taken from last to first, so each pass turns the winding round; the next
    // pass needs only neighbours to stay neighbours. in and out must be different arrays, and an
    // empty polygon gives 0.
    int32_t kept = 0;
    for (int32_t i = count - 1; i >= 0; --i) {
        const Vector& a = in[i];
        const Vector& b = in[i == 0 ? count - 1 : i - 1];
        const float da = n.Dot(a) + d;
        const float db = n.Dot(b) + d;
        if (da >= 0.0f && kept < kMaxClip) {
            out[kept++] = a;
        }
        // A crossing needs strictly opposite signs, so a corner exactly on the plane is kept once
        // and not doubled by a crossing point. With da 1 and db -3 the new corner lies 1 / (1 + 3)
        // = 0.25 of the way from a to b.
        if (((da > 0.0f && db < 0.0f) || (da < 0.0f && db > 0.0f)) && kept < kMaxClip) {
            out[kept++] = a + (b - a) * (da / (da - db));
        }
    }
    return kept;
}

// Works in the mesh's space: the caller sets centre, axes and half, then the walk hands cells to
// Visit. Test keeps the best axis in a Best and passes it to one of three contact builders, which
// send their points through Report. One walker serves one walk, because neither the findings nor
// the list of met triangles is cleared.
class OBBMeshCollider : public OctreeAABBWalker {
public:
    OBBMeshCollider(DiscreteCollider& collider_, Shape* box_, Node* meshNode_, Mesh* mesh_, const MeshCollider& tree_)
        : collider(collider_), meshNode(meshNode_), tree(tree_), rule(collider_.Rule(box_, mesh_)) {}

    void Visit(const OctCell<int32_t>& cell) override {
        // Every visited cell reports its triangles, shared ones included. A
        // shared triangle gives the same points in every cell, so it is
        // tested in the first and its findings repeated in the others.
        for (int32_t i = cell.count - 1; i >= 0; --i) {
            const int32_t number = cell.items[i];
            // Only shared triangles are ever kept, so the lookup comes first:
            // a repeat does not read the record at all.
            if (const MetTriangles::Entry* met = shared.Find(number)) {
                Repeat(*met);
                continue;
            }
            const TriangleRecord& triangle = tree.Triangle(number);
            if (!(triangle.flags & TriangleRecord::kShared)) {
                Test(triangle);
            } else {
                const int32_t first = keptCount;
                keeping = true;
                Test(triangle);
                keeping = false;
                // Added even when the test reported nothing: with a count of 0 the repeat in a
                // later cell loops over nothing, and the axes are not tried again.
                shared.Add(number, first, keptCount - first);
            }
        }
    }

    Vector centre = ZeroVector;
    Vector axes[3] = {};
    float half[3] = {};

private:
    // The axis points from the box towards the triangle. The code tells where it came from: 0 for
    // none yet, 1 for the triangle's normal, 2 to 4 for the box axes and 5 to 13 for the edge
    // pairs.
    struct Best {
        float depth = std::numeric_limits<float>::infinity();
        Vector axis = ZeroVector;
        int32_t code = 0;
    };

    // What a shared triangle reported, in the mesh's space.
    struct Finding {
        Vector local;
        Vector axis;
        float depth;
    };

    // Turns the axis round, so that the collider gets a normal from the mesh towards the box. The
    // finding is stored before the turn, which is why Repeat negates it as well.
    void Report(const Vector& local, const Vector& n, float depth) {
        if (keeping) {
            Keep({local, n, depth});
        }
        collider.Report(rule, ToWorld(meshNode, local), TurnToWorld(meshNode, n * -1.0f), depth);
    }

    // The findings live on the stack; only a walk with very many spills.
    void Keep(const Finding& finding) {
        // The first 64 findings fill the array and number 64 becomes spill[0]; Kept undoes the
        // same split. keptCount runs on over both, so the findings of one triangle form a plain
        // range even across the border.
        if (keptCount < kKeptOnStack) {
            kept[keptCount] = finding;
        } else {
            spill.push_back(finding);
        }
        ++keptCount;
    }

    const Finding& Kept(int32_t i) const {
        return i < kKeptOnStack ? kept[i] : spill[static_cast<size_t>(i - kKeptOnStack)];
    }

    void Repeat(const MetTriangles::Entry& met) {
        for (int32_t i = met.first; i < met.first + met.count; ++i) {
            // The reference may point into spill. It stays valid because this loop reports
            // straight to the collider and does not pass through Keep, which could move the
            // vector's storage.
            const Finding& f = Kept(i);
            collider.Report(rule, ToWorld(meshNode, f.local), TurnToWorld(meshNode, f.axis * -1.0f), f.depth);
        }
    }

    // The box axis k against the triangle; false when it separates them.
    bool BoxAxis(int k, const Vector p[3], Best& best) const {
        float low = std::numeric_limits<float>::infinity();
        float high = -low;
        for (int v = 0; v < 3; ++v) {
            const float at = axes[k].Dot(p[v] - centre);
            low = std::min(low, at);
            high = std::max(high, at);
        }
        // With half 1 and a triangle reaching from 0.8 to 3 along the axis, below is 0.2 and above
        // is 4: the depth is 0.2 and the axis keeps its sign, pointing at the triangle. Were above
        // the smaller, the axis would be turned.
        const float below = half[k] - low;
        const float above = half[k] + high;
        if (below < 0.0f || above < 0.0f) {
            return false;
        }
        const float depth = std::min(below, above);
        // Strictly less, so on a tie the axis tried earlier stays, the triangle's normal before
        // all others.
        if (depth < best.depth) {
            best = {depth, below <= above ? axes[k] : axes[k] * -1.0f, 2 + k};
        }
        return true;
    }

    bool EdgeAxis(int i, int j, const Vector p[3], const Vector e[3], Best& best) const {
        // Both ends of edge j project to the same place on l, which is at right angles to the
        // edge. One end and the corner off the edge therefore give the whole extent of the
        // triangle.
        static const int edgeVertex[3] = {0, 0, 1};
        static const int thirdVertex[3] = {2, 1, 0};
        Vector l = Cross(axes[i], e[j]);
        const float onEdge = l.Dot(p[edgeVertex[j]] - centre);
        const float onThird = l.Dot(p[thirdVertex[j]] - centre);
        float radius = 0.0f;
        for (int k = 0; k < 3; ++k) {
            if (k != i) {
                radius += half[k] * std::fabs(axes[k].Dot(l));
            }
        }
        const float below = radius - std::min(onEdge, onThird);
        const float above = radius + std::max(onEdge, onThird);
        if (below < 0.0f || above < 0.0f) {
            return false;
        }
        float depth = below;
        if (above < below) {
            depth = above;
            l = l * -1.0f;
        }
        const float length = std::sqrt(l.LengthSquared());
        // l is not of unit length: the sign tests above do not mind, but the depth must be
        // divided. A zero length means parallel edges, which give no axis. An edge depth of 0.2
        // counts as 0.3 here, so it beats a face depth of 0.35 but loses to 0.25.
        if (length > 0.0f && kEdgeMargin * (depth / length) < best.depth) {
            best = {depth / length, l * (1.0f / length), 5 + 3 * i + j};
        }
        return true;
    }

    void Test(const TriangleRecord& triangle) {
        const Vector p[3] = {triangle.Corner(0), triangle.Corner(1), triangle.Corner(2)};
        const Vector e[3] = {p[1] - p[0], p[2] - p[0], p[2] - p[1]};
        const Vector n = Cross(e[0], e[1]);
        const Vector d = p[0] - centre;
        Best best;
        float r = 0.0f;
        for (int k = 0; k < 3; ++k) {
            r += half[k] * std::fabs(axes[k].Dot(n));
        }
        // Only the front of the triangle can separate on this axis; for a box centre behind it the
        // sum just grows. In unit lengths, a box reach of 1 with the centre 0.8 in front gives a
        // depth of 1 - 0.8 = 0.2.
        if (r + d.Dot(n) < 0.0f) {
            return;
        }
        const float length = std::sqrt(n.LengthSquared());
        // A triangle without area has no normal: best keeps its infinite depth and the box axes
        // decide.
        if (length > 0.0f) {
            best = {(r + d.Dot(n)) / length, n * (-1.0f / length), 1};
        }
        for (int k = 0; k < 3; ++k) {
            if (!BoxAxis(k, p, best)) {
                return;
            }
        }
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                if (!EdgeAxis(i, j, p, e, best)) {
                    return;
                }
            }
        }
        if (best.code >= 5) {
            EdgeContact(best, p, e);
        } else if (best.code == 1) {
            TriangleFaceContacts(best, p, n);
        } else if (best.code >= 2) {
            BoxFaceContacts(best, p);
        }
    }

    void EdgeContact(const Best& best, const Vector p[3], const Vector e[3]) {
        // Undoes 5 + 3 * i + j: code 10 gives i 1 and j 2.
        const int i = (best.code - 5) / 3;
        const int j = (best.code - 5) % 3;
        Vector corner = centre;
        for (int k = 0; k < 3; ++k) {
            // Picks the box corner furthest along the axis. For axes[i] the dot product is about 0
            // and either sign will do, as both corners lie on the same edge line.
            corner = corner + axes[k] * (axes[k].Dot(best.axis) > 0.0f ? half[k] : -half[k]);
        }
        static const int lineStart[3] = {0, 2, 1};
        const Vector& q = p[lineStart[j]];
        const Vector u = Normalised(e[j]);
        const Vector& a = axes[i];
        float alpha = 0.0f;
        float beta = 0.0f;
        ClosestApproach(q, u, corner, a, alpha, beta);
        Report((q + u * alpha + corner + a * beta) * 0.5f, best.axis, best.depth);
    }

    void TriangleFaceContacts(const Best& best, const Vector p[3], const Vector& n) {
        float q[3];
        for (int k = 0; k < 3; ++k) {
            // best.axis is the normal turned round, so q holds the triangle's normal in the box's
            // axes. Its largest part names the box face most nearly parallel to the triangle.
            q[k] = -axes[k].Dot(best.axis);
        }
        int k = 2;
        if (std::fabs(q[0]) >= std::fabs(q[1]) && std::fabs(q[0]) > std::fabs(q[2])) {
            k = 0;
        } else if (std::fabs(q[1]) > std::fabs(q[2])) {
            k = 1;
        }
        const int k1 = k == 0 ? 1 : 0;
        const int k2 = k == 2 ? 1 : 2;
        // Of the two faces on that axis, the one on the side away from the normal sinks into the
        // triangle. From here on points are relative to p[0], so the triangle's plane passes
        // through zero and its clip needs no offset.
        const Vector face = centre + axes[k] * (q[k] > 0.0f ? -half[k] : half[k]) - p[0];
        const Vector s1 = axes[k1] * half[k1];
        const Vector s2 = axes[k2] * half[k2];
        Vector polygon[kMaxClip] = {face + s1 + s2, face - s1 + s2, face - s1 - s2, face + s1 - s2};
        Vector other[kMaxClip];
        const Vector unit = Normalised(n);
        int32_t count = ClipPolygon(polygon, 4, unit * -1.0f, 0.0f, other);
        const Vector sides[3] = {p[1] - p[0], p[2] - p[1], p[0] - p[2]};
        const Vector through[3] = {ZeroVector, p[2] - p[0], ZeroVector};
        Vector* from = other;
        Vector* to = polygon;
        for (int s = 0; s < 3; ++s) {
            // With n taken from e[0] and e[1], unit x side points into the triangle, so each clip
            // keeps the inner part.
            const Vector plane = Normalised(Cross(unit, sides[s]));
            count = ClipPolygon(from, count, plane, -plane.Dot(through[s]), to);
            Vector* swap = from;
            from = to;
            to = swap;
        }
        for (int32_t i = 0; i < count; ++i) {
            // The depth is measured for each point, so a tilted face gives uneven depths. A point
            // exactly on the plane is not reported.
            const float depth = -unit.Dot(from[i]);
            if (depth > 0.0f) {
                Report(from[i] + p[0], best.axis, depth);
            }
        }
    }

    void BoxFaceContacts(const Best& best, const Vector p[3]) {
        const int k = best.code - 2;
        Vector polygon[kMaxClip] = {p[0] - centre, p[1] - centre, p[2] - centre};
        Vector other[kMaxClip];
        // Here the box cuts the triangle, relative to the box centre. This first cut drops what
        // lies beyond the face that the axis points out of; the loop then cuts by the four faces
        // beside it.
        int32_t count = ClipPolygon(polygon, 3, best.axis * -1.0f, half[k], other);
        Vector* from = other;
        Vector* to = polygon;
        for (int l = 0; l < 3; ++l) {
            if (l == k) {
                continue;
            }
            for (const float sign : {1.0f, -1.0f}) {
                count = ClipPolygon(from, count, axes[l] * sign, half[l], to);
                Vector* swap = from;
                from = to;
                to = swap;
            }
        }
        for (int32_t i = 0; i < count; ++i) {
            const float depth = half[k] - best.axis.Dot(from[i]);
            if (depth > 0.0f) {
                Report(from[i] + centre, best.axis, depth);
            }
        }
    }

    DiscreteCollider& collider;
    Node* meshNode;
    const MeshCollider& tree;
    const DiscreteCollider::PairRule rule;
    MetTriangles shared;
    Finding kept[kKeptOnStack];
    std::vector<Finding> spill;
    int32_t keptCount = 0;
    bool keeping = false;
};

}  // namespace

void DiscreteCollider::CollideBoxMesh(Node* firstNode, Shape* firstShape, Node* secondNode, Shape* secondShape) {
    Mesh* mesh = static_cast<Mesh*>(secondShape);
    const Box* box = static_cast<const Box*>(firstShape);
    const MeshCollider& tree = *mesh->Octree();
    OBBMeshCollider walker(*this, firstShape, secondNode, mesh, tree);
    walker.centre = ToLocal(secondNode, ToWorld(firstNode, box->centre));
    walker.half[0] = box->half.x;
    walker.half[1] = box->half.y;
    walker.half[2] = box->half.z;
    Vector reach = ZeroVector;
    for (int k = 0; k < 3; ++k) {
        walker.axes[k] = TurnToLocal(secondNode, firstNode->WorldMatrix().Row(k));
        const Vector& a = walker.axes[k];
        // Sums how far each half axis reaches along the mesh's axes, for the upright bounds that
        // the walk uses. A box of half sizes 1 turned by 45 degrees about z reaches 0.707 + 0.707
        // = 1.414 in x and y, and 1 in z.
        reach = reach + Vector{std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)} * walker.half[k];
    }
    walker.minimum = walker.centre - reach;
    walker.maximum = walker.centre + reach;
    walker.Walk(tree, false);
}
