/*
 * Draws a mesh of two squares and judges the result by pixels read back, GL's array state and the
 * captured log. Squares builds the mesh, Draw clears the screen and renders one item, and Lit and
 * Dark sample the two halves. The fixture sets identity matrices, so vertex positions are device
 * coordinates and each section covers a known half. The tests vary the sections, the vertex
 * elements or the indices, and check what is drawn, skipped or logged.
 */
#include <GLES/gl.h>

#include <cstring>

#include "LogCapture.h"
#include "../../geometry/MeshStoreTesting.h"
#include "backend/gles/GLESMesh.h"
#include "backend/gles/GLStateCache.h"
#include "backend/gles/GLTest.h"
#include "object/Class.h"

namespace {

// Two sections side by side in device coordinates, each a square of two
// triangles: section 0 the left half of the screen, section 1 the right.
// Vertices 0 to 3 are the left square, 4 to 7 the right.
class GLESMeshTest : public GLTest {
protected:
    // In each square the vertices run top left, top right, bottom left, bottom right, so the two
    // triangles share the diagonal from top right to bottom left.
    static constexpr uint16_t kLeft[6] = {0, 1, 2, 1, 3, 2};
    static constexpr uint16_t kRight[6] = {4, 5, 6, 5, 7, 6};

    void SetUp() override {
        GLTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so this one has to stop by
        // itself before it uses the system or GL.
        if (IsSkipped()) {
            return;
        }
        system->SetProjectionMatrix(IdentityMatrix);
        system->SetModelViewMatrix(IdentityMatrix);
        // Winding is the shaders' business; these squares show from both sides.
        GLStateCache::Get().SetCullFace(false);
    }

    // The two squares, with further vertex elements as the format asks and
    // the sections' indices as given (6 each).
    static Ref<GLESMesh> Squares(uint32_t format, const uint16_t* left = kLeft, const uint16_t* right = kRight) {
        // The format and vertex count come first, as they decide where the elements lie. Positions
        // and indices are then written in place and committed. Further elements are left for the
        // test to fill.
        Ref<GLESMesh> mesh = new GLESMesh();
        mesh->SetVertexFormat(Format::kPosition | format, 8);
        mesh->AddSection(PrimitiveType::kTriIndex16, 2);
        mesh->AddSection(PrimitiveType::kTriIndex16, 2);
        int32_t stride = 0;
        uint8_t* at = mesh->EditElement(Format::kPositionElement, stride);
        // The square picks the row and the vertex's parity the edge: vertex 6 takes xs[1][0] = 0
        // with y = -1, the bottom left of the right square.
        const float xs[2][2] = {{-1.0f, 0.0f}, {0.0f, 1.0f}};
        for (int32_t v = 0; v < 8; ++v) {
            const float* x = xs[v / 4];
            const Vector p = {x[v % 2], v % 4 < 2 ? 1.0f : -1.0f, 0.0f};
            std::memcpy(at + v * stride, &p, sizeof p);
        }
        uint16_t* indices = mesh->EditIndexData(Format::kIndex16);
        // The size is taken from the array constant, 12 bytes; the parameter is a pointer and
        // would give the size of that instead.
        std::memcpy(indices, left, sizeof kLeft);
        // Section 1 reads its indices right after the 6 of section 0.
        std::memcpy(indices + 6, right, sizeof kRight);
        mesh->CommitIndices(Format::kIndex16);
        mesh->CommitVertexData(Format::kPosition, false);
        return mesh;
    }

    // Part -1 stands for all sections. The components are what the item asks for, which need not
    // match what the mesh holds.
    static void Draw(GLESMesh& mesh, int32_t part, uint32_t components = Format::kPosition) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        RenderItem item = {&IdentityMatrix, nullptr, part, components, &mesh};
        mesh.Render(item);
    }

    // Whether both triangles of a half are lit (one near each outer corner).
    static bool Lit(bool right) {
        // On the 128 x 96 screen the left half is sampled at (4, 4) and (59, 91), the right at
        // (68, 4) and (123, 91). Either triangle missing leaves one of the pair black.
        const int32_t x0 = right ? GLContext::kWidth / 2 + 4 : 4;
        const int32_t x1 = right ? GLContext::kWidth - 5 : GLContext::kWidth / 2 - 5;
        uint8_t a[4];
        uint8_t b[4];
        GLContext::ReadPixel(x0, 4, a);
        GLContext::ReadPixel(x1, GLContext::kHeight - 5, b);
        return a[0] == 255 && b[0] == 255;
    }
    // Samples the middle of the half, (32, 48) or (96, 48). Alpha stays out of the sum because the
    // clear sets it to 1.
    static bool Dark(bool right) {
        uint8_t a[4];
        GLContext::ReadPixel(right ? GLContext::kWidth * 3 / 4 : GLContext::kWidth / 4, GLContext::kHeight / 2, a);
        return a[0] + a[1] + a[2] == 0;
    }
};

