#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/RefCounter.h"
#include "core/Vector.h"
#include "geometry/GeometryBuffer.h"
#include "scene/Octree.h"

class Mesh;

// One triangle of a mesh collider: which of its features are left out of
// the contact tests, and where its corners lie in the mesh's vertex data.
struct TriangleRecord {
    // Edge 0 (vertex 0 to 1), edge 1 (1 to 2), edge 2 (2 to 0) left out.
    static constexpr uint32_t kEdge0 = 0x1;
    static constexpr uint32_t kEdge1 = 0x2;
    static constexpr uint32_t kEdge2 = 0x4;
    // Vertex 0, 1, 2 left out.
    static constexpr uint32_t kVertex0 = 0x8;
    static constexpr uint32_t kVertex1 = 0x10;
    static constexpr uint32_t kVertex2 = 0x20;
    // Stored in more than one cell.
    static constexpr uint32_t kShared = 0x40;

    uint32_t flags;
    const float* corners[3];

    Vector Corner(int32_t k) const { return {corners[k][0], corners[k][1], corners[k][2]}; }
};

// The collision form of a mesh: its triangles as records that point at the
// mesh's positions, sorted into an octree of triangle numbers, with the
// features that may give contacts marked. Built once; it keeps the vertex
// buffers it reads alive, so a mesh that replaces them leaves it describing
// the former positions.
class MeshCollider : public Octree<int32_t>, public RefCounter {
public:
    static constexpr int32_t kMaxItems = 32;
    static constexpr float kMinHalfSize = 0.001f;
    static constexpr float kTolerance = 0.0005f;

    explicit MeshCollider(const Mesh& mesh);
    // With a depth budget of its own: 1 keeps every triangle in the root, so
    // a walk tests them all (the plain loop the octree is measured against).
    MeshCollider(const Mesh& mesh, int32_t depth);
    ~MeshCollider() override = default;

    // The octants around the point that the triangle, grown by the
    // tolerance, reaches; marks triangles reaching more than one.
    int32_t OctantMask(const int32_t& triangle, const Vector& point) const override;
    // Which edges and vertices are left out: unshared edges, the edge of a
    // convex fold in its first triangle; vertices of flat or concave edges
    // are always kept.
    void FlagFeatures();

    // The depth budget for a mesh of so many triangles.
    static int32_t DepthFor(int32_t triangles);

    // The root cell (the reference count shares the name of its count).
    const OctCell<int32_t>& Root() const { return *this; }
    int32_t TriangleCount() const { return triangles.Count(); }
    const TriangleRecord& Triangle(int32_t i) const { return triangles[i]; }

private:
    friend class Mesh;

    // The triangles, numbered as inserted. Classification marks kShared on
    // them while the const octree asks for their octants.
    mutable Array<TriangleRecord> triangles;
    Array<Ref<GeometryBuffer>> keptBuffers;
};

// Visitors of the cells a query shape reaches; each calls Visit for every
// cell whose box the shape touches, parents before children, octants in
// order. Boxes and shapes are in the mesh's own space.
class OctreeSphereWalker {
public:
    virtual ~OctreeSphereWalker() = default;
    void Walk(const OctCell<int32_t>& cell);
    virtual void Visit(const OctCell<int32_t>& cell) = 0;

    Vector centre = ZeroVector;
    float radiusSquared = 0.0f;
};

class OctreeCapsuleWalker {
public:
    virtual ~OctreeCapsuleWalker() = default;
    void Walk(const OctCell<int32_t>& cell);
    virtual void Visit(const OctCell<int32_t>& cell) = 0;

    Vector end0 = ZeroVector;
    Vector end1 = ZeroVector;
    float radiusSquared = 0.0f;
};

class OctreeAABBWalker {
public:
    virtual ~OctreeAABBWalker() = default;
    // Cells below a contained cell are not tested again.
    void Walk(const OctCell<int32_t>& cell, bool contained);
    virtual void Visit(const OctCell<int32_t>& cell) = 0;

    Vector minimum = ZeroVector;
    Vector maximum = ZeroVector;
};
