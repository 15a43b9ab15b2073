#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "core/Vector.h"
#include "geometry/Mesh.h"
#include "scene/Shape.h"

// A solid described by a few numbers instead of stored triangles, aligned
// with its node's axes around its Centre. It answers rays analytically,
// gives the physics its mass, and is drawn from a mesh it generates from its
// numbers on first need. Shapes of one class with equal numbers and Centre
// share one generated mesh through a process-wide list of the shapes that
// hold one.
class ParametricShape : public Shape {
public:
    explicit ParametricShape(int32_t kind_) : Shape(kind_) {}
    // The shape part, Centre, material and numbers; no mesh.
    ParametricShape(const ParametricShape& other);
    // Leaves the mesh list first.
    ~ParametricShape() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void SetProperty(const Property& handle, const void* value) override;
    void Draw(Renderer& renderer, const Matrix& world) override;
    void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) override;
    // The mesh, made first when there is none, draws.
    void Render(DrawRecord& record) override;
    void VisitGeometry(GeometryVisitor& visitor, const Matrix& world) override;
    // The mesh's, or Position | Normal before there is one.
    uint32_t VertexFormat() const override;
    int32_t MaterialCount() const override { return 1; }
    Object* GetMaterial(int32_t) const override { return material.Get(); }
    void SetMaterial(Object* given, int32_t) override { material = given; }

    // After any change of the numbers: the radius again, the change
    // announced (24 when solid and moved, else 8), the mesh dropped.
    void Invalidate(bool moved);
    // A shared mesh of an equal shape, or a new one filled by BuildMesh.
    void EnsureMesh();
    // Fills an empty mesh with the shape's triangles.
    virtual void BuildMesh(Mesh& mesh) = 0;
    // Whether the other (of the same class) has the same numbers, compared
    // as values.
    virtual bool SameNumbers(const ParametricShape& other) const = 0;

    // The generated mesh, or null.
    Mesh* GetMesh() const { return mesh.Get(); }
    // How many shapes hold a generated mesh.
    static int32_t MeshCacheCount();

    Vector centre = ZeroVector;

protected:
    // The Resize message's factor: its real argument truncated toward zero.
    static float ResizeFactor(Message* message);
    // Forwards a message to the mesh, when there is one, after the shape's
    // own handling.
    int32_t PassOn(Message* message);

private:
    void LeaveCache();
    // A new mesh made through the class registry and filled by BuildMesh;
    // null when no mesh class is registered.
    Ref<Mesh> MakeMesh();

    Ref<Mesh> mesh;
    Ref<Object> material;
};
