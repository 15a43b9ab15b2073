#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "render/FrustumVisitor.h"
#include "render/Material.h"
#include "render/RenderScene.h"

// The collision view: every solid and sensor shape the camera sees, visible
// or not, drawn with the line shader in a colour telling what moves it.
// Without a creatable "WireframeShader" at construction it draws nothing.
class RenderDiagnostics : public RenderScene {
public:
    // The copies of the line shader, one per kind of shape.
    enum Kind : int32_t { kMoving, kResting, kFixed, kSensor, kKinds };

    // Makes the collision shader when a "WireframeShader" can be made.
    RenderDiagnostics();
    // As the scene pass copies; the collision shader is shared.
    RenderDiagnostics(const RenderDiagnostics& other);
    ~RenderDiagnostics() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Draws through the scene pass's walk of the camera's views, in one
    // group without lights, with four coloured copies of the line shader.
    void Render(intptr_t argument) override;

    // The colour of each kind's copy, from the shader's colour (black counts
    // as half-transparent white).
    static void KindColours(const Colour& base, Colour (&colours)[kKinds]);

    Ref<Material> collisionShader;

protected:
    // Walks the view's room for collision shapes.
    void DrawRoom(const RoomView& view) override;

private:
    // The frame's coloured copies; none between frames.
    Material* copies[kKinds] = {};
};

// The walk of the collision view: into solid and sensor nodes and into
// containers; each solid or sensor shape submitted with the copy for its
// kind, with its visible flag set for the submission.
class CollisionTraversal : public FrustumVisitor {
public:
    CollisionTraversal(const Frustum* source, Material* const (&shaders)[RenderDiagnostics::kKinds],
                       RenderDiagnostics* pass);

    bool VisitNode(Node* node) override;
    void VisitShape(Shape* shape, Node* node) override;

private:
    Material* shaders[RenderDiagnostics::kKinds];
    RenderDiagnostics* pass;
};
