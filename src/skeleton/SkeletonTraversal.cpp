// How drawing, visits, ray casts, collision, bounds and mass reach the bones
// of a skeleton, which are no node's kids.
#include <cmath>

#include "core/Frustum.h"
#include "core/RayQuery.h"
#include "scene/DiscreteCollider.h"
#include "scene/MassProperties.h"
#include "scene/Physics.h"
#include "scene/Renderer.h"
#include "scene/Visitor.h"
#include "skeleton/Skeleton.h"

namespace {

constexpr uint32_t kTakesPart = ComponentFlag::kSolid | ComponentFlag::kSensor;
// What a bone lends its holder: modifiers, shadows, sensor, solid.
constexpr uint32_t kLent = ComponentFlag::kModifier | ComponentFlag::kCastsShadows | ComponentFlag::kSensor |
                           ComponentFlag::kSolid;

// The node a bone's contacts are reported for: its body's root, or the
// skeleton.
Node* ContactNode(Bone& bone, Skeleton* skeleton) {
    // The body pointer is tested before its owner is read, so a bone with no body, or with a body
    // that has no owner, falls back to the skeleton passed in.
    return bone.physics && bone.physics->owner ? bone.physics->owner : skeleton;
}

// The holder takes in one bone like a component whose reach is the bone's
// radius plus its distance from the skeleton's origin.
void TakeInBone(Node& holder, const Bone& bone) {
    // Lent bits are added here and not cleared, so a bone that loses a bit changes nothing until a
    // full recomputation through Node::UpdateBounds.
    holder.flags |= bone.flags & kLent;
    // A holder without its own Shadows bit may not pass on CastsShadows, even when the bone has
    // just lent it. Bone::UpdateBounds sets that bit for the duration of the call for this reason.
    if (!(holder.flags & ComponentFlag::kShadows)) {
        holder.flags &= ~ComponentFlag::kCastsShadows;
    }
    if (bone.HasFlags(ComponentFlag::kHasVolume)) {
        // Row 3 of the local matrix is the bone's offset from the skeleton's origin. A bone of
        // radius 2 at offset (3, 4, 0) has a reach of 2 + 5 = 7, so a holder of radius 6 grows to
        // 7 and one of radius 8 stays as it is.
        const float reach = bone.radius + std::sqrt(bone.local.Row(3).LengthSquared());
        if (reach > holder.radius) {
            holder.radius = reach;
        }
    }
}

// The bounds of a skeleton or bone over the bones below it (the roots, or
// the children): one bone at a time for an addition, all of them otherwise.
bool BoneBounds(Node& holder, Component* component, int32_t kind, Bone* firstBelow) {
    const uint32_t flagsBefore = holder.flags;
    const float radiusBefore = holder.radius;
    Bone* const bone = ObjectCast<Bone>(static_cast<Object*>(component));
    if (kind == ChangeReason::kAdded) {
        if (!bone) {
            // The Node:: qualifier matters: the holder's own UpdateBounds is what calls this
            // function, so a virtual call here would recurse without end.
            return holder.Node::UpdateBounds(component, kind);
        }
        TakeInBone(holder, *bone);
        // An added bone can just widen the radius or touch flag bits, so exact comparison with the
        // values saved at the top is enough.
        return holder.flags != flagsBefore || holder.radius != radiusBefore;
    }
    // Node's version runs first, then the bones below are merged on top of its result. In the
    // other order its recomputation could discard what the bones contributed.
    const bool changed = holder.Node::UpdateBounds(component, kind);
    for (Bone* b = firstBelow; b; b = b->nextSibling) {
        TakeInBone(holder, *b);
    }
    // The radius has been rebuilt from floating point sums, so a difference of up to 5e-8 counts
    // as unchanged and does not report a change to the caller.
    return changed || holder.flags != flagsBefore || std::fabs(holder.radius - radiusBefore) > 5e-8f;
}

}  // namespace

// Drawing.

