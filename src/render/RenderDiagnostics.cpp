/*
 * Draws collision shapes by reusing the scene pass with a different room walk. Render tints one
 * clone of the line shader per kind and calls RenderScene::Render, which comes back through
 * DrawRoom for each drawable view. There a CollisionTraversal picks the clone for each shape and
 * has the shape draw itself into this pass. The clones and the shared group must last until the
 * scene pass has flushed.
 */
#include "render/RenderDiagnostics.h"

#include "object/ClassOrder.h"
#include "render/Materials.h"
#include "scene/Container.h"
#include "scene/Physics.h"
#include "scene/RoomView.h"
#include "scene/Shape.h"

namespace {

constexpr int32_t kDrawMode = 1;

// The solid flag is tested first, so a shape that is both solid and sensor is judged by its body.
// A body that is enabled but asleep counts as resting, since both bits are required.
RenderDiagnostics::Kind KindOf(const Shape* shape, const Node* node) {
    if (!shape->HasFlags(ComponentFlag::kSolid)) {
        return RenderDiagnostics::kSensor;
    }
    const Physics* body = node->physics;
    if (!body) {
        return RenderDiagnostics::kFixed;
    }
    constexpr uint32_t kMoving = PhysicsFlag::kEnabled | PhysicsFlag::kAwake;
    return (body->physicsFlags & kMoving) == kMoving ? RenderDiagnostics::kMoving : RenderDiagnostics::kResting;
}

}  // namespace

RenderDiagnostics::RenderDiagnostics() {
    // The newest creatable class of the name: none in the program itself.
    const Ref<Object> made = WireframeShader::StaticClass()->CreateInstance();
    collisionShader = ObjectCast<Material>(made.Get());
}

RenderDiagnostics::RenderDiagnostics(const RenderDiagnostics& other)
    : RenderScene(other), collisionShader(other.collisionShader) {}

Class* RenderDiagnostics::StaticClass() {
    ClassOrder::Ensure();
    static Class record("RenderDiagnostics", sizeof(RenderDiagnostics), PassRenderer::StaticClass(),
                        &CreateInstanceOf<RenderDiagnostics>, &CopyInstanceOf<RenderDiagnostics>);
    if (record.BeginRegistration()) {
        record.SetCategory("Render");
    }
    return &record;
}

// Black gives {1, 1, 1, 0.5} as the base, whatever its alpha, and so moving {1, 0.3, 0.3, 0.5} and
// resting {0.3, 0.3, 1, 0.5}.
void RenderDiagnostics::KindColours(const Colour& base, Colour (&colours)[kKinds]) {
    Colour c = base;
    if (c.r == 0.0f && c.g == 0.0f && c.b == 0.0f) {
        c = {1.0f, 1.0f, 1.0f, 0.5f};
    }
    colours[kMoving] = {c.r, 0.3f * c.g, 0.3f * c.b, c.a};
    colours[kResting] = {0.3f * c.r, 0.3f * c.g, c.b, c.a};
    colours[kFixed] = {0.7f * c.r, 0.7f * c.g, 0.7f * c.b, c.a};
    colours[kSensor] = {c.r, 0.3f * c.g, c.b, c.a};
}

void RenderDiagnostics::Render(intptr_t argument) {
    if (!collisionShader) {
        return;
    }
    Colour colours[kKinds];
    KindColours(Material::GetColour(collisionShader), colours);
    // Owns the clones, as copies has bare pointers; the flush inside RenderScene::Render still
    // draws with them.
    Ref<Material> held[kKinds];
    for (int32_t k = 0; k < kKinds; ++k) {
        held[k] = ObjectCast<Material>(collisionShader->Clone(CopyFlag::kReal));
        if (!held[k]) {
            return;
        }
        Material::SetColour(held[k], colours[k]);
        held[k]->UpdateFlags();
        copies[k] = held[k];
    }
    // One group without lights for the whole frame; the scene pass's walk
    // clears it and recycles the pool after its flush.
    group = AllocateGroup();
    group->view = nullptr;
    group->key = nullptr;
    RenderScene::Render(argument);
    for (Material*& copy : copies) {
        copy = nullptr;
    }
}

void RenderDiagnostics::DrawRoom(const RoomView& view) {
    // With this view and a null key, BeginGroup finds a match for a null key and allocates no
    // further group.
    group->view = &view;
    CollisionTraversal traversal(&view.frustum, copies, this);
    traversal.SetTransform(IdentityMatrix);
    view.room->Accept(traversal);
}

CollisionTraversal::CollisionTraversal(const Frustum* source, Material* const (&shaders_)[RenderDiagnostics::kKinds],
                                       RenderDiagnostics* pass_)
    : FrustumVisitor(source), pass(pass_) {
    for (int32_t k = 0; k < RenderDiagnostics::kKinds; ++k) {
        shaders[k] = shaders_[k];
    }
}

bool CollisionTraversal::VisitNode(Node* node) {
    // Containers are entered whatever their own flags, because shapes inside may still qualify.
    return node->HasFlags(ComponentFlag::kSolid | ComponentFlag::kSensor) || ObjectCast<Container>(node);
}

void CollisionTraversal::VisitShape(Shape* shape, Node* node) {
    if (!shape->HasFlags(ComponentFlag::kSolid | ComponentFlag::kSensor)) {
        return;
    }
    // Invisible collision shapes pass the pass's masks for the submission.
    const uint32_t flags = shape->flags;
    shape->flags |= ComponentFlag::kVisible;
    Material* shader = shaders[KindOf(shape, node)];
    // The upcast comes before the cast to an integer, which keeps the address as it is and could
    // not adjust it between base and derived.
    Object* drawing = shader;
    shape->DrawTransformed(*pass, node->WorldMatrix(), kDrawMode, reinterpret_cast<intptr_t>(drawing));
    // Put back whole: clearing the visible bit instead would hide a shape that was visible before.
    shape->flags = flags;
}
