#pragma once

#include <cstdint>

#include "core/String.h"
#include "ui/Label.h"

// The secret-code screen: one line, "Enter Code: " and what was typed, on a
// dark band across the screen, the on-screen keyboard shown and the editor
// alone on every input device. Letters, digits, blanks and ? & $ @ ! are
// typed, Backspace takes the last one back; Enter, or the keyboard's
// dismissal (key 228), runs the code when it is one of the game's, closes
// the line and fires the action. Other keys and every touch are taken and
// ignored. The overlay holds one.
class SecretCodeEditor : public Label {
public:
    // The dark band's colour (0xRRGGBBAA): black at alpha 221.
    static constexpr uint32_t kBand = 0x000000DDu;

    SecretCodeEditor() = default;
    ~SecretCodeEditor() override = default;

    // An empty code behind the prompt in the font, the keyboard shown, the
    // editor attached to every device in a new layer with the action, the
    // screen emptied and the editor put on it.
    void Open(Font* font, WidgetContainer* screen, const WidgetAction& binding);
    // A widget's own opening stays reachable beside the one above.
    using Label::Open;
    // Always taken.
    int32_t KeyDown(int32_t key, int32_t value) override;
    // Compares the code, ignoring case, with the game's codes in their
    // order; the first that matches has its effect on the overlay's game.
    // Nothing for any other code, or off the overlay.
    void Submit();
    // Hides the keyboard, leaves every device and empties the screen that
    // holds the editor.
    void Close() override;
    // In its own font: the band of two line heights about the position
    // across the screen, then the text from the position, half a line up.
    void DrawText(Font* font) override;

    using Label::TouchDown;
    using Label::TouchMove;
    using Label::TouchUp;
    bool TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    bool TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    bool TouchMove(const TouchPoint* old, const int32_t newPoint[2], int32_t index, InputDevice* device) override;

    const String& Code() const { return code; }

    static constexpr const char* kPrompt = "Enter Code: ";

private:
    String code;
};
