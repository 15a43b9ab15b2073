// The triangle octree of a mesh: building it from the mesh's sections,
// sorting triangles into octants, marking the features that give contacts,
// and walking the cells a query shape reaches.
#include "geometry/MeshCollider.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "core/Console.h"
#include "geometry/BoxDistance.h"
#include "geometry/Mesh.h"

namespace {

// An edge lying along an axis within this counts as wholly inside a band.
constexpr float kThinEdge = 1e-5f;
// How far outside its edges a projection still counts as over the triangle.
constexpr float kOver = 1e-5f;
// A shared edge folds concavely (or lies flat) from this cosine up.
constexpr float kConcave = -1e-6f;

Vector Min3(const Vector& a, const Vector& b, const Vector& c) {
    return {std::fmin(a.x, std::fmin(b.x, c.x)), std::fmin(a.y, std::fmin(b.y, c.y)),
            std::fmin(a.z, std::fmin(b.z, c.z))};
}

Vector Max3(const Vector& a, const Vector& b, const Vector& c) {
    return {std::fmax(a.x, std::fmax(b.x, c.x)), std::fmax(a.y, std::fmax(b.y, c.y)),
            std::fmax(a.z, std::fmax(b.z, c.z))};
}

float Axis(const Vector& v, int a) {
    return a == 0 ? v.x : (a == 1 ? v.y : v.z);
}

// The octants an edge reaches while it crosses the band of width 2t around
// c's dividing plane of axis a.
int32_t EdgeOctants(const Vector& from, const Vector& to, const Vector& c, float t) {
    int32_t mask = 0;
    for (int a = 0; a < 3; ++a) {
        const float fa = Axis(from, a);
        const float ta = Axis(to, a);
        const float ca = Axis(c, a);
        if (std::fmax(fa, ta) < ca - t || std::fmin(fa, ta) > ca + t) {
            continue;
        }
        // Only the piece inside the band counts, so both ends move to its borders. An edge almost
        // parallel to the plane keeps its full length, which avoids dividing by an extent near
        // zero.
        Vector end0 = from;
        Vector end1 = to;
        const float extent = ta - fa;
        if (std::fabs(extent) > kThinEdge) {
            float s0 = (ca - t - fa) / extent;
            float s1 = (ca + t - fa) / extent;
            if (s0 > s1) {
                std::swap(s0, s1);
            }
            s0 = std::fmax(s0, 0.0f);
            s1 = std::fmin(s1, 1.0f);
            const Vector along = to - from;
            end0 = from + along * s0;
            end1 = from + along * s1;
        }
        const int b = (a + 1) % 3;
        const int d = (a + 2) % 3;
        // Entry 0 is the low side, entry 1 the high side. The piece is straight, so its ends
        // settle which sides it reaches; an end within t of a plane counts for both.
        const bool sides[2][2] = {
            {Axis(end0, b) < Axis(c, b) + t || Axis(end1, b) < Axis(c, b) + t,
             Axis(end0, b) > Axis(c, b) - t || Axis(end1, b) > Axis(c, b) - t},
            {Axis(end0, d) < Axis(c, d) + t || Axis(end1, d) < Axis(c, d) + t,
             Axis(end0, d) > Axis(c, d) - t || Axis(end1, d) > Axis(c, d) - t}};
        for (int sb = 0; sb < 2; ++sb) {
            for (int sd = 0; sd < 2; ++sd) {
                if (sides[0][sb] && sides[1][sd]) {
                    // Bit a of an octant number marks the high side of axis a. Both sides of the
                    // band's plane are reached, so a = 0, sb = 1, sd = 0 gives octants 2 and 3,
                    // adding 12 to the mask.
                    const int32_t octant = (sb << b) | (sd << d);
                    mask |= (1 << octant) | (1 << (octant | (1 << a)));
                }
            }
        }
    }
    return mask;
}

int32_t BitCount(int32_t mask) {
    int32_t n = 0;
    for (; mask; mask &= mask - 1) {
        ++n;
    }
    return n;
}

// One side of a triangle, keyed by its corner addresses in address order, so that neighbours
// running along it in opposite directions get equal keys. The bits are this triangle's own flags
// for the edge and those corners.
struct EdgeRecord {
    const float* lower;
    const float* higher;
    int32_t triangle;
    uint32_t edgeBit;
    uint32_t lowerBit;
    uint32_t higherBit;
    bool concave;
};

}  // namespace

