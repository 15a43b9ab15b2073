/*
 * Runs one link of the pass chain and holds the view state that drawing passes share. A signal to
 * "In" arrives at CallIn, which calls In on the pass; that renders and then fires "Out". The
 * record for "Out" is stored when RenderPass registers, so registration has to come before the
 * first In.
 */
#include "render/RenderPass.h"

#include "object/ClassOrder.h"
#include "object/Property.h"
#include "object/PropertyInfo.h"

namespace {

PropertyInfo* outInfo = nullptr;

int32_t CallIn(const Property& handle, intptr_t argument) {
    static_cast<RenderPass*>(handle.object)->In(argument);
    return 1;
}

}  // namespace

Class* RenderPass::StaticClass() {
    ClassOrder::Ensure();
    static Class record("RenderPass", sizeof(RenderPass), Object::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        record.SetCategory("Render");
        PropertyInfo::DeclareMethod("In", PropertyFlag::kMethod, &CallIn, &record);
        outInfo = PropertyInfo::DeclareSignal("Out", &record);
    }
    return &record;
}

void RenderPass::In(intptr_t argument) {
    // A pass may be let go by what it draws or fires; it stays for the call.
    KeepAlive held(this);
    Render(argument);
    Property::ForInfo(this, outInfo).Invoke(argument);
}

// Renderer is built by default instead of copied, so its masks are assigned one by one below.
PassRenderer::PassRenderer(const PassRenderer& other)
    : RenderPass(other), Renderer(), Target(other.Target), camera(other.camera) {
    anyOfMask = other.anyOfMask;
    allOfMask = other.allOfMask;
    inheritedMask = other.inheritedMask;
}

Class* PassRenderer::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Renderer", sizeof(PassRenderer), RenderPass::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        record.SetCategory("Render");
        new PropertyInfo("Target", PropertyType::kObject, 0, MemberOffset(&PassRenderer::Target), &record,
                         RenderTarget::StaticClass());
    }
    return &record;
}

void PassRenderer::Render(intptr_t) {}

// View, group and frustum are borrowed pointers: they serve while the other pass is drawing, as
// RenderScene::Render drops its own and recycles the groups at the end.
void PassRenderer::CopyView(const PassRenderer& other) {
    camera = other.camera;
    inheritedMask = other.inheritedMask;
    roomView = other.roomView;
    group = other.group;
    frustum = other.frustum;
}
