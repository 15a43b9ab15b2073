/*
 * Draws through the uber shader into a live GL context and reads back the state it leaves:
 * blending, depth writes, alpha test, texture, lights, front face and material colours. The shader
 * gets items that point at a matrix, a group (view and lights) and a shape; the shape notes GL's
 * state at the moment it is drawn, and the system in use counts the matrices passing through it.
 * Material state depends on which shader drew before, while projection and lights depend on the
 * view, the group and the frame. That second part is remembered in a cache shared by all shaders,
 * so it is reset around each test.
 */
#include <GLES/gl.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "backend/gles/GLESUberShader.h"
#include "backend/gles/GLStateCache.h"
#include "backend/gles/GLTest.h"
#include "object/Class.h"
#include "object/Clock.h"
#include "persist/Module.h"
#include "persist/ResourceKind.h"
#include "scene/Light.h"
#include "scene/RoomView.h"
#include "scene/Shape.h"

namespace {

// What GL held when the shader handed an item to its shape.
struct Seen {
    GLint frontFace;
    bool light0;
    float modelView[16];
};

// A shape that notes the GL state it is drawn in and draws a triangle over
// the middle of the screen in GL's current colour (no arrays but positions).
class NotingShape : public Shape {
public:
    NotingShape() : Shape(0) {}
    // Notes the state before touching anything, so the entry shows what the shader set up. The
    // vertex array switches go through the state cache, because a direct GL call would leave the
    // cache with a wrong idea of what is enabled.
    void Render(DrawRecord&) override {
        Seen seen = {};
        glGetIntegerv(GL_FRONT_FACE, &seen.frontFace);
        seen.light0 = glIsEnabled(GL_LIGHT0);
        glGetFloatv(GL_MODELVIEW_MATRIX, seen.modelView);
        log.push_back(seen);
        // Clockwise: the front face unless the transform mirrors.
        static const GLfloat triangle[9] = {-1.0f, -1.0f, 0.0f, -1.0f, 3.0f, 0.0f, 3.0f, -1.0f, 0.0f};
        GLStateCache& cache = GLStateCache::Get();
        cache.SetVertexArray(true);
        cache.SetNormalArray(false);
        cache.SetColourArray(false);
        cache.SetTexCoordArray(false);
        glVertexPointer(3, GL_FLOAT, 0, triangle);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    std::vector<Seen> log;
};

// The System of the tests, counting the matrices the shader hands it.
class CountingSystem : public GLTestSystem {
public:
    // Counts and then passes the matrix on, so GL still receives it and the drawing is real.
    void SetProjectionMatrix(const Matrix& matrix) override {
        ++projections;
        OpenGLES::SetProjectionMatrix(matrix);
    }
    void SetModelViewMatrix(const Matrix& matrix) override {
        // An exact comparison of all 16 elements; a matrix off by the smallest amount is not
        // counted.
        identities += std::equal(matrix.m, matrix.m + 16, IdentityMatrix.m) ? 1 : 0;
        OpenGLES::SetModelViewMatrix(matrix);
    }
    int32_t projections = 0;
    // Model-view matrices of the identity: one per group applied (the items
    // of these tests are moved off it).
    int32_t identities = 0;
};

// A texture of one pixel, its alpha flag as given.
class PixelTexture : public Texture {
public:
    // The flag is independent of the pixel, which is always opaque white. What the shader decides
    // about alpha therefore comes from the flag and not from the texel.
    explicit PixelTexture(bool alpha) { flags = alpha ? kHasAlpha : 0; }
    ~PixelTexture() override { glDeleteTextures(1, &name); }
    // Made on first use, so the name stays 0 until the shader asks for it. A single pixel at level
    // 0 is already a full mipmap chain, so GL's default minifying filter can sample it without
    // further settings.
    uint32_t Handle(const PropertyInfo*) override {
        if (name == 0) {
            const GLubyte white[4] = {255, 255, 255, 255};
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        }
        return name;
    }
    GLuint name = 0;
};

// Only x varies in the position, so a test can tell from GL_POSITION which light landed in which
// GL light. A range of 0 gives no attenuation; otherwise the tests expect a quadratic factor of 1
// / range.
Ref<PointLight> MakePoint(float x, float ambient, float range) {
    Ref<PointLight> light = new PointLight();
    light->Position = {x, 0.0f, 0.0f};
    light->Ambient = {ambient, ambient, ambient, 1.0f};
    light->Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light->SetRange(range);
    return light;
}

class GLESUberShaderTest : public GLTest {
protected:
    // The group cache outlives a single test, so it is emptied before the first draw; otherwise a
    // group left from an earlier test could pass for one already applied. The clock reading is
    // saved because NextFrame() moves the engine's own clock.
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        counting = new CountingSystem();
        system = counting.Get();
        system->SetScreenSize(GLContext::kWidth, GLContext::kHeight, Angle(0));
        GLESGroupCache::Shared().Reset();
        startTime = EngineClock()->realTime;
        shader = new GLESUberShader();
        shader->Setup(nullptr);
        // Element 12 is the x translation. Moving the items keeps their model-view matrices from
        // being counted as identities.
        moved.m[12] = 0.25f;
    }
    void TearDown() override {
        GLESGroupCache::Shared().Reset();
        EngineClock()->realTime = startTime;
        // Drops the fixture's extra reference first, so that it does not keep the system alive
        // past the base's teardown.
        counting = nullptr;
        GLTest::TearDown();
    }

