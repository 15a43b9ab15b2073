#pragma once

#include <cstdint>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "geometry/ParametricShape.h"

// One oriented box for the box-box test: centre, unit axes and half sizes.
struct OrientedBox {
    Vector centre;
    Vector axes[3];
    float half[3];
};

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

    // What the box-box test last made of the box in the world, with the
    // world matrix and centre it was made from: a pile's boxes each meet
    // several others a step, and many lie still from step to step. Only the
    // test reads and writes it; a copy's is as good as the source's.
    struct WorldFrame {
        Matrix world = IdentityMatrix;
        Vector localCentre = ZeroVector;
        // The half sizes are the box's as the test last read them.
        OrientedBox oriented = {ZeroVector, {ZeroVector, ZeroVector, ZeroVector}, {0.0f, 0.0f, 0.0f}};
        // Its axes lie along z and in the plane.
        bool flat = false;
        bool made = false;
        // The node and the collider's visit it was last found good for: the
        // moving body's node does not move while the collider visits it, so
        // its frame is compared once a visit, not once a pair.
        const Node* checkedFor = nullptr;
        uint32_t checkedVisit = 0;
    };
    WorldFrame frame;
};
