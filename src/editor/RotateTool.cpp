/*
 * Turns pointer or touch input into a rotation of the context's current node and selection. Touch
 * movement reaches DragTo, which measures the angle swept since the drag's start; mouse movement
 * reaches RotateBy, which adds to the context's reference angles. Both end in ApplyRotation, which
 * snaps the angles, works out the change in world space and either places the edited node directly
 * or writes one transform record per selected node. The records stay in the tool between movements
 * so that one drag rewrites them, and EndEdit must drop them before the next drag starts.
 */
#include "editor/RotateTool.h"

#include <cmath>

#include "core/CosineTable.h"
#include "core/Matrix.h"
#include "core/ScreenSize.h"
#include "editor/NodePlacement.h"
#include "editor/ScootTool.h"
#include "editor/Snapping.h"
#include "editor/ToolContext.h"
#include "editor/TransformEdits.h"
#include "scene/Node.h"
#include "scene/Physics.h"
#include "ui/Mouse.h"
#include "ui/ScreenView.h"

namespace {

// A normal component beyond this makes the normal that axis.
constexpr float kOnAxis = 0.999f;
// Below this |n.D| a ray runs along the edit plane.
constexpr float kAlongPlane = 5e-8f;
// The mouse turns by this many degrees across the screen's width.
constexpr float kDegreesPerWidth = -1500.0f;

// Below this every entry the change test reads, nothing turned: a real turn
// of one angle unit moves them by about 1e-4, while the cosine table's sine
// of 0 is -4.4e-8, so a turn to the angles a node already has is not seen
// as a change.
constexpr float kUnturned = 1e-6f;

Matrix RotationOf(const EulerAngles& angles) {
    Matrix m = IdentityMatrix;
    angles.ToMatrix(m);
    return m;
}

// The angles whose RotationOf is the matrix's rotation: EulerAngles::
// FromMatrix reads the middle angle in its own, negated, sense.
EulerAngles AnglesOf(const Matrix& m) {
    EulerAngles angles = {0, 0, 0};
    angles.FromMatrix(m);
    angles.y = static_cast<Angle>(-angles.y);
    return angles;
}

// Where the ray meets the plane n.P + w = 0; its origin when it runs along it.
Vector OnPlane(const RayQuery& ray, const Vector& n, float w) {
    const float along = n.Dot(ray.direction);
    if (std::fabs(along) < kAlongPlane) {
        return ray.origin;
    }
    // Solves n.(origin + t * direction) + w = 0 for t. For the plane z = 2 (n along z, w = -2), a
    // ray from height 10 straight down has along = -1, so t = -(10 - 2) / -1 = 8 and it meets the
    // plane at height 2.
    return ray.origin + ray.direction * (-(n.Dot(ray.origin) + w) / along);
}

Vector RayMeetsPlane(PickView& view, int32_t x, int32_t y, const Vector& n, float w) {
    RayQuery ray;
    view.ScreenToRay(x, y, ray);
    return OnPlane(ray, n, w);
}

// A record's stored local matrix as the world matrix it gives its node
// under the node's parent.
Matrix WorldOf(Node* node, const Matrix& local) {
    Node* parent = node ? node->GetParent() : nullptr;
    if (!parent) {
        return local;
    }
    Matrix world;
    local.MultiplyAffine(parent->WorldMatrix(), world);
    return world;
}

}  // namespace

EulerAngles RotateAbout(const EulerAngles& angles, Angle angle, const Vector& axis) {
    // A quaternion takes half the turn angle, so the angle goes to radians, is halved and goes
    // back to table units with the fraction cut off.
    const Angle half = static_cast<Angle>(
        static_cast<int32_t>(static_cast<float>(angle) * kRadiansPerAngleUnit * 0.5f * 32767.0f / 3.1415927f));
    const float s = TableSin(half);
    const Quaternion q = {axis.x * s, axis.y * s, axis.z * s, TableCos(half)};
    Matrix turn;
    q.ToMatrix(turn);
    Matrix m;
    // The turn multiplies on the right, so it acts after the existing rotation and the axis is
    // read in the outer frame, not the turned one.
    RotationOf(angles).Multiply(turn, m);
    return AnglesOf(m);
}

RotateTool::RotateTool(ToolContext* context_) : Tool(context_) {
    name = String::Wrap("Rotate");
    shortcut = 'e';
}

void RotateTool::EndEdit() {
    Tool::EndEdit();
    // ApplyRotation takes a matching record count to mean the same drag, so pointers left here
    // would let the next drag undo and rewrite the finished one's records.
    records.SetCount(0);
}

int32_t RotateTool::KeyDown(int32_t key, int32_t value) {
    if (key == KeyCode::kMouseButton) {
        if (const Mouse* pointer = CurrentPointerDevice()) {
            dragStart[0] = pointer->x;
            dragStart[1] = pointer->y;
        }
        if (Node* current = context->CurrentNode()) {
            startOrientation = current->WorldRotation();
        }
    }
    return Tool::KeyDown(key, value);
}