// Adds one to the whole part of the base 4 logarithm of count / 16, with 3 as the least result.
// For 2000 triangles n is 125, the logarithm about 3.48 and the depth 4.
int32_t MeshCollider::DepthFor(int32_t count) {
    const int32_t n = count / 16;
    const float quotient = std::log(static_cast<float>(n)) / std::log(4.0f);
    // Under 16 triangles n is 0 and the logarithm minus infinity; written this way, the test sends
    // that and NaN to 3 before the cast.
    if (!(quotient > 1.0f)) {
        return 3;
    }
    const int32_t k = static_cast<int32_t>(quotient);
    return k <= 1 ? 3 : k + 1;
}

MeshCollider::MeshCollider(const Mesh& mesh) : MeshCollider(mesh, DepthFor(mesh.TriangleCount())) {}

MeshCollider::MeshCollider(const Mesh& mesh, int32_t depth)
    : Octree<int32_t>(kMaxItems, kMinHalfSize, depth, kTolerance) {
    // All records must exist before edges can be matched. FlagFeatures changes only edge and
    // vertex bits, so kShared marks made while sorting survive it.
    mesh.BuildOctree(*this);
    FlagFeatures();
}

void Mesh::BuildOctree(MeshCollider& collider) const {
    Vector smallest, largest;
    Bounds(smallest, largest);
    collider.minimum = smallest;
    collider.maximum = largest;
    collider.middle = (smallest + largest) * 0.5f;
    collider.Collapse(collider.minExtent);
    int32_t stride = 0;
    const uint8_t* positions = GetElement(Format::kPositionElement, stride);
    const uint16_t* indices = GetIndexData(Format::kPosition);
    const DataRemapper* remapper = GetRemapper(Format::kPositionElement);
    const int32_t vertexCount = positions ? VertexCount(Format::kPositionElement) : 0;
    const int32_t indexCount = indices ? IndexDataCount(Format::kPosition) : 0;
    if (GeometryBuffer* buffer = ElementBuffer(Format::kPositionElement)) {
        collider.keptBuffers.Append(Ref<GeometryBuffer>(buffer));
    }
    int32_t refused = 0;
    for (const Section& section : sections) {
        if (section.type != PrimitiveType::kTriIndex16) {
            LogUnhandled("Mesh::BuildOctree unable to handle PrimitiveType ", section.type);
            continue;
        }
        if (!positions || !indices || !CanFollow(section, indexCount, vertexCount, "Mesh::BuildOctree")) {
            continue;
        }
        // The byte offset is halved to count 16-bit indices: 12 starts at index 6, the third
        // triangle. The section's count is in triangles.
        const uint16_t* triangle = indices + section.offset / 2;
        for (int32_t i = 0; i < section.count; ++i, triangle += 3) {
            TriangleRecord record = {0, {nullptr, nullptr, nullptr}};
            bool usable = true;
            for (int32_t k = 0; k < 3 && usable; ++k) {
                int32_t index = triangle[k];
                // A cloned vertex is traced to its source so that triangles meeting there hold the
                // same corner address. FlagFeatures matches edges by address and would otherwise
                // take the seam for an open border.
                if (remapper && index >= remapper->FirstClone()) {
                    usable = index < remapper->End();
                    index = usable ? remapper->Source(index - remapper->FirstClone()) : 0;
                }
                // The source is checked too. A bad index becomes 0 before the address is formed,
                // and the half-filled record is never appended.
                usable = usable && index >= 0 && index < vertexCount;
                record.corners[k] =
                    reinterpret_cast<const float*>(positions + static_cast<size_t>(usable ? index : 0) * stride);
            }
            if (usable) {
                collider.triangles.Append(record);
            } else {
                ++refused;
            }
        }
    }
    if (refused) {
        Log() << "**ERR** " << "Mesh::BuildOctree left out " << refused
              << " triangles whose indices lie past the vertices" << EndLine;
    }
    for (int32_t i = 0; i < collider.triangles.Count(); ++i) {
        collider.Insert(i, collider, collider.maxDepth);
    }
}

