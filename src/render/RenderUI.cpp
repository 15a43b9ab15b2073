/*
 * Draws the shown overlays as the interface pass. Render binds the target, points the inherited
 * roomView and frustum at a view on its own stack, opens a group keyed by the shared light set,
 * and lets DrawOverlays queue and flush layer by layer. The light set is made once and kept for
 * later passes, while the view lasts for a single Render.
 */
#include "render/RenderUI.h"

#include <limits>

#include "object/Class.h"
#include "object/ClassOrder.h"
#include "render/Overlay.h"
#include "render/ScreenPainter.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/RoomView.h"

namespace {

Ref<LightSet>& Lights() {
    static Ref<LightSet> lights;
    return lights;
}

// The set with its one directional light, made through the registry so a
// back end's light class serves.
void MakeInterfaceLights() {
    // The set is stored before its light is made, so when the registry yields no DirectionalLight
    // the set stays empty and later calls do not try again.
    Ref<LightSet>& lights = Lights();
    if (lights) {
        return;
    }
    lights = new LightSet();
    const Ref<Object> made = Class::CreateByName(String::Wrap("DirectionalLight"));
    DirectionalLight* light = ObjectCast<DirectionalLight>(made.Get());
    if (!light) {
        return;
    }
    light->Direction = {-0.5f, -0.5f, 0.5f};
    light->Direction.Normalise();
    light->SetAmbient({0.15f, 0.15f, 0.15f, 1.0f});
    // Ambient 0.15 and diffuse 0.85 add up to 1: a white surface turned straight at the light is
    // fully bright, one turned away keeps 0.15.
    light->SetDiffuse({0.85f, 0.85f, 0.85f, 1.0f});
    lights->Add(light);
}

// The camera's eye-space corners with planes that pass every sphere: the
// interface culls nothing.
void EyeView(RoomView& view, const Camera* camera) {
    if (camera) {
        for (int32_t i = 0; i < 8; ++i) {
            view.frustum.corner[i] = camera->EyeFrustum().corner[i];
        }
    }
    // A zero normal makes its dot product with a centre 0, so the distance alone decides. The
    // lowest float is -max(); min() is the smallest positive one.
    for (int32_t i = 0; i < 6; ++i) {
        view.frustum.normal[i] = ZeroVector;
        view.frustum.distance[i] = -std::numeric_limits<float>::max();
    }
    view.inverseView = IdentityMatrix;
}

}  // namespace

Class* RenderUI::StaticClass() {
    ClassOrder::Ensure();
    static Class record("RenderUI", sizeof(RenderUI), PassRenderer::StaticClass(), &CreateInstanceOf<RenderUI>,
                        &CopyInstanceOf<RenderUI>);
    if (record.BeginRegistration()) {
        record.SetCategory("Render");
    }
    return &record;
}

LightSet* RenderUI::InterfaceLights() {
    return Lights();
}

void RenderUI::Render(intptr_t) {
    if (Target) {
        Target->Bind();
    }
    Camera* current = CurrentCamera();
    RoomView view;
    EyeView(view, current);
    roomView = &view;
    frustum = &view.frustum;
    // Must come before BeginGroup, which takes the set as its key.
    MakeInterfaceLights();
    BeginGroup(Ref<Object>(Lights().Get()));
    if (current && current->current.letterbox != 1.0f) {
        if (ScreenPainter* painter = ScreenPainter::Current()) {
            painter->SetViewport(&current->OverlayViewport());
        }
    }
    DrawOverlays();
    // DrawOverlays flushes on a change of priority, so the last layer is still queued here.
    Flush();
    group = nullptr;
    RecycleGroups();
    // Both point into the local view, which ends with this call.
    roomView = nullptr;
    frustum = nullptr;
}

void RenderUI::DrawOverlays() {
    int32_t layer = 0;
    for (Overlay* overlay = Overlay::First(); overlay;) {
        // Read first: an overlay may hide itself while it draws.
        Overlay* next = overlay->Next();
        // Priorities 0, 0, 5, 5 flush once, before the third overlay. The list is not sorted here:
        // 0, 5, 0 would flush twice.
        if (overlay->priority != layer) {
            Flush();
            layer = overlay->priority;
        }
        overlay->Draw(*this);
        overlay = next;
    }
}