bool Skeleton::InView(const Renderer& renderer, Bone& bone) const {
    // Without a frustum nothing can be culled, so each bone counts as visible.
    if (!renderer.frustum) {
        return true;
    }
    bone.MakeWorldCurrent();
    const Vector centre = bone.WorldPosition();
    const Frustum& view = *renderer.frustum;
    for (int32_t i = 0; i < 6; ++i) {
        const Vector& n = view.normal[i];
        // Signed distance of the bone's centre from the plane, positive on the inner side. A bone
        // of radius 2 at distance -1.5 still reaches in and is kept; at -2.5 it lies wholly
        // outside that plane and is rejected.
        const float distance = n.x * centre.x + n.y * centre.y + n.z * centre.z - view.distance[i];
        if (distance < -bone.radius) {
            return false;
        }
    }
    return true;
}

void Skeleton::Draw(Renderer& renderer, const Matrix&) {
    Update();
    const uint16_t inherited = renderer.inheritedMask;
    // Bones and parts are admitted against the mask narrowed by the skeleton's own flags. The
    // value saved above must be put back before returning, or the narrowing would leak into
    // whatever is drawn next.
    renderer.inheritedMask = static_cast<uint16_t>(inherited & flags);
    DrawOwnParts(renderer);
    for (int32_t b = bones.Count() - 1; b >= 0; --b) {
        Bone& bone = bones[b];
        if (!bone.HasComponents() || !renderer.Admits(bone.flags) || !InView(renderer, bone)) {
            continue;
        }
        const Array<Ref<Component>>& parts = bone.Components();
        for (int32_t i = parts.Count() - 1; i >= 0; --i) {
            // The count is read again because drawing a part may shorten the list; an index now
            // past the end is skipped and the loop carries on downwards.
            if (i < parts.Count() && renderer.Admits(parts[i]->flags)) {
                // Refreshed for each part, so the matrix handed over is current even if an earlier
                // part's Draw moved the bone.
                bone.MakeWorldCurrent();
                parts[i]->Draw(renderer, bone.WorldMatrix());
            }
        }
    }
    renderer.inheritedMask = inherited;
}

void Skeleton::DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) {
    Update();
    const uint16_t inherited = renderer.inheritedMask;
    renderer.inheritedMask = static_cast<uint16_t>(inherited & flags);
    const Matrix* placed = DrawOwnPartsTransformed(renderer, matrix, mode, extra);
    for (int32_t b = bones.Count() - 1; b >= 0; --b) {
        Bone& bone = bones[b];
        if (!bone.HasComponents() || !renderer.Admits(bone.flags) || !InView(renderer, bone)) {
            continue;
        }
        Matrix* boneMatrix = renderer.AllocateMatrix();
        // The bone's matrix is its skeleton-space local matrix followed by the placement
        // DrawOwnPartsTransformed returned, so the bone's stored world matrix is not used for the
        // parts here.
        bone.local.MultiplyAffine(*placed, *boneMatrix);
        const Array<Ref<Component>>& parts = bone.Components();
        for (int32_t i = parts.Count() - 1; i >= 0; --i) {
            if (i < parts.Count() && renderer.Admits(parts[i]->flags)) {
                parts[i]->DrawTransformed(renderer, *boneMatrix, 4, extra);
            }
        }
    }
    renderer.inheritedMask = inherited;
}

// Visits.

void Skeleton::Accept(Visitor& visitor) {
    if (!visitor.VisitNode(this)) {
        return;
    }
    OfferParts(visitor);
    for (int32_t i = bones.Count() - 1; i >= 0; --i) {
        // A visit may remove bones, so the index is checked against the present count before use.
        if (i < bones.Count()) {
            bones[i].Node::Accept(visitor);
        }
    }
}

