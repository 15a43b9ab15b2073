#pragma once

#include <cstdint>

#include "core/String.h"
#include "ui/TextWidget.h"

// A captioned image button whose image breathes: its size swings about
// BaseScale by Amplitude once every 65536 / 75 (about 873.8) milliseconds of
// the clock's raw total, so it goes on while the game is paused. The image
// is drawn at full opacity even when the button is disabled; the caption is
// the captioned icon's, unscaled.
class PulseButton : public TextWidget<Icon> {
public:
    // The image copied, the caption centred on it in the font, the action
    // copied.
    PulseButton(const String& caption, const Icon& image, Font* font, const WidgetAction& binding, float amplitude,
                float baseScale);
    ~PulseButton() override = default;

    // The pulsing image, only for its own texture (or the default UI
    // texture when it has none).
    void DrawImages(Texture* texture) override;
    // Every byte of the colour, alpha included, becomes (0.5 + 0.5 x amount)
    // of 255: 1 is opaque white, 0 grey at half alpha.
    void SetHighlight(float amount) override;

    // The image's scale now.
    float CurrentScale() const;

    float Amplitude;
    float BaseScale;
};

// The colour word of a highlight amount: four equal bytes.
uint32_t HighlightColour(float amount);
