/*
 * Registers the material classes and works out from their settings how they are to be drawn. A
 * write that reaches the general material's SetProperty ends in UpdateFlags, so the render flags
 * follow colour, map and modes, and VertexFormat reduces a request to what the material uses. The
 * layered material puts the same questions to its two layers and translates the texture coordinate
 * bits for the second. Property descriptions made at registration are kept in file-level pointers,
 * by which setters and getters recognise their properties. The last two materials leave drawing to
 * each item's geometry.
 */
#include "render/Materials.h"

#include <cstring>

#include "object/ClassOrder.h"
#include "object/Property.h"
#include "object/PropertyInfo.h"
#include "render/RenderCaches.h"
#include "render/Texture.h"
#include "scene/Shape.h"

namespace {

PropertyInfo* colourMapInfo = nullptr;
PropertyInfo* layer0Info = nullptr;
PropertyInfo* layer1Info = nullptr;

// The layer a copy refers to: the one the map already made, else the
// layer's own copy with the copy flags less bit 0.
UberShader* CopiedLayer(CopyMap& map, int32_t flags, UberShader* layer) {
    if (!layer) {
        return nullptr;
    }
    Object* copied = map.Contains(layer) ? map.Find(layer) : layer->Copy(map, flags & ~1, nullptr);
    return ObjectCast<UberShader>(copied);
}

// Each item's geometry draws itself.
void DrawEachItem(RenderItem* items, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (items[i].geometry) {
            items[i].geometry->Render(items[i]);
        }
    }
}

}  // namespace

Class* PhysicalMaterial::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Substance", sizeof(PhysicalMaterial), Material::StaticClass(),
                        &CreateInstanceOf<PhysicalMaterial>, &CopyInstanceOf<PhysicalMaterial>);
    if (record.BeginRegistration()) {
        record.SetCategory("Shaders");
    }
    return &record;
}

Class* Lambert::StaticClass() {
    return ClassRecordOf<Lambert>("Lambert", Material::StaticClass(), nullptr, nullptr);
}

UberShader::UberShader() {
    // A virtual call in a constructor stops at this class, so an override in a deriving class is
    // not run here.
    UpdateFlags();
}

Class* UberShader::StaticClass() {
    ClassOrder::Ensure();
    static Class record("UberShader", sizeof(UberShader), Material::StaticClass(), nullptr, nullptr);
    // StaticClass runs on every GetClass call; without this gate each call would allocate the
    // properties again.
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        new PropertyInfo("Colour", T::kColour, F::kNotify, MemberOffset(&UberShader::colour), &record);
        colourMapInfo = new PropertyInfo("ColourMap", T::kString, F::kGetter | F::kSetter, 0, &record);
        new PropertyInfo("Shininess", T::kReal, F::kNotify, MemberOffset(&UberShader::Shininess), &record);
        PropertyInfo* alpha =
            new PropertyInfo("AlphaMode", T::kEnum, F::kNotify, MemberOffset(&UberShader::AlphaMode), &record);
        alpha->AddEnumerator("Automatic", kAutomatic);
        alpha->AddEnumerator("Transparent", kTransparentAlpha);
        alpha->AddEnumerator("Translucent", kTranslucentAlpha);
        alpha->AddEnumerator("Stencil", kStencil);
        alpha->AddEnumerator("Opaque", kOpaque);
        PropertyInfo* blend =
            new PropertyInfo("BlendMode", T::kEnum, F::kNotify, MemberOffset(&UberShader::BlendMode), &record);
        blend->AddEnumerator("LERP", kLerp);
        blend->AddEnumerator("Additive", kAdditive);
        blend->AddEnumerator("Modulate", kModulate);
        // The member is inherited, so its pointer has the base class's type; the explicit template
        // arguments make the offset count from the start of UberShader.
        PropertyInfo* vertexColour = new PropertyInfo("VertexColour", T::kEnum, F::kNotify,
                                                      MemberOffset<UberShader, uint32_t>(&UberShader::word), &record);
        vertexColour->AddEnumerator("None", kNoVertexColour);
        vertexColour->AddEnumerator("RGB", kRgb);
        vertexColour->AddEnumerator("RGBA", kRgba);
        const intptr_t flags = MemberOffset<UberShader, uint32_t>(&UberShader::renderFlags);
        // The number added to kBit is the bit's position in renderFlags and must agree with the
        // constants in the header: 4 gives 0x10 (kDisableLighting), 5 gives 0x20, 6 gives 0x40.
        // UpdateFlags leaves these bits alone.
        new PropertyInfo("DisableLighting", T::kBit + 4, 0, flags, &record);
        new PropertyInfo("ClampS", T::kBit + 5, 0, flags, &record);
        new PropertyInfo("ClampT", T::kBit + 6, 0, flags, &record);
    }
    return &record;
}

