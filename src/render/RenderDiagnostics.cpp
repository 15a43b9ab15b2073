#include "render/RenderDiagnostics.h"

#include "object/ClassOrder.h"
#include "render/Materials.h"
#include "scene/Container.h"
#include "scene/Physics.h"
#include "scene/RoomView.h"
#include "scene/Shape.h"

namespace {

constexpr int32_t kDrawMode = 1;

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

void RenderDiagnostics::Render(intptr_t) {
    if (!collisionShader) {
        return;
    }
    Colour colours[kKinds];
    KindColours(Material::GetColour(collisionShader), colours);
    Ref<Material> copies[kKinds];
    Material* shaders[kKinds] = {};
    for (int32_t k = 0; k < kKinds; ++k) {
        copies[k] = ObjectCast<Material>(collisionShader->Clone(CopyFlag::kReal));
        if (!copies[k]) {
            return;
        }
        Material::SetColour(copies[k], colours[k]);
        copies[k]->UpdateFlags();
        shaders[k] = copies[k];
    }

    if (Target) {
        Target->Bind();
    }
    if (!camera) {
        camera = CurrentCamera();
    }
    group = AllocateGroup();
    group->view = nullptr;
    group->key = nullptr;
    if (camera) {
        // The update may rebuild the views: they are read after it.
        const Ref<Camera> viewing = camera;
        viewing->Update();
        const Array<RoomView>& views = viewing->views;
        for (int32_t i = views.Count() - 1; i >= 0; --i) {
            if (i >= views.Count()) {
                continue;
            }
            const RoomView& view = views[i];
            roomView = &view;
            if ((view.flags & RoomView::kDraw) && view.room) {
                frustum = &view.frustum;
                group->view = &view;
                CollisionTraversal traversal(&view.frustum, shaders, this);
                traversal.SetTransform(IdentityMatrix);
                view.room->Accept(traversal);
            }
        }
    }
    Flush();
    roomView = nullptr;
    frustum = nullptr;
    group = nullptr;
    RecycleGroups();
}

CollisionTraversal::CollisionTraversal(const Frustum* source, Material* const (&shaders_)[RenderDiagnostics::kKinds],
                                       RenderDiagnostics* pass_)
    : FrustumVisitor(source), pass(pass_) {
    for (int32_t k = 0; k < RenderDiagnostics::kKinds; ++k) {
        shaders[k] = shaders_[k];
    }
}

bool CollisionTraversal::VisitNode(Node* node) {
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
    Object* drawing = shader;
    shape->DrawTransformed(*pass, node->WorldMatrix(), kDrawMode, reinterpret_cast<intptr_t>(drawing));
    shape->flags = flags;
}
