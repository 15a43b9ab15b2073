/*
 * Draws batches of items through the fixed-function pipeline. Draw sets the material state once
 * per batch, then for each item brings the group's projection and lights up to date, loads the
 * item's matrix and lets its geometry render. GLESGroupCache::Shared remembers the group applied
 * last, so consecutive items of one group skip that work. The order matters: ApplyGroup leaves the
 * model-view matrix at identity, so an item's own matrix has to follow it. State that goes through
 * GLStateCache should keep doing so, or the cache and GL would disagree.
 */
#include "backend/gles/GLESUberShader.h"

#include <GLES/gl.h>

#include <cmath>

#include "backend/gles/GLStateCache.h"
#include "core/Angle.h"
#include "object/Class.h"
#include "object/Clock.h"
#include "runtime/System.h"
#include "scene/Light.h"
#include "scene/RoomView.h"
#include "scene/Shape.h"

namespace {

// GL's cone of a light that is no spot: every direction.
constexpr float kNoCone = 180.0f;

// Sets GL lights 0, 1, ... from the lights met walking a light tree: a set's
// lights from the last to the first, nested sets entered where they stand.
// Only lights that light geometry count; each adds its ambient colour. The
// walk ends when every GL light is taken.
class LightWalk {
public:
    void Walk(Light* light);
    bool Full() const { return used == GLESUberShader::kMaxLights; }

    // Lights set so far, and so also the index of the next free GL light.
    int32_t used = 0;
    float ambient[3] = {0.0f, 0.0f, 0.0f};

private:
    void SetLight(Light* light);
};

// For a set holding A, B, C the walk gives C GL_LIGHT0, B the next and A the last, so when lights
// run out the earliest entries are dropped. A dropped light adds no ambient colour either.
void LightWalk::Walk(Light* light) {
    if (!light || Full()) {
        return;
    }
    // Sets answer the class "Light"; only the C++ type tells a set from a
    // copy of one that holds no lights.
    if (LightSet* set = dynamic_cast<LightSet*>(light)) {
        for (int32_t i = set->lights.Count() - 1; i >= 0 && !Full(); --i) {
            Walk(set->lights[i]);
        }
        return;
    }
    if (!light->LightsGeometry()) {
        return;
    }
    ambient[0] += light->Ambient.r;
    ambient[1] += light->Ambient.g;
    ambient[2] += light->Ambient.b;
    SetLight(light);
}

// GL transforms positions and directions by the model-view matrix current at the call, so the
// caller must have loaded identity for world coordinates to hold.
void LightWalk::SetLight(Light* light) {
    const GLenum name = GL_LIGHT0 + static_cast<GLenum>(used);
    const Vector& at = light->Position;
    const GLfloat position[4] = {at.x, at.y, at.z, 1.0f};
    // A GL light keeps what an earlier group set on it: every kind states
    // its cone and its fall-off, so a point light never keeps a spot's cone.
    if (const PointLight* point = ObjectCast<PointLight>(light)) {
        glLightfv(name, GL_POSITION, position);
        glLightf(name, GL_SPOT_CUTOFF, kNoCone);
        // With GL's default constant term of 1 the light falls to 1 / (1 + d * d / Range): at
        // Range 4 and distance 2 that is one half. Range 0 means no fall-off and avoids dividing
        // by zero.
        glLightf(name, GL_QUADRATIC_ATTENUATION, point->Range == 0.0f ? 0.0f : 1.0f / point->Range);
    } else if (const SpotLight* spot = ObjectCast<SpotLight>(light)) {
        const GLfloat direction[4] = {spot->aim.x, spot->aim.y, spot->aim.z, 0.0f};
        // Focus is the cosine of the cone's half angle, which is what GL's cut-off expects in
        // degrees: 0.5 gives about 60.
        const Angle half = RadiansToAngle(std::acos(spot->Focus));
        glLightfv(name, GL_POSITION, position);
        glLightfv(name, GL_SPOT_DIRECTION, direction);
        glLightf(name, GL_SPOT_CUTOFF, AngleToDegrees(half));
        glLightf(name, GL_QUADRATIC_ATTENUATION, 0.0f);
    } else if (const DirectionalLight* directional = ObjectCast<DirectionalLight>(light)) {
        const Vector& d = directional->Direction;
        // GL wants the vector towards the light, with w of 0 marking it as infinitely far away. A
        // light shining along (0, -1, 0) is passed as (0, 1, 0, 0).
        const GLfloat towards[4] = {-d.x, -d.y, -d.z, 0.0f};
        glLightfv(name, GL_POSITION, towards);
        glLightf(name, GL_SPOT_CUTOFF, kNoCone);
        glLightf(name, GL_QUADRATIC_ATTENUATION, 0.0f);
    } else {
        // An unknown kind leaves used as it is, so the next light takes this GL light; its ambient
        // colour has been added already.
        return;
    }
    glLightfv(name, GL_DIFFUSE, &light->Diffuse.r);
    glLightfv(name, GL_SPECULAR, &light->Specular.r);
    glEnable(name);
    ++used;
}

// Whether the transform's turning part mirrors: its determinant is not
// above 0.
bool Mirrors(const Matrix& matrix) {
    const float* m = matrix.m;
    const float determinant =
        m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) + m[2] * (m[4] * m[9] - m[5] * m[8]);
    return !(determinant > 0.0f);
}

}  // namespace