    // The item stores pointers to the matrix, the group and the shape, so all of them must live
    // until the draw is over.
    RenderItem Item(RenderGroup* group, uint32_t components, const Matrix* matrix = nullptr) {
        return RenderItem{matrix ? matrix : &moved, group, -1, components, &shape};
    }
    // Leaving out the previous shader forces the full material set-up; passing this shader itself
    // lets the set-up be skipped.
    void DrawOne(RenderGroup* group, uint32_t components, Shader* previous = nullptr) {
        RenderItem item = Item(group, components);
        shader->Draw(renderer, &item, 1, previous);
    }
    // Frames are told apart by the clock, so moving it on is all it takes to begin a new one.
    static void NextFrame() { EngineClock()->realTime += 16; }

    static bool Enabled(GLenum capability) { return glIsEnabled(capability) == GL_TRUE; }
    static GLint Integer(GLenum name) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }
    static bool DepthWrites() {
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        return mask == GL_TRUE;
    }

    Ref<CountingSystem> counting;
    Ref<GLESUberShader> shader;
    NotingShape shape;
    Renderer renderer;
    RoomView view;
    Matrix moved = IdentityMatrix;
    int32_t startTime = 0;
};

TEST_F(GLESUberShaderTest, DataNamingTheMaterialsMakesTheGLShader) {
    const Ref<Object> made = Class::CreateByName(String::Wrap("UberShader"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetClass(), GLESUberShader::StaticClass());
    // A module with shaders binds the other material names to the newest
    // class of the name: this one.
    ResourceKind::Register(&ResourceKind::Shaders);
    Ref<Module> module = new Module(String::Wrap("Lit"), 0, false);
    module->SetFolder(&ResourceKind::Shaders, String::Wrap("Shaders/"));
    Module::Load(module, 0);
    Module::Unload(module);
    for (const char* name : {"Lambert", "Phong"}) {
        const Ref<Object> bound = Class::CreateByName(String::Wrap(name));
        EXPECT_TRUE(bound && bound->GetClass() == GLESUberShader::StaticClass()) << name;
        // Taken back, so the names are bound afresh next time.
        Class* record = Class::Find(String::Wrap(name), false);
        // Deletes only a record that creates this shader and is not the shader's own class, so a
        // class of that name belonging to something else stays registered. The object made above
        // reports the shader's class and does not depend on the record.
        if (record && record != GLESUberShader::StaticClass() &&
            record->GetCreate() == &CreateInstanceOf<GLESUberShader>) {
            delete record;
        }
    }

    // A copy by the registry keeps the material's settings.
    shader->colour = {0.25f, 0.5f, 0.75f, 0.5f};
    shader->AlphaMode = UberShader::kTranslucentAlpha;
    // The translucency asked for below is derived from the settings, so it has to be worked out
    // before the copy is taken.
    shader->UpdateFlags();
    const Ref<Object> copy = GLESUberShader::StaticClass()->GetCopy()(shader);
    const GLESUberShader* copied = ObjectCast<GLESUberShader>(copy.Get());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->colour.b, 0.75f);
    EXPECT_TRUE(copied->IsTranslucent());
}

