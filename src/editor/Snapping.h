#pragma once

#include "core/Angle.h"
#include "core/Array.h"
#include "core/BoundingBox.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "scene/Visitor.h"

class Node;
class Shape;
class ToolContext;

// The value rounded half away from zero to a multiple of the step. A step of
// 0, or one that is not finite, leaves the value as it is: there is no grid
// to snap to.
float SnapToGrid(float value, float step);
// The angle snapped in degrees to a multiple of the step and back: 22.5
// degrees is 4096 units, 180 is 32767 and -22.5 is -4095.
Angle SnapAngleToGrid(Angle angle, float stepDegrees);

// Measures the box of the sizes a node's shapes declare ("radius", "width",
// "height", "depth" about "centre"), each shape in its own coordinates. The
// box starts as the single point at the origin, so it always holds the
// node's origin.
class BoundingBoxCalculator : public Visitor {
public:
    void VisitShape(Shape* shape, Node* node) override;

    BoundingBox box = {ZeroVector, ZeroVector};
};

// The half extents and centre of the node's box in its own space; a half
// extent that comes out (next to) zero is taken as 0.5. With world axes the
// half extents are those of the box turned by the node's world matrix, along
// the world axes.
void MeasureNode(Node* node, Vector& halfExtents, Vector& centre, bool worldAxes);

// Looks for the neighbour whose box edge or centre lies nearest (within 0.5
// on each axis) to an edge or the centre of the moved node's box, among the
// nodes whose bounding spheres reach the moved node's.
class SnapVisitor : public ProximityVisitor {
public:
    // The snap test; never goes into a node's parts.
    bool VisitNode(Node* node) override;
    bool VisitContainer(Container*) override { return true; }

    Node* moved = nullptr;
    Vector movedHalfExtents = ZeroVector;
    Vector bestOffset = ZeroVector;
    float axisTolerance = 0.25f;
    float bestTotal = 0.25f;
    // Shared with the tool context: the selection is never a target.
    Array<Ref<Node>> excluded;
    int32_t found = 0;
};

// Puts the node at the point, then moves the point by the snap to the
// nearest neighbour in the current camera's room (the context's selection
// excluded). False, with the point as it was, when no neighbour qualified or
// there is no room.
bool SnapToNeighbours(ToolContext& context, Node* node, Vector& point);
