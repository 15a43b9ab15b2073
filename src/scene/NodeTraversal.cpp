// How renderers, ray queries, colliders, visitors and the mass computation
// walk a tree of nodes.
#include <climits>
#include <cmath>

#include "object/Clock.h"
#include "core/Console.h"
#include "core/RayQuery.h"
#include "core/ScreenSize.h"
#include "scene/DiscreteCollider.h"
#include "scene/MassProperties.h"
#include "scene/Physics.h"
#include "scene/Camera.h"
#include "scene/Renderer.h"
#include "scene/Node.h"
#include "scene/Shape.h"
#include "scene/Visitor.h"

namespace {

constexpr uint32_t kTakesPart = ComponentFlag::kSolid | ComponentFlag::kSensor;

bool IsShape(const Component* part) {
    return part->HasFlags(ComponentFlag::kShape);
}

bool IsSolid(const Component* part) {
    return part->HasFlags(ComponentFlag::kSolid);
}

// A node whose body cannot move: no physics, or the immovable mass.
bool Immovable(const Node* node) {
    return !node->physics || node->physics->mass.mass == MassProperties::kImmovable;
}

// Calls the table's routine for two shapes, transposed (with the swapped
// flag) when only the other order has one.
void Dispatch(DiscreteCollider& collider, Node* firstNode, Shape* first, Node* secondNode, Shape* second) {
    if (!collider.table) {
        return;
    }
    if (PairRoutine routine = collider.table->Entry(first->kind, second->kind)) {
        (collider.*routine)(firstNode, first, secondNode, second);
        return;
    }
    // swapped is raised only for the length of the transposed call, so that a routine can tell its
    // first shape is the second of the pair.
    if (PairRoutine routine = collider.table->Entry(second->kind, first->kind)) {
        collider.swapped = 1;
        (collider.*routine)(secondNode, second, firstNode, first);
        collider.swapped = 0;
    }
}

// The translation is zero and the diagonal exactly 1: nothing to apply.
bool LooksLikeIdentity(const Matrix& m) {
    return m.m[12] == 0.0f && m.m[13] == 0.0f && m.m[14] == 0.0f && m.m[0] == 1.0f && m.m[5] == 1.0f &&
           m.m[10] == 1.0f;
}

}  // namespace

bool Node::RunModifiers() {
    return RunModifierPass(
        [](Component& part, Compound& holder) { return part.ModifyNode(static_cast<Node*>(&holder)); });
}

void Node::DrawOwnParts(Renderer& renderer) {
    // Drawing a part may shorten the list, so the index is tested again: if the part at 4 cuts it
    // to 2, places 3 and 2 are skipped and the walk goes on at 1.
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (i < components.Count() && renderer.Admits(components[i]->flags)) {
            components[i]->Draw(renderer, world.matrix);
        }
    }
}

// Only mode 4 puts the node's local matrix in front; otherwise the parts get the caller's matrix
// itself. The returned pointer is the matrix they were drawn with, the caller's own or one from
// the renderer.
const Matrix* Node::DrawOwnPartsTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) {
    const Matrix* placed = &matrix;
    if (mode == 4 && !LooksLikeIdentity(LocalMatrix())) {
        Matrix* pooled = renderer.AllocateMatrix();
        local.MultiplyAffine(matrix, *pooled);
        placed = pooled;
    }
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (i < components.Count() && renderer.Admits(components[i]->flags)) {
            components[i]->DrawTransformed(renderer, *placed, 4, extra);
        }
    }
    return placed;
}

void Node::Draw(Renderer& renderer, const Matrix&) {
    RunModifiers();
    const uint16_t inherited = renderer.inheritedMask;
    // Parts see only the bits this node shares with those above: 0x00FF inherited and 0x0F0F here
    // leave 0x000F. Without the restore below, nodes drawn later would keep this node's limits.
    renderer.inheritedMask = static_cast<uint16_t>(inherited & flags);
    DrawOwnParts(renderer);
    renderer.inheritedMask = inherited;
}

void Node::DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) {
    RunModifiers();
    const uint16_t inherited = renderer.inheritedMask;
    renderer.inheritedMask = static_cast<uint16_t>(inherited & flags);
    DrawOwnPartsTransformed(renderer, matrix, mode, extra);
    renderer.inheritedMask = inherited;
}

// Ignores the first ray: each node starts again from the query, so a nested node does not stack
// its transform on its parent's local ray.
bool Node::RayCast(const RayQuery&, RayQuery& query) {
    const uint32_t mask = flags & query.mask;
    uint32_t asked = mask;
    // Solid comes before sensor: when query and node share both, only solid parts are asked.
    if (mask & ComponentFlag::kSolid) {
        asked = ComponentFlag::kSolid;
    } else if (mask & ComponentFlag::kSensor) {
        asked = ComponentFlag::kSensor;
    }
    if (!asked) {
        return false;
    }
    RayQuery ray;
    LocalRay(query, ray);
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (i < components.Count() && components[i]->HasFlags(asked) && components[i]->RayCast(ray, query)) {
            // A nested node sets this first and the nodes above leave it, so the query names the
            // innermost one.
            if (!query.hit) {
                query.hit = this;
            }
            return true;
        }
    }
    return false;
}