// Runs one shader through a table of materials and compares GL's state after each draw. No
// previous shader is passed, so each draw sets the material state in full.
TEST_F(GLESUberShaderTest, AlphaBlendingAndDepthWritesFollowTheMaterial) {
    constexpr uint32_t kLit = Shader::kPositions | Shader::kNormals;
    constexpr uint32_t kMapped = kLit | Shader::kTextureCoordinates;
    struct Case {
        const char* name;
        float alpha;
        int32_t alphaMode;
        int32_t blendMode;
        bool alphaMap;
        uint32_t components;
        bool blend;
        GLint destination;
        bool depthWrites;
        bool alphaTest;
    };
    // Blending is on for a colour alpha below 1, for Additive, for vertex alpha, and for an alpha
    // map unless the mode is Stencil or Opaque. The destination factor is GL_ONE for Additive and
    // GL_ONE_MINUS_SRC_ALPHA otherwise. Depth writes stop for blended alpha from colour, map or
    // vertices, except in Translucent mode; an opaque Additive material keeps them. The alpha test
    // belongs to the Translucent and Stencil rows.
    const Case cases[] = {
        {"opaque LERP", 1.0f, UberShader::kAutomatic, UberShader::kLerp, false, kLit, false, 0, true, false},
        {"opaque Additive", 1.0f, UberShader::kAutomatic, UberShader::kAdditive, false, kLit, true, GL_ONE, true,
         false},
        {"half Translucent", 0.5f, UberShader::kTranslucentAlpha, UberShader::kLerp, false, kLit, true,
         GL_ONE_MINUS_SRC_ALPHA, true, true},
        {"half Transparent", 0.5f, UberShader::kTransparentAlpha, UberShader::kLerp, false, kLit, true,
         GL_ONE_MINUS_SRC_ALPHA, false, false},
        {"half Opaque", 0.5f, UberShader::kOpaque, UberShader::kLerp, false, kLit, true, GL_ONE_MINUS_SRC_ALPHA, false,
         false},
        {"half Modulate", 0.5f, UberShader::kAutomatic, UberShader::kModulate, false, kLit, true,
         GL_ONE_MINUS_SRC_ALPHA, false, false},
        {"Stencil alpha map", 1.0f, UberShader::kStencil, UberShader::kLerp, true, kMapped, false, 0, true, true},
        {"Opaque alpha map", 1.0f, UberShader::kOpaque, UberShader::kLerp, true, kMapped, false, 0, true, false},
        {"Automatic alpha map", 1.0f, UberShader::kAutomatic, UberShader::kLerp, true, kMapped, true,
         GL_ONE_MINUS_SRC_ALPHA, false, false},
        {"RGBA vertices", 1.0f, UberShader::kAutomatic, UberShader::kAdditive, false, kLit | Shader::kAlphaColours,
         true, GL_ONE, false, false},
        {"RGBA vertices Translucent", 1.0f, UberShader::kTranslucentAlpha, UberShader::kLerp, false,
         kLit | Shader::kAlphaColours, true, GL_ONE_MINUS_SRC_ALPHA, true, true},
    };
    const Ref<PixelTexture> map = new PixelTexture(true);
    RenderGroup group = {&view, nullptr};
    // Forwards, then backwards: each case meets two different states left
    // by the case before.
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t n = 0; n < static_cast<int32_t>(std::size(cases)); ++n) {
            // The second pass walks the table from its last row, index 10, back to 0, which
            // catches state that is switched on but not off again.
            const Case& c = cases[pass == 0 ? n : std::size(cases) - 1 - n];
            shader->colour.a = c.alpha;
            shader->AlphaMode = c.alphaMode;
            shader->BlendMode = c.blendMode;
            shader->SetColourMap(c.alphaMap ? map.Get() : nullptr);
            shader->UpdateFlags();
            DrawOne(&group, c.components);
            EXPECT_EQ(Enabled(GL_BLEND), c.blend) << c.name;
            // The factors matter only while blending is on; the 0 given as destination in the
            // other rows is never compared.
            if (c.blend) {
                EXPECT_EQ(Integer(GL_BLEND_SRC), GL_SRC_ALPHA) << c.name;
                EXPECT_EQ(Integer(GL_BLEND_DST), c.destination) << c.name;
            }
            EXPECT_EQ(DepthWrites(), c.depthWrites) << c.name;
            EXPECT_EQ(Enabled(GL_ALPHA_TEST), c.alphaTest) << c.name;
            if (c.alphaTest) {
                EXPECT_EQ(Integer(GL_ALPHA_TEST_FUNC), GL_GREATER) << c.name;
                GLfloat reference = -1.0f;
                glGetFloatv(GL_ALPHA_TEST_REF, &reference);
                EXPECT_EQ(reference, 0.0f) << c.name;
            }
            EXPECT_EQ(Enabled(GL_TEXTURE_2D), c.alphaMap) << c.name;
            // Colour material has to be on for vertex colours to count under lighting, and off
            // again for the next row without them.
            EXPECT_EQ(Enabled(GL_COLOR_MATERIAL), (c.components & Shader::kAlphaColours) != 0) << c.name;
            EXPECT_TRUE(Enabled(GL_LIGHTING)) << c.name;
            EXPECT_TRUE(Enabled(GL_CULL_FACE) && Enabled(GL_DEPTH_TEST)) << c.name;
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.name;
        }
    }
}

