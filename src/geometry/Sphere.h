#pragma once

#include <cstdint>

#include "geometry/ParametricShape.h"

// A sphere, drawn from an octahedron subdivided a few times.
class Sphere : public ParametricShape {
public:
    static constexpr int32_t kKind = 3;
    // The mesh is built with subdivisions clamped to this range: more would
    // overflow 16-bit indices.
    static constexpr int32_t kMaxSubdivisions = 6;

    Sphere() : ParametricShape(kKind) {}
    // Grounded, the sphere rests on its node's origin.
    Sphere(float radius, bool grounded);
    Sphere(const Sphere& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    void SetProperty(const Property& handle, const void* value) override;
    // "Resize" scales the Centre and the numbers.
    int32_t Receive(Message* message) override;
    void ComputeVolume() override;
    bool ComputeMassProperties(MassProperties& record, Node* node) override;
    // The nearer root only: a ray that starts inside misses.
    bool RayCast(const RayQuery& localRay, RayQuery& query) override;
    void BuildMesh(Mesh& mesh) override;
    bool SameNumbers(const ParametricShape& other) const override;

    // The solid's radius (the component's radius is its bounding radius).
    float sphereRadius = 0.5f;
    int32_t subdivisions = 2;

protected:
    explicit Sphere(int32_t kind_) : ParametricShape(kind_) {}
    // Multiplies the Centre and the numbers.
    virtual void Scale(float factor);
};

// A sphere stretched along the node's y axis by a straight middle part of
// half length segment; at or below 5e-8 it collides as a sphere.
class Capsule : public Sphere {
public:
    static constexpr int32_t kKind = 4;
    static constexpr float kMinSegment = 5e-8f;

    Capsule() : Sphere(kKind) {}
    // A segment of half the length, at least 5e-8.
    Capsule(float radius, float length, bool grounded);
    Capsule(const Capsule& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // "Segment": at least 5e-8, the kind following it.
    void SetProperty(const Property& handle, const void* value) override;
    void ComputeVolume() override;
    bool ComputeMassProperties(MassProperties& record, Node* node) override;
    // The caps, then the side.
    bool RayCast(const RayQuery& localRay, RayQuery& query) override;
    // The sphere's mesh, its halves moved apart by the segment.
    void BuildMesh(Mesh& mesh) override;
    bool SameNumbers(const ParametricShape& other) const override;

    float segment = 0.125f;

protected:
    Capsule(int32_t kind_, float segment_) : Sphere(kind_), segment(segment_) {}
    void Scale(float factor) override;
};

// A capsule known by its full height, caps included; it keeps its own kind
// whatever its segment. Its class record's parent is "Sphere": it has
// "Height" but no "Segment".
class Cylinder : public Capsule {
public:
    static constexpr int32_t kKind = 2;

    Cylinder();
    Cylinder(float radius, float height_, bool grounded);
    Cylinder(const Cylinder& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // "Height": segment = height / 2 - radius, unbounded; the kind and the
    // mesh stay, the bounding radius follows.
    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    void ComputeVolume() override;
    bool ComputeMassProperties(MassProperties& record, Node* node) override;
    bool SameNumbers(const ParametricShape& other) const override;

    float height = 0.0f;

protected:
    void Scale(float factor) override;
};
