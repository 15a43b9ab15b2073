/*
 * Keeps the pointer to the current painter and gives the optional drawing operations empty bodies,
 * so a painter has to implement FillGradientRect and overrides the rest as it needs. The pointer
 * does not own the painter.
 */
#include "render/ScreenPainter.h"

#include "render/Font.h"

namespace {

ScreenPainter* current = nullptr;

}  // namespace

ScreenPainter::~ScreenPainter() {
    // A painter that was already replaced must not clear its successor.
    if (current == this) {
        current = nullptr;
    }
}

// Goes through the virtual FillGradientRect, so a painter that implements that one gets plain
// rectangles too.
void ScreenPainter::FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour) {
    const uint32_t colours[4] = {colour, colour, colour, colour};
    FillGradientRect(x, y, width, height, colours);
}

void ScreenPainter::DrawArrow(const Vector&, const Vector&, uint32_t, uint32_t, int32_t, float, int32_t) {}

void ScreenPainter::DrawLines(const Vector*, int32_t, uint32_t, int32_t, float) {}

void ScreenPainter::SetModelViewMatrix(const Matrix&) {}

void ScreenPainter::ClearDepthStencilRect(int32_t, int32_t, int32_t, int32_t) {}

void ScreenPainter::SetViewport(Viewport*) {}

void ScreenPainter::SetOrientationMatrix(const Matrix&) {}

void ScreenPainter::SetProjectionMatrix(const Matrix&) {}

void ScreenPainter::DrawImage(Texture*, const float[4], const float[4], uint32_t) {}

void ScreenPainter::DrawImageQuad(Texture*, const Vector2[4], const float[4], uint32_t) {}

Ref<Font> ScreenPainter::FirstFont() {
    return nullptr;
}

ScreenPainter* ScreenPainter::Current() {
    return current;
}

// Replaces the former painter without a check; null leaves none current.
void ScreenPainter::SetCurrent(ScreenPainter* painter) {
    current = painter;
}