TEST_F(GLESUberShaderTest, AnUnlitHalfAlphaMaterialBlendsItsColourOverTheScreen) {
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Half of red over the blue screen: 0.5 x 255 = 127.5 in both channels and no green. The
    // tolerance of 2 covers the rounding.
    shader->colour = {1.0f, 0.0f, 0.0f, 0.5f};
    shader->renderFlags |= UberShader::kDisableLighting;
    shader->UpdateFlags();
    RenderGroup group = {&view, nullptr};
    DrawOne(&group, Shader::kPositions);
    EXPECT_FALSE(Enabled(GL_LIGHTING));
    uint8_t rgba[4];
    GLContext::ReadPixel(GLContext::kWidth / 2, GLContext::kHeight / 2, rgba);
    EXPECT_NEAR(rgba[0], 128, 2);
    EXPECT_EQ(rgba[1], 0);
    EXPECT_NEAR(rgba[2], 127, 2);
}

TEST_F(GLESUberShaderTest, TheColourMapIsBoundWithTheMaterialsWrapModes) {
    const Ref<PixelTexture> map = new PixelTexture(false);
    shader->SetColourMap(map);
    // Only S is clamped, so one draw shows both that the flag works and that it does not spill
    // over to T.
    shader->renderFlags |= UberShader::kClampS;
    shader->UpdateFlags();
    RenderGroup group = {&view, nullptr};
    DrawOne(&group, Shader::kPositions | Shader::kTextureCoordinates);
    EXPECT_TRUE(Enabled(GL_TEXTURE_2D));
    // The texture had no name before the draw, so equality also shows that the shader asked for
    // its handle.
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(map->name));
    GLint wrap = 0;
    // Wrap modes belong to the bound texture object, so these reads are about the map itself.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);
    // Items that bring no texture coordinates draw untextured.
    DrawOne(&group, Shader::kPositions);
    // The map is still set on the material; the item's components decide here.
    EXPECT_FALSE(Enabled(GL_TEXTURE_2D));
}

