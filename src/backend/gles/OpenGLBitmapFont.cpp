#include "backend/gles/OpenGLBitmapFont.h"

#include <GLES/gl.h>

#include "backend/gles/GLColour.h"
#include "backend/gles/GLStateCache.h"
#include "backend/gles/OpenGLES.h"
#include "core/Matrix.h"
#include "runtime/System.h"

namespace {

constexpr int32_t kFloatsPerVertex = 4;
constexpr int32_t kVertexBytes = kFloatsPerVertex * static_cast<int32_t>(sizeof(float));
// The glyph before the first of a line counts as the last printable one.
constexpr int32_t kLineStartGlyph = Font::kGlyphs - 1;

// One batch of glyph quads and the indices of its triangles, which never
// change: the quad in place k is 4k, 4k + 1, 4k + 2 and 4k, 4k + 2, 4k + 3.
struct ScratchBuffer {
    float vertices[OpenGLBitmapFont::kBatch * 4 * kFloatsPerVertex] = {};
    uint16_t indices[OpenGLBitmapFont::kBatch * 6] = {};

    ScratchBuffer() {
        for (int32_t k = 0; k < OpenGLBitmapFont::kBatch; ++k) {
            const uint16_t first = static_cast<uint16_t>(4 * k);
            uint16_t* quad = indices + 6 * k;
            quad[0] = first;
            quad[1] = static_cast<uint16_t>(first + 1);
            quad[2] = static_cast<uint16_t>(first + 2);
            quad[3] = first;
            quad[4] = static_cast<uint16_t>(first + 2);
            quad[5] = static_cast<uint16_t>(first + 3);
        }
    }
};

ScratchBuffer& Scratch() {
    static ScratchBuffer scratch;
    return scratch;
}

// The language's cast, not the registry's: the platform's System names the
// System as its parent class there, hiding the GL layer between them.
OpenGLES* Screen() {
    return dynamic_cast<OpenGLES*>(CurrentSystem().Get());
}

}  // namespace

// Places the glyphs of one call: pen and line top in whole pixels, the
// glyph before for kerning, and the batch filled so far, drawn whenever it is
// full and at the end.
class OpenGLBitmapFont::Layout {
public:
    Layout(OpenGLBitmapFont& font_, int32_t x, int32_t y, const Matrix3* transform_ = nullptr)
        : font(font_), transform(transform_), pen(x), line(y) {}

    void StartLine(int32_t x, int32_t y) {
        pen = x;
        line = y;
        previous = kLineStartGlyph;
    }

    // Lays out a character: a glyph when it has one, a new line at startX
    // for kNewLine, nothing otherwise.
    void Put(char c, int32_t startX) {
        if (c == Font::kNewLine) {
            StartLine(startX, line + font.LineStep());
            return;
        }
        const Font::Glyph* glyph = font.GlyphOf(c);
        if (!glyph) {
            return;
        }
        pen += glyph->kerning[previous];
        const float x = static_cast<float>(pen);
        const float y = static_cast<float>(line);
        float* vertex = Scratch().vertices + places * 4 * kFloatsPerVertex;
        Vertex(vertex, x + glyph->left, y + glyph->top, glyph->textureLeft, glyph->textureTop);
        Vertex(vertex + 4, x + glyph->right, y + glyph->top, glyph->textureRight, glyph->textureTop);
        Vertex(vertex + 8, x + glyph->right, y + glyph->bottom, glyph->textureRight, glyph->textureBottom);
        Vertex(vertex + 12, x + glyph->left, y + glyph->bottom, glyph->textureLeft, glyph->textureBottom);
        if (++places == kBatch) {
            font.DrawBatch(places);
            places = 0;
        }
        pen += glyph->advance;
        previous = static_cast<unsigned char>(c) - Font::kFirst;
    }

