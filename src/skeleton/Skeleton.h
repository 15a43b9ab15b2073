#pragma once

#include "core/Array.h"
#include "core/Ref.h"
#include "scene/Node.h"

// A node that poses bones. Scene walks see it as a node, and then its bones.
class Skeleton : public Node {
public:
    // VisitNode; when true, its own parts as a node offers them, then each
    // bone from the last to the first.
    void Accept(Visitor& visitor) override;

    Array<Ref<Node>> bones;
};
