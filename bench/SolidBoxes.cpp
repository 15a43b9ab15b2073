/*
 * Places a node, joins it to the container, then gives it its turn and a solid box. The returned
 * pointer holds no reference, so the container has to keep the node alive.
 */
#include "SolidBoxes.h"

#include <cmath>

#include "core/Ref.h"
#include "geometry/Box.h"
#include "physics/Substance.h"
#include "scene/Container.h"

Node* AddSolidBox(Container* container, Substance* material, float x, float y, float angle, float halfWidth,
                  float halfHeight) {
    Ref<Node> node = new Node();
    node->local.SetRow(3, {x, y, 0.0f});
    container->AddKid(node, ParentMode::kKeepLocal, nullptr, true);
    if (angle != 0.0f) {
        node->SetLocalTransform({0.0f, 0.0f, std::sin(0.5f * angle), std::cos(0.5f * angle)}, 0);
    }
    Box* box = new Box(2.0f * halfWidth, 2.0f * halfHeight, 1.0f, false);
    box->flags |= ComponentFlag::kSolid;
    box->SetMaterial(material, 0);
    // 0.25 is half the depth of 1, squared, so the radius reaches the corners: half sizes of 0.5
    // give about 0.87.
    node->radius = std::sqrt(halfWidth * halfWidth + halfHeight * halfHeight + 0.25f);
    node->AddComponent(box, true);
    node->flags |= ComponentFlag::kSolid;
    return node;
}