// Settles the simple case from the bounding box, then gathers the octants the edges reach, and
// last the one only the triangle's inside can reach. kShared is set but never cleared here, so a
// triangle split at one centre stays marked.
int32_t MeshCollider::OctantMask(const int32_t& number, const Vector& c) const {
    TriangleRecord& triangle = triangles[number];
    const float t = tolerance;
    const Vector p0 = triangle.Corner(0);
    const Vector p1 = triangle.Corner(1);
    const Vector p2 = triangle.Corner(2);
    const Vector low = Min3(p0, p1, p2);
    const Vector high = Max3(p0, p1, p2);
    int32_t single = 0;
    bool decided = true;
    for (int a = 0; a < 3 && decided; ++a) {
        // An axis is decided when the point clears the triangle's range by t. With the point at 0
        // and a triangle spanning x 1 to 2, y -3 to -1 and z 4 to 5, single is 5 and the mask 32.
        if (Axis(c, a) >= Axis(high, a) + t) {
            continue;
        }
        if (Axis(c, a) <= Axis(low, a) - t) {
            single |= 1 << a;
            continue;
        }
        decided = false;
    }
    if (decided) {
        return 1 << single;
    }
    int32_t mask = EdgeOctants(p1, p0, c, t) | EdgeOctants(p2, p1, c, t) | EdgeOctants(p0, p2, c, t);
    bool near = true;
    // A triangle can cut the corner off an octant with its inside alone, no edge entering. The cut
    // then spans the point's coordinate on each axis, so the point must lie in the grown box.
    for (int a = 0; a < 3; ++a) {
        near = near && Axis(c, a) >= Axis(low, a) - t && Axis(c, a) <= Axis(high, a) + t;
    }
    const Vector e0 = p1 - p0;
    const Vector e1 = p2 - p0;
    Vector n;
    e0.Cross(e1, n);
    const float nn = n.LengthSquared();
    if (near && nn > 0.0f) {
        // The point projected along the normal onto the plane, in the
        // triangle's own coordinates.
        const float s = -(c - p0).Dot(n) / nn;
        const Vector q = c + n * s - p0;
        const float d00 = e0.Dot(e0);
        const float d01 = e0.Dot(e1);
        const float d11 = e1.Dot(e1);
        const float q0 = q.Dot(e0);
        const float q1 = q.Dot(e1);
        const float det = d00 * d11 - d01 * d01;
        // These are the weights of e0 and e1. For e0 = (2, 0, 0), e1 = (0, 2, 0) and q = (1, 0.5,
        // 0), det is 16, u 0.5 and v 0.25: over the triangle. A zero det gives -1, which fails
        // below.
        const float u = det != 0.0f ? (d11 * q0 - d01 * q1) / det : -1.0f;
        const float v = det != 0.0f ? (d00 * q1 - d01 * q0) / det : -1.0f;
        if (u >= -kOver && u <= 1.0f + kOver && v >= -kOver && u + v <= 1.0f + kOver) {
            // The octant cut off lies from the point towards the plane, so the normal's signs name
            // it: three positive components and s above zero give octant 7. With s near zero the
            // plane meets the point and both opposite octants count.
            const int32_t positive = (n.x > 0.0f ? 1 : 0) | (n.y > 0.0f ? 2 : 0) | (n.z > 0.0f ? 4 : 0);
            const int32_t negative = (n.x < 0.0f ? 1 : 0) | (n.y < 0.0f ? 2 : 0) | (n.z < 0.0f ? 4 : 0);
            if (s > -kOver) {
                mask |= 1 << positive;
            }
            if (s < kOver) {
                mask |= 1 << negative;
            }
        }
    }
    if (BitCount(mask) > 1) {
        triangle.flags |= TriangleRecord::kShared;
    }
    return mask;
}