TEST_F(GLESMeshTest, DataNamingMeshMakesTheGLMeshAndItsCopiesStayGL) {
    const Ref<Object> made = Class::CreateByName(String::Wrap("Mesh"));
    ASSERT_TRUE(made);
    ASSERT_EQ(made->GetClass(), GLESMesh::StaticClass());
    // A copy is a GL mesh too, sharing the vertex data.
    const Ref<GLESMesh> mesh = Squares(0);
    // Copies through the function registered with the class, which has to make the GL type and not
    // a plain mesh.
    const Ref<Object> copy = GLESMesh::StaticClass()->GetCopy()(mesh.Get());
    ASSERT_EQ(copy->GetClass(), GLESMesh::StaticClass());
    EXPECT_EQ(static_cast<GLESMesh*>(copy.Get())->VertexBuffer(), mesh->VertexBuffer());
    Draw(*static_cast<GLESMesh*>(copy.Get()), -1);
    EXPECT_TRUE(Lit(false));
    EXPECT_TRUE(Lit(true));
}

// Lit looks at both triangles, so a draw that took too few indices, say 3 for a section, would
// fail here.
TEST_F(GLESMeshTest, TheItemsPartDrawsOneSectionOrAll) {
    const Ref<GLESMesh> mesh = Squares(0);
    // Two triangles each: six indices cover a whole square.
    Draw(*mesh, -1);
    EXPECT_TRUE(Lit(false));
    EXPECT_TRUE(Lit(true));
    Draw(*mesh, 0);
    EXPECT_TRUE(Lit(false));
    EXPECT_TRUE(Dark(true));
    Draw(*mesh, 1);
    EXPECT_TRUE(Dark(false));
    EXPECT_TRUE(Lit(true));
    // A part the mesh lacks draws nothing.
    LogCapture log;
    Draw(*mesh, 2);
    EXPECT_TRUE(Dark(false));
    EXPECT_TRUE(Dark(true));
    EXPECT_TRUE(log.Reported().empty());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLESMeshTest, CommittedColoursBecomeGLBytesBesideTheirFloats) {
    // The format bits the mesh gets, the element that holds the drawn colour, the number of floats
    // in it, the colour written and the bytes expected. Bytes round to nearest: 0.5 x 255 = 127.5
    // gives 128, and 0.25 x 255 = 63.75 gives 64. Without an alpha channel the fourth byte is 255.
    struct Case {
        uint32_t format;
        int32_t element;
        int32_t channels;
        float colour[4];
        uint8_t bytes[4];
    };
    const Case cases[] = {
        {Format::kRGB0, 5, 3, {1.0f, 0.5f, 0.0f, 0.0f}, {255, 128, 0, 255}},
        // Outside 0 to 1 clamps; RGBA0 keeps its alpha.
        {Format::kRGBA0, 6, 4, {0.25f, 1.5f, -2.0f, 0.5f}, {64, 255, 0, 128}},
        // Both held: RGB0 is the one drawn and converted.
        {Format::kRGB0 | Format::kRGBA0, 5, 3, {0.0f, 0.2f, 1.0f, 0.0f}, {0, 51, 255, 255}},
    };
    for (const Case& c : cases) {
        // Normals are held but never asked for by the draws below, so their array has to stay off.
        const Ref<GLESMesh> mesh = Squares(c.format | Format::kNormal);
        int32_t stride = 0;
        uint8_t* at = mesh->EditElement(c.element, stride);
        ASSERT_TRUE(at);
        for (int32_t v = 0; v < 8; ++v) {
            // All vertices get the same colour, so the pixel read later does not depend on
            // interpolation.
            std::memcpy(at + v * stride, c.colour, sizeof(float) * c.channels);
        }
        mesh->CommitVertexData(c.format, false);
        // A later commit of other elements leaves the bytes alone, and a
        // second commit of the colours makes the same bytes again.
        mesh->CommitVertexData(Format::kPosition, false);
        mesh->CommitVertexData(c.format, false);
        ASSERT_EQ(mesh->ColourElement(), c.element);
        ASSERT_EQ(mesh->ColourBytes().Count(), 8 * 4);
        // The floats must come through the conversion unchanged, even the 1.5 and -2 that clamp as
        // bytes.
        const uint8_t* floats = mesh->VertexBuffer()->Element(c.element);
        for (int32_t v = 0; v < 8; ++v) {
            EXPECT_EQ(std::memcmp(mesh->ColourBytes().Data() + 4 * v, c.bytes, 4), 0) << c.format << " vertex " << v;
            EXPECT_EQ(std::memcmp(floats + v * stride, c.colour, sizeof(float) * c.channels), 0) << c.format;
        }
        Draw(*mesh, 0, Format::kPosition | c.format);
        uint8_t pixel[4];
        GLContext::ReadPixel(10, 10, pixel);
        EXPECT_EQ(pixel[0], c.bytes[0]) << c.format;
        EXPECT_EQ(pixel[1], c.bytes[1]) << c.format;
        EXPECT_EQ(pixel[2], c.bytes[2]) << c.format;
        EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
        // Not asked for by the item: the current colour (white) draws.
        Draw(*mesh, 0, Format::kPosition);
        EXPECT_TRUE(Lit(false));
        EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
        EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    }
    EXPECT_EQ(GLESMesh::ColourByte(0.5f), 128);
    // Zero divided by zero is NaN, which has to become 0.
    EXPECT_EQ(GLESMesh::ColourByte(0.0f / 0.0f), 0);
}

