#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "object/Object.h"
#include "render/RenderTarget.h"
#include "scene/Camera.h"
#include "scene/Renderer.h"

// One pass of a frame. Data wires the passes into a chain: the System's
// "Render" output fires the first pass's "In", and each pass draws and then
// fires its "Out". There is no list of passes: the order is the chain.
class RenderPass : public Object {
public:
    RenderPass() = default;
    RenderPass(const RenderPass& other) : Object(other) {}
    ~RenderPass() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // The pass's own drawing.
    virtual void Render(intptr_t argument) = 0;

    // Renders, then fires "Out" with the same argument.
    void In(intptr_t argument);
};

// A pass that draws drawables handed to it: the scene's Renderer as a pass
// of the chain, with the target it binds and the camera whose view it draws.
// Registered as "Renderer".
class PassRenderer : public RenderPass, public Renderer {
public:
    PassRenderer() = default;
    // Target, camera and masks; pools and the view being drawn start empty.
    PassRenderer(const PassRenderer& other);
    ~PassRenderer() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Nothing here.
    void Render(intptr_t argument) override;

    // Draws in the same view as the other pass: its camera, inherited mask,
    // view, group and frustum.
    void CopyView(const PassRenderer& other);

    Ref<RenderTarget> Target;
    // Registered as "Camera" by the scene pass.
    Ref<Camera> camera;
};
