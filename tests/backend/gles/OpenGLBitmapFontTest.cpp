#include <GLES/gl.h>

#include <functional>
#include <vector>

#include "backend/gles/GLStateCache.h"
#include "backend/gles/GLTest.h"
#include "backend/gles/OpenGLBitmapFont.h"
#include "core/Matrix.h"
#include "render/Texture.h"

namespace {

// A texture whose GL image the test uploads itself: 2 x 2 opaque green, so a
// glyph drawn in white shows green and one drawn without it shows white.
class GreenTexture : public Texture {
public:
    GreenTexture() {
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        const uint8_t pixels[16] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    ~GreenTexture() override { glDeleteTextures(1, &name); }
    uint32_t Handle(const PropertyInfo*) override { return name; }

private:
    GLuint name = 0;
};

// Records the glyph count and the first corner of every glyph of each batch
// before drawing it.
class RecordingFont : public OpenGLBitmapFont {
public:
    struct Corner {
        float x;
        float y;
    };

    RecordingFont() : OpenGLBitmapFont(String::Wrap("Test"), static_cast<ByteBuffer*>(nullptr)) {}

    std::vector<int32_t> batches;
    std::vector<Corner> corners;

protected:
    void DrawBatch(int32_t count) override {
        batches.push_back(count);
        for (int32_t k = 0; k < count; ++k) {
            const float* vertex = BatchVertices() + 16 * k;
            corners.push_back({vertex[0], vertex[1]});
        }
        OpenGLBitmapFont::DrawBatch(count);
    }
};

constexpr int32_t kAdvance = 6;
// Kerning of B after A, and of A and B at the start of a line.
constexpr int32_t kKernBAfterA = 3;
constexpr int32_t kKernAAtStart = 1;
constexpr int32_t kKernBAtStart = 2;
// (int)(0.5 + 13 x 1.15) = 15; truncating without the half would give 14.
constexpr int32_t kLineHeight = 13;
constexpr int32_t kLineStep = 15;

int32_t Index(char c) {
    return c - Font::kFirst;
}

class OpenGLBitmapFontTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        font = new RecordingFont();
        font->texture = new GreenTexture();
        font->lineHeight = kLineHeight;
        // Every glyph a 2 x 3 pixel quad over the whole texture.
        for (Font::Glyph& glyph : font->glyphs) {
            glyph.advance = kAdvance;
            glyph.right = 2.0f;
            glyph.bottom = 3.0f;
            glyph.textureRight = 1.0f;
            glyph.textureBottom = 1.0f;
        }
        const int32_t lineStart = Font::kGlyphs - 1;
        font->glyphs[Index('B')].kerning[Index('A')] = kKernBAfterA;
        font->glyphs[Index('A')].kerning[lineStart] = kKernAAtStart;
        font->glyphs[Index('B')].kerning[lineStart] = kKernBAtStart;
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override {
        font = nullptr;
        GLTest::TearDown();
    }

    // The x of every run of lit pixels in the row.
    static std::vector<int32_t> LitRuns(int32_t y) {
        std::vector<int32_t> runs;
        bool lit = false;
        for (int32_t x = 0; x < GLContext::kWidth; ++x) {
            uint8_t pixel[4];
            GLContext::ReadPixel(x, y, pixel);
            const bool now = pixel[0] > 128 || pixel[1] > 128 || pixel[2] > 128;
            if (now && !lit) {
                runs.push_back(x);
            }
            lit = now;
        }
        return runs;
    }

    static GLint ProjectionDepth() {
        GLint depth = 0;
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
        return depth;
    }