void UberShader::Setup(Object* owner) {
    Material::Setup(owner);
    // Written straight to the member, past SetProperty, so the flags have to be recomputed by hand
    // afterwards.
    colour = {1.0f, 1.0f, 1.0f, 1.0f};
    UpdateFlags();
}

void UberShader::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(colourMapInfo)) {
        const String* text = static_cast<const String*>(value);
        colourMap = text && !text->IsEmpty() ? ResourceManager::GetTexture(*text) : nullptr;
    } else {
        Material::SetProperty(handle, value);
    }
    UpdateFlags();
}

intptr_t UberShader::GetProperty(const Property& handle, intptr_t* word) {
    if (handle.Is(colourMapInfo)) {
        // The word holds the address of the caller's String, which is filled in place; the address
        // itself is returned unchanged.
        if (colourMap && word && *word) {
            *reinterpret_cast<String*>(*word) = colourMap->GetName();
        }
        return word ? *word : 0;
    }
    return Material::GetProperty(handle, word);
}

void UberShader::UpdateFlags() {
    // The derived bits are cleared first, so a setting that no longer applies leaves nothing
    // behind.
    uint32_t flags = renderFlags & ~(kTransparent | kTranslucent | kAdditiveFlag);
    const bool mapHasAlpha = colourMap && (colourMap->flags & Texture::kHasAlpha);
    // Transparency needs a cause besides the mode. In kAutomatic, an alpha of 0.5 sets
    // kTransparent, while an alpha of 1 with no alpha map and no kForceSorted does not;
    // kTransparentAlpha and kStencil give the same answers. kOpaque rules it out even at 0.5. The
    // additive and translucent bits below depend on their modes alone.
    if (AlphaMode != kOpaque && (colour.a != 1.0f || mapHasAlpha || (flags & kForceSorted))) {
        flags |= kTransparent;
    }
    if (BlendMode == kAdditive) {
        flags |= kAdditiveFlag;
    }
    if (AlphaMode == kTranslucentAlpha) {
        flags |= kTranslucent;
    }
    renderFlags = flags;
}

uint32_t UberShader::VertexFormat(uint32_t requested) {
    // The masks differ only in 0x04, the normals: a request of 0x66 stays 0x66 when lit and
    // becomes 0x62 when not. Texture coordinates are added afterwards, even if they were not
    // requested.
    uint32_t used = requested & (IsLit() ? 0x66u : 0x62u);
    if (colourMap) {
        used |= kTextureCoordinates;
    }
    return used;
}

Texture* UberShader::GetTexture(int32_t index) {
    return index == 0 ? colourMap.Get() : nullptr;
}

Class* LayeredMaterial::StaticClass() {
    ClassOrder::Ensure();
    static Class record("LayeredMaterial", sizeof(LayeredMaterial), Material::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        layer0Info = new PropertyInfo("Layer0", T::kObject, PropertyFlag::kSetter,
                                      MemberOffset(&LayeredMaterial::Layer0), &record, Material::StaticClass());
        layer1Info = new PropertyInfo("Layer1", T::kObject, PropertyFlag::kSetter,
                                      MemberOffset(&LayeredMaterial::Layer1), &record, Material::StaticClass());
    }
    return &record;
}

void LayeredMaterial::SetProperty(const Property& handle, const void* value) {
    const bool first = handle.Is(layer0Info);
    if (!first && !handle.Is(layer1Info)) {
        return;
    }
    Object* object = nullptr;
    if (value) {
        // The value points to an object pointer, not to the object. A null value leaves the local
        // null, which clears the layer; anything else must pass the IsA test before the
        // static_cast further down is valid.
        std::memcpy(&object, value, sizeof(object));
    }
    // None clears the layer; an object that is no general material is
    // ignored.
    if (object && !object->IsA(UberShader::StaticClass())) {
        return;
    }
    (first ? Layer0 : Layer1) = static_cast<UberShader*>(object);
}

