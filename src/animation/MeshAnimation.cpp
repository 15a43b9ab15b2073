/*
 * Works out how many vertices a mesh curve can really drive, and creates mesh animations and their
 * curves.
 */
#include "animation/MeshAnimation.h"

#include "geometry/VertexFormat.h"
#include "object/Class.h"
#include "object/ClassOrder.h"

int32_t MeshAnimationCurve::VertexStride() const {
    return Format::Stride(format);
}

int32_t MeshAnimationCurve::UsableVertices() const {
    int32_t n = vertexCount < 0 ? 0 : vertexCount;
    if (!vertices.IsEmpty() && vertices.Count() < n) {
        n = vertices.Count();
    }
    const int32_t each = VertexStride();
    // The smallest limit wins: a count of 10, a list of 8 and 96 value bytes at 16 per record give
    // 6, so sampling never reads past a key.
    if (each > 0 && ValueBytes() / each < n) {
        n = ValueBytes() / each;
    }
    return n;
}

Class* MeshAnimation::StaticClass() {
    return ClassRecordOf<MeshAnimation>("MeshAnimation", AnimationWithEvents::StaticClass(), &MeshAnimation::Create,
                                        &MeshAnimation::CreateCopy);
}

Object* MeshAnimation::Create() {
    return new MeshAnimation();
}

Object* MeshAnimation::CreateCopy(const Object* source) {
    return new MeshAnimation(*static_cast<const MeshAnimation*>(source));
}

MeshAnimationCurve* MeshAnimation::AddCurve() {
    // The reference keeps the new curve alive until the array holds it.
    Ref<MeshAnimationCurve> curve = new MeshAnimationCurve();
    curves.Append(curve);
    return curve.Get();
}
