#include <GLES/gl.h>

#include "backend/gles/GLESCircle.h"
#include "backend/gles/GLStateCache.h"
#include "backend/gles/GLTest.h"
#include "core/CosineTable.h"
#include "core/ScreenSize.h"
#include "object/Class.h"

namespace {

class GLESCircleTest : public GLTest {
protected:
    void SetUp() override {
        InitCosineTable();
        GLTest::SetUp();
    }
};

TEST_F(GLESCircleTest, DataNamingCircleMakesTheGLCircle) {
    const Ref<Object> made = Class::CreateByName(String::Wrap("Circle"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetClass(), GLESCircle::StaticClass());
}

TEST_F(GLESCircleTest, TheShapeIsRoundInPixelsAroundItsCentre) {
    ScreenSize = {1024, 768};
    GLESCircle circle;
    circle.SetShape(0.5f, 0.5f, 0.1f);
    const GLESCircle::Vertex* v = circle.Vertices();
    EXPECT_FLOAT_EQ(v[0].x, 0.0f);
    EXPECT_FLOAT_EQ(v[0].y, 0.0f);
    // Direction 0 is along x: the outer point lies rx out.
    EXPECT_NEAR(v[13].x, 0.2f, 1e-6f);
    EXPECT_NEAR(v[13].y, 0.0f, 1e-6f);
    EXPECT_NEAR(v[1].x, 0.2f * GLESCircle::kInner, 1e-6f);
    // Every outer point on the ellipse of rx 0.2 and ry 0.2 x 1024 / 768.
    const float ry = 0.2f * 1024.0f / 768.0f;
    EXPECT_NEAR(ry, 0.2667f, 1e-4f);
    for (int32_t k = 0; k < GLESCircle::kSegments; ++k) {
        const GLESCircle::Vertex& outer = v[13 + 2 * k];
        const float ex = outer.x / 0.2f;
        const float ey = outer.y / ry;
        EXPECT_NEAR(ex * ex + ey * ey, 1.0f, 1e-3f) << k;
        // The fan's ring and the strip's inner ring are the same points.
        EXPECT_FLOAT_EQ(v[1 + k].x, v[12 + 2 * k].x) << k;
        EXPECT_FLOAT_EQ(v[1 + k].y, v[12 + 2 * k].y) << k;
    }
    // Both rings close, and the fan ends where it began.
    EXPECT_FLOAT_EQ(v[34].x, v[12].x);
    EXPECT_FLOAT_EQ(v[35].y, v[13].y);
    EXPECT_FLOAT_EQ(v[12].x, v[1].x);
    for (int32_t i = 0; i < GLESCircle::kVertices; ++i) {
        EXPECT_FLOAT_EQ(v[i].z, 0.9f);
    }
    // From the top left: a centre near the top right corner.
    circle.SetShape(1.0f, 0.0f, 0.1f);
    EXPECT_FLOAT_EQ(v[0].x, 1.0f);
    EXPECT_FLOAT_EQ(v[0].y, 1.0f);
    // Before the screen has a size the disc stays finite: round in device
    // units.
    ScreenSize = {1024, 0};
    circle.SetShape(0.5f, 0.5f, 0.1f);
    EXPECT_NEAR(v[15].y / v[15].x, v[14].y / v[14].x, 1e-5f);
    EXPECT_NEAR(v[17].x * v[17].x + v[17].y * v[17].y, 0.04f, 1e-5f);
}

TEST_F(GLESCircleTest, DrawShowsTheCentreAndRimColoursAndRestoresTheMatrices) {
    GLESCircle circle;
    circle.SetColours(0xFFFF0000u, 0xFF0000FFu);
    EXPECT_EQ(circle.Vertices()[12].colour[0], 255);
    EXPECT_EQ(circle.Vertices()[13].colour[2], 255);
    EXPECT_EQ(circle.Vertices()[13].colour[0], 0);
    EXPECT_EQ(circle.Vertices()[34].colour[0], 255);
    circle.SetShape(0.5f, 0.5f, 0.25f);

    for (const bool depthTest : {false, true}) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        circle.Draw(depthTest);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), depthTest ? GL_TRUE : GL_FALSE);
        uint8_t pixel[4];
        GLContext::ReadPixel(GLContext::kWidth / 2, GLContext::kHeight / 2, pixel);
        EXPECT_EQ(pixel[0], 255);
        EXPECT_EQ(pixel[2], 0);
        // Near the rim (radius 32 pixels) mostly blue; outside it nothing.
        GLContext::ReadPixel(GLContext::kWidth / 2 + 30, GLContext::kHeight / 2, pixel);
        EXPECT_GT(pixel[2], pixel[0]);
        GLContext::ReadPixel(GLContext::kWidth / 2 + 34, GLContext::kHeight / 2, pixel);
        EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0);
    }
    GLint depth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    EXPECT_EQ(GLStateCache::Get().MatrixMode(), static_cast<uint32_t>(GL_PROJECTION));
}

}  // namespace