    Ref<RecordingFont> font;
};

TEST_F(OpenGLBitmapFontTest, LongTextsDrawInBatchesOfAHundredGlyphs) {
    const std::string text(250, 'C');
    font->DrawString(String::Wrap(text.c_str()), 0, 0, 0xFFFFFFFFu);
    EXPECT_EQ(font->batches, (std::vector<int32_t>{100, 100, 50}));
    // Each batch draws from the start of the buffer: the 101st glyph is the
    // first of the second batch, placed where the 100th left the pen.
    ASSERT_EQ(font->corners.size(), 250u);
    EXPECT_FLOAT_EQ(font->corners[100].x, 100.0f * kAdvance);
    EXPECT_FALSE(font->Started());
    EXPECT_EQ(ProjectionDepth(), 1);
}

TEST_F(OpenGLBitmapFontTest, GlyphsFollowAdvanceKerningAndLineBreaks) {
    const int32_t top = 20;
    const int32_t row = top + 1;
    struct Case {
        const char* text;
        std::vector<int32_t> firstLine;
        std::vector<int32_t> secondLine;
    };
    const int32_t b = 10 + kKernAAtStart + kAdvance + kKernBAfterA;
    const Case cases[] = {
        {"AB", {10 + kKernAAtStart, b}, {}},
        // A newline has no glyph: the text goes on, still kerned after A.
        {"A\nB", {10 + kKernAAtStart, b}, {}},
        // A line break starts again at x, kerned as a line's first glyph.
        {"A\x81" "B", {10 + kKernAAtStart}, {10 + kKernBAtStart}},
    };
    for (const Case& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        font->DrawString(String::Wrap(c.text), 10, top, 0xFFFFFFFFu);
        EXPECT_EQ(LitRuns(row), c.firstLine) << c.text;
        EXPECT_EQ(LitRuns(row + kLineStep), c.secondLine) << c.text;
        // Nothing lit a row above the text or below its quads.
        EXPECT_TRUE(LitRuns(top - 1).empty()) << c.text;
        EXPECT_TRUE(LitRuns(top + 3).empty()) << c.text;
    }
    // The glyphs show the font's texture tinted by the colour.
    uint8_t pixel[4];
    GLContext::ReadPixel(10 + kKernAAtStart, row, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 0);
}

TEST_F(OpenGLBitmapFontTest, TextLinesTakeTheirOffsetsAndJumps) {
    const int32_t offsets[] = {0, 0, 20, 0, 100, 50};
    font->DrawTextLines("B\nB\x81" "B", 7, 5, 0xFFFFFFFFu, offsets, 6);
    ASSERT_EQ(font->corners.size(), 3u);
    // Every line's first glyph has the kerning of a line start.
    const float x = 7.0f + kKernBAtStart;
    EXPECT_FLOAT_EQ(font->corners[0].x, x);
    EXPECT_FLOAT_EQ(font->corners[0].y, 5.0f);
    EXPECT_FLOAT_EQ(font->corners[1].x, x + 20.0f);
    EXPECT_FLOAT_EQ(font->corners[1].y, 5.0f + kLineStep);
    EXPECT_FLOAT_EQ(font->corners[2].x, x + 50.0f);
    EXPECT_FLOAT_EQ(font->corners[2].y, 105.0f);
    // One batch for the whole text.
    EXPECT_EQ(font->batches, (std::vector<int32_t>{3}));
    EXPECT_EQ(ProjectionDepth(), 1);
}

TEST_F(OpenGLBitmapFontTest, QueuedTextsSetTheStateUpOnceUntilFlush) {
    GLStateCache& cache = GLStateCache::Get();
    font->QueueText("A", 10, 10, 0xFFFFFFFFu);
    EXPECT_TRUE(font->Started());
    EXPECT_EQ(ProjectionDepth(), 2);
    const int64_t calls = cache.CallCount();
    font->QueueText("A", 30, 10, 0xFFFFFFFFu);
    EXPECT_EQ(cache.CallCount(), calls);
    EXPECT_EQ(ProjectionDepth(), 2);

    // Other drawing in the run binds no texture and points the arrays
    // elsewhere; the next batch still draws the font's glyphs.
    const float screen[4] = {100, 80, 104, 84};
    const float source[4] = {0, 0, 1, 1};
    system->DrawImage(nullptr, screen, source, 0xFFFF0000u);
    font->QueueText("A", 50, 10, 0xFFFFFFFFu);
    font->Flush();
    EXPECT_FALSE(font->Started());
    EXPECT_EQ(ProjectionDepth(), 1);
    font->Flush();
    EXPECT_EQ(ProjectionDepth(), 1);

    const int32_t a = kKernAAtStart;
    EXPECT_EQ(LitRuns(11), (std::vector<int32_t>{10 + a, 30 + a, 50 + a}));
    uint8_t pixel[4];
    GLContext::ReadPixel(50 + a, 11, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
}

TEST_F(OpenGLBitmapFontTest, ATransformedTextCarriesEveryCornerThroughTheTransform) {
    // Twice as wide, moved to (30, 40).
    const Matrix3 transform = {{2, 0, 0, 0, 1, 0, 30, 40, 1}};
    font->QueueTextTransformed("CC", transform, 0xFFFFFFFFu);
    font->Flush();
    ASSERT_EQ(font->corners.size(), 2u);
    EXPECT_FLOAT_EQ(font->corners[0].x, 30.0f);
    EXPECT_FLOAT_EQ(font->corners[0].y, 40.0f);
    EXPECT_FLOAT_EQ(font->corners[1].x, 30.0f + 2.0f * kAdvance);
    const float* far = OpenGLBitmapFont::BatchVertices() + 16 + 8;
    EXPECT_FLOAT_EQ(far[0], 30.0f + 2.0f * (kAdvance + 2));
    EXPECT_FLOAT_EQ(far[1], 43.0f);
    EXPECT_EQ(LitRuns(41), (std::vector<int32_t>{30, 30 + 2 * kAdvance}));
}

TEST_F(OpenGLBitmapFontTest, ANullTextChangesNoState) {
    const int32_t offsets[] = {0, 0};
    const Matrix3 transform = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const std::function<void()> calls[] = {
        [&] { font->DrawString(String(), 1, 1, 0xFF102030u); },
        [&] { font->DrawTextLines(nullptr, 1, 1, 0xFF102030u, offsets, 2); },
        [&] { font->QueueText(nullptr, 1, 1, 0xFF102030u); },
        [&] { font->QueueTextTransformed(nullptr, transform, 0xFF102030u); },
        [&] { font->DrawText(nullptr, 1, 1, 0xFF102030u); },
    };
    GLStateCache& cache = GLStateCache::Get();
    glColor4f(1, 1, 1, 1);
    for (const auto& call : calls) {
        const int64_t before = cache.CallCount();
        call();
        EXPECT_EQ(cache.CallCount(), before);
        GLfloat colour[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_FLOAT_EQ(colour[0], 1.0f);
        EXPECT_FALSE(font->Started());
        EXPECT_EQ(ProjectionDepth(), 1);
    }
    EXPECT_TRUE(font->batches.empty());
}

}  // namespace

// The platform's System names the System, not the GL layer, as its class.
class PlatformLikeSystem : public GLTestSystem {
public:
    Class* GetClass() const override { return System::StaticClass(); }
};

TEST_F(OpenGLBitmapFontTest, GlyphsDrawUnderASystemThatHidesTheGLLayerInTheRegistry) {
    system = new PlatformLikeSystem();
    ASSERT_EQ(CurrentSystem().Get(), system.Get());
    system->SetScreenSize(GLContext::kWidth, GLContext::kHeight, Angle(0));
    font->DrawString(String::Wrap("A"), 10, 20, 0xFFFFFFFFu);
    EXPECT_EQ(font->batches, (std::vector<int32_t>{1}));
    EXPECT_EQ(LitRuns(21), (std::vector<int32_t>{10 + kKernAAtStart}));
}
