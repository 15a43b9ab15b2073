/*
 * Checks the shader that draws a shape's outline as lines in one colour. A small shape feeds a
 * single triangle to the shader's geometry visitor, Draw wraps it in one render item, and the
 * tests then read the GL state and the pixels near the triangle's lower edge. The fixture installs
 * a camera at z = 5 as the current one and puts the former camera back afterwards, since the
 * current camera is global.
 */
#include <GLES/gl.h>

#include "backend/gles/GLESSilouetteShader.h"
#include "backend/gles/GLStateCache.h"
#include "backend/gles/GLTest.h"
#include "object/Class.h"
#include "scene/Camera.h"
#include "scene/GeometryVisitor.h"
#include "scene/Shape.h"

namespace {

// A shape whose geometry is one triangle across the middle of the screen
// (or nothing), turned towards an eye on +z.
class TriangleShape : public Shape {
public:
    TriangleShape() : Shape(0) {}
    void Render(DrawRecord&) override {}
    void VisitGeometry(GeometryVisitor& visitor, const Matrix& world) override {
        static const float positions[9] = {-0.5f, -0.5f, 0.0f, 0.5f, -0.5f, 0.0f, 0.0f, 0.5f, 0.0f};
        static const uint16_t indices[3] = {0, 1, 2};
        if (!empty) {
            // The stride is 12 bytes, three floats per vertex, and the 1 counts triangles, not
            // indices.
            visitor.VisitTriangles(reinterpret_cast<const uint8_t*>(positions), 12, indices, 1, world);
        }
    }
    bool empty = false;
};

class GLESSilouetteShaderTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for
        // here. TearDown asks too, or it would replace the current camera with the unset
        // formerCamera.
        if (IsSkipped()) {
            return;
        }
        formerCamera = CurrentCamera();
        Ref<Camera> camera = new Camera();
        camera->current.eye = {0.0f, 0.0f, 5.0f};
        CurrentCamera() = camera;
    }
    void TearDown() override {
        if (!IsSkipped()) {
            CurrentCamera() = formerCamera;
        }
        GLTest::TearDown();
    }

    // Whether any pixel of the column through the screen's middle, on the
    // rows around the triangle's lower edge, shows the colour's red.
    static bool LowerEdgeShows(uint8_t red) {
        // Rows count from the top, so an edge at y = -0.5 in the range -1 to 1 lies three quarters
        // down. Three rows either way allow for where the line lands.
        for (int32_t y = GLContext::kHeight * 3 / 4 - 3; y <= GLContext::kHeight * 3 / 4 + 3; ++y) {
            uint8_t rgba[4];
            GLContext::ReadPixel(GLContext::kWidth / 2, y, rgba);
            if (rgba[0] == red) {
                return true;
            }
        }
        return false;
    }

    void Draw(GLESSilouetteShader& shader, TriangleShape& shape) {
        const Matrix matrix = IdentityMatrix;
        // The item refers to the matrix by address, so the local must live until Draw returns.
        RenderItem item = {&matrix, nullptr, -1, Shader::kPositions, &shape};
        shader.Draw(renderer, &item, 1, nullptr);
    }

    Ref<Camera> formerCamera;
    Renderer renderer;
};

TEST_F(GLESSilouetteShaderTest, DataNamingTheShaderMakesAnOpaqueWhiteGLShader) {
    const Ref<Object> made = Class::CreateByName(String::Wrap("SilouetteShader"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetClass(), GLESSilouetteShader::StaticClass());
    EXPECT_EQ(static_cast<GLESSilouetteShader*>(made.Get())->colour, 0xFFFFFFFFu);
}

TEST_F(GLESSilouetteShaderTest, TheOutlineIsDrawnInTheColourBlendingOnlyBelowFullAlpha) {
    TriangleShape shape;
    GLESSilouetteShader shader;
    for (const uint32_t alpha : {255u, 254u}) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Alpha is the top byte and red the next: 254 gives 0xFEFF0000.
        shader.colour = alpha << 24 | 0xFF0000u;
        Draw(shader, shape);
        EXPECT_EQ(glIsEnabled(GL_BLEND), alpha < 255 ? GL_TRUE : GL_FALSE) << alpha;
        GLint destination = 0;
        glGetIntegerv(GL_BLEND_DST, &destination);
        if (alpha < 255) {
            EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
        }
        GLboolean depthWrites = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_EQ(depthWrites, GL_FALSE);
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE) || glIsEnabled(GL_LIGHTING) || glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY) || glIsEnabled(GL_NORMAL_ARRAY));
        // Red at alpha 254 over black gives 255 * 254 / 255 = 254, so the exact match also shows
        // that blending took place.
        EXPECT_TRUE(LowerEdgeShows(alpha == 255 ? 255 : 254)) << alpha;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(GLESSilouetteShaderTest, AShapeWithoutTrianglesDrawsNoLines) {
    TriangleShape shape;
    GLESSilouetteShader shader;
    // This draw gives the shader an outline to hold on to. The clear then wipes its pixels, so
    // white found at the end could only come from the second draw.
    Draw(shader, shape);
    glClear(GL_COLOR_BUFFER_BIT);
    // The outline of the shape before is not drawn again.
    shape.empty = true;
    Draw(shader, shape);
    EXPECT_FALSE(LowerEdgeShows(255));
}

}  // namespace
