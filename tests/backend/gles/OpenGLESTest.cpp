/*
 * Checks the GL drawing layer by what it leaves behind: the tests call the system or the state
 * cache, then read pixels, matrices, flags or the current colour back from GL. The fixture runs
 * InitGL before each test, so the cache's call count starts from zero. The last tests look at the
 * log and at a font that can't be made.
 */
#include <GLES/gl.h>

#include <cstdlib>

#include "LogCapture.h"
#include "backend/gles/GLStateCache.h"
#include "backend/gles/GLTest.h"

namespace {

using OpenGLESTest = GLTest;

// A pixel is sampled at its centre, half a pixel inside the corner. In the 30 x 40 gradient that
// costs about 255 x (0.5/30 + 0.5/40) = 7 levels, well within 24.
void ExpectNear(const uint8_t pixel[4], int r, int g, int b) {
    const int tolerance = 24;
    EXPECT_LE(std::abs(pixel[0] - r), tolerance) << "red " << int(pixel[0]);
    EXPECT_LE(std::abs(pixel[1] - g), tolerance) << "green " << int(pixel[1]);
    EXPECT_LE(std::abs(pixel[2] - b), tolerance) << "blue " << int(pixel[2]);
}

void ExpectCurrentColour(float r, float g, float b, float a) {
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], r);
    EXPECT_FLOAT_EQ(colour[1], g);
    EXPECT_FLOAT_EQ(colour[2], b);
    EXPECT_FLOAT_EQ(colour[3], a);
}

// InitGL has already put GL and the record in this state, so the fourteen matching requests count
// no call.
TEST_F(OpenGLESTest, TheCacheCallsGLOnlyForAChangeFromTheInitialState) {
    GLStateCache& cache = GLStateCache::Get();
    cache.SetDepthTest(true);
    cache.SetCullFace(true);
    cache.SetShadeModel(GL_SMOOTH);
    cache.SetDepthWrites(true);
    cache.SetFrontFace(GL_CW);
    cache.SetLighting(false);
    cache.SetAlphaTest(false);
    cache.SetBlend(false);
    cache.SetTexturing(false);
    cache.SetColourMaterial(false);
    cache.SetVertexArray(false);
    cache.SetColourArray(false);
    cache.SetNormalArray(false);
    cache.SetTexCoordArray(false);
    EXPECT_EQ(cache.CallCount(), 0);

    cache.SetFrontFace(GL_CCW);
    EXPECT_EQ(cache.CallCount(), 1);
    GLint face = 0;
    glGetIntegerv(GL_FRONT_FACE, &face);
    EXPECT_EQ(face, GL_CCW);
    // The unset entries reach GL on their first request, then only on a
    // change of either member.
    cache.SetMatrixMode(GL_MODELVIEW);
    cache.SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    cache.SetAlphaFunc(GL_GREATER, 0.5f);
    // One call for the front face plus one for each of the three first requests.
    EXPECT_EQ(cache.CallCount(), 4);
    cache.SetMatrixMode(GL_MODELVIEW);
    cache.SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    cache.SetAlphaFunc(GL_GREATER, 0.25f);
    EXPECT_EQ(cache.CallCount(), 5);
}

// The raw calls go past the cache, whose record stays at the initial values. InitGL therefore has
// to set GL outright; comparing with the record would leave the depth mask off and the arrays on.
TEST_F(OpenGLESTest, SetUpAgainOnAContextThatDrewTheRecordAndGLAgree) {
    glDepthMask(GL_FALSE);
    glEnable(GL_ALPHA_TEST);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    OpenGLES::InitGL();
    GLboolean writes = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_EQ(writes, GL_TRUE);
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    // So a request for the recorded state rightly reaches GL not at all.
    GLStateCache::Get().SetDepthWrites(true);
    EXPECT_EQ(GLStateCache::Get().CallCount(), 0);
}

TEST_F(OpenGLESTest, FillGradientRectPutsEachColourAtItsCorner) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Words are RGBA with red in the top byte, in the order top left, top right, bottom left,
    // bottom right.
    const uint32_t colours[4] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFFFFFFu};
    system->FillGradientRect(10, 20, 30, 40, colours);
    uint8_t pixel[4];
    GLContext::ReadPixel(10, 20, pixel);
    ExpectNear(pixel, 255, 0, 0);
    // Starting at 10 and 30 wide, the last column is 39; 40 rows from 20 end at row 59.
    GLContext::ReadPixel(39, 20, pixel);
    ExpectNear(pixel, 0, 255, 0);
    GLContext::ReadPixel(10, 59, pixel);
    ExpectNear(pixel, 0, 0, 255);
    GLContext::ReadPixel(39, 59, pixel);
    ExpectNear(pixel, 255, 255, 255);
    // Nothing outside the rectangle.
    GLContext::ReadPixel(9, 19, pixel);
    ExpectNear(pixel, 0, 0, 0);
    GLContext::ReadPixel(40, 60, pixel);
    ExpectNear(pixel, 0, 0, 0);
}