GLESGroupCache& GLESGroupCache::Shared() {
    static GLESGroupCache cache;
    return cache;
}

Class* GLESUberShader::StaticClass() {
    return ClassRecordOf<GLESUberShader>("UberShader", UberShader::StaticClass(), &CreateInstanceOf<GLESUberShader>,
                                         &CopyInstanceOf<GLESUberShader>);
}

void GLESUberShader::Draw(Renderer&, RenderItem* items, int32_t count, Shader* previous) {
    if (count <= 0) {
        return;
    }
    // The first item's components stand for the whole batch, so items of one batch must feed the
    // same kinds of vertex data.
    if (previous != this) {
        SetUpMaterial(items[0].components);
    }
    System* system = CurrentSystem().Get();
    GLStateCache& cache = GLStateCache::Get();
    for (int32_t i = 0; i < count; ++i) {
        RenderItem& item = items[i];
        const GLESGroupCache& applied = GLESGroupCache::Shared();
        const RoomView* view = item.group ? item.group->view : nullptr;
        const Object* key = item.group ? item.group->key : nullptr;
        if (applied.stamp != EngineClock()->realTime || applied.key != key || applied.view != view) {
            ApplyGroup(item.group);
        }
        if (system) {
            system->SetModelViewMatrix(*item.matrix);
        }
        // Front faces are clockwise; a mirroring transform turns them over.
        cache.SetFrontFace(Mirrors(*item.matrix) ? GL_CCW : GL_CW);
        if (item.geometry) {
            item.geometry->Render(item);
        }
    }
}

// Starts from the material's own colour each time, so successive tints replace one another and do
// not multiply up.
void GLESUberShader::SetTint(const Colour& tint) {
    const GLfloat tinted[4] = {colour.r * tint.r, colour.g * tint.g, colour.b * tint.b, colour.a * tint.a};
    // GL ES takes material colours for both faces together only.
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, tinted);
}

void GLESUberShader::EnableAlphaTest() {
    GLStateCache& cache = GLStateCache::Get();
    cache.SetAlphaTest(true);
    cache.SetAlphaFunc(GL_GREATER, 0.0f);
}