// A solid part here meets solids and sensors, a mere sensor meets solids only, so two mere sensors
// are never paired. The other node's shape goes first to Dispatch; CollideShapes puts its own
// first, and as the two call each other with the roles exchanged, the same side stays first
// throughout.
void Node::PairParts(Node* other, Component* theirs, Component* mine, DiscreteCollider& collider) {
    if (!theirs->HasFlags(kTakesPart)) {
        return;
    }
    if (!IsSolid(mine) && !(mine->HasFlags(ComponentFlag::kSensor) && IsSolid(theirs))) {
        return;
    }
    if (!IsShape(theirs)) {
        theirs->CollideShapes(this, collider, other, components.Data(), components.Count());
        return;
    }
    if (!IsShape(mine)) {
        const Ref<Component> single(theirs);
        mine->Collide(other, collider, this, &single, 1);
        return;
    }
    if (collider.isStatic && Immovable(this) && IsSolid(theirs) && IsSolid(mine)) {
        return;
    }
    Dispatch(collider, other, static_cast<Shape*>(theirs), this, static_cast<Shape*>(mine));
}

// When from is a kid of this node the call is climbing: the parts here are tested if the node has
// kClimbs and another body than the other node, then the parent gets its turn. Otherwise the call
// goes down into the parts. A count of 0 means the other side has not listed its parts; this node
// then hands over its own list, never an empty one, so CollideShapes pairs them and does not hand
// the call back.
void Node::Collide(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                   int32_t count) {
    if (from && from->parent == this) {
        if (HasFlags(ComponentFlag::kClimbs) && physics != other->physics && !components.IsEmpty()) {
            if (count == 0) {
                other->CollideShapes(this, collider, from, components.Data(), components.Count());
            } else {
                for (int32_t a = count - 1; a >= 0; --a) {
                    for (int32_t b = components.Count() - 1; b >= 0; --b) {
                        if (b < components.Count()) {
                            PairParts(other, otherParts[a], components[b], collider);
                        }
                    }
                }
            }
        }
        Node* above = parent;
        if (!above) {
            return;
        }
        // The parent counts as solid (sensor) for this climb when it is so
        // for collisions that climb from its kids; its bits are put back
        // after.
        constexpr uint32_t kClimbBits = ComponentFlag::kClimbSolid | ComponentFlag::kClimbSensor;
        constexpr uint32_t kSaved = kClimbBits | kTakesPart;
        const uint32_t saved = above->flags & kSaved;
        const bool lends = (saved & kClimbBits) != 0;
        if (lends) {
            if (saved & ComponentFlag::kClimbSolid) {
                above->flags |= ComponentFlag::kSolid;
            }
            if (saved & ComponentFlag::kClimbSensor) {
                above->flags |= ComponentFlag::kSensor;
            }
        }
        collider.other = above;
        above->Collide(other, collider, this, nullptr, 0);
        if (lends) {
            // Only the bits in kSaved go back; other flags changed during the climb keep their new
            // values.
            above->flags = (above->flags & ~kSaved) | saved;
        }
        return;
    }
    if (components.IsEmpty()) {
        return;
    }
    if (count == 0) {
        other->CollideShapes(this, collider, from, components.Data(), components.Count());
        return;
    }
    for (int32_t a = count - 1; a >= 0; --a) {
        for (int32_t b = components.Count() - 1; b >= 0; --b) {
            if (b < components.Count()) {
                PairParts(other, otherParts[a], components[b], collider);
            }
        }
    }
}

void Node::CollideShapes(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                         int32_t count) {
    if (components.IsEmpty()) {
        return;
    }
    if (count == 0) {
        other->Collide(this, collider, from, components.Data(), components.Count());
        return;
    }
    for (int32_t r = components.Count() - 1; r >= 0; --r) {
        if (r >= components.Count()) {
            continue;
        }
        Component* mine = components[r];
        if (!mine->HasFlags(kTakesPart)) {
            continue;
        }
        if (!IsShape(mine)) {
            mine->CollideShapes(other, collider, this, otherParts, count);
            continue;
        }
        for (int32_t s = count - 1; s >= 0; --s) {
            Component* theirs = otherParts[s];
            // In a climb, from is the kid the call came up through; skipping it keeps the climb
            // from going back down into it.
            if (!theirs || theirs == from) {
                continue;
            }
            if (!IsSolid(theirs) && !(theirs->HasFlags(ComponentFlag::kSensor) && IsSolid(mine))) {
                continue;
            }
            if (!IsShape(theirs)) {
                const Ref<Component> single(mine);
                theirs->Collide(this, collider, other, &single, 1);
                continue;
            }
            // As in PairParts, the immovable node is the one whose shape goes second to Dispatch;
            // pairs with a mere sensor are still tested.
            if (collider.isStatic && Immovable(other) && IsSolid(mine) && IsSolid(theirs)) {
                continue;
            }
            Dispatch(collider, this, static_cast<Shape*>(mine), other, static_cast<Shape*>(theirs));
        }
    }
}

