/*
 * Finds the outline of a triangle mesh as seen from an eye or a light and turns it into vertices.
 * CollectFacing empties the shared SilouetteStore and adds the edges of each triangle facing the
 * right way; an edge shared by two such triangles cancels, which leaves the outline. The builders
 * then walk the remaining edges and append lines, a band or the sides of a shadow volume. Since
 * all of them use the one store, its vertices must be taken before the next VisitTriangles.
 */
#include "render/SilouetteBuilders.h"

#include <cmath>
#include <cstring>

#include "core/Console.h"
#include "core/Matrix.h"

namespace {

bool clipReported = false;

Vector PositionAt(const uint8_t* positions, int32_t stride, uint16_t index) {
    float p[3];
    // Copied as bytes, since the buffer need not be aligned for floats.
    std::memcpy(p, positions + static_cast<intptr_t>(index) * stride, sizeof(p));
    return {p[0], p[1], p[2]};
}

// The normal stored right after a vertex's position.
Vector NormalAt(const uint8_t* positions, int32_t stride, uint16_t index) {
    // Needs a stride of at least 24 bytes, with the normal in bytes 12 to 23.
    float n[3];
    std::memcpy(n, positions + static_cast<intptr_t>(index) * stride + 3 * sizeof(float), sizeof(n));
    return {n[0], n[1], n[2]};
}

// The reversed counter-clockwise normal of the triangle: positive against a
// direction when the triangle is turned towards where the direction comes
// from.
Vector ReversedNormal(const Vector& p0, const Vector& p1, const Vector& p2) {
    // For (0,0,0), (1,0,0), (0,1,0) this is (0,0,-1), which is positive against a direction of
    // (0,0,-1), one coming from above. A triangle without area gives zero.
    Vector n;
    (p2 - p1).Cross(p1 - p0, n);
    return n;
}

// Keeps the winding, so neighbours run their shared edge in opposite directions. Triangles 0,1,2
// and 0,2,3 bring 2-0 and 0-2, which cancel, and leave 0-1, 1-2, 2-3, 3-0. Edges match by vertex
// index, not by position.
void AddFacing(const uint16_t* triangle) {
    SilouetteStore& store = SilouetteStore::Shared();
    store.AddEdge(triangle[0], triangle[1]);
    store.AddEdge(triangle[1], triangle[2]);
    store.AddEdge(triangle[2], triangle[0]);
}

// Two triangles over the edge and its offsets: the quad a, b, b', a'.
void AddQuad(const Vector& a, const Vector& b, const Vector& aOut, const Vector& bOut) {
    SilouetteStore& store = SilouetteStore::Shared();
    // Room for the whole quad is checked first, so a full store never holds half of one.
    if (!store.HasRoomFor(6)) {
        SilouetteStore::ReportClip();
        return;
    }
    store.AddVertex(a);
    store.AddVertex(b);
    store.AddVertex(bOut);
    store.AddVertex(a);
    store.AddVertex(bOut);
    store.AddVertex(aOut);
}

}  // namespace

SilouetteStore& SilouetteStore::Shared() {
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static SilouetteStore* store = new SilouetteStore();
    return *store;
}

SilouetteStore::SilouetteStore() {
    for (int16_t& head : bucketHead) {
        head = kNone;
    }
}

// Has to run while edgeCount still covers the old entries, as their keys tell which bucket heads
// to reset. The cost follows the edges listed, not the size of the table.
void SilouetteStore::Clear() {
    // Only the chains of the entries still listed hold anything.
    for (int32_t i = 0; i < edgeCount; ++i) {
        bucketHead[Bucket(Key(edges[i].from, edges[i].to))] = kNone;
    }
    edgeCount = 0;
    vertexCount = 0;
}

// Walks a pointer to the link itself, so the head and a link inside the chain are changed the same
// way. The entry's edge must still be the one it was linked with.
void SilouetteStore::Unlink(int32_t entry) {
    int16_t* link = &bucketHead[Bucket(Key(edges[entry].from, edges[entry].to))];
    while (*link != kNone && *link != entry) {
        link = &nextInBucket[*link];
    }
    if (*link == entry) {
        *link = nextInBucket[entry];
    }
}

