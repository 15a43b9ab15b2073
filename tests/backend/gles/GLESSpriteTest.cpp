#include <GLES/gl.h>

#include <cmath>

#include "backend/gles/GLESSprite.h"
#include "backend/gles/GLStateCache.h"
#include "backend/gles/GLTest.h"
#include "object/Class.h"
#include "scene/RoomView.h"

namespace {

// Turned about z by the angle (radians), scaled along x before, moved after.
Matrix Placement(float angle, float scaleX, const Vector& at) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix m = IdentityMatrix;
    m.SetRow(0, {c * scaleX, s * scaleX, 0.0f});
    m.SetRow(1, {-s, c, 0.0f});
    m.SetRow(3, at);
    return m;
}

class GLESSpriteTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        sprite = new GLESSprite();
        sprite->Setup(nullptr);
        sprite->extents = {0.25f, 0.25f};
    }

    // Draws as a shader would: the view in the projection (the camera's own
    // projection being the identity), the world in the model-view.
    void Draw(const Matrix& world) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        system->SetProjectionMatrix(view.view);
        system->SetModelViewMatrix(world);
        RenderItem item = {&world, &group, 0, sprite->VertexFormat(), sprite.Get()};
        sprite->Render(item);
    }

    // The lit pixels along row y, and down column x.
    static int32_t LitAcross(int32_t y) { return LitAlong(0, y, 1, 0, GLContext::kWidth); }
    static int32_t LitDown(int32_t x) { return LitAlong(x, 0, 0, 1, GLContext::kHeight); }
    static int32_t LitAlong(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t steps) {
        int32_t n = 0;
        for (int32_t i = 0; i < steps; ++i, x += dx, y += dy) {
            uint8_t p[4];
            GLContext::ReadPixel(x, y, p);
            n += p[0] == 255 ? 1 : 0;
        }
        return n;
    }

    Ref<GLESSprite> sprite;
    RoomView view;
    RenderGroup group = {&view, nullptr};
};

TEST_F(GLESSpriteTest, DataNamingSpriteMakesTheGLSpriteAndItsCopiesStayGL) {
    const Ref<Object> made = Class::CreateByName(String::Wrap("Sprite"));
    ASSERT_TRUE(made);
    ASSERT_EQ(made->GetClass(), GLESSprite::StaticClass());
    sprite->centre = {1.0f, 2.0f, 3.0f};
    const Ref<Object> copy = GLESSprite::StaticClass()->GetCopy()(sprite.Get());
    ASSERT_EQ(copy->GetClass(), GLESSprite::StaticClass());
    EXPECT_FLOAT_EQ(static_cast<GLESSprite*>(copy.Get())->centre.z, 3.0f);
    EXPECT_FLOAT_EQ(static_cast<GLESSprite*>(copy.Get())->extents.x, 0.25f);
}

TEST_F(GLESSpriteTest, ANodeScaledTwiceInXGivesATwiceAsWideSpriteStillFacingTheCamera) {
    // Turned a third of a right angle: the sprite must not turn with it.
    const float turn = 0.5235988f;
    Draw(Placement(turn, 1.0f, {0.25f, 0.0f, 0.0f}));
    // Centre (80, 48); 0.25 each way is 16 pixels across and 12 down.
    const int32_t plainWidth = LitAcross(48);
    EXPECT_NEAR(plainWidth, 32, 1);
    EXPECT_NEAR(LitDown(80), 24, 1);
    Draw(Placement(turn, 2.0f, {0.25f, 0.0f, 0.0f}));
    EXPECT_NEAR(LitAcross(48), 2 * plainWidth, 1);
    EXPECT_NEAR(LitDown(80), 24, 1);
    // Upright: the corners are filled, so the rectangle is not turned.
    EXPECT_EQ(LitAcross(37), LitAcross(48));
    EXPECT_EQ(LitAcross(58), LitAcross(48));
    EXPECT_EQ(LitDown(49), LitDown(80));
    EXPECT_EQ(LitDown(110), LitDown(80));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
}

TEST_F(GLESSpriteTest, TheQuadFacesTheEyeThroughAnyViewAndTurnedNode) {
    // A view turned about y and moved; a node turned about z, scaled and
    // placed off the axis.
    const float c = std::cos(0.7f);
    const float s = std::sin(0.7f);
    view.view.SetRow(0, {c, 0.0f, -s});
    view.view.SetRow(2, {s, 0.0f, c});
    view.view.SetRow(3, {0.5f, -1.0f, -4.0f});
    const Matrix world = Placement(1.1f, 3.0f, {2.0f, 1.0f, -1.0f});
    sprite->centre = {0.1f, 0.2f, 0.3f};
    sprite->extents = {0.5f, 0.25f};
    GLESSprite::Quad quad;
    RenderItem item = {&world, &group, 0, 0, sprite.Get()};
    sprite->Corners(item, quad);

    Matrix toView;
    world.MultiplyAffine(view.view, toView);
    Vector centre;
    toView.Transform(sprite->centre, centre);
    // Strip order in view space: right-bottom, left-bottom, right-top,
    // left-top, all at the centre's depth.
    const float a = 0.5f * 3.0f;
    const float f = 0.25f;
    const Vector expected[4] = {{centre.x + a, centre.y - f, centre.z},
                                {centre.x - a, centre.y - f, centre.z},
                                {centre.x + a, centre.y + f, centre.z},
                                {centre.x - a, centre.y + f, centre.z}};
    for (int32_t i = 0; i < 4; ++i) {
        Vector seen;
        toView.Transform(quad.corners[i], seen);
        EXPECT_NEAR(seen.x, expected[i].x, 1e-4f) << i;
        EXPECT_NEAR(seen.y, expected[i].y, 1e-4f) << i;
        EXPECT_NEAR(seen.z, expected[i].z, 1e-4f) << i;
    }
    Vector normal;
    toView.Rotate(quad.normal, normal);
    EXPECT_NEAR(normal.x, 0.0f, 1e-5f);
    EXPECT_NEAR(normal.y, 0.0f, 1e-5f);
    EXPECT_NEAR(normal.z, 1.0f, 1e-5f);
    // Without a group the view is the identity.
    item.group = nullptr;
    sprite->Corners(item, quad);
    Vector seen;
    world.Transform(quad.corners[3], seen);
    Vector middle;
    world.Transform(sprite->centre, middle);
    EXPECT_NEAR(seen.x, middle.x - a, 1e-4f);
    EXPECT_NEAR(seen.y, middle.y + f, 1e-4f);
}

TEST_F(GLESSpriteTest, TextureCoordinatesSpanUV0ToUV1) {
    // A 2 x 2 texture: red, green on the top row, blue, white below.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    GLStateCache::Get().SetTexturing(true);
    sprite->extents = {1.0f, 1.0f};
    // The right-bottom corner takes UV0 and the left-top one UV1.
    Draw(IdentityMatrix);
    uint8_t rightBottom[4];
    uint8_t leftTop[4];
    GLContext::ReadPixel(GLContext::kWidth - 2, GLContext::kHeight - 2, rightBottom);
    GLContext::ReadPixel(1, 1, leftTop);
    // (0, 0) is the first texel, red; (1, 1) the last, white.
    EXPECT_EQ(rightBottom[0], 255);
    EXPECT_EQ(rightBottom[1], 0);
    EXPECT_EQ(leftTop[0], 255);
    EXPECT_EQ(leftTop[1], 255);
    EXPECT_EQ(leftTop[2], 255);
    GLStateCache::Get().SetTexturing(false);
    glDeleteTextures(1, &name);
}

}  // namespace
