#pragma once

#include <cstdint>

#include "core/Colour.h"
#include "core/Ref.h"
#include "render/Material.h"
#include "render/Texture.h"

// A substance read from data: a material that draws nothing. It takes the
// name "Substance", so every substance in data is a material.
class PhysicalMaterial : public Material {
public:
    PhysicalMaterial() = default;
    PhysicalMaterial(const PhysicalMaterial& other) = default;
    ~PhysicalMaterial() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};

// A name data may use for the general material; never made itself.
class Lambert : public Material {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};

// The general material: a colour, an optional colour map, shininess, and how
// it blends. Its render flags follow its settings; the graphics back end's
// class, registered under the same name, draws it.
class UberShader : public Material {
public:
    enum AlphaModes : int32_t { kAutomatic = 0, kTransparentAlpha = 1, kTranslucentAlpha = 2, kStencil = 3, kOpaque = 4 };
    enum BlendModes : int32_t { kLerp = 0, kAdditive = 1, kModulate = 2 };
    enum VertexColours : uint32_t { kNoVertexColour = 0, kRgb = 1, kRgba = 2 };

    // Render flag bits beyond the scene pass's two.
    static constexpr uint32_t kAdditiveFlag = 0x4;
    // Sorted drawing whatever the alpha; no property sets it, copies keep it.
    static constexpr uint32_t kForceSorted = 0x8;
    static constexpr uint32_t kDisableLighting = 0x10;
    static constexpr uint32_t kClampS = 0x20;
    static constexpr uint32_t kClampT = 0x40;

    // Black and opaque until "Colour" is written; flags from that.
    UberShader();
    UberShader(const UberShader& other) = default;
    ~UberShader() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // White, for materials a script or the editor makes.
    void Setup(Object* owner) override;
    // "ColourMap" names the texture (through the texture cache; empty: none);
    // the flags are recomputed after every write.
    void SetProperty(const Property& handle, const void* value) override;
    // "ColourMap" answers the texture's name; without one the output stays.
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;

    // Bits 0 to 2 from the settings; bits 3 to 6 are kept.
    void UpdateFlags() override;
    // Positions and colours as requested, normals when lit, and texture
    // coordinates whenever there is a colour map.
    uint32_t VertexFormat(uint32_t requested) override;
    // The colour map at 0.
    Texture* GetTexture(int32_t index) override;

    // Only the texture.
    void SetColourMap(Texture* texture) { colourMap = texture; }
    Texture* ColourMap() const { return colourMap; }
    bool IsLit() const { return (renderFlags & kDisableLighting) == 0; }

    int32_t AlphaMode = kAutomatic;
    int32_t BlendMode = kLerp;
    Colour colour = {0.0f, 0.0f, 0.0f, 1.0f};
    float Shininess = 0.0f;

private:
    Ref<Texture> colourMap;
};

// Two general materials drawn one over the other; the second layer's
// texture coordinates are the second set.
class LayeredMaterial : public Material {
public:
    LayeredMaterial() = default;
    LayeredMaterial(const LayeredMaterial& other) = default;
    ~LayeredMaterial() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // "Layer0" and "Layer1" take general materials only (anything else is
    // ignored); none clears the layer.
    void SetProperty(const Property& handle, const void* value) override;
    // The layers are copied with the material unless the map holds them.
    Object* Copy(CopyMap& map, int32_t flags, Object* copy) override;

    // The layers' own flags; this material's flags stay.
    void UpdateFlags() override;
    uint32_t VertexFormat(uint32_t requested) override;
    // Layer0's map at 0, Layer1's at 1.
    Texture* GetTexture(int32_t index) override;

    Ref<UberShader> Layer0;
    Ref<UberShader> Layer1;
};

// Outlines of silhouettes in one colour (0xAARRGGBB); the back end's class of
// the same name draws them.
class SilouetteShader : public Material {
public:
    SilouetteShader() = default;
    SilouetteShader(const SilouetteShader& other) = default;
    ~SilouetteShader() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // Positions only.
    uint32_t VertexFormat(uint32_t requested) override;

    uint32_t colour = 0;
};

// Edges in one colour; positions only.
class WireframeShader : public Material {
public:
    WireframeShader() = default;
    WireframeShader(const WireframeShader& other) = default;
    ~WireframeShader() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    uint32_t VertexFormat(uint32_t requested) override;

    Colour colour = {0.0f, 0.0f, 0.0f, 0.0f};
};

// Each item's geometry draws itself. No class of its own (it answers
// "Material"); one shared instance serves the run.
class ImplicitMaterial : public Material {
public:
    void Draw(Renderer& renderer, RenderItem* items, int32_t count, Shader* previous) override;
    // Made on first use and kept.
    static ImplicitMaterial* Shared();
};

// The same drawing as the implicit material, for callers that want one of
// their own.
class NoOpShader : public Material {
public:
    void Draw(Renderer& renderer, RenderItem* items, int32_t count, Shader* previous) override;
};
