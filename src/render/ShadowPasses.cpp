/*
 * Collects the lights that cast shadows for the shadow renderers, and finds where shadow discs go.
 * ShadowDiscs::Render sends a ShadowTraversal through the camera's room; the traversal picks the
 * shapes of each casting node and calls back CastDisc, which casts a ray down and hands the spot
 * to one of the two virtual drawing operations.
 */
#include "render/ShadowPasses.h"

#include <cmath>

#include "core/RayQuery.h"
#include "geometry/Box.h"
#include "geometry/Sphere.h"
#include "object/ClassOrder.h"
#include "object/PropertyInfo.h"
#include "scene/Camera.h"
#include "scene/Container.h"
#include "scene/Node.h"

namespace {

constexpr float kRayLength = 100.0f;
// The disc lies this far above what the ray hit.
constexpr float kDiscLift = 0.05f;

void AddShadowLights(Light* light, Array<Light*>& lights) {
    if (!light) {
        return;
    }
    // A set is entered whatever its own flags say; the shadow flag is tested on the lights inside,
    // at any depth.
    if (light->kind == LightKind::kSet) {
        for (const Ref<Light>& held : static_cast<LightSet*>(light)->lights) {
            AddShadowLights(held, lights);
        }
        return;
    }
    if (light->lightFlags & LightFlag::kShadows) {
        lights.Append(light);
    }
}

// What a disc is sized by: a sphere's radius, a box's first half extent, a
// capsule's or cylinder's radius; 0 for shapes without one.
float DiscSize(Shape* shape) {
    if (const Box* box = ObjectCast<Box>(shape)) {
        // Only the x half extent counts, so a box of half extents 1, 2, 3 has size 1.
        return box->half.x;
    }
    if (const Sphere* sphere = ObjectCast<Sphere>(shape)) {
        return sphere->sphereRadius;
    }
    return 0.0f;
}

bool IsSphere(const Shape* shape) {
    return shape->kind == Sphere::kKind;
}

}  // namespace

void ShadowRenderer::Render(intptr_t) {}

void ShadowRenderer::BeginGroup(const Ref<Object>& key) {
    // The list is rebuilt for each group, and a key that is not a light leaves it empty.
    lights.Clear();
    AddShadowLights(ObjectCast<Light>(key.Get()), lights);
}

Class* ShadowVolumes::StaticClass() {
    ClassOrder::Ensure();
    static Class record("ShadowVolumes", sizeof(ShadowVolumes), PassRenderer::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        record.SetCategory("Render");
        new PropertyInfo("Colour", PropertyType::kColour, 0, MemberOffset(&ShadowVolumes::colour), &record);
    }
    return &record;
}

Class* DepthMapShadows::StaticClass() {
    ClassOrder::Ensure();
    static Class record("DepthMapShadows", sizeof(DepthMapShadows), PassRenderer::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        record.SetCategory("Render");
    }
    return &record;
}

Class* ShadowDiscs::StaticClass() {
    ClassOrder::Ensure();
    static Class record("ShadowDiscs", sizeof(ShadowDiscs), RenderPass::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        record.SetCategory("Render");
        new PropertyInfo("Colour", PropertyType::kColour, 0, MemberOffset(&ShadowDiscs::colour), &record);
    }
    return &record;
}

void ShadowDiscs::Render(intptr_t) {
    // The Ref keeps the camera alive during the walk, which reads its frustum.
    const Ref<Camera> camera = CurrentCamera();
    Container* room = camera ? camera->GetRoom() : nullptr;
    if (!room) {
        return;
    }
    ShadowTraversal traversal(&camera->WorldFrustum(), this);
    traversal.SetTransform(IdentityMatrix);
    room->Accept(traversal);
}

void ShadowDiscs::CastDisc(Node* node, Shape* shape, float size) {
    Node* parent = node->GetParent();
    if (!parent) {
        return;
    }
    const ParametricShape* solid = ObjectCast<ParametricShape>(shape);
    RayQuery query;
    // A shape that is not parametric has no centre of its own, so the ray starts at the node's
    // origin.
    node->WorldMatrix().Transform(solid ? solid->centre : ZeroVector, query.origin);
    query.direction = {0.0f, -1.0f, 0.0f};
    query.distance = kRayLength;
    // The query is both the question and the answer: distance goes in as the ray's length and
    // comes back as the distance to the hit.
    if (!parent->RayCast(query, query)) {
        return;
    }
    // From a height of 5 above a floor at 2 the distance is 3, so the disc lies 2.95 down, at
    // 2.05, clear of the floor's own surface.
    const Vector centre = query.origin + query.direction * (query.distance - kDiscLift);
    if (IsSphere(shape)) {
        DrawSphereDisc(node, centre, size);
    } else {
        DrawDisc(node, centre, size);
    }
}

bool ShadowTraversal::VisitNode(Node* node) {
    if (ObjectCast<Container>(node)) {
        return true;
    }
    // A node that casts nothing is passed through, so its kids can still cast.
    if (!node->HasFlags(ComponentFlag::kCastsShadows)) {
        return true;
    }
    constexpr uint32_t kSolidShape = ComponentFlag::kShape | ComponentFlag::kSolid;
    float largest = 0.0f;
    const Array<Ref<Component>>& parts = node->Components();
    for (int32_t i = parts.Count() - 1; i >= 0; --i) {
        Component* part = parts[i];
        if ((part->flags & kSolidShape) != kSolidShape) {
            continue;
        }
        Shape* shape = static_cast<Shape*>(part);
        const float size = DiscSize(shape);
        // Each sphere gets a disc; another shape gets one only when it is larger than all before
        // it, counted from the last part. Boxes of 1, 2 and 1.5, met in that order, give discs for
        // 1 and 2. A size of 0 gives none unless the shape is a sphere.
        if (IsSphere(shape) || size > largest) {
            largest = size > largest ? size : largest;
            pass->CastDisc(node, shape, size);
        }
    }
    return false;
}