void Skeleton::VisitBoneGeometry(GeometryVisitor& visitor) {
    Node::VisitGeometry(visitor, world.matrix);
    for (int32_t i = bones.Count() - 1; i >= 0; --i) {
        Bone& bone = bones[i];
        if (bone.HasComponents()) {
            // World matrices are brought up to date just for bones that hold something; the visit
            // below is made for the empty ones too.
            bone.MakeWorldCurrent();
        }
        bone.Node::VisitGeometry(visitor, bone.WorldMatrix());
    }
}

bool Skeleton::RayCast(const RayQuery& localRay, RayQuery& query) {
    if (Node::RayCast(localRay, query)) {
        return true;
    }
    uint32_t mask = flags & query.mask;
    // Solid wins over sensor when the skeleton and the query share both bits. A bone that is
    // merely a sensor is then passed over, and sensor bones are tried when solid is not shared.
    if (mask & ComponentFlag::kSolid) {
        mask = ComponentFlag::kSolid;
    } else if (mask & ComponentFlag::kSensor) {
        mask = ComponentFlag::kSensor;
    }
    for (int32_t i = 0; i < bones.Count(); ++i) {
        Bone& bone = bones[i];
        if (!bone.HasComponents() || !(bone.flags & mask)) {
            continue;
        }
        bone.MakeWorldCurrent();
        // Remembers whether a hit node was already named before the bone is tried. If none was,
        // the skeleton is reported in place of the bone; otherwise the value the bone's cast left
        // stands.
        Node* const named = query.hit;
        if (bone.RayCast(localRay, query)) {
            if (!named) {
                query.hit = this;
            }
            return true;
        }
    }
    return false;
}

// Collision.

bool Skeleton::Overlaps(Bone& bone, const Node* node) {
    bone.MakeWorldCurrent();
    // Works on squared lengths to spare a square root. Radii 2 and 3 give a reach of 5, so centres
    // 4 apart overlap (25 > 16), while centres exactly 5 apart do not.
    const Vector d = node->WorldPosition() - bone.WorldPosition();
    const float reach = node->radius + bone.radius;
    return reach * reach > d.LengthSquared();
}

void Skeleton::Collide(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                       int32_t count) {
    // A node whose parent is this skeleton takes the route through CollideBones, which leaves out
    // bones of the node's own body.
    if (other->GetParent() == this) {
        CollideBones(other, collider, this, otherParts, count);
        return;
    }
    // Each bone tried below overwrites collider.other, so the caller's value is kept here and
    // restored after the loop.
    Node* const current = collider.other;
    Node::Collide(other, collider, from, otherParts, count);
    for (int32_t i = 0; i < bones.Count(); ++i) {
        Bone& bone = bones[i];
        if (!bone.HasComponents() || !bone.HasFlags(kTakesPart) || &bone == other || !Overlaps(bone, other)) {
            continue;
        }
        collider.other = ContactNode(bone, this);
        bone.Collide(other, collider, this, otherParts, count);
    }
    collider.other = current;
}

void Skeleton::CollideBones(Node* other, DiscreteCollider& collider, Node*, const Ref<Component>* otherParts,
                            int32_t count) {
    // Parts of one body do not collide with each other. Two absent bodies also compare equal and
    // end the call here.
    if (other->physics == physics) {
        return;
    }
    if (HasFlags(ComponentFlag::kClimbs)) {
        Node* const current = collider.other;
        for (int32_t i = 0; i < bones.Count(); ++i) {
            Bone& bone = bones[i];
            // Beyond the usual tests, bones sharing the other node's body are left out, since they
            // move rigidly with it.
            if (!bone.HasComponents() || &bone == other || !bone.HasFlags(kTakesPart) ||
                bone.physics == other->physics || !Overlaps(bone, other)) {
                continue;
            }
            collider.other = ContactNode(bone, this);
            bone.Collide(other, collider, this, otherParts, count);
        }
        collider.other = current;
    }
    // The skeleton's own Node collision runs once per root bone, with that root given as the node
    // the call came from. This happens whether or not the bones above were tried.
    for (Bone* root = FirstRoot(); root; root = root->nextSibling) {
        Node::Collide(other, collider, root, otherParts, count);
    }
}

