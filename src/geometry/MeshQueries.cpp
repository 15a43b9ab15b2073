// What a mesh computes from its data: ray casts, normals, bounds, counts, the
// index commit, and the hand-over of triangles to visitors and of sections
// to renderers.
#include <cmath>
#include <cstring>
#include <limits>

#include "core/Console.h"
#include "core/Matrix.h"
#include "core/RayQuery.h"
#include "geometry/Mesh.h"
#include "scene/GeometryVisitor.h"
#include "scene/Message.h"
#include "scene/Renderer.h"

namespace {

// Below this a ray runs along a triangle.
constexpr float kParallel = 5e-8f;
// How far outside its edges, and beyond the nearest hit, a triangle still counts.
constexpr float kEdge = 1e-5f;
// Squared distances from here on are not positions worth a radius.
constexpr float kFarAway = 1e20f;

// Copies the three floats out with memcpy, because the stride may place a position at an address
// not aligned for floats. The vertex is widened to size_t before the multiplication, so a large
// mesh does not overflow 32 bits. The vertex number is not checked here; callers keep it below the
// vertex count.
Vector PositionAt(const uint8_t* positions, int32_t stride, int32_t vertex) {
    Vector p;
    std::memcpy(&p, positions + static_cast<size_t>(vertex) * stride, sizeof(Vector));
    return p;
}

}  // namespace

// Solves origin + t * direction = a + u * e1 + v * e2 and leaves at the first of u, t and v out of
// range. The sign of d is not looked at, so both faces are hit. On entry nearest is the farthest
// distance accepted; a hit overwrites it with t and a miss leaves it alone. For a = (0,0,0), b =
// (1,0,0), c = (0,1,0), a ray from (0.25,0.25,1) along (0,0,-1) gives d = 1, u = 0.25, t = 1, v =
// 0.25: a hit at 1.
bool Mesh::HitTriangle(const Vector& a, const Vector& b, const Vector& c, const Vector& origin,
                       const Vector& direction, float& nearest) {
    const Vector e1 = b - a;
    const Vector e2 = c - a;
    Vector p;
    direction.Cross(e2, p);
    const float d = p.Dot(e1);
    // Guards the three divisions by d below. d also shrinks with the triangle's area, so a
    // triangle collapsed to a line or a point leaves here too.
    if (d > -kParallel && d < kParallel) {
        return false;
    }
    const Vector t0 = origin - a;
    const float u = p.Dot(t0) / d;
    if (u < -kEdge || u > 1.0f + kEdge) {
        return false;
    }
    Vector q;
    t0.Cross(e1, q);
    const float t = q.Dot(e2) / d;
    // A triangle as far away as the current hit still counts, so of two coinciding triangles the
    // one tested later sets nearest.
    if (t < -kEdge || t > nearest + kEdge) {
        return false;
    }
    const float v = q.Dot(direction) / d;
    if (v < -kEdge || u + v > 1.0f + kEdge) {
        return false;
    }
    nearest = t;
    return true;
}

namespace {

// The ray walk through the triangle octree: the segment [t0, t1] of the ray
// in a cell, the cell's own triangles first, then its children in the
// order the ray meets them, ending at the first child that finds a hit.
class MeshRayWalker {
public:
    // Keeps references only, so all three must outlive the walker. The ray supplies origin and
    // direction; the query supplies the distance limit, and each hit lowers it for the rest of the
    // walk.
    MeshRayWalker(const MeshCollider& tree_, const RayQuery& ray_, RayQuery& query_)
        : tree(tree_), ray(ray_), query(query_) {}

