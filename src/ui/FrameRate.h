#pragma once

#include <cstdint>

#include "core/Console.h"
#include "core/Ref.h"
#include "render/Overlay.h"

class Font;

// The real frame rate as five characters ("XXX.Y") in the bottom right
// corner of the screen, in the second font of the UI scheme. The script
// command "FPS()" switches it on and off; nothing else makes it.
class FrameRate : public Overlay, public Rectagon {
public:
    static constexpr int32_t kLength = 5;

    FrameRate();
    // Leaves the shown list.
    ~FrameRate() override;

    // What "FPS()" does: makes the one overlay on first use, then hides it
    // when shown and shows it otherwise.
    static void Toggle();
    // The one overlay; null until the first toggle.
    static FrameRate* Instance();

    // A square of 8 % of the screen width centred at 94.5 % of the width
    // and 5.5 % of the height.
    void Layout() override;
    // The rate, centred in the square, opaque white.
    void Draw(Renderer& renderer) override;

    // The text for the engine clock's step and speed, NUL-terminated. A step
    // of 0 has no rate: it shows 0.0.
    static void Format(char text[kLength + 1]);

    Ref<Font> font;
};