int32_t RotateTool::KeyUp(int32_t key, int32_t value) {
    if (key == KeyCode::kMouseButton) {
        EndEdit();
    }
    return Tool::KeyUp(key, value);
}

int32_t RotateTool::TouchUp(TouchPoint* touch, int32_t index, InputDevice* device) {
    if (index == 0) {
        EndEdit();
    }
    return Tool::TouchUp(touch, index, device);
}

int32_t RotateTool::TouchDown(TouchPoint* touch, int32_t index, InputDevice*) {
    Node* current = context->CurrentNode();
    if (!current) {
        return 0;
    }
    context->referencePosition = current->WorldPosition();
    if (index == 0 && touch) {
        dragStart[0] = touch->startX;
        dragStart[1] = touch->startY;
        startOrientation = current->WorldRotation();
    }
    return 0;
}

int32_t RotateTool::TouchMove(TouchPoint*, int32_t x, int32_t y, int32_t, InputDevice* device) {
    const TouchScreen* screen = ObjectCast<TouchScreen>(device);
    if (!context->CurrentNode() || !screen || screen->TouchCount() != 1) {
        return 0;
    }
    DragTo(x, y);
    return 1;
}

int32_t RotateTool::MouseMove(int32_t x, int32_t y) {
    if (Tool::MouseMove(x, y)) {
        return 1;
    }
    Node* current = context->CurrentNode();
    const Mouse* pointer = CurrentPointerDevice();
    // The width divides the turning rate below, so a zero width must stop here.
    if (!current || !pointer || ScreenSize.width <= 0) {
        return 0;
    }
    // The edited node turns with the pointer even when no button is held; other nodes need flag 1.
    if ((pointer->flags & 1) || current == context->EditedNode()) {
        // On a screen 1500 pixels wide this is -1 degree per pixel.
        const float perPixel = kDegreesPerWidth / static_cast<float>(ScreenSize.width);
        RotateBy(pointer->x - pointer->previousX, pointer->y - pointer->previousY, perPixel, (pointer->flags & 2) != 0);
        return 1;
    }
    return 0;
}

void RotateTool::DragTo(int32_t x, int32_t y) {
    Node* current = context->CurrentNode();
    PickView* view = ScreenView();
    if (!current || !view) {
        return;
    }
    const Vector& n = context->EditPlane;
    const float w = context->editPlaneOffset;
    int32_t pixel[2] = {0, 0};
    view->WorldToScreen(pixel, current->WorldPosition());
    // The pivot is where the node appears on the edit plane, not its true position, so a node off
    // the plane still turns about the point the user sees.
    const Vector centre = RayMeetsPlane(*view, pixel[0], pixel[1], n, w);
    const Vector s = RayMeetsPlane(*view, dragStart[0], dragStart[1], n, w) - centre;
    const Vector c = RayMeetsPlane(*view, x, y, n, w) - centre;
    Angle a = AngleFromUnits(c.AngleBetween(s) * kAngleUnitsPerRadian);
    Vector turn;
    s.Cross(c, turn);
    // AngleBetween gives only the size of the angle; the side of the plane the cross product
    // points to gives its direction.
    if (n.Dot(turn) < 0.0f) {
        a = static_cast<Angle>(-a);
    }
    EulerAngles delta = {0, 0, 0};
    if (std::fabs(n.x) > kOnAxis) {
        delta.x = a;
    } else if (std::fabs(n.y) > kOnAxis) {
        delta.y = a;
    } else if (std::fabs(n.z) > kOnAxis) {
        delta.z = a;
    } else {
        delta = RotateAbout(delta, a, n);
    }
    EulerAngles angles = delta;
    const Quaternion& q = startOrientation;
    if (q.x != 0.0f || q.y != 0.0f || q.z != 0.0f) {
        // The drag turns the node from where it stood when the drag began.
        Matrix start;
        q.ToMatrix(start);
        Matrix m;
        start.Multiply(RotationOf(delta), m);
        angles = AnglesOf(m);
    }
    ApplyRotation(angles);
}

void RotateTool::RotateBy(int32_t dx, int32_t dy, float degreesPerPixel, bool twoAxes) {
    EulerAngles angles = context->referenceAngles;
    const auto step = [degreesPerPixel](int32_t d) {
        return AngleFromUnits(static_cast<float>(d) * degreesPerPixel * kAngleUnitsPerDegree);
    };
    const auto add = [](Angle& angle, Angle by) { angle = static_cast<Angle>(angle + by); };
    const Vector& n = context->EditPlane;
    const int axis = std::fabs(n.x) > kOnAxis ? 0 : (std::fabs(n.y) > kOnAxis ? 1 : (std::fabs(n.z) > kOnAxis ? 2 : 3));
    if (twoAxes) {
        switch (axis) {
            case 0:
                add(angles.y, step(dy));
                add(angles.z, step(dx));
                break;
            case 1:
                add(angles.x, step(dy));
                add(angles.z, step(dx));
                break;
            case 2:
                add(angles.y, step(dy));
                add(angles.x, step(dx));
                break;
            // A slanted normal has no such pair of angles, so they go on unchanged.
            default:
                break;
        }
    } else {
        switch (axis) {
            case 0:
                add(angles.x, step(dx));
                break;
            case 1:
                add(angles.y, step(dx));
                break;
            case 2:
                add(angles.z, step(dx));
                break;
            default:
                angles = RotateAbout(angles, step(dx), n);
                break;
        }
    }
    ApplyRotation(angles);
}