    // Clips the ray to the root box; false when it misses it.
    bool Clip(float& t0, float& t1) const {
        // Starts with the whole ray and narrows it axis by axis to the part between the box's two
        // planes. With x from 0 to 10, an origin at x = -5, a direction of 1 and a distance of
        // 100, t0 becomes 5 and t1 becomes 15. A direction component within 5e-8 of zero narrows
        // nothing, since dividing by it would be useless; the triangle tests then decide.
        t0 = 0.0f;
        t1 = query.distance;
        const float largest = std::numeric_limits<float>::max();
        for (int a = 0; a < 3; ++a) {
            const float c = Component(ray.direction, a);
            const float o = Component(ray.origin, a);
            const float lo = Component(tree.minimum, a);
            const float hi = Component(tree.maximum, a);
            if (c < -kParallel) {
                if (o + t0 * c < lo) {
                    return false;
                }
                if (o + t0 * c > hi) {
                    t0 = (hi - o) / c;
                }
                // Only an infinite t1 is greater than the largest float, so a ray without a
                // distance limit gets the box's exit as its end.
                if (t1 > largest || o + t1 * c < lo) {
                    t1 = (lo - o) / c;
                }
            } else if (c > kParallel) {
                if (o + t0 * c > hi) {
                    return false;
                }
                if (o + t0 * c < lo) {
                    t0 = (lo - o) / c;
                }
                if (t1 > largest || o + t1 * c > hi) {
                    t1 = (hi - o) / c;
                }
            }
            // The ray enters one pair of planes after it has left another, so it passes beside the
            // box. The small margin keeps a ray that just touches an edge or a corner.
            if (t0 > t1 + kParallel) {
                return false;
            }
        }
        return true;
    }

    // Returns whether this cell or a child it entered was hit; the distance itself comes back
    // through query.distance. A hit among the cell's own triangles does not end the walk, because
    // a child may hold a nearer one, but it shortens the segment the children are searched in.
    bool Walk(const OctCell<int32_t>& cell, float t0, float t1) {
        bool hit = false;
        for (int32_t i = cell.count - 1; i >= 0; --i) {
            const TriangleRecord& triangle = tree.Triangle(cell.items[i]);
            // HitTriangle stands before the || so that it runs for every triangle. With hit first,
            // the test would be skipped after the first success and a nearer triangle missed.
            hit = Mesh::HitTriangle(triangle.Corner(0), triangle.Corner(1), triangle.Corner(2), ray.origin,
                                    ray.direction, query.distance) ||
                  hit;
        }
        if (!cell.split) {
            return hit;
        }
        const Vector& d = ray.direction;
        Vector p = ray.origin + d * t0;
        // One bit per axis, set on the upper side of the middle: 1 for x, 2 for y, 4 for z. With
        // the middle at the origin, (3, -2, 5) gives 1 | 4 = octant 5. A point on the plane
        // belongs to the upper side.
        int32_t octant = (p.x >= cell.middle.x ? 1 : 0) | (p.y >= cell.middle.y ? 2 : 0) |
                         (p.z >= cell.middle.z ? 4 : 0);
        for (;;) {
            // Worked out anew on each step. Planes crossed after the nearest hit so far, or after
            // the cell's exit, are not followed.
            const float limit = std::fmin(query.distance, t1) + kParallel;
            float next = limit;
            int32_t following = -1;
            for (int a = 0; a < 3; ++a) {
                const int32_t bit = 1 << a;
                const float da = Component(d, a);
                const float gap = Component(cell.middle, a) - Component(p, a);
                // Only planes the ray is still heading for count: from the lower side going up, or
                // from the upper side going down. With t0 = 1, a gap of 4 and a direction of 2,
                // the plane is met at 1 + 4 / 2 = 3. The earliest crossing wins, and flipping its
                // bit names the octant behind it. Once flipped, an axis no longer qualifies, so a
                // cell visits at most four octants and the loop ends.
                if ((!(octant & bit) && da > kParallel) || ((octant & bit) && da < -kParallel)) {
                    const float ta = t0 + gap / da;
                    if (ta < next) {
                        next = ta;
                        following = octant ^ bit;
                    }
                }
            }
            // An octant without a child is passed over, but the walk still goes on to the one
            // behind it.
            if (cell.children[octant] && Walk(*cell.children[octant], t0, next)) {
                return true;
            }
            if (following < 0) {
                return hit;
            }
            // The octant comes from the flipped bit, not from comparing p again: p now lies on the
            // plane, and rounding could put it on either side.
            octant = following;
            t0 = next;
            p = ray.origin + d * t0;
        }
    }

private:
    static float Component(const Vector& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }

