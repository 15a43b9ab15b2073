#pragma once

#include <cstdint>

#include "core/Frustum.h"
#include "scene/Visitor.h"

// Walks the scene for a view: its region is the view's frustum, carried
// along by the transforms the walk sets. Made on the stack for one walk.
class FrustumVisitor : public Visitor {
public:
    // The source is the view's frustum in the coordinates of the room being
    // walked; it must outlive the walk. The visitor's own starts as a copy.
    explicit FrustumVisitor(const Frustum* source);

    int32_t QueryKind() const override { return kFrustum; }
    // The visitor's frustum becomes the source carried by the matrix.
    void SetTransform(const Matrix& matrix) override;

    // True unless the node's bounding sphere (its world translation and its
    // radius) lies wholly outside one of the planes: a sphere touching a
    // plane is kept.
    virtual bool InFrustum(const Node* node) const;

    const Frustum* Source() const { return source; }
    const Frustum& Current() const { return frustum; }

private:
    const Frustum* source;
    Frustum frustum;
};