void RotateTool::ApplyRotation(EulerAngles angles) {
    Node* current = context->CurrentNode();
    if (!current) {
        return;
    }
    // Kept before snapping so that small movements add up: with 15 degree snapping and 4 degrees
    // per event, RotateBy goes on from 4, 8, 12 and so on, where restarting from the snapped angle
    // could hold the node at 0 for good.
    context->referenceAngles = angles;
    if (context->flags & ToolContext::kGridSnap) {
        angles = {SnapAngleToGrid(angles.x, context->SnapAngle), SnapAngleToGrid(angles.y, context->SnapAngle),
                  SnapAngleToGrid(angles.z, context->SnapAngle)};
    }
    Matrix turned = RotationOf(angles);
    turned.SetRow(3, current->WorldPosition());
    Matrix change;
    // With the position in row 3, world times change gives turned. The change maps the current
    // node's position to itself, so other nodes multiplied by it swing around that point.
    current->InverseWorld().Multiply(turned, change);
    // The change is read from four entries, which any turn moves.
    if (std::fabs(change(0, 1)) < kUnturned && std::fabs(change(0, 2)) < kUnturned &&
        std::fabs(change(1, 0)) < kUnturned && std::fabs(change(1, 2)) < kUnturned) {
        // Leaves before BeginEdit, so an event that turns nothing creates no records, though the
        // reference angles have moved on.
        return;
    }
    if (IsEditing() && !records.IsEmpty()) {
        // Measured from where the nodes stood before the drag.
        const EditTransform* last = records.Last();
        Matrix inverse;
        // The records are undone before the change is applied again, so it has to span the whole
        // drag, not the latest step. The last record's node is taken to be the current one.
        WorldOf(last->Target(), last->Stored()).Inverse(inverse);
        inverse.Multiply(turned, change);
    }
    if (context->flags & ToolContext::kTurnEachInPlace) {
        change.SetRow(3, ZeroVector);
    }
    if (current == context->EditedNode()) {
        PlaceWorld(current, turned);
        if (current->physics) {
            Quaternion q = IdentityQuaternion;
            Quaternion::FromMatrix(q, turned);
            current->physics->SetOrientation(q);
        }
        current->TransformChanged(current, 1);
    } else if (!context->Selection().IsEmpty()) {
        BeginEdit();
        const Array<Ref<Node>>& selection = context->Selection();
        const int32_t count = selection.Count();
        // The selection is not empty here, so the counts can match only when records already
        // exist; a selection that changes size gets new ones.
        const bool goesOn = records.Count() == count;
        if (!goesOn) {
            records.SetCount(count);
        }
        for (int32_t i = count - 1; i >= 0; --i) {
            Node* node = goesOn ? records[i]->Target() : selection[i].Get();
            if (goesOn) {
                records[i]->Undo();
            }
            // Undone, a record's node stands where the drag found it.
            const Matrix m = node ? node->WorldMatrix() : IdentityMatrix;
            Matrix placed;
            if (context->flags & ToolContext::kTurnEachInPlace) {
                // Multiplying on the left turns the node in its own axes; its own row 3 is then
                // put back so that it does not move.
                change.Multiply(m, placed);
                placed.SetRow(3, m.Row(3));
            } else {
                m.Multiply(change, placed);
            }
            const Matrix local = node ? LocalFor(node, placed) : placed;
            if (goesOn) {
                // After the Undo above, SetStored and Do reuse the same record, so the undo queue
                // does not grow while the drag goes on.
                records[i]->SetStored(local);
                records[i]->Do();
                continue;
            }
            EditTransform* record =
                Keying() ? new AnimateTransform(node, context->keyRequest, local) : new EditTransform(node, local);
            record->Do();
            int32_t marks = 0;
            // The loop runs backwards, so the highest index is queued first and opens the group.
            // Three nodes get the first mark at index 2 and the last mark at index 0; a single
            // node gets both.
            if (i == count - 1) {
                marks |= Undoable::kFirstInGroup;
            }
            if (i == 0) {
                marks |= Undoable::kLastInGroup;
            }
            record->flags = marks;
            context->Undos().Add(record);
            records[i] = record;
        }
    }
    Quaternion::FromMatrix(context->orientation, current->WorldMatrix());
}