    const MeshCollider& tree;
    const RayQuery& ray;
    RayQuery& query;
};

}  // namespace

// Needs a collider, which serves both as the source of triangles and as the root cell of the walk.
// HitTriangle has already written the distance into the query, so only the shape is left to
// record.
bool Mesh::RayCastOctree(const RayQuery& localRay, RayQuery& query) {
    MeshRayWalker walker(*collider, localRay, query);
    float t0 = 0.0f;
    float t1 = 0.0f;
    // Clip has to come first, as it fills the t0 and t1 that Walk takes.
    if (!walker.Clip(t0, t1) || !walker.Walk(*collider, t0, t1)) {
        return false;
    }
    query.hit = nullptr;
    query.hitShape = this;
    return true;
}

bool Mesh::RayCast(const RayQuery& localRay, RayQuery& query) {
    // The octree is built on demand, only for queries whose options ask for it. Once there is a
    // collider, later casts use it whatever their options are.
    if (!collider && (query.options & kOctreeRayOptions)) {
        Octree();
    }
    if (collider) {
        return RayCastOctree(localRay, query);
    }
    // Every triangle is tested; the first section that hits answers, not
    // necessarily the nearest.
    int32_t stride = 0;
    const uint8_t* positions = GetElement(Format::kPositionElement, stride);
    const uint16_t* indices = GetIndexData(Format::kNormal);
    if (!positions || !indices) {
        return false;
    }
    const int32_t vertexCount = VertexCount(Format::kPositionElement);
    const int32_t indexCount = IndexDataCount(Format::kNormal);
    for (int32_t s = 0; s < sections.Count(); ++s) {
        const Section& section = sections[s];
        if (section.type != PrimitiveType::kTriIndex16) {
            LogUnhandled("Mesh::RayCast unable to handle PrimitiveType ", section.type);
            continue;
        }
        if (!CanFollow(section, indexCount, vertexCount, "Mesh::RayCast")) {
            continue;
        }
        // Section offsets are in bytes and an index takes two, so a byte offset of 12 means index
        // 6.
        const uint16_t* triangle = indices + section.offset / 2;
        bool hit = false;
        for (int32_t i = 0; i < section.count; ++i, triangle += 3) {
            hit = HitTriangle(PositionAt(positions, stride, triangle[0]), PositionAt(positions, stride, triangle[1]),
                              PositionAt(positions, stride, triangle[2]), localRay.origin, localRay.direction,
                              query.distance) ||
                  hit;
        }
        if (hit) {
            query.hit = nullptr;
            query.hitShape = this;
            return true;
        }
    }
    return false;
}

// Returns the number of vertices looked at. At 0 the box stays inside out, with smallest at
// +infinity and largest at -infinity, so the count must be checked before the box is used.
// Vertices count whether or not a triangle uses them; fmin and fmax pass over a NaN coordinate.
int32_t Mesh::Bounds(Vector& smallest, Vector& largest) const {
    const float inf = std::numeric_limits<float>::infinity();
    smallest = {inf, inf, inf};
    largest = {-inf, -inf, -inf};
    int32_t stride = 0;
    const uint8_t* positions = GetElement(Format::kPositionElement, stride);
    const int32_t n = positions ? VertexCount(Format::kPositionElement) : 0;
    for (int32_t i = 0; i < n; ++i) {
        const Vector p = PositionAt(positions, stride, i);
        smallest = {std::fmin(smallest.x, p.x), std::fmin(smallest.y, p.y), std::fmin(smallest.z, p.z)};
        largest = {std::fmax(largest.x, p.x), std::fmax(largest.y, p.y), std::fmax(largest.z, p.z)};
    }
    return n;
}