TEST_F(GLESMeshTest, AColouredMeshIsWrittenAsItWasReadAfterItIsDrawn) {
    // The index of the element, as EditElement wants it, not the format bit of the same name.
    constexpr int32_t kRGB0 = 5;
    for (const FileForm form : {FileForm::kCog, FileForm::kJug}) {
        const Ref<GLESMesh> mesh = Squares(Format::kRGB0);
        int32_t stride = 0;
        uint8_t* at = mesh->EditElement(kRGB0, stride);
        ASSERT_TRUE(at);
        for (int32_t v = 0; v < 8; ++v) {
            // Out of range too: GL's bytes clamp, the floats do not.
            const float rgb[3] = {0.1f * v, 0.5f, 1.5f};
            std::memcpy(at + v * stride, rgb, sizeof rgb);
        }
        mesh->CommitVertexData(Format::kRGB0, false);
        Draw(*mesh, -1, Format::kPosition | Format::kRGB0);
        // Written after the draw, so any change that drawing made to the floats would show in the
        // file.
        const std::string first = WriteObjects(form, {mesh.Get()});
        const Array<Ref<Object>> read = ReadObjects(form, first);
        ASSERT_FALSE(read.IsEmpty()) << FormName(form);
        GLESMesh* back = ObjectCast<GLESMesh>(read[0].Get());
        ASSERT_TRUE(back) << FormName(form);
        Draw(*back, -1, Format::kPosition | Format::kRGB0);
        EXPECT_TRUE(WriteObjects(form, {back}) == first) << FormName(form);
        const uint8_t* floats = back->GetElement(kRGB0, stride);
        ASSERT_TRUE(floats);
        float rgb[3];
        // Vertex 7 has a red of 0.1 x 7 = 0.7, and a blue of 1.5 that must not have been clamped
        // on the way.
        std::memcpy(rgb, floats + 7 * stride, sizeof rgb);
        EXPECT_EQ(rgb[0], 0.7f) << FormName(form);
        EXPECT_EQ(rgb[2], 1.5f) << FormName(form);
        uint8_t pixel[4];
        GLContext::ReadPixel(GLContext::kWidth - 5, 4, pixel);
        // Green and blue are the same at all vertices, so their bytes, 128 and 255, hold anywhere
        // in the square. Red varies from vertex to vertex and is left out.
        EXPECT_EQ(pixel[1], 128) << FormName(form);
        EXPECT_EQ(pixel[2], 255) << FormName(form);
    }
}

TEST_F(GLESMeshTest, TheItemsComponentsChooseTheArrays) {
    const Ref<GLESMesh> mesh = Squares(Format::kNormal | Format::kUV0);
    Draw(*mesh, -1, Format::kPosition | Format::kNormal | Format::kUV0);
    EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    void* pointer = nullptr;
    glGetPointerv(GL_NORMAL_ARRAY_POINTER, &pointer);
    // GL is given the address of the element inside the vertex buffer itself, not of a copy.
    EXPECT_EQ(pointer, mesh->VertexBuffer()->Element(Format::kNormalElement));
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, mesh->VertexBuffer()->Element(Format::kUV0Element));
    // Asked for but not held: off.
    const Ref<GLESMesh> bare = Squares(0);
    Draw(*bare, -1, Format::kPosition | Format::kNormal | Format::kUV0 | Format::kRGB0);
    // The draw before left the normal and texture arrays on, so this one has to turn them off and
    // not merely leave them alone.
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_TRUE(Lit(true));
}

