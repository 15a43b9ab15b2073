#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Colour.h"
#include "core/Ref.h"
#include "render/FrustumVisitor.h"
#include "render/RenderPass.h"
#include "scene/Light.h"

class Shape;

// What the shadow renderers share: the lights that cast shadows under the
// group's key. Their drawing is left to a back end, so their classes
// register without a factory and data cannot make them.
class ShadowRenderer : public PassRenderer {
public:
    ShadowRenderer() = default;
    ShadowRenderer(const ShadowRenderer& other) : PassRenderer(other) {}
    ~ShadowRenderer() override = default;

    // Nothing: the shadows are drawn as the scene pass submits.
    void Render(intptr_t argument) override;
    // The lights that cast shadows under the key (a light set, entered), in
    // order.
    void BeginGroup(const Ref<Object>& key) override;
    void Submit(Shape* shape, Object* shader, const Matrix& world, int32_t part) override = 0;

    // Not counted: the key's sets hold them.
    Array<Light*> lights;
};

// Shadow volumes of the shadow-casting lights, in a colour.
class ShadowVolumes : public ShadowRenderer {
public:
    ShadowVolumes() = default;
    ShadowVolumes(const ShadowVolumes& other) : ShadowRenderer(other), colour(other.colour) {}
    ~ShadowVolumes() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    Colour colour = {0.0f, 0.0f, 0.0f, 0.0f};
};

// Shadows from depth maps of the shadow-casting lights.
class DepthMapShadows : public ShadowRenderer {
public:
    DepthMapShadows() = default;
    DepthMapShadows(const DepthMapShadows& other) : ShadowRenderer(other) {}
    ~DepthMapShadows() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};

// A dark disc under each shadow-casting node, on whatever lies below it. The
// two disc operations are the back end's, so the class is abstract.
class ShadowDiscs : public RenderPass {
public:
    ShadowDiscs() = default;
    ShadowDiscs(const ShadowDiscs& other) : RenderPass(other), colour(other.colour) {}
    ~ShadowDiscs() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Walks the current camera's room for shadow casters.
    void Render(intptr_t argument) override;

    // A disc for a shape that is not a sphere, at the centre, of the size.
    virtual void DrawDisc(Node* node, const Vector& centre, float size) = 0;
    // A disc for a sphere of the radius.
    virtual void DrawSphereDisc(Node* node, const Vector& centre, float radius) = 0;

    // Casts the ray down from the shape's centre through the node's parent
    // and draws the disc just above the hit; nothing when it hits nothing.
    void CastDisc(Node* node, Shape* shape, float size);

    Colour colour = {0.0f, 0.0f, 0.0f, 0.0f};
};

// The walk of a ShadowDiscs pass: into containers, and a disc for each
// other node that casts shadows (whose kids are then not walked).
class ShadowTraversal : public FrustumVisitor {
public:
    ShadowTraversal(const Frustum* source, ShadowDiscs* pass_) : FrustumVisitor(source), pass(pass_) {}
    bool VisitNode(Node* node) override;

    ShadowDiscs* pass;
};