// Counts 16-bit and 32-bit triangle sections alike, although the ray cast, the normals and the
// visitors follow only 16-bit ones. Other types are logged and add nothing.
int32_t Mesh::TriangleCount() const {
    int32_t total = 0;
    for (const Section& section : sections) {
        if (section.type == PrimitiveType::kTriIndex16 || section.type == PrimitiveType::kTriIndex32) {
            total += section.count;
        } else {
            LogUnhandled("Mesh::TriangleCount unable to handle PrimitiveType ", section.type);
        }
    }
    return total;
}

// Returns kIndex16 once a 16-bit section is found and 0 otherwise. The count may be null; if
// given, it receives indices, not triangles: sections of 10 and 4 triangles give 42. The sum is
// kept in 64 bits so that a total too large for the result can be noticed.
uint32_t Mesh::IndexFormat(int32_t* count) const {
    uint32_t format = 0;
    int64_t total = 0;
    for (const Section& section : sections) {
        if (section.type == PrimitiveType::kTriIndex16) {
            format = Format::kIndex16;
            total += 3 * static_cast<int64_t>(section.count);
        } else {
            LogUnhandled("Mesh::IndexFormat unable to handle PrimitiveType ", section.type);
        }
    }
    if (count) {
        // Past what a buffer may hold: the buffer is refused when it is made.
        *count = total > 2147483647 || total < 0 ? -1 : static_cast<int32_t>(total);
    }
    return format;
}

// Packs the sections one after another in their order and widens each one's index range by the
// indices it finds. Sections of 2 and 4 triangles get byte offsets 0 and 12, and the next would
// start at 36. The ranges are not reset here, so bounds set earlier stay in force where they are
// wider.
void Mesh::CommitIndexData(const uint16_t* data, int32_t count) {
    int64_t offset = 0;
    for (Section& section : sections) {
        if (section.type != PrimitiveType::kTriIndex16) {
            LogUnhandled("OpenGLMesh::CommitIndexData unable to handle Primitive Type ", section.type);
            continue;
        }
        const int64_t n = 3 * static_cast<int64_t>(section.count);
        section.offset = offset < 2147483647 ? static_cast<int32_t>(offset) : 2147483647;
        // Tested in 64 bits against the unclamped offset, before an index is read. A section that
        // fails keeps its range as it was.
        if (offset / 2 + n > count || n < 0) {
            Log() << "**ERR** " << "Mesh::CommitIndexData a section lies past the index data" << EndLine;
        } else {
            const uint16_t* at = data + offset / 2;
            for (int64_t i = 0; i < n; ++i) {
                section.smallest = at[i] < section.smallest ? at[i] : section.smallest;
                section.largest = at[i] > section.largest ? at[i] : section.largest;
            }
        }
        offset += 2 * n;
    }
}