// The same word is read two ways: as ARGB by DrawImage, giving red at alpha 128, and as RGBA by
// DrawLineStrip, giving red 128, green 255 and alpha 0. DrawLines takes RGBA and DrawArrow ARGB.
TEST_F(OpenGLESTest, ColourWordsReachGLInTheirOperationsByteOrder) {
    const float screen[4] = {0, 0, 8, 8};
    const float source[4] = {0, 0, 1, 1};
    system->DrawImage(nullptr, screen, source, 0x80FF0000u);
    ExpectCurrentColour(1.0f, 0.0f, 0.0f, 128.0f / 255.0f);

    const Vector points[2] = {{0, 0, 0}, {1, 1, 0}};
    system->DrawLineStrip(points, 2, 0x80FF0000u);
    ExpectCurrentColour(128.0f / 255.0f, 1.0f, 0.0f, 0.0f);
    system->DrawLines(points, 2, 0x11223344u, 1, 1.0f);
    ExpectCurrentColour(0x11 / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, 0x44 / 255.0f);
    system->DrawArrow(points[0], points[1], 0x44112233u, 0xFF000000u, 1, 1.0f, 0);
    ExpectCurrentColour(0x11 / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, 0x44 / 255.0f);
}

TEST_F(OpenGLESTest, DrawArrowBlendsOnlyWhenEitherColourIsTranslucent) {
    const Vector from = {10, 10, 0};
    const Vector to = {50, 50, 0};
    system->DrawArrow(from, to, 0xFFFF0000u, 0xFF00FF00u, 0, 2.0f, 2);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // 0xFE is the highest alpha below opaque, so one step is enough to turn blending on.
    system->DrawArrow(from, to, 0xFFFF0000u, 0xFE00FF00u, 0, 2.0f, 2);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    system->DrawArrow(from, to, 0x10FF0000u, 0xFF00FF00u, 0, 2.0f, 2);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(OpenGLESTest, ScreenSpaceLinesRestoreTheProjectionAndLeaveAnIdentityModelView) {
    Matrix view = IdentityMatrix;
    view(3, 0) = 5.0f;
    view(0, 0) = 2.0f;
    system->SetProjectionMatrix(view);
    Matrix model = IdentityMatrix;
    // Element (3, 1) is the y translation, at index 3 x 4 + 1 = 13 in the array GL returns.
    model(3, 1) = 7.0f;
    system->SetModelViewMatrix(model);

    // Space 1 draws with the current matrices and leaves them.
    const Vector points[2] = {{0, 0, 0}, {10, 10, 0}};
    system->DrawArrow(points[0], points[1], 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 1.0f, 0);
    GLfloat matrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    EXPECT_FLOAT_EQ(matrix[13], 7.0f);

    // Space 16 puts the old projection back but not the model view, so a caller must set that
    // again before drawing in its own space.
    system->DrawLines(points, 2, 0xFFFFFFFFu, 16, 1.0f);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    glGetFloatv(GL_PROJECTION_MATRIX, matrix);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(matrix[i], view.m[i]) << i;
    }
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(matrix[i], IdentityMatrix.m[i]) << i;
    }
}

TEST_F(OpenGLESTest, ClearDepthStencilRectScissorsInSurfaceRowsWithDepthWritesOn) {
    // glClear obeys the depth mask, so the clear has to turn writes on first; it leaves them on.
    GLStateCache::Get().SetDepthWrites(false);
    system->ClearDepthStencilRect(0, 0, GLContext::kWidth, GLContext::kHeight);
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], 0);
    EXPECT_EQ(box[2], GLContext::kWidth);
    EXPECT_EQ(box[3], GLContext::kHeight);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    GLboolean writes = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_TRUE(writes);

    // Rows count from the top on the screen and from the bottom in GL.
    system->ClearDepthStencilRect(10, 20, 30, 50);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 10);
    // The arguments are edges, not sizes: 30 - 10 = 20 wide and 50 - 20 = 30 high.
    EXPECT_EQ(box[1], GLContext::kHeight - 50);
    EXPECT_EQ(box[2], 20);
    EXPECT_EQ(box[3], 30);
}

TEST_F(OpenGLESTest, CheckErrorLogsThePendingErrorByName) {
    LogCapture log;
    OpenGLES::CheckError("after Blackberry::Draw");
    EXPECT_EQ(log.Count("OpenGL Error"), 0);
    // A negative width raises GL_INVALID_VALUE, 0x501 or 1281, without drawing anything.
    glLineWidth(-1.0f);
    OpenGLES::CheckError("after Blackberry::Draw");
    EXPECT_EQ(log.Count("**ERR** OpenGL Error GL_INVALID_VALUE(1281) after Blackberry::Draw"), 1);
    EXPECT_STREQ(OpenGLES::ErrorName(0x506), "UNKNOWN");
    EXPECT_STREQ(OpenGLES::ErrorName(0x505), "GL_OUT_OF_MEMORY");
}

TEST_F(OpenGLESTest, NoFontFileGivesNoFont) {
    EXPECT_FALSE(system->CreateFont(String::Wrap("Missing"), 0, 0));
}

}  // namespace
