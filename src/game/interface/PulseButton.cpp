/*
 * Draws a captioned button's image at a size that follows a cosine of the engine clock. The scale
 * is worked out from the time at each draw, so nothing has to be advanced between frames.
 */
#include "game/interface/PulseButton.h"

#include "core/CosineTable.h"
#include "object/Clock.h"
#include "render/ScreenPainter.h"

uint32_t HighlightColour(float amount) {
    // Amounts run from -1 to 1: 0 gives 127.5, cut to 127 (0x7F), while 1.01 would reach 256 and
    // wrap to 0 in the byte.
    const uint32_t v = static_cast<uint8_t>(static_cast<int32_t>((0.5f + 0.5f * amount) * 255.0f));
    return v * 0x01010101u;
}

PulseButton::PulseButton(const String& caption, const Icon& image, Font* font, const WidgetAction& binding,
                         float amplitude, float baseScale)
    : TextWidget<Icon>(caption, image, font, binding), Amplitude(amplitude), BaseScale(baseScale) {}

float PulseButton::CurrentScale() const {
    // 75 angle units per millisecond: a whole turn of 65536 units every
    // 873.8 ms.
    const uint32_t t = static_cast<uint32_t>(EngineClock()->realTime);
    // The product may overflow 32 bits without a jump, since 2^32 is a whole number of turns. At
    // 437 ms the angle is 32775, about half a turn, so the scale is near BaseScale - Amplitude.
    const uint32_t angle = (75u * t) & 0xFFFFu;
    return BaseScale + Amplitude * TableCos(static_cast<int32_t>(angle));
}

void PulseButton::DrawImages(Texture* drawn) {
    ScreenPainter* painter = ScreenPainter::Current();
    if (!drawn || drawn != DrawnTexture() || !painter) {
        return;
    }
    const float s = CurrentScale();
    int32_t margins[4];
    GetMargins(margins);
    const float x = static_cast<float>(X());
    const float y = static_cast<float>(Y());
    // Margins are scaled, not the position, so the image grows about its anchor. With x 100, both
    // side margins 30 and scale 1.25, the edges 62.5 and 137.5 are cut to 62 and 137.
    const float screen[4] = {
        static_cast<float>(static_cast<int32_t>(x - static_cast<float>(margins[0]) * s)),
        static_cast<float>(static_cast<int32_t>(y - static_cast<float>(margins[1]) * s)),
        static_cast<float>(static_cast<int32_t>(x + static_cast<float>(margins[2]) * s)),
        static_cast<float>(static_cast<int32_t>(y + static_cast<float>(margins[3]) * s)),
    };
    float source[4];
    GetSource(source);
    painter->DrawImage(drawn, screen, source, GetColour());
}

void PulseButton::SetHighlight(float amount) {
    SetColour(HighlightColour(amount));
}