// Gives each vertex the mean direction of its triangles, each weighted by its area and by its
// angle at that vertex. The normal buffer itself holds the running sums: it is cleared, added to,
// then normalised in place.
void Mesh::CalculateNormals() {
    // Normals first: a shared buffer is cloned before the positions are read.
    int32_t normalStride = 0;
    uint8_t* normals = EditElement(Format::kNormalElement, normalStride);
    int32_t stride = 0;
    const uint8_t* positions = GetElement(Format::kPositionElement, stride);
    const uint16_t* indices = GetIndexData(Format::kNormal);
    const DataRemapper* remapper = GetRemapper(Format::kPositionElement);
    const int32_t n = VertexCount(Format::kNormalElement);
    if (!normals || !positions) {
        return;
    }
    // Positions and normals may lie in streams of their own.
    const int32_t positionCount = VertexCount(Format::kPositionElement);
    // A corner is used to read a position and to write a normal, so it has to lie within both
    // streams.
    const int32_t corners = positionCount < n ? positionCount : n;
    for (int32_t i = 0; i < n; ++i) {
        std::memset(normals + static_cast<size_t>(i) * normalStride, 0, 12);
    }
    if (remapper && !remapper->Fits(corners)) {
        Log() << "**ERR** " << "Mesh::CalculateNormals ignoring clones outside the vertices" << EndLine;
        remapper = nullptr;
    }
    const int32_t indexCount = IndexDataCount(Format::kNormal);
    const float pi = 3.1415927f;
    for (const Section& section : sections) {
        if (section.type != PrimitiveType::kTriIndex16) {
            LogUnhandled("Mesh::CalculateNormals unable to handle PrimitiveType ", section.type);
            continue;
        }
        if (!indices || !CanFollow(section, indexCount, corners, "Mesh::CalculateNormals")) {
            continue;
        }
        const uint16_t* triangle = indices + section.offset / 2;
        for (int32_t t = 0; t < section.count; ++t, triangle += 3) {
            int32_t corner[3];
            for (int32_t k = 0; k < 3; ++k) {
                // Corners the remapper sends to the same vertex add to one sum, which smooths the
                // normal across vertices that were split. The Fits test above has to pass first,
                // since the mapped number is used without a further check.
                corner[k] = remapper ? remapper->Map(triangle[k]) : triangle[k];
            }
            const Vector pa = PositionAt(positions, stride, corner[0]);
            const Vector pb = PositionAt(positions, stride, corner[1]);
            const Vector pc = PositionAt(positions, stride, corner[2]);
            const Vector ab = pb - pa;
            const Vector ac = pc - pa;
            const Vector bc = pc - pb;
            Vector face;
            ab.Cross(bc, face);
            // ab and bc run head to tail at b, so the angle there is pi minus the one between
            // them; the edges at a both leave it and those at c both arrive. For a = (0,0,0), b =
            // (1,0,0), c = (0,1,0) this gives 90, 45 and 45 degrees, in radians. Thanks to these
            // weights, cutting a flat face into more triangles does not pull the normal towards
            // it.
            const float angles[3] = {ac.AngleBetween(ab), pi - ab.AngleBetween(bc), ac.AngleBetween(bc)};
            for (int32_t k = 0; k < 3; ++k) {
                uint8_t* at = normals + static_cast<size_t>(corner[k]) * normalStride;
                Vector sum;
                std::memcpy(&sum, at, sizeof(Vector));
                sum = sum + face * angles[k];
                std::memcpy(at, &sum, sizeof(Vector));
            }
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        uint8_t* at = normals + static_cast<size_t>(i) * normalStride;
        Vector normal;
        std::memcpy(&normal, at, sizeof(Vector));
        const double s = static_cast<double>(normal.x) * normal.x + static_cast<double>(normal.y) * normal.y +
                         static_cast<double>(normal.z) * normal.z;
        // Too short to have a direction, as for a vertex no triangle has added to: it gets
        // straight up instead of a division by almost zero.
        if (s < 5e-8) {
            normal = {0.0f, 1.0f, 0.0f};
        } else if (s < 0.99980001 || s > 1.0) {
            // The target length is a little under 1, so rounding does not carry it past 1. Its
            // square, about 0.9999, lies inside the band that is left alone.
            normal = normal * static_cast<float>(0.99995 / std::sqrt(s));
        }
        std::memcpy(at, &normal, sizeof(Vector));
    }
}

// The radius is measured from the mesh's own origin, not from the middle of its box. Modifiers run
// first, as they may change the positions. A farthest vertex at (3,4,0) gives 25 and a radius of
// 5; without vertices the radius is 0.
void Mesh::ComputeVolume() {
    RunModifiers();
    int32_t stride = 0;
    const uint8_t* positions = GetElement(Format::kPositionElement, stride);
    const int32_t n = positions ? VertexCount(Format::kPositionElement) : 0;
    float largest = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const Vector p = PositionAt(positions, stride, i);
        const float d = p.Dot(p);
        // A NaN fails the first comparison and is left out along with the far positions. Squares
        // are compared, so a single root at the end is enough.
        if (d < kFarAway && d > largest) {
            largest = d;
        }
    }
    radius = std::sqrt(largest);
}

