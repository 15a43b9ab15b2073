#include "skeleton/Skeleton.h"

#include "scene/Visitor.h"

void Skeleton::Accept(Visitor& visitor) {
    if (!visitor.VisitNode(this)) {
        return;
    }
    OfferParts(visitor);
    for (int32_t i = bones.Count() - 1; i >= 0; --i) {
        if (i < bones.Count() && bones[i]) {
            bones[i]->Accept(visitor);
        }
    }
}