void GLESUberShader::ApplyGroup(const RenderGroup* group) {
    GLESGroupCache& applied = GLESGroupCache::Shared();
    const int32_t stamp = EngineClock()->realTime;
    const RoomView* view = group ? group->view : nullptr;
    Object* key = group ? group->key : nullptr;
    if (System* system = CurrentSystem().Get()) {
        // Compares with the record of the previous group, which is therefore rewritten only at the
        // end of this function.
        if (view && (stamp != applied.stamp || view != applied.view)) {
            system->SetProjectionMatrix(view->view);
        }
        // Lights are placed in world coordinates.
        system->SetModelViewMatrix(IdentityMatrix);
    }
    LightWalk walk;
    walk.Walk(ObjectCast<Light>(key));
    const GLfloat ambient[4] = {walk.ambient[0], walk.ambient[1], walk.ambient[2], 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // If the group before left 5 lights on and this one uses 2, lights 2, 3 and 4 are turned off.
    for (int32_t i = walk.used; i < applied.lightsEnabled; ++i) {
        glDisable(GL_LIGHT0 + static_cast<GLenum>(i));
    }
    applied.view = view;
    applied.key = key;
    applied.lightsEnabled = walk.used;
    applied.stamp = stamp;
}

void GLESUberShader::SetUpMaterial(uint32_t components) {
    GLStateCache& cache = GLStateCache::Get();
    if (!IsLit()) {
        cache.SetLighting(false);
        glColor4f(colour.r, colour.g, colour.b, colour.a);
    } else {
        cache.SetLighting(true);
        // While colour material is on, ambient and diffuse follow the current colour and the
        // glMaterialfv values would not hold. SetUpBlending turns it on again when the vertices
        // carry colours.
        cache.SetColourMaterial(false);
        // Shininess serves as the strength of a grey highlight; the exponent is fixed at 30.
        const GLfloat specular[4] = {Shininess, Shininess, Shininess, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, &colour.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 30.0f);
    }
    cache.SetShadeModel(GL_SMOOTH);
    cache.SetCullFace(true);
    cache.SetDepthTest(true);
    // Texture before blending: asking for the handle may load the image, which derives the
    // kHasAlpha flag that SetUpBlending reads.
    SetUpTexture(components);
    SetUpBlending(components);
}

void GLESUberShader::SetUpTexture(uint32_t components) {
    GLStateCache& cache = GLStateCache::Get();
    Texture* map = ColourMap();
    if (!map || (components & kTextureCoordinates) == 0) {
        cache.SetTexturing(false);
        return;
    }
    // Fetched before the bind, since a first Handle may upload and bind on its own.
    const GLuint name = map->Handle(nullptr);
    cache.SetTexturing(true);
    glBindTexture(GL_TEXTURE_2D, name);
    // Wrapping belongs to the GL texture, not the shader. It is set on each use because another
    // material may share the texture with other clamp flags.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (renderFlags & kClampS) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (renderFlags & kClampT) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
}

void GLESUberShader::SetUpBlending(uint32_t components) {
    GLStateCache& cache = GLStateCache::Get();
    // Vertex alpha can vary within a batch, so such items blend whatever the material's own alpha
    // says.
    if (components & kAlphaColours) {
        cache.SetColourMaterial(true);
        BlendByFlags();
        return;
    }
    cache.SetColourMaterial((components & kColours) != 0);
    Texture* map = ColourMap();
    const bool alphaMap = map && (map->flags & Texture::kHasAlpha) && AlphaMode != kOpaque;
    if (colour.a == 1.0f && !alphaMap) {
        cache.SetDepthWrites(true);
        if (BlendMode == kAdditive) {
            cache.SetBlend(true);
            cache.SetBlendFunc(GL_SRC_ALPHA, GL_ONE);
        } else {
            cache.SetBlend(false);
        }
        cache.SetAlphaTest(false);
    } else if (AlphaMode == kStencil) {
        cache.SetDepthWrites(true);
        cache.SetBlend(false);
        EnableAlphaTest();
    } else {
        BlendByFlags();
    }
}

// With source 0.8 at alpha 0.25 over 0.4, additive gives 0.2 + 0.4 = 0.6, the other modes 0.2 +
// 0.3 = 0.5.
void GLESUberShader::BlendByFlags() {
    GLStateCache& cache = GLStateCache::Get();
    cache.SetBlend(true);
    // Modulate blends as LERP does.
    cache.SetBlendFunc(GL_SRC_ALPHA, BlendMode == kAdditive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    if (IsTranslucent()) {
        cache.SetDepthWrites(true);
        // With depth writes on, fragments of alpha 0 must be dropped, or they would invisibly hide
        // whatever is drawn behind them later.
        EnableAlphaTest();
    } else {
        cache.SetDepthWrites(false);
        cache.SetAlphaTest(false);
    }
}