// Keeps each chain in falling order of entry, so a search meets the newest first. Entries are held
// as int16_t, which limits kMaxEdges to 32768.
void SilouetteStore::Link(int32_t entry) {
    int16_t* link = &bucketHead[Bucket(Key(edges[entry].from, edges[entry].to))];
    while (*link != kNone && *link > entry) {
        link = &nextInBucket[*link];
    }
    nextInBucket[entry] = *link;
    *link = static_cast<int16_t>(entry);
}

// Fills the hole with the last entry to keep the table dense: removing entry 1 of 5 moves entry 4
// into place 1. The order of the edges therefore changes.
void SilouetteStore::RemoveAt(int32_t entry) {
    Unlink(entry);
    const int32_t last = --edgeCount;
    if (entry != last) {
        // Links name entries by index, so the last one leaves its chain under its old index before
        // it is copied and linked under the new one.
        Unlink(last);
        edges[entry] = edges[last];
        Link(entry);
    }
}

void SilouetteStore::AddEdge(uint16_t from, uint16_t to) {
    // The newest entry of the reversed edge heads the matches in its chain,
    // as a search of the table from its end would find it.
    const uint32_t reversed = Key(to, from);
    for (int16_t i = bucketHead[Bucket(reversed)]; i != kNone; i = nextInBucket[i]) {
        if (Key(edges[i].from, edges[i].to) == reversed) {
            // The chain has changed after this, so the walk must not go on.
            RemoveAt(i);
            return;
        }
    }
    // Tested after the search, so a full table can still cancel edges. An edge that finds no room
    // is dropped.
    if (edgeCount >= kMaxEdges) {
        ReportClip();
        return;
    }
    edges[edgeCount] = Edge{from, to};
    Link(edgeCount++);
}

void SilouetteStore::AddVertex(const Vector& position) {
    if (vertexCount >= kMaxVertices) {
        ReportClip();
        return;
    }
    vertices[vertexCount++] = position;
}

void SilouetteStore::ResetClipReport() {
    clipReported = false;
}

void SilouetteStore::ReportClip() {
    // One message until ResetClipReport, however many edges or vertices are dropped.
    if (clipReported) {
        return;
    }
    clipReported = true;
    Log() << "**ERR** " << "SilouetteLineBuilder outline clipped at the store's size" << EndLine;
}

void SilouetteDetector::CollectEdges(const uint8_t* positions, int32_t stride, const uint16_t* indices,
                                     int32_t triangles, const Vector& direction) {
    CollectFacing(positions, stride, indices, triangles, direction, nullptr);
}

void SilouetteDetector::CollectEdgesFacingPoint(const uint8_t* positions, int32_t stride, const uint16_t* indices,
                                                int32_t triangles, const Vector& point) {
    CollectFacing(positions, stride, indices, triangles, ZeroVector, &point);
}

void SilouetteDetector::CollectFacing(const uint8_t* positions, int32_t stride, const uint16_t* indices,
                                      int32_t triangles, const Vector& direction, const Vector* point) {
    SilouetteStore& store = SilouetteStore::Shared();
    store.Clear();
    for (int32_t t = 0; t < triangles; ++t) {
        const uint16_t* triangle = indices + 3 * t;
        const Vector p0 = PositionAt(positions, stride, triangle[0]);
        const Vector p1 = PositionAt(positions, stride, triangle[1]);
        const Vector p2 = PositionAt(positions, stride, triangle[2]);
        // For a point the direction runs from it to the triangle; any corner serves, since they
        // share one plane. Triangles seen exactly edge-on give 0 and are left out.
        if (ReversedNormal(p0, p1, p2).Dot(point ? p0 - *point : direction) > 0.0f) {
            AddFacing(triangle);
        }
    }
}

// The vector from the eye to the shape's origin, turned into the shape's coordinates by the
// transposed rotation. One direction serves the whole shape, and its length is kept.
Vector SilouetteDetector::EyeDirection(const Matrix& matrix) const {
    Vector direction;
    matrix.RotateTransposed(matrix.Row(3) - eye, direction);
    return direction;
}

