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

Ref<Font> ScreenPainter::FirstFont() {
    return nullptr;
}

ScreenPainter* ScreenPainter::Current() {
    return current;
}

void ScreenPainter::SetCurrent(ScreenPainter* painter) {
    current = painter;
}