// Joins neighbouring usable sections into one call, and a section that cannot be followed ends the
// run. With 10 and 4 triangles, an unusable section, then 6, the visitor gets calls of 14 and 6.
// This holds only while offsets are packed in section order, as CommitIndexData lays them out.
void Mesh::VisitGeometry(GeometryVisitor& visitor, const Matrix& world) {
    int32_t stride = 0;
    const uint8_t* positions = GetElement(Format::kPositionElement, stride);
    const uint16_t* indices = GetIndexData(Format::kPosition);
    if (!positions || !indices) {
        return;
    }
    const int32_t vertexCount = VertexCount(Format::kPositionElement);
    const int32_t indexCount = IndexDataCount(Format::kPosition);
    // Consecutive sections' indices lie one after another: a run goes in one call.
    const uint16_t* run = nullptr;
    int32_t triangles = 0;
    for (const Section& section : sections) {
        const bool usable = section.type == PrimitiveType::kTriIndex16 &&
                            CanFollow(section, indexCount, vertexCount, "Mesh::VisitGeometry");
        if (section.type != PrimitiveType::kTriIndex16) {
            LogUnhandled("Mesh::VisitGeometry unable to handle PrimitiveType ", section.type);
        }
        if (!usable) {
            if (triangles > 0) {
                visitor.VisitTriangles(positions, stride, run, triangles, world);
            }
            triangles = 0;
            continue;
        }
        // A run starts at the first section that brings triangles; after an empty section the
        // start is simply taken again.
        if (triangles == 0) {
            run = indices + section.offset / 2;
        }
        triangles += section.count;
    }
    if (triangles > 0) {
        visitor.VisitTriangles(positions, stride, run, triangles, world);
    }
}

// Hands over one entry per section, each with its own material and its number. Modifiers run
// before the first entry so that all of them refer to the finished geometry.
void Mesh::Draw(Renderer& renderer, const Matrix& world) {
    RunModifiers();
    for (int32_t i = 0; i < sections.Count(); ++i) {
        renderer.Submit(this, sections[i].material, world, i);
    }
}

// The last argument carries an Object pointer as an integer. Zero means none, and the sections are
// drawn with their own materials; otherwise the mesh goes over once with that shader and -1 in
// place of a section number.
void Mesh::DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t, intptr_t extra) {
    Object* shader = reinterpret_cast<Object*>(extra);
    if (!shader) {
        Draw(renderer, matrix);
        return;
    }
    RunModifiers();
    renderer.Submit(this, shader, matrix, -1);
}

// Handles the two messages a mesh acts on itself, then passes every message on to Shape, including
// those two and a null one.
int32_t Mesh::Receive(Message* message) {
    if (message && message->id == MessageIds::kResize) {
        const UberMessage* uber = dynamic_cast<const UberMessage*>(message);
        // The factor is taken as a whole number, as nodes take it.
        const float factor = std::trunc(uber ? uber->GetReal(0) : 0.0f);
        int32_t stride = 0;
        uint8_t* positions = EditElement(Format::kPositionElement, stride);
        const int32_t n = positions ? VertexCount(Format::kPositionElement) : 0;
        for (int32_t i = 0; i < n; ++i) {
            uint8_t* at = positions + static_cast<size_t>(i) * stride;
            Vector p;
            std::memcpy(&p, at, sizeof(Vector));
            p = p * factor;
            std::memcpy(at, &p, sizeof(Vector));
        }
        CommitVertexData(Format::kPosition, true);
    }
    // Builds the octree ahead of time for solid meshes, so the first ray cast need not, and casts
    // from then on take the octree path.
    if (message && message->id == kPrepareCollision && HasFlags(ComponentFlag::kSolid)) {
        Octree();
    }
    return Shape::Receive(message);
}