TEST_F(GLESMeshTest, OtherPrimitiveTypesAreLoggedEachTimeAndSkipped) {
    const Ref<GLESMesh> mesh = Squares(0);
    // A third section of another type after the two squares, which still have to be drawn.
    mesh->AddSection(PrimitiveType::kTriStrips16, 2);
    LogCapture log;
    for (int32_t frame = 0; frame < 2; ++frame) {
        Draw(*mesh, -1);
        EXPECT_TRUE(Lit(false));
        EXPECT_TRUE(Lit(true));
    }
    EXPECT_EQ(log.Count("**ERR** GLESMesh::Render unable to handle Primitive Type 3"), 2);
    // No further lines: the strip section is reported for its type and not also for its
    // uncommitted indices.
    EXPECT_EQ(log.Reported().size(), 2u);
}

TEST_F(GLESMeshTest, SectionsWhoseIndicesLeadOutsideAreSkippedWithOneLine) {
    static constexpr uint16_t kPastVertices[6] = {4, 5, 6, 5, 8, 6};
    // A null spoil means the mesh is built with the bad indices from the start; otherwise spoil
    // damages a good mesh. The left square is drawn in all cases, and rightDrawn tells whether the
    // right one is too.
    struct Case {
        const char* name;
        void (*spoil)(GLESMesh& mesh);
        const char* line;
        bool rightDrawn;
    };
    const Case cases[] = {
        // Vertex 8 of 8: found when the indices are committed.
        {"past the vertices", nullptr, "skipping a section whose indices reach vertex 8 of 8", false},
        // Fewer vertices than the committed indices reach.
        {"vertices dropped",
         [](GLESMesh& mesh) { mesh.SetVertexFormat(mesh.VertexFormat(), 6); },
         "skipping a section whose indices reach vertex 7 of 6", false},
        // A third section beyond the index data.
        {"past the index data",
         [](GLESMesh& mesh) {
             // The new section would need indices 12 to 17, while the data ends after the 12 of
             // the two squares. Those two stay drawable.
             mesh.AddSection(PrimitiveType::kTriIndex16, 2);
             mesh.CommitIndices(Format::kIndex16);
         },
         "a section lies past the index data", true},
        // A third section that never went through an index commit.
        {"uncommitted", [](GLESMesh& mesh) { mesh.AddSection(PrimitiveType::kTriIndex16, 1); },
         "skipping a section whose indices were never committed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const Ref<GLESMesh> mesh = c.spoil ? Squares(0) : Squares(0, kLeft, kPastVertices);
        if (c.spoil) {
            c.spoil(*mesh);
        }
        // Three frames but one line: the fault is reported at the first draw and the section is
        // then skipped in silence.
        for (int32_t frame = 0; frame < 3; ++frame) {
            Draw(*mesh, -1);
            EXPECT_TRUE(Lit(false));
            EXPECT_EQ(Lit(true), c.rightDrawn);
            EXPECT_EQ(Dark(true), !c.rightDrawn);
        }
        EXPECT_EQ(log.Count(c.line), 1);
        EXPECT_EQ(log.Count("**ERR** "), 1);
        EXPECT_EQ(log.Reported().size(), 1u);
    }
}

TEST_F(GLESMeshTest, MendedIndicesDrawAgainAfterTheirCommit) {
    // Index 9 stands where the right square would use 7, beyond the 8 vertices the mesh starts
    // with.
    static constexpr uint16_t kPastVertices[6] = {4, 5, 6, 5, 9, 6};
    const Ref<GLESMesh> mesh = Squares(0, kLeft, kPastVertices);
    Draw(*mesh, 1);
    EXPECT_TRUE(Dark(true));
    // The committed range only widens: more vertices make the indices good.
    mesh->SetVertexFormat(mesh->VertexFormat(), 10);
    int32_t stride = 0;
    uint8_t* at = mesh->EditElement(Format::kPositionElement, stride);
    // Vertex 9 takes the position of vertex 7, the bottom right corner, which completes the second
    // triangle. Vertex 8 is used by no index and needs no value.
    std::memcpy(at + 9 * stride, at + 7 * stride, sizeof(Vector));
    mesh->CommitVertexData(Format::kPosition, false);
    Draw(*mesh, 1);
    EXPECT_TRUE(Lit(true));
}

}  // namespace