TEST_F(GLESUberShaderTest, TheSameShaderAgainKeepsItsMaterialStateAndSetsOnlyTheItems) {
    RenderGroup group = {&view, nullptr};
    DrawOne(&group, Shader::kPositions);
    // The shape makes the same four array calls in each draw, so an unchanged count below also
    // needs the cache to leave out calls that change nothing.
    const int64_t calls = GLStateCache::Get().CallCount();
    // Changed behind the shader's back: a skipped set-up leaves it.
    shader->colour.a = 0.5f;
    shader->UpdateFlags();
    // A half-alpha colour would turn blending on if the material were set up again, so blending
    // staying off proves the skip.
    DrawOne(&group, Shader::kPositions, shader);
    EXPECT_EQ(GLStateCache::Get().CallCount(), calls);
    EXPECT_FALSE(Enabled(GL_BLEND));
    EXPECT_EQ(shape.log.size(), 2u);
    // The model-view still arrives for each item, even when the material part is skipped.
    EXPECT_EQ(shape.log[1].modelView[12], 0.25f);
    DrawOne(&group, Shader::kPositions);
    EXPECT_TRUE(Enabled(GL_BLEND));
}

// Uses two groups on one view. Three items then need one projection and two rounds of lights, as
// the first two items share a group.
TEST_F(GLESUberShaderTest, LightsAreSetOncePerGroupAndTheProjectionOncePerViewAndFrame) {
    Ref<LightSet> lit = new LightSet();
    lit->Add(MakePoint(1.0f, 0.0f, 0.0f));
    Ref<LightSet> dark = new LightSet();
    RenderGroup first = {&view, lit};
    RenderGroup second = {&view, dark};
    RenderItem items[3] = {Item(&first, Shader::kPositions), Item(&first, Shader::kPositions),
                           Item(&second, Shader::kPositions)};
    shader->Draw(renderer, items, 3, nullptr);
    EXPECT_EQ(counting->projections, 1);
    EXPECT_EQ(counting->identities, 2);
    ASSERT_EQ(shape.log.size(), 3u);
    EXPECT_TRUE(shape.log[0].light0);
    EXPECT_TRUE(shape.log[1].light0);
    // The second group has no lights: the first one's are turned off.
    EXPECT_FALSE(shape.log[2].light0);

    // The same group later in the frame: nothing again. In the next frame:
    // the projection and the lights afresh.
    shader->Draw(renderer, &items[2], 1, shader);
    EXPECT_EQ(counting->projections, 1);
    EXPECT_EQ(counting->identities, 2);
    NextFrame();
    // The shader is still named as the previous one: skipping the material must not hold back the
    // projection and lights that a new frame needs.
    shader->Draw(renderer, &items[2], 1, shader);
    EXPECT_EQ(counting->projections, 2);
    EXPECT_EQ(counting->identities, 3);
    // Another view in the same frame projects again.
    RoomView other;
    // The lights are the same set as before; the view alone is new.
    RenderGroup third = {&other, dark};
    RenderItem elsewhere = Item(&third, Shader::kPositions);
    shader->Draw(renderer, &elsewhere, 1, shader);
    EXPECT_EQ(counting->projections, 3);
}

