#pragma once

#include <cstdint>

#include "core/Ref.h"

class Font;

// The part of the System's drawing that the overlays of the core library
// use, declared below the application runtime so that they need not reach
// it. The System is one, and is the current one while it lives.
class ScreenPainter {
public:
    ScreenPainter() = default;
    ScreenPainter(const ScreenPainter&) = delete;
    ScreenPainter& operator=(const ScreenPainter&) = delete;
    // Stops being the current one.
    virtual ~ScreenPainter();

    // A colour per corner: (x, y), (x + width, y), (x, y + height),
    // (x + width, y + height); colours 0xRRGGBBAA.
    virtual void FillGradientRect(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t colours[4]) = 0;
    // The first of the fonts the resources offer; null here.
    virtual Ref<Font> FirstFont();

    // Null when none is.
    static ScreenPainter* Current();
    static void SetCurrent(ScreenPainter* painter);
};
