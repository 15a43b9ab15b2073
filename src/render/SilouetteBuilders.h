#pragma once

#include <cstdint>

#include "core/Vector.h"
#include "scene/GeometryVisitor.h"

// The one store every silhouette builder fills and its caller reads before
// the next builder runs: open edges, then the outline (or skirt, or volume)
// vertices made from them. Fixed and preallocated, so building an outline
// allocates nothing. Main thread only: not re-entrant.
struct SilouetteStore {
    static constexpr int32_t kMaxEdges = 6000;
    static constexpr int32_t kMaxVertices = 32000;

    struct Edge {
        uint16_t from;
        uint16_t to;
    };

    SilouetteStore();

    Edge edges[kMaxEdges];
    int32_t edgeCount = 0;
    // Positions, three floats each, in the shape's own coordinates.
    Vector vertices[kMaxVertices];
    // Vertices written by the last builder.
    int32_t vertexCount = 0;

    static SilouetteStore& Shared();

    // Empties the edge table and the vertex buffer.
    void Clear();
    // Cancels the edge against its reverse already in the table (the newest
    // entry of it when there are several; the last entry moves into the
    // freed place), or appends it. A full table drops the edge: the outline
    // is clipped.
    void AddEdge(uint16_t from, uint16_t to);
    // Appends a vertex unless the buffer is full (clipped).
    void AddVertex(const Vector& position);
    bool HasRoomFor(int32_t count) const { return vertexCount + count <= kMaxVertices; }

    // The first clip of the run is logged, later ones are not; a test starts
    // a fresh run with this.
    static void ResetClipReport();
    static void ReportClip();

private:
    // The table's entries are also chained by a hash of their edge, each
    // chain newest (highest index) first, so that finding the reverse of an
    // edge takes a few steps however many edges are open.
    static constexpr int32_t kBuckets = 8192;
    static constexpr int16_t kNone = -1;

    static uint32_t Key(uint16_t from, uint16_t to) { return static_cast<uint32_t>(from) << 16 | to; }
    static int32_t Bucket(uint32_t key) { return static_cast<int32_t>((key * 2654435761u) >> 19); }
    // Takes the entry out of its chain.
    void Unlink(int32_t entry);
    // Puts the entry into its chain at the place its index calls for.
    void Link(int32_t entry);
    void RemoveAt(int32_t entry);

    int16_t bucketHead[kBuckets];
    int16_t nextInBucket[kMaxEdges];
};

// Finds the edges that bound the part of a mesh turned towards a point.
// Its visit stays abstract: the builders below decide what they make of the
// edges.
class SilouetteDetector : public GeometryVisitor {
public:
    // The eye (or light) position in world coordinates.
    explicit SilouetteDetector(const Vector& eye_) : eye(eye_) {}

    Vector eye;

protected:
    // Empties the store's tables and collects the open edges of the
    // triangles whose counter-clockwise normal points against the direction
    // (given in the shape's own coordinates): edges shared by two such
    // triangles cancel.
    static void CollectEdges(const uint8_t* positions, int32_t stride, const uint16_t* indices, int32_t triangles,
                             const Vector& direction);
    // Collects as above for a point: each triangle faces it when its normal
    // points towards it.
    static void CollectEdgesFacingPoint(const uint8_t* positions, int32_t stride, const uint16_t* indices,
                                        int32_t triangles, const Vector& point);
    // Either of the above: from a point when one is given.
    static void CollectFacing(const uint8_t* positions, int32_t stride, const uint16_t* indices, int32_t triangles,
                              const Vector& direction, const Vector* point);
    // The direction from the eye to the shape's origin, in the shape's own
    // coordinates.
    Vector EyeDirection(const Matrix& matrix) const;
};

class SilouetteBuilder : public SilouetteDetector {
public:
    using SilouetteDetector::SilouetteDetector;
};

// The outline of the region facing the eye as line segments: two vertices
// per remaining edge, in table order.
class SilouetteLineBuilder : public SilouetteBuilder {
public:
    using SilouetteBuilder::SilouetteBuilder;
    void VisitTriangles(const uint8_t* positions, int32_t stride, const uint16_t* indices, int32_t triangles,
                        const Matrix& matrix) override;
};

// A thin band around the outline, pushed outwards along each vertex's normal
// (the three floats after its position): six vertices per edge.
class SilouetteSkirtBuilder : public SilouetteBuilder {
public:
    using SilouetteBuilder::SilouetteBuilder;
    void VisitTriangles(const uint8_t* positions, int32_t stride, const uint16_t* indices, int32_t triangles,
                        const Matrix& matrix) override;
};

// The sides of the shadow a mesh casts from a point light (world position).
class PointShadowVolume : public SilouetteDetector {
public:
    using SilouetteDetector::SilouetteDetector;
    void VisitTriangles(const uint8_t* positions, int32_t stride, const uint16_t* indices, int32_t triangles,
                        const Matrix& matrix) override;
};

// The sides of the shadow a mesh casts from a directional light: the eye
// field holds the light's world direction.
class DirectionalShadowVolume : public SilouetteDetector {
public:
    using SilouetteDetector::SilouetteDetector;
    void VisitTriangles(const uint8_t* positions, int32_t stride, const uint16_t* indices, int32_t triangles,
                        const Matrix& matrix) override;
};