TEST_F(GLESUberShaderTest, NinePointLightsLightWithTheLastEight) {
    Ref<LightSet> set = new LightSet();
    // The first in the list is met last: it and its ambient are dropped.
    set->Add(MakePoint(100.0f, 0.5f, 0.0f));
    for (int32_t i = 1; i < 9; ++i) {
        // Light i stands at x = i. The last one added, at 8, is met first and takes GL_LIGHT0, so
        // GL light i is expected at 8 - i, down to 1 for the eighth.
        set->Add(MakePoint(static_cast<float>(i), 0.1f, i == 8 ? 4.0f : 0.0f));
    }
    RenderGroup group = {&view, set};
    DrawOne(&group, Shader::kPositions | Shader::kNormals);
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_TRUE(Enabled(GL_LIGHT0 + i)) << i;
        GLfloat position[4] = {};
        // GL transforms a light's position by the model-view matrix current when it is set. The
        // lights are placed under the identity, so the numbers come back as given.
        glGetLightfv(GL_LIGHT0 + i, GL_POSITION, position);
        EXPECT_EQ(position[0], static_cast<float>(8 - i)) << i;
        EXPECT_EQ(position[3], 1.0f) << i;
    }
    GLfloat attenuation = -1.0f;
    glGetLightfv(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, &attenuation);
    // GL_LIGHT0 is the light with a range of 4, hence 1 / 4; its neighbour has a range of 0 and
    // does not fall off.
    EXPECT_EQ(attenuation, 0.25f);
    glGetLightfv(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, &attenuation);
    EXPECT_EQ(attenuation, 0.0f);
    GLfloat ambient[4] = {};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // Eight lights of 0.1 each add up to 0.8. With the ninth light's 0.5 it would be 1.3.
    EXPECT_NEAR(ambient[0], 0.8f, 1e-5f);
    EXPECT_NEAR(ambient[2], 0.8f, 1e-5f);
    EXPECT_EQ(ambient[3], 1.0f);
}