void Skeleton::CollideShapes(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                             int32_t count) {
    Node::CollideShapes(other, collider, from, otherParts, count);
    for (int32_t i = 0; i < bones.Count(); ++i) {
        Bone& bone = bones[i];
        if (!bone.HasComponents() || !bone.HasFlags(kTakesPart) || bone.physics != physics ||
            !Overlaps(bone, other)) {
            continue;
        }
        // Each bone once: a bone's own CollideShapes would cover every other
        // bone of the body again.
        bone.Node::CollideShapes(other, collider, from, otherParts, count);
    }
}

void Bone::Collide(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                   int32_t count) {
    // A call climbing up from a child of this bone goes to the skeleton, which tests the bones in
    // one loop. That loop passes the skeleton itself as the origin, not a child bone, so the bones
    // it calls go on to the ordinary path below.
    if (from && from->GetParent() == this && skeleton) {
        skeleton->CollideBones(other, collider, from, otherParts, count);
        return;
    }
    MakeWorldCurrent();
    Node::Collide(other, collider, from, otherParts, count);
}

void Bone::CollideShapes(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                         int32_t count) {
    MakeWorldCurrent();
    Node::CollideShapes(other, collider, from, otherParts, count);
    if (!skeleton) {
        return;
    }
    for (int32_t i = 0; i < skeleton->BoneCount(); ++i) {
        Bone* bone = skeleton->GetBone(i);
        // Gathers the shapes of the other bones on the same body. The Node:: call below is
        // essential: through the virtual one, two bones of a body would call each other forever.
        if (bone != this && bone->HasComponents() && bone->physics == physics) {
            bone->MakeWorldCurrent();
            bone->Node::CollideShapes(other, collider, from, otherParts, count);
        }
    }
}

// Bounds and mass.

bool Skeleton::UpdateBounds(Component* component, int32_t kind) {
    return BoneBounds(*this, component, kind, FirstRoot());
}

bool Skeleton::HoldsNodes() const {
    if (Node::HoldsNodes()) {
        return true;
    }
    for (int32_t i = 0; i < bones.Count(); ++i) {
        if (bones[i].HoldsNodes()) {
            return true;
        }
    }
    return false;
}

bool Bone::UpdateBounds(Component* component, int32_t kind) {
    // A bone keeps the shadow bit of what it holds; its own Shadows bit is
    // not kept afterwards.
    flags |= ComponentFlag::kShadows;
    const bool changed = BoneBounds(*this, component, kind, firstChild);
    flags &= ~ComponentFlag::kShadows;
    return changed;
}

bool Skeleton::ComputeMassProperties(MassProperties& record, Node* root) {
    // Mass is gathered for a single body, so a skeleton on a different body from the root
    // contributes nothing.
    if (!root || physics != root->physics) {
        return false;
    }
    Compound::ComputeMassProperties(record, this);
    for (Bone* bone = FirstRoot(); bone; bone = bone->nextSibling) {
        if (!bone->HasComponents() || !bone->HasFlags(ComponentFlag::kSolid)) {
            continue;
        }
        // Each root bone fills a fresh record, and it is added only on success, so a failed bone
        // cannot disturb the total.
        MassProperties part;
        part.Clear();
        if (bone->ComputeMassProperties(part, this)) {
            record.Add(part);
        }
    }
    // Written as a negated range so that a mass that is not a number fails as well as one that is
    // too small or immovable. The record has already been filled by then, so callers must go by
    // the result.
    if (!(record.mass < MassProperties::kImmovable && record.mass > 5e-8f)) {
        return false;
    }
    // When the skeleton is the root, the record is already in the frame wanted and its placement
    // must not be applied.
    if (this == root) {
        return true;
    }
    const Matrix& placement = LocalMatrix();
    record.Offset(placement.Row(3));
    record.Rotate(placement);
    return true;
}
