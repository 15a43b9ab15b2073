#include "render/ScreenPainter.h"

#include "render/Font.h"

namespace {

ScreenPainter* current = nullptr;

}  // namespace

ScreenPainter::~ScreenPainter() {
    if (current == this) {
        current = nullptr;
    }
}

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

void ScreenPainter::SetCurrent(ScreenPainter* painter) {
    current = painter;
}