TEST_F(GLESUberShaderTest, EachKindOfLightPlacesItsGLLightAndNoneKeepsAnEarlierCone) {
    // Walked last first, nested sets where they stand: the point light,
    // then the spot, then the directional light; the unlit one is passed.
    Ref<DirectionalLight> sun = new DirectionalLight();
    sun->Direction = {0.0f, -1.0f, 0.0f};
    Ref<SpotLight> spot = new SpotLight();
    spot->Focus = 0.5f;
    spot->Position = {0.0f, 5.0f, 0.0f};
    spot->aim = {0.0f, -1.0f, 0.0f};
    Ref<PointLight> hidden = MakePoint(9.0f, 0.5f, 0.0f);
    // Without this flag the light does not shine on geometry, and it must not use up a GL light
    // either: the spot still lands in GL_LIGHT1.
    hidden->lightFlags &= ~LightFlag::kGeometry;
    Ref<LightSet> nested = new LightSet();
    nested->Add(spot);
    Ref<LightSet> set = new LightSet();
    // Walking back from the end gives the point light GL_LIGHT0, the spot inside the nested set
    // GL_LIGHT1 and the sun GL_LIGHT2.
    set->Add(sun);
    set->Add(nested);
    set->Add(hidden);
    set->Add(MakePoint(2.0f, 0.0f, 0.0f));
    RenderGroup group = {&view, set};
    DrawOne(&group, Shader::kPositions);

    GLfloat v[4] = {};
    glGetLightfv(GL_LIGHT0, GL_POSITION, v);
    EXPECT_EQ(v[0], 2.0f);
    glGetLightfv(GL_LIGHT1, GL_POSITION, v);
    EXPECT_EQ(v[1], 5.0f);
    glGetLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, v);
    EXPECT_EQ(v[1], -1.0f);
    glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, v);
    // The focus is the cosine of the cutoff angle: acos(0.5) is 60 degrees.
    EXPECT_NEAR(v[0], 60.0f, 0.01f);
    glGetLightfv(GL_LIGHT2, GL_POSITION, v);
    // A directional light is given to GL as the direction towards it, so the downward (0, -1, 0)
    // becomes (0, 1, 0), with w = 0 marking it as infinitely far away.
    EXPECT_EQ(v[1], 1.0f);
    EXPECT_EQ(v[3], 0.0f);
    EXPECT_TRUE(Enabled(GL_LIGHT2));
    EXPECT_FALSE(Enabled(GL_LIGHT3));

    // Point lights now take the spot's GL light: it shines all round and
    // falls off by its own range.
    Ref<LightSet> points = new LightSet();
    points->Add(MakePoint(3.0f, 0.0f, 0.0f));
    // Last first again: x = 5 goes to GL_LIGHT0 and this one to GL_LIGHT1, where the spot was. GL
    // keeps a light's parameters until they are set again, so the cutoff must go back to 180, GL's
    // value for no cone.
    points->Add(MakePoint(4.0f, 0.0f, 2.0f));
    points->Add(MakePoint(5.0f, 0.0f, 0.0f));
    RenderGroup second = {&view, points};
    DrawOne(&second, Shader::kPositions);
    glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, v);
    EXPECT_EQ(v[0], 180.0f);
    glGetLightfv(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, v);
    EXPECT_EQ(v[0], 0.5f);
    EXPECT_TRUE(Enabled(GL_LIGHT2));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLESUberShaderTest, MirroringTransformsTurnTheFrontFaces) {
    struct Case {
        const char* name;
        Vector scale;
        GLint frontFace;
    };
    // The sign of the determinant decides. Two mirrored axes cancel out (-1 x -1 x 1 = 1) and stay
    // clockwise, three do not (-8). The flat matrix has a determinant of 0 and goes with the
    // mirrored ones, so only a value above 0 counts as plain.
    const Case cases[] = {
        {"plain", {1.0f, 1.0f, 1.0f}, GL_CW},
        {"x mirrored", {-1.0f, 1.0f, 1.0f}, GL_CCW},
        {"turned half way about z", {-1.0f, -1.0f, 1.0f}, GL_CW},
        {"all mirrored", {-2.0f, -2.0f, -2.0f}, GL_CCW},
        {"flat", {1.0f, 0.0f, 1.0f}, GL_CCW},
    };
    RenderGroup group = {&view, nullptr};
    for (const Case& c : cases) {
        Matrix matrix = IdentityMatrix;
        matrix.m[0] = c.scale.x;
        matrix.m[5] = c.scale.y;
        matrix.m[10] = c.scale.z;
        RenderItem item = Item(&group, Shader::kPositions, &matrix);
        shader->Draw(renderer, &item, 1, nullptr);
        // Stops the test before back() is called on an empty log.
        ASSERT_FALSE(shape.log.empty());
        EXPECT_EQ(shape.log.back().frontFace, c.frontFace) << c.name;
        EXPECT_EQ(shape.log.back().modelView[0], c.scale.x) << c.name;
    }
}

TEST_F(GLESUberShaderTest, TintScalesTheMaterialColourOnEveryFace) {
    shader->colour = {1.0f, 0.5f, 0.25f, 1.0f};
    // The tint reaches GL at once, without a draw. Each channel is multiplied, alpha included: 1 x
    // 0.5, 0.5 x 0.5, 0.25 x 1 and 1 x 0.5.
    shader->SetTint({0.5f, 0.5f, 1.0f, 0.5f});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // OpenGL ES 1 sets materials for both faces together but reads them one face at a time, hence
    // the loop over front and back.
    for (const GLenum face : {GL_FRONT, GL_BACK}) {
        for (const GLenum which : {GL_AMBIENT, GL_DIFFUSE}) {
            GLfloat v[4] = {};
            glGetMaterialfv(face, which, v);
            EXPECT_EQ(v[0], 0.5f);
            EXPECT_EQ(v[1], 0.25f);
            EXPECT_EQ(v[2], 0.25f);
            EXPECT_EQ(v[3], 0.5f);
        }
    }
}

}  // namespace