// Lists the sides of all triangles, sorts them so that shared ones become neighbours, judges each
// pair by its fold, then gives back corners that flat or concave edges need. Sharing goes by
// corner address, so equal positions stored twice do not match.
void MeshCollider::FlagFeatures() {
    static const uint32_t edgeBits[3] = {TriangleRecord::kEdge0, TriangleRecord::kEdge1, TriangleRecord::kEdge2};
    static const uint32_t vertexBits[3] = {TriangleRecord::kVertex0, TriangleRecord::kVertex1,
                                           TriangleRecord::kVertex2};
    std::vector<EdgeRecord> edges;
    edges.reserve(static_cast<size_t>(triangles.Count()) * 3);
    for (int32_t i = 0; i < triangles.Count(); ++i) {
        const TriangleRecord& triangle = triangles[i];
        for (int k = 0; k < 3; ++k) {
            const int next = (k + 1) % 3;
            const bool ordered = triangle.corners[k] < triangle.corners[next];
            const int lo = ordered ? k : next;
            const int hi = ordered ? next : k;
            edges.push_back({triangle.corners[lo], triangle.corners[hi], i, edgeBits[k], vertexBits[lo],
                             vertexBits[hi], false});
        }
    }
    // std::less orders even pointers into different buffers, which the plain operator does not
    // promise. Equal keys keep no set order, so either triangle of a pair may come first.
    std::sort(edges.begin(), edges.end(), [](const EdgeRecord& a, const EdgeRecord& b) {
        return a.lower != b.lower ? std::less<const float*>()(a.lower, b.lower)
                                  : std::less<const float*>()(a.higher, b.higher);
    });
    for (size_t i = 0; i < edges.size(); ++i) {
        EdgeRecord& edge = edges[i];
        TriangleRecord& first = triangles[edge.triangle];
        // Records are taken two at a time. If three triangles share an edge, the first two form a
        // pair and the third is handled as unshared.
        if (i + 1 < edges.size() && edges[i + 1].lower == edge.lower && edges[i + 1].higher == edge.higher) {
            const TriangleRecord& second = triangles[edges[i + 1].triangle];
            const Vector p0 = first.Corner(0);
            const Vector p1 = first.Corner(1);
            const Vector p2 = first.Corner(2);
            Vector front;
            (p2 - p1).Cross(p0 - p1, front);
            front.Normalise();
            Vector h = p0;
            Vector j = second.Corner(0);
            for (int k = 0; k < 3; ++k) {
                if (first.corners[k] != edge.lower && first.corners[k] != edge.higher) {
                    h = first.Corner(k);
                }
                if (second.corners[k] != edge.lower && second.corners[k] != edge.higher) {
                    j = second.Corner(k);
                }
            }
            Vector d = j - h;
            d.Normalise();
            // The second triangle's far corner behind the first's face means a convex fold: front
            // (0, 0, 1) and d (0.707, 0, -0.707) give -0.707. Only the first triangle then gives
            // up the edge; a concave edge stays in both.
            if (front.Dot(d) >= kConcave) {
                edge.concave = true;
            } else {
                first.flags |= edge.edgeBit | edge.lowerBit | edge.higherBit;
            }
            ++i;
        } else {
            first.flags |= edge.edgeBit | edge.lowerBit | edge.higherBit;
        }
    }
    // Every vertex of a flat or concave edge takes part, in all triangles.
    std::set<const float*> kept;
    for (const EdgeRecord& edge : edges) {
        if (edge.concave) {
            kept.insert(edge.lower);
            kept.insert(edge.higher);
        }
    }
    if (kept.empty()) {
        return;
    }
    // This must follow the loop above: a corner belongs to several edges, and a later one could
    // set its bit again. Edge bits stay as they are.
    for (const EdgeRecord& edge : edges) {
        TriangleRecord& triangle = triangles[edge.triangle];
        if (kept.count(edge.lower)) {
            triangle.flags &= ~edge.lowerBit;
        }
        if (kept.count(edge.higher)) {
            triangle.flags &= ~edge.higherBit;
        }
    }
}