void Node::ComputeVolume() {
    // Starts from zero so the radius can shrink. Nested nodes raise it to the greatest reach, not
    // the sum: 2 and 5 leave 5.
    radius = 0.0f;
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (i < components.Count() && components[i]->HasFlags(ComponentFlag::kHasVolume)) {
            components[i]->GrowRadius(radius);
        }
    }
}

bool Node::GrowRadius(float& r) {
    // An offset of (3, 4, 0) with radius 2 reaches 5 + 2 = 7, which raises an r of 6 and leaves 8.
    // The world difference, used when local is stale, serves because only its length counts and a
    // rotation keeps that.
    Vector offset = local.Row(3);
    if (!IsLocalCurrent()) {
        offset = world.matrix.Row(3) - (parent ? parent->world.matrix.Row(3) : ZeroVector);
    }
    const float reach = radius + std::sqrt(offset.LengthSquared());
    if (r < reach) {
        r = reach;
        return true;
    }
    return false;
}

// A node with another body than the root is left out of the root's mass. The others come back
// placed in their parent's space, while the root's own record stays in its own.
bool Node::ComputeMassProperties(MassProperties& record, Node* root) {
    if (!root || physics != root->physics) {
        return false;
    }
    if (!Compound::ComputeMassProperties(record, this)) {
        return false;
    }
    if (this == root) {
        return true;
    }
    const Matrix& placement = LocalMatrix();
    record.Offset(placement.Row(3));
    record.Rotate(placement);
    return true;
}

void Node::Accept(Visitor& visitor) {
    // A false from the visitor skips everything below this node.
    if (visitor.VisitNode(this)) {
        OfferParts(visitor);
    }
}

void Node::OfferParts(Visitor& visitor) {
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (i >= components.Count()) {
            continue;
        }
        Component* part = components[i];
        if (IsShape(part)) {
            visitor.VisitShape(static_cast<Shape*>(part), this);
        } else {
            // Nested nodes come back through Accept, so the visit goes down the tree.
            part->Accept(visitor);
        }
    }
}

void Node::VisitGeometry(GeometryVisitor& visitor, const Matrix&) {
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (i < components.Count()) {
            components[i]->VisitGeometry(visitor, world.matrix);
        }
    }
}

void Node::LocalRay(const RayQuery& query, RayQuery& local) {
    const Matrix& inverse = InverseWorld();
    // The origin takes the node's position and turn, the direction only the turn: for an unturned
    // node at (10, 0, 0), an origin of (12, 0, 0) becomes (2, 0, 0).
    inverse.Transform(query.origin, local.origin);
    inverse.Rotate(query.direction, local.direction);
    local.radius = query.radius;
}

void Node::ProjectToScreen(Camera* camera, const Vector& point, int32_t pixel[2]) {
    // point is in units of the node's radius.
    Vector p = point * radius;
    world.matrix.TransformInPlace(p);
    camera->view.TransformInPlace(p);
    camera->projection.TransformInPlace(p);
    // Projected x runs from -1 to 1, so x + 1 covers twice the width and the shift halves it: at
    // 640 wide, 0 gives 640, then 320. y is turned over because pixel rows count down from the
    // top.
    pixel[0] = PixelOf((p.x + 1.0f) * static_cast<float>(ScreenSize.width)) >> 1;
    pixel[1] = PixelOf((1.0f - p.y * camera->verticalFactor) * static_cast<float>(ScreenSize.height)) >> 1;
}

void Node::ScreenRect(Camera* camera, Rectagon& rectangle) {
    const Vector position = world.matrix.Row(3);
    Vector c = position;
    camera->view.TransformInPlace(c);
    camera->projection.TransformInPlace(c);
    // Measures how far one projected unit, half the screen, reaches in the world at the node's
    // depth. If that is 10 and the radius 2, b is 0.2; at 640 wide the square is 128 across, and a
    // centred node gets x = (640 - 128) / 2 = 256.
    Vector edge = {c.x + 1.0f, c.y, c.z};
    camera->InverseProjection().TransformInPlace(edge);
    camera->InverseView().TransformInPlace(edge);
    const float distance = std::sqrt((edge - position).LengthSquared());
    // A point that projects onto itself has no scale: no square.
    const float b = distance > 0.0f ? radius / distance : 0.0f;
    const float width = static_cast<float>(ScreenSize.width);
    const float height = static_cast<float>(ScreenSize.height);
    rectangle.width = PixelOf(width * b);
    rectangle.height = PixelOf(height * b);
    rectangle.x = (PixelOf((c.x + 1.0f) * width) - rectangle.width) >> 1;
    rectangle.y = (PixelOf((1.0f - c.y * camera->verticalFactor) * height) - rectangle.height) >> 1;
}
