/*
 * Materials keep their drawing state in renderFlags, computed from the colour's alpha, the alpha
 * mode and the colour map's own flag. Writing a property through Member recomputes the flags,
 * while a test that writes a field directly has to call UpdateFlags itself. The remaining tests
 * cover the vertex format a material asks for, the textures it hands out by index, and which
 * classes can be made by name. Colour maps come from the shared texture cache, which the fixture
 * empties after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "LogCapture.h"
#include "object/Class.h"
#include "object/Property.h"
#include "render/Circle.h"
#include "render/Materials.h"
#include "render/RenderCaches.h"
#include "render/Texture.h"
#include "scene/Node.h"
#include "PropertyTesting.h"

namespace {

class Materials : public ::testing::Test {
protected:
    void TearDown() override { ResourceManager::ForgetTextures(); }
};

// A lit material with a colour map, from the texture cache.
Ref<UberShader> Mapped(const char* map, bool lit) {
    Ref<UberShader> material = new UberShader();
    Member(material, "ColourMap").SetText(String::Wrap(map));
    // The property is the reverse of the argument: lit writes 0, unlit writes 1.
    Member(material, "DisableLighting").SetInt(lit ? 0 : 1);
    return material;
}

}  // namespace

TEST_F(Materials, SortedDrawingFollowsAlphaModeAndMap) {
    Ref<UberShader> material = new UberShader();
    EXPECT_EQ(material->renderFlags, 0u);
    EXPECT_EQ(material->colour.a, 1.0f);
    material->colour.a = 0.5f;
    // The field was written without going through a property, so the flags are stale until this
    // call.
    material->UpdateFlags();
    EXPECT_EQ(material->renderFlags & Shader::kTransparent, Shader::kTransparent);
    // The mode outranks the colour: alpha is still 0.5, yet the material no longer counts as
    // transparent.
    Member(material, "AlphaMode").SetText(String::Wrap("Opaque"));
    EXPECT_EQ(material->renderFlags & Shader::kTransparent, 0u);

    Ref<UberShader> translucent = new UberShader();
    Member(translucent, "AlphaMode").SetText(String::Wrap("Translucent"));
    EXPECT_EQ(translucent->renderFlags, Shader::kTranslucent);
    Member(translucent, "BlendMode").SetText(String::Wrap("Additive"));
    EXPECT_EQ(translucent->renderFlags, Shader::kTranslucent | UberShader::kAdditiveFlag);

    // The map's alpha counts once its loader marks it.
    Ref<UberShader> mapped = Mapped("leaves.png", true);
    ASSERT_TRUE(mapped->ColourMap());
    EXPECT_EQ(mapped->renderFlags & Shader::kTransparent, 0u);
    // The mark is set on the texture by hand, as its loader would, and the material takes it in
    // when UpdateFlags runs.
    mapped->ColourMap()->flags |= Texture::kHasAlpha;
    mapped->UpdateFlags();
    EXPECT_EQ(mapped->renderFlags & Shader::kTransparent, Shader::kTransparent);
}

TEST_F(Materials, FlagsBeyondTheComputedOnesAreKept) {
    Ref<UberShader> material = new UberShader();
    // Forced sorting makes the material transparent although its alpha is 1. The clamp flag has no
    // part in the computation and must survive it.
    material->renderFlags |= UberShader::kForceSorted | UberShader::kClampT;
    material->UpdateFlags();
    EXPECT_EQ(material->renderFlags, Shader::kTransparent | UberShader::kForceSorted | UberShader::kClampT);
    Member(material, "ClampS").SetInt(1);
    EXPECT_EQ(material->renderFlags & UberShader::kClampS, UberShader::kClampS);
}

TEST_F(Materials, VertexFormatDropsNormalsWhenUnlitAndAddsCoordinatesForAMap) {
    // 0x7E loses only 0x10 here. Unlit and without a map it also loses the normals, 0x04, and the
    // coordinates, 0x08, which leaves 0x62. With nothing requested, the map alone adds 0x08; a lit
    // material does not add normals of its own accord.
    EXPECT_EQ(Mapped("a.png", true)->VertexFormat(0x7E), 0x6Eu);
    Ref<UberShader> unlit = new UberShader();
    Member(unlit, "DisableLighting").SetInt(1);
    EXPECT_EQ(unlit->VertexFormat(0x7E), 0x62u);
    EXPECT_EQ(Mapped("a.png", true)->VertexFormat(0), 8u);
}

TEST_F(Materials, AnEmptyColourMapReleasesTheTextureAndReadsBackUnchanged) {
    Ref<UberShader> material = Mapped("bark.png", true);
    Texture* texture = material->ColourMap();
    ASSERT_TRUE(texture);
    EXPECT_EQ(material->GetTexture(0), texture);
    EXPECT_EQ(material->GetTexture(1), nullptr);
    EXPECT_EQ(std::string(Member(material, "ColourMap").GetText().Text()), "bark");
    Member(material, "ColourMap").SetText(String());
    EXPECT_EQ(material->ColourMap(), nullptr);
    // The reader's own value stays.
    String read = String::Wrap("kept");
    // The value slot holds the address of a String for the getter to fill. With no map it writes
    // nothing, so the caller has to start from a value it can accept.
    intptr_t word = reinterpret_cast<intptr_t>(&read);
    material->GetProperty(Member(material, "ColourMap"), &word);
    EXPECT_EQ(std::string(read.Text()), "kept");
}

TEST_F(Materials, ShortcutsReachTheColourAndMapOfAnyObject) {
    Ref<UberShader> material = new UberShader();
    Material::SetColour(material, {1.0f, 0.5f, 0.0f, 0.5f});
    // Written through the owner: the alpha makes it transparent.
    EXPECT_EQ(material->colour.g, 0.5f);
    EXPECT_EQ(material->renderFlags & Shader::kTransparent, Shader::kTransparent);
    const Colour read = Material::GetColour(material);
    EXPECT_EQ(read.r, 1.0f);
    EXPECT_EQ(read.a, 0.5f);

    Material::SetColourMapName(material, String::Wrap("bark.png"));
    EXPECT_TRUE(material->ColourMap());
    EXPECT_EQ(std::string(Material::GetColourMapName(material).Text()), "bark");

    // No object, or none with such properties: nothing written or read.
    Ref<Node> node = new Node();
    Material::SetColour(nullptr, {1.0f, 1.0f, 1.0f, 1.0f});
    Material::SetColourMapName(node, String::Wrap("bark.png"));
    EXPECT_EQ(Material::GetColour(nullptr).a, 0.0f);
    EXPECT_TRUE(Material::GetColourMapName(node).IsEmpty());
}

TEST_F(Materials, LayersAskForTheSecondCoordinatesAndTakeOnlyGeneralMaterials) {
    Ref<LayeredMaterial> layered = new LayeredMaterial();
    Ref<UberShader> first = Mapped("a.png", true);
    Ref<UberShader> second = Mapped("b.png", true);
    Member(layered, "Layer0").SetObject(first);
    Member(layered, "Layer1").SetObject(second);
    // The layered material adds the second coordinates, 0x40, to 0x18 and keeps 0x10, which
    // UberShader drops.
    EXPECT_EQ(layered->VertexFormat(0x18), 0x58u);
    EXPECT_EQ(layered->GetTexture(1), second->ColourMap());

    // Something else is ignored; none clears the layer.
    Ref<WireframeShader> wire = new WireframeShader();
    // A rejected object does not empty the slot: the second material stays in Layer1, while a null
    // does clear Layer0.
    Member(layered, "Layer1").SetObject(wire);
    EXPECT_EQ(layered->Layer1.Get(), second.Get());
    Member(layered, "Layer0").SetObject(nullptr);
    EXPECT_EQ(layered->Layer0.Get(), nullptr);
    // A missing layer yields a null texture, so the index can be asked for without checking the
    // layer first.
    EXPECT_EQ(layered->GetTexture(0), nullptr);
}

TEST_F(Materials, FamilyNamesAndDefaults) {
    // A substance in data is a material that draws nothing.
    Ref<Object> substance = Class::CreateByName(String::Wrap("Substance"));
    ASSERT_TRUE(substance);
    EXPECT_TRUE(substance->IsA(Material::StaticClass()));
    // The drawing classes are the back end's: nothing makes these here.
    for (const char* name :
         {"UberShader", "SilouetteShader", "Lambert", "LayeredMaterial", "WireframeShader", "Circle"}) {
        // The record is registered and can be found, but nothing can be made from it by name.
        EXPECT_FALSE(Class::CreateByName(String::Wrap(name))) << name;
        EXPECT_TRUE(Class::Find(String::Wrap(name), true)) << name;
    }
    EXPECT_EQ(ImplicitMaterial::Shared()->GetClass(), Material::StaticClass());
    EXPECT_EQ(ImplicitMaterial::Shared(), ImplicitMaterial::Shared());
    SilouetteShader outline;
    // Of a request for 0xFF only 0x02 is left.
    EXPECT_EQ(outline.VertexFormat(0xFF), 2u);

    // A script's material is white.
    Ref<UberShader> scripted = new UberShader();
    scripted->Setup(nullptr);
    EXPECT_EQ(scripted->colour.r, 1.0f);
    EXPECT_EQ(scripted->colour.b, 1.0f);
    EXPECT_EQ(scripted->renderFlags, 0u);
}