namespace {

// Visits the cell and, when it is split, walks its children in octant
// order, as far as the reach test lets it.
template <class Walker, class Reaches>
void WalkCells(Walker& walker, const OctCell<int32_t>& cell, const Reaches& reaches) {
    // A cell that fails is dropped with everything below it, which relies on children lying within
    // their parent's box.
    if (!reaches(cell)) {
        return;
    }
    walker.Visit(cell);
    if (cell.split) {
        for (const OctCell<int32_t>* child : cell.children) {
            if (child) {
                WalkCells(walker, *child, reaches);
            }
        }
    }
}

}  // namespace

void OctreeSphereWalker::Walk(const OctCell<int32_t>& cell) {
    WalkCells(*this, cell, [this](const OctCell<int32_t>& at) {
        return SquaredDistancePointToBox(centre, at.middle, at.maximum - at.middle) <= radiusSquared;
    });
}

void OctreeCapsuleWalker::Walk(const OctCell<int32_t>& cell) {
    // The segment's own bounds rule most cells out before the exact
    // distance is worked out: no point of the segment lies nearer a box than
    // its bounds do. The margin leaves every close call to the exact test.
    const Vector low = {std::min(end0.x, end1.x), std::min(end0.y, end1.y), std::min(end0.z, end1.z)};
    const Vector high = {std::max(end0.x, end1.x), std::max(end0.y, end1.y), std::max(end0.z, end1.z)};
    const float clearly = radiusSquared * 1.001f + 1e-6f;
    WalkCells(*this, cell, [this, &low, &high, clearly](const OctCell<int32_t>& at) {
        const Vector half = at.maximum - at.middle;
        const Vector boxLow = at.middle - half;
        const Vector boxHigh = at.middle + half;
        float apart = 0.0f;
        for (int a = 0; a < 3; ++a) {
            const float below = Axis(boxLow, a) - Axis(high, a);
            const float above = Axis(low, a) - Axis(boxHigh, a);
            // At most one of the two is positive, and neither is where the ranges overlap. A box
            // from 0 to 1 against bounds from 3 to 5 gives -5 and 2, so the gap is 2 and adds 4.
            const float gap = std::max(std::max(below, above), 0.0f);
            apart += gap * gap;
        }
        if (apart > clearly) {
            return false;
        }
        float t = 0.0f;
        return SquaredDistanceSegmentToBox(end0, end1 - end0, at.middle, half, t) <= radiusSquared;
    });
}

void OctreeAABBWalker::Walk(const OctCell<int32_t>& cell, bool contained) {
    if (!contained) {
        // Strict comparisons pass over a cell that only shares a face with the box, unlike the
        // sphere walk, which accepts touching.
        if (!(cell.maximum.x > minimum.x && cell.minimum.x < maximum.x && cell.maximum.y > minimum.y &&
              cell.minimum.y < maximum.y && cell.maximum.z > minimum.z && cell.minimum.z < maximum.z)) {
            return;
        }
        contained = cell.maximum.x <= maximum.x && cell.maximum.y <= maximum.y && cell.maximum.z <= maximum.z &&
                    cell.minimum.x >= minimum.x && cell.minimum.y >= minimum.y && cell.minimum.z >= minimum.z;
    }
    Visit(cell);
    if (cell.split) {
        for (const OctCell<int32_t>* child : cell.children) {
            if (child) {
                Walk(*child, contained);
            }
        }
    }
}
