#include "ui/FrameRate.h"

#include <cmath>

#include "object/Clock.h"
#include "core/ScreenSize.h"
#include "render/Font.h"
#include "ui/UIScheme.h"

namespace {

// Below the console (3).
constexpr int16_t kPriority = 1;
// The glyph the first character is kerned against ('~').
constexpr char kBeforeFirst = '~';

FrameRate* instance = nullptr;

}  // namespace

FrameRate::FrameRate() : Overlay(kPriority) {}

FrameRate::~FrameRate() {
    font = nullptr;
    if (instance == this) {
        instance = nullptr;
    }
}

FrameRate* FrameRate::Instance() {
    return instance;
}

void FrameRate::Toggle() {
    if (!instance) {
        instance = new FrameRate();
    }
    if (Overlay::IsShown(instance)) {
        Overlay::Hide(instance);
    } else {
        Overlay::Show(instance);
    }
}

void FrameRate::Layout() {
    const float w = static_cast<float>(ScreenSize.width);
    const float h = static_cast<float>(ScreenSize.height);
    x = static_cast<int32_t>(w * 0.905f);
    y = static_cast<int32_t>(h * 0.055f + w * -0.04f);
    width = height = static_cast<int32_t>(w * 0.08f);
}

void FrameRate::Format(char text[kLength + 1]) {
    const Clock* clock = EngineClock();
    float rate = 1000000.0f * clock->Speed / static_cast<float>(clock->TimeStep * 1000);
    // A step of 0 (a speed of 0, or first frames shorter than the update
    // interval) divides by zero: there is no rate to show.
    if (clock->TimeStep == 0 || !std::isfinite(rate)) {
        rate = 0.0f;
    }
    // Five characters hold no more; beyond a 16-bit count the digits would
    // not come from an integer at all.
    rate = std::fmax(-32768.0f, std::fmin(rate, 32767.0f));
    const int16_t n = static_cast<int16_t>(static_cast<int32_t>(rate));
    text[0] = n >= 100 || n <= -100 ? static_cast<char>(static_cast<int32_t>(rate * 0.01f) + '0') : ' ';
    text[1] = n >= 10 || n <= -10 ? static_cast<char>((n % 100) / 10 + '0') : ' ';
    text[2] = static_cast<char>(n % 10 + '0');
    text[3] = '.';
    text[4] = static_cast<char>(static_cast<int16_t>(static_cast<int32_t>(rate * 10.0f)) % 10 + '0');
    text[5] = 0;
}

void FrameRate::Draw(Renderer&) {
    char text[kLength + 1];
    Format(text);
    if (!font) {
        if (UIScheme* scheme = CurrentUIScheme()) {
            font = scheme->GetFont(UIScheme::kFrameRateSlot);
        }
        if (!font) {
            return;
        }
    }
    int32_t textWidth = 0;
    char before = kBeforeFirst;
    for (int32_t i = 0; i < kLength; ++i) {
        textWidth += font->Advance(text[i]) + font->Kerning(text[i], before);
        before = text[i];
    }
    font->DrawText(text, x + ((width - textWidth) >> 1), y + ((height - font->lineHeight) >> 1), 0xFFFFFFFFu);
}
