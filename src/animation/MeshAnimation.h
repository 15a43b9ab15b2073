#pragma once

#include <cstdint>

#include "animation/AnimationWithEvents.h"
#include "core/Array.h"
#include "core/Ref.h"
#include "core/RefCounter.h"
#include "geometry/AnimationCurve.h"

// Keys of some vertex elements (a vertex format) of a list of mesh
// vertices: each key holds, after its duration, one vertex record of the
// format's elements in bit order for every animated vertex. Without a vertex
// list the curve drives vertices 0 to its vertex count - 1.
class MeshAnimationCurve : public AnimationCurve, public RefCounter {
public:
    MeshAnimationCurve() = default;
    MeshAnimationCurve(const MeshAnimationCurve&) = default;
    MeshAnimationCurve& operator=(const MeshAnimationCurve&) = delete;
    ~MeshAnimationCurve() override = default;

    // Bytes of one vertex record.
    int32_t VertexStride() const;
    // The vertices every key has room for: the vertex count, held to the
    // list's length and to the keys' value bytes.
    int32_t UsableVertices() const;

    int32_t vertexCount = 0;
    Array<int32_t> vertices;
    uint32_t format = 0;
};

// An animation of mesh vertices, with events; copies share its curves.
class MeshAnimation : public AnimationWithEvents {
public:
    MeshAnimation() = default;
    MeshAnimation(const MeshAnimation& other) = default;
    MeshAnimation& operator=(const MeshAnimation&) = delete;
    ~MeshAnimation() override = default;

    static Class* StaticClass();
    static Object* Create();
    static Object* CreateCopy(const Object* source);
    Class* GetClass() const override { return StaticClass(); }

    int32_t CurveCount() const override { return curves.Count(); }
    AnimationCurve* GetCurve(int32_t i) override { return curves[i].Get(); }
    MeshAnimationCurve* GetMeshCurve(int32_t i) { return curves[i].Get(); }
    MeshAnimationCurve* AddCurve();

    Array<Ref<MeshAnimationCurve>> curves;
};
