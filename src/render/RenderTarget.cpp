#include "render/RenderTarget.h"

#include "object/ClassOrder.h"
#include "object/PropertyInfo.h"

Class* RenderTarget::StaticClass() {
    ClassOrder::Ensure();
    static Class record("RenderTarget", sizeof(RenderTarget), Texture::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        new PropertyInfo("ScaleToScreen", PropertyType::kReal, PropertyFlag::kNotify,
                         MemberOffset(&RenderTarget::ScaleToScreen), &record);
    }
    return &record;
}