    void Finish() {
        if (places > 0) {
            font.DrawBatch(places);
            places = 0;
        }
    }

private:
    void Vertex(float* out, float px, float py, float s, float t) const {
        if (transform) {
            const float* m = transform->m;
            out[0] = px * m[0] + py * m[3] + m[6];
            out[1] = px * m[1] + py * m[4] + m[7];
        } else {
            out[0] = px;
            out[1] = py;
        }
        out[2] = s;
        out[3] = t;
    }

    OpenGLBitmapFont& font;
    const Matrix3* transform;
    int32_t pen;
    int32_t line;
    int32_t previous = kLineStartGlyph;
    int32_t places = 0;
};

const float* OpenGLBitmapFont::BatchVertices() {
    return Scratch().vertices;
}

void OpenGLBitmapFont::DrawBatch(int32_t count) {
    OpenGLES* screen = Screen();
    if (!screen || count <= 0) {
        return;
    }
    // Stated in full before every batch: the cache passes on only what other
    // drawing since the last batch changed.
    GLStateCache& cache = GLStateCache::Get();
    cache.SetLighting(false);
    cache.SetDepthTest(false);
    cache.SetCullFace(false);
    cache.SetBlend(true);
    cache.SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (!started) {
        started = true;
        screen->PushScreenProjection();
    }
    const GLuint name = texture ? texture->Handle(nullptr) : 0;
    cache.SetTexturing(true);
    glBindTexture(GL_TEXTURE_2D, name);
    cache.SetNormalArray(false);
    cache.SetTexCoordArray(true);
    cache.SetColourArray(false);
    cache.SetVertexArray(true);
    ScratchBuffer& scratch = Scratch();
    glVertexPointer(2, GL_FLOAT, kVertexBytes, scratch.vertices);
    glTexCoordPointer(2, GL_FLOAT, kVertexBytes, scratch.vertices + 2);
    glDrawElements(GL_TRIANGLES, 6 * count, GL_UNSIGNED_SHORT, scratch.indices);
}

void OpenGLBitmapFont::Restore() {
    if (!started) {
        return;
    }
    started = false;
    if (OpenGLES* screen = Screen()) {
        screen->PopScreenProjection();
    }
}

void OpenGLBitmapFont::DrawString(const String& text, int32_t x, int32_t y, uint32_t colour) {
    const char* characters = text.Text();
    if (!characters) {
        return;
    }
    SetGLColourArgb(colour);
    Layout layout(*this, x, y);
    const int32_t length = text.Length();
    for (int32_t i = 0; i < length; ++i) {
        layout.Put(characters[i], x);
    }
    layout.Finish();
    Restore();
}

void OpenGLBitmapFont::DrawTextLines(const char* text, int32_t x, int32_t y, uint32_t colour,
                                     const int32_t* offsets, int32_t offsetCount) {
    if (!text) {
        return;
    }
    SetGLColourArgb(colour);
    TextLines lines(*this, text, x, y, offsets, offsetCount);
    Layout layout(*this, x, y);
    while (lines.Next()) {
        layout.StartLine(lines.X(), lines.Y());
        for (int32_t i = 0; i < lines.Length(); ++i) {
            layout.Put(lines.Text()[i], lines.X());
        }
    }
    layout.Finish();
    Restore();
}

void OpenGLBitmapFont::QueueText(const char* text, int32_t x, int32_t y, uint32_t colour) {
    if (!text) {
        return;
    }
    SetGLColourArgb(colour);
    Layout layout(*this, x, y);
    for (const char* c = text; *c; ++c) {
        layout.Put(*c, x);
    }
    layout.Finish();
}

void OpenGLBitmapFont::QueueTextTransformed(const char* text, const Matrix3& transform, uint32_t colour) {
    if (!text) {
        return;
    }
    SetGLColourArgb(colour);
    Layout layout(*this, 0, 0, &transform);
    for (const char* c = text; *c; ++c) {
        layout.Put(*c, 0);
    }
    layout.Finish();
}

void OpenGLBitmapFont::Flush() {
    Restore();
}