void SilouetteLineBuilder::VisitTriangles(const uint8_t* positions, int32_t stride, const uint16_t* indices,
                                          int32_t triangles, const Matrix& matrix) {
    CollectEdges(positions, stride, indices, triangles, EyeDirection(matrix));
    SilouetteStore& store = SilouetteStore::Shared();
    for (int32_t i = 0; i < store.edgeCount; ++i) {
        // Two vertices an edge, to be read as a list of separate lines.
        store.AddVertex(PositionAt(positions, stride, store.edges[i].from));
        store.AddVertex(PositionAt(positions, stride, store.edges[i].to));
    }
}

void SilouetteSkirtBuilder::VisitTriangles(const uint8_t* positions, int32_t stride, const uint16_t* indices,
                                           int32_t triangles, const Matrix& matrix) {
    Vector direction = EyeDirection(matrix);
    // Taken before Normalise loses the distance: 10 units away the band is 0.04 wide, so its width
    // on the screen stays about the same.
    const float width = 0.004f * std::sqrt(direction.LengthSquared());
    direction.Normalise();
    CollectEdges(positions, stride, indices, triangles, direction);
    SilouetteStore& store = SilouetteStore::Shared();
    // Each vertex goes out along its normal with the part along the eye
    // direction taken away, so the band lies across the line of sight.
    auto pushedOut = [&](uint16_t index) {
        Vector normal = NormalAt(positions, stride, index);
        normal = normal - direction * normal.Dot(direction);
        normal.Normalise();
        return PositionAt(positions, stride, index) + normal * width;
    };
    for (int32_t i = 0; i < store.edgeCount; ++i) {
        const uint16_t a = store.edges[i].from;
        const uint16_t b = store.edges[i].to;
        AddQuad(PositionAt(positions, stride, a), PositionAt(positions, stride, b), pushedOut(a), pushedOut(b));
    }
}

namespace {

// Factors of the light vector, not distances as such.
constexpr float kNearCap = 0.01f;
constexpr float kFarCap = 1000.0f;

// The sides of the volume: each edge from the near cap to the far cap,
// each vertex moved along the light vector the function gives for it.
template <class LightVector>
void AddVolumeSides(const uint8_t* positions, int32_t stride, LightVector lightAt) {
    SilouetteStore& store = SilouetteStore::Shared();
    for (int32_t i = 0; i < store.edgeCount; ++i) {
        const Vector a = PositionAt(positions, stride, store.edges[i].from);
        const Vector b = PositionAt(positions, stride, store.edges[i].to);
        const Vector la = lightAt(a);
        const Vector lb = lightAt(b);
        // The near cap starts slightly off the surface. With a point light 2 units from the vertex
        // the offsets are 0.02 and 2000; with a direction of length 1 they are 0.01 and 1000.
        AddQuad(a + la * kNearCap, b + lb * kNearCap, a + la * kFarCap, b + lb * kFarCap);
    }
}

}  // namespace

void PointShadowVolume::VisitTriangles(const uint8_t* positions, int32_t stride, const uint16_t* indices,
                                       int32_t triangles, const Matrix& matrix) {
    // The light in the shape's own coordinates.
    Vector light;
    // Here eye is used as the light's position, so the shape's origin is subtracted before
    // turning.
    matrix.RotateTransposed(eye - matrix.Row(3), light);
    CollectEdgesFacingPoint(positions, stride, indices, triangles, light);
    // Points away from the light and differs by vertex, so the sides spread.
    AddVolumeSides(positions, stride, [&light](const Vector& p) { return p - light; });
}

void DirectionalShadowVolume::VisitTriangles(const uint8_t* positions, int32_t stride, const uint16_t* indices,
                                             int32_t triangles, const Matrix& matrix) {
    Vector direction;
    // Here eye is used as a direction and only turned; the shape's position has no part in it.
    // With one vector for all vertices the sides run parallel.
    matrix.RotateTransposed(eye, direction);
    CollectEdges(positions, stride, indices, triangles, direction);
    AddVolumeSides(positions, stride, [&direction](const Vector&) { return direction; });
}
