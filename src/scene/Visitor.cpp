/*
 * Supplies the default answers of a scene walk, which enter every node and ignore shapes, and a
 * sphere test that prunes nodes out of reach.
 */
#include "scene/Visitor.h"

#include "core/Matrix.h"
#include "scene/Container.h"
#include "scene/Locator.h"
#include "scene/Portal.h"

bool Visitor::VisitNode(Node*) {
    return true;
}

bool Visitor::VisitContainer(Container* container) {
    return VisitNode(container);
}

bool Visitor::VisitPortal(Portal* portal) {
    return VisitNode(portal);
}

void Visitor::VisitShape(Shape*, Node*) {}

bool Visitor::VisitLocator(Locator* locator) {
    return VisitNode(locator);
}

bool Visitor::VisitParticleSystem(Node* system) {
    return VisitNode(system);
}

int32_t Visitor::QueryKind() const {
    return kEverything;
}

void Visitor::SetTransform(const Matrix&) {}

bool ProximityVisitor::VisitNode(Node* node) {
    const Vector d = node->WorldPosition() - worldCentre;
    const float reach = radius + node->radius;
    // Squares are compared to avoid a root. Radii 3 and 2 at distance 4 pass (25 > 16), while at
    // distance 5 they only touch and fail.
    return reach * reach > d.LengthSquared();
}

void ProximityVisitor::SetTransform(const Matrix& matrix) {
    // Starts from the caller's centre each time, so repeated calls do not add up.
    worldCentre = centre + matrix.Row(3);
}
