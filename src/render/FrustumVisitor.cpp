/*
 * Tests bounding spheres against a frustum that SetTransform rebuilds from the unchanged source,
 * so successive matrices do not accumulate.
 */
#include "render/FrustumVisitor.h"

#include "core/Matrix.h"
#include "scene/Node.h"

FrustumVisitor::FrustumVisitor(const Frustum* source_) : source(source_), frustum(*source_) {}

void FrustumVisitor::SetTransform(const Matrix& matrix) {
    frustum.Transform(*source, matrix);
}

bool FrustumVisitor::InFrustum(const Node* node) const {
    const Vector centre = node->WorldPosition();
    for (int i = 0; i < 6; ++i) {
        // With radius 2, a signed distance of -2 is kept and -2.5 rejected.
        if (frustum.normal[i].Dot(centre) - frustum.distance[i] < -node->radius) {
            return false;
        }
    }
    return true;
}
