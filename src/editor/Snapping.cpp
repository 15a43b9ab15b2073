/*
 * Rounds values to a grid and shifts a node's target point so that its box lines up with a nearby
 * node's box. SnapToNeighbours puts the node at the point first, because the boxes are measured
 * through world matrices, then sends a SnapVisitor through the current camera's room. The visitor
 * measures candidates with MeasureNode, as was done for the moved node, and keeps the best offset
 * so far, which is finally added to the point. The boxes come from the sizes that shapes declare.
 */
#include "editor/Snapping.h"

#include <cmath>

#include "core/Matrix.h"
#include "editor/NodePlacement.h"
#include "editor/ToolContext.h"
#include "object/Property.h"
#include "scene/Camera.h"
#include "scene/Container.h"
#include "scene/Node.h"
#include "scene/Shape.h"
#include "scene/VoxelContainer.h"

namespace {

// Half extents below this are taken as a box of 1.
constexpr float kFlat = 5e-8f;

float AxisOf(const Vector& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// The size a shape declares under the name, or a negative value for none.
float Declared(const Property& shape, const char* name) {
    const Property found = shape.Find(String::Wrap(name));
    return found.IsEmpty() ? -1.0f : found.GetReal();
}

// The centre of the node's box moved by its world matrix, and the box's half
// extents along the world axes.
void WorldBox(Node* node, Vector& half, Vector& centre) {
    Vector local = ZeroVector;
    MeasureNode(node, half, local, true);
    node->WorldMatrix().Transform(local, centre);
}

}  // namespace

float SnapToGrid(float value, float step) {
    if (step == 0.0f || !std::isfinite(step)) {
        return value;
    }
    // The cast cuts toward zero, so the half is added with the value's sign: with step 2, 7 gives
    // 3.5 + 0.5 = 4 and so 8, and -7 gives -8. The quotient must fit in an int32_t.
    double q = static_cast<double>(value / step);
    q += value > 0.0f ? 0.5 : -0.5;
    return 0.0f + static_cast<float>(static_cast<int32_t>(q)) * step;
}

Angle SnapAngleToGrid(Angle angle, float stepDegrees) {
    return DegreesToAngle(SnapToGrid(AngleToDegrees(angle), stepDegrees));
}

// Later sizes override earlier ones: radius fills all axes, width replaces x and z, height y, and
// depth z last. Radius 1 with height 4 gives half extents 1, 2, 1.
void BoundingBoxCalculator::VisitShape(Shape* shape, Node*) {
    const Property handle = Property::ForObject(shape);
    Vector half = ZeroVector;
    const float radius = Declared(handle, "radius");
    if (radius >= 0.0f) {
        half = {radius, radius, radius};
    }
    const float width = Declared(handle, "width");
    if (width >= 0.0f) {
        half.x = half.z = width * 0.5f;
    }
    const float height = Declared(handle, "height");
    if (height >= 0.0f) {
        half.y = height * 0.5f;
    }
    const float depth = Declared(handle, "depth");
    if (depth >= 0.0f) {
        half.z = depth * 0.5f;
    }
    const Property centreProperty = handle.Find(String::Wrap("centre"));
    const Vector centre = centreProperty.Type() == PropertyType::kVector ? centreProperty.GetVector() : ZeroVector;
    const Vector low = centre - half;
    const Vector high = centre + half;
    box.min = {std::fmin(box.min.x, low.x), std::fmin(box.min.y, low.y), std::fmin(box.min.z, low.z)};
    box.max = {std::fmax(box.max.x, high.x), std::fmax(box.max.y, high.y), std::fmax(box.max.z, high.z)};
}

void MeasureNode(Node* node, Vector& halfExtents, Vector& centre, bool worldAxes) {
    BoundingBoxCalculator calculator;
    node->Accept(calculator);
    const BoundingBox& box = calculator.box;
    Vector half = (box.max - box.min) * 0.5f;
    centre = (box.min + box.max) * 0.5f;
    half = {half.x < kFlat ? 0.5f : half.x, half.y < kFlat ? 0.5f : half.y, half.z < kFlat ? 0.5f : half.z};
    if (!worldAxes) {
        halfExtents = half;
        return;
    }
    const Matrix& w = node->WorldMatrix();
    float out[3];
    for (int i = 0; i < 3; ++i) {
        // Absolute matrix entries give the turned box's furthest reach: half extents of 1 turned
        // 45 degrees about z reach 0.71 + 0.71 = 1.41 along x.
        out[i] = std::fabs(w(i, 0)) * half.x + std::fabs(w(i, 1)) * half.y + std::fabs(w(i, 2)) * half.z;
    }
    halfExtents = {out[0], out[1], out[2]};
}

bool SnapVisitor::VisitNode(Node* node) {
    const Vector apart = node->WorldPosition() - worldCentre;
    const float reach = radius + node->radius;
    if (!(apart.LengthSquared() < reach * reach) || node == moved || excluded.Find(node) >= 0) {
        return false;
    }
    Vector extents = ZeroVector;
    Vector c = ZeroVector;
    WorldBox(node, extents, c);
    float best[3];
    float bestSquare[3];
    for (int axis = 0; axis < 3; ++axis) {
        const float d = AxisOf(c, axis) - AxisOf(worldCentre, axis);
        const float e = AxisOf(extents, axis);
        const float b = AxisOf(movedHalfExtents, axis);
        best[axis] = 0.0f;
        bestSquare[axis] = axisTolerance;
        bool taken = false;
        for (int i = -1; i <= 1; ++i) {
            for (int j = -1; j <= 1; ++j) {
                // Tries the low edge, centre and high edge of both boxes against each other. With
                // d = 3, e = 1 and b = 1.8, i = j = -1 gives 0.2, the shift that makes the facing
                // edges touch.
                const float o = d + static_cast<float>(i) * e + static_cast<float>(j) * b;
                if (o * o < bestSquare[axis]) {
                    best[axis] = o;
                    bestSquare[axis] = o * o;
                    taken = true;
                }
            }
        }
        if (!taken && std::fabs(d) > e + b) {
            return false;
        }
    }
    // An axis without a match adds the whole tolerance. At the default limits that is 0.25 by
    // itself, which is not below bestTotal, so a neighbour must match on all three axes to win.
    const float total = bestSquare[0] + bestSquare[1] + bestSquare[2];
    if (total < bestTotal) {
        bestTotal = total;
        bestOffset = {best[0], best[1], best[2]};
        found = 1;
    }
    return false;
}

bool SnapToNeighbours(ToolContext& context, Node* node, Vector& point) {
    if (!node) {
        return false;
    }
    PlaceWorldAt(node, point);
    SnapVisitor visitor;
    Vector centre = ZeroVector;
    WorldBox(node, visitor.movedHalfExtents, centre);
    // The extra 0.5 is the longest shift the default tolerance allows on an axis, the square root
    // of 0.25.
    visitor.radius = node->radius + 0.5f;
    visitor.centre = centre;
    visitor.worldCentre = centre;
    visitor.moved = node;
    visitor.excluded = context.Selection();
    Camera* camera = CurrentCamera().Get();
    Container* room = camera ? camera->GetRoom() : nullptr;
    if (VoxelContainer* voxels = ObjectCast<VoxelContainer>(room)) {
        voxels->AcceptInSphere(visitor, centre, visitor.radius);
    } else if (room) {
        room->Accept(visitor);
    }
    point = point + visitor.bestOffset;
    return visitor.found != 0;
}
