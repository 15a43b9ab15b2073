#pragma once

#include <cstdint>

#include "render/RenderScene.h"

class LightSet;

// The interface pass, usually last in the chain: draws the shown overlays
// layer by layer (one priority a layer) over the scene, with an identity
// view and one fixed light, so lit interface shapes look the same whatever
// the scene does. It culls nothing and leaves the camera alone.
class RenderUI : public RenderScene {
public:
    RenderUI() = default;
    RenderUI(const RenderUI& other) = default;
    ~RenderUI() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void Render(intptr_t argument) override;
    // Every shown overlay, head first; the queues are flushed whenever the
    // priority changes (the first layer is 0).
    void DrawOverlays();

    // The light every interface pass lights its items with: one directional
    // light, made on the first Render and kept. Null before.
    static LightSet* InterfaceLights();
};