Object* LayeredMaterial::Copy(CopyMap& map, int32_t flags, Object* copy) {
    Object* made = Material::Copy(map, flags, copy);
    // The layers are replaced only on a distinct copy; if the base call returned this object, its
    // own layers would be overwritten.
    LayeredMaterial* layered = made && made != this ? ObjectCast<LayeredMaterial>(made) : nullptr;
    if (layered) {
        layered->Layer0 = CopiedLayer(map, flags, Layer0);
        layered->Layer1 = CopiedLayer(map, flags, Layer1);
    }
    return made;
}

void LayeredMaterial::UpdateFlags() {
    if (Layer0) {
        Layer0->UpdateFlags();
    }
    if (Layer1) {
        Layer1->UpdateFlags();
    }
}

uint32_t LayeredMaterial::VertexFormat(uint32_t requested) {
    // Bit 0x10 asks for the second texture coordinates, which the second
    // layer reads as its first.
    constexpr uint32_t kSecondCoordinates = 0x10;
    uint32_t used = Layer0 ? Layer0->VertexFormat(requested) : 0;
    if (Layer1) {
        // The layer knows only one set of coordinates, so the request is translated on the way in
        // and the answer on the way out. A request with 0x10 reaches Layer1 as
        // kTextureCoordinates, and a mapped layer's kTextureCoordinates comes back as 0x10,
        // leaving the first set's bit to Layer0.
        const uint32_t asked = (requested & kSecondCoordinates)
                                   ? (requested & ~kSecondCoordinates) | kTextureCoordinates
                                   : requested & ~kTextureCoordinates;
        uint32_t answer = Layer1->VertexFormat(asked);
        if (answer & kTextureCoordinates) {
            answer = (answer & ~kTextureCoordinates) | kSecondCoordinates;
        }
        // Having a second layer is enough to add kAlphaColours, whether or not it was requested.
        used |= answer | kAlphaColours;
    }
    return used;
}

Texture* LayeredMaterial::GetTexture(int32_t index) {
    if (index == 0) {
        return Layer0 ? Layer0->GetTexture(0) : nullptr;
    }
    if (index == 1) {
        return Layer1 ? Layer1->GetTexture(0) : nullptr;
    }
    return nullptr;
}

Class* SilouetteShader::StaticClass() {
    ClassOrder::Ensure();
    static Class record("SilouetteShader", sizeof(SilouetteShader), Material::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        // Packed into one 32-bit word, unlike the wireframe's Colour, so Material::SetColour
        // passes it over and GetColour reads transparent black.
        new PropertyInfo("Colour", PropertyType::kPackedColour, 0, MemberOffset(&SilouetteShader::colour), &record);
    }
    return &record;
}

uint32_t SilouetteShader::VertexFormat(uint32_t requested) {
    return requested & kPositions;
}

Class* WireframeShader::StaticClass() {
    ClassOrder::Ensure();
    static Class record("WireframeShader", sizeof(WireframeShader), Material::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        new PropertyInfo("Colour", PropertyType::kColour, 0, MemberOffset(&WireframeShader::colour), &record);
    }
    return &record;
}

uint32_t WireframeShader::VertexFormat(uint32_t requested) {
    return requested & kPositions;
}

void ImplicitMaterial::Draw(Renderer&, RenderItem* items, int32_t count, Shader*) {
    DrawEachItem(items, count);
}

ImplicitMaterial* ImplicitMaterial::Shared() {
    static ImplicitMaterial* shared = [] {
        ImplicitMaterial* made = new ImplicitMaterial();
        // This reference is never released, so users taking and dropping their own cannot bring
        // the count to zero and destroy the shared instance.
        made->AddRef();
        return made;
    }();
    return shared;
}

void NoOpShader::Draw(Renderer&, RenderItem* items, int32_t count, Shader*) {
    DrawEachItem(items, count);
}
