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

Ref<Font> ScreenPainter::FirstFont() {
    return nullptr;
}

ScreenPainter* ScreenPainter::Current() {
    return current;
}

void ScreenPainter::SetCurrent(ScreenPainter* painter) {
    current = painter;
}
