#pragma once

#include <cstdint>

#include "core/Vector.h"
#include "geometry/ParametricShape.h"

// A box of three half extents, its edges and corners optionally bevelled in
// its mesh.
class Box : public ParametricShape {
public:
    static constexpr int32_t kKind = 1;

    // A unit cube.
    Box() : ParametricShape(kKind) {}
    // Grounded, the box stands on its node's origin.
    Box(float width, float height, float depth, bool grounded);
    Box(const Box& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    // "Resize" scales the Centre and the half extents, not the bevel.
    int32_t Receive(Message* message) override;
    void ComputeVolume() override;
    bool ComputeMassProperties(MassProperties& record, Node* node) override;
    // A ray that starts inside hits at 0 unless the query skips insides;
    // otherwise the first entry face, tried y, x, z.
    bool RayCast(const RayQuery& localRay, RayQuery& query) override;
    void BuildMesh(Mesh& mesh) override;
    bool SameNumbers(const ParametricShape& other) const override;

    Vector half = {0.5f, 0.5f, 0.5f};
    float bevel = 0.0f;
};
