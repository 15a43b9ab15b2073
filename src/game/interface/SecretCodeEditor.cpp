/*
 * Collects typed characters behind a prompt and, on Enter or the keyboard's dismissal, looks the
 * code up in a table of effects on the game. Open takes over the input devices and the screen,
 * KeyDown edits the code, and Submit, Close and the action then run in that order. The code is
 * kept apart from the shown text, which is rebuilt from prompt and code after each change.
 */
#include "game/interface/SecretCodeEditor.h"

#include "core/ScreenSize.h"
#include "game/Tumblequince.h"
#include "game/interface/WobbleDataEditor.h"
#include "game/interface/WobbleUI.h"
#include "render/Font.h"
#include "render/ScreenPainter.h"
#include "ui/Joystick.h"
#include "ui/WidgetContainer.h"

namespace {

// A switch setting's next value: 0 and 1 swap, anything else goes off.
int32_t Switched(int32_t value) {
    return value == 0 || value == 1 ? 1 - value : 0;
}

void ResetProgress(Tumblequince& game) {
    game.ResetProgress();
}

void SwitchCheat(Tumblequince& game) {
    game.cheat = Switched(game.cheat);
    game.progressDirty = 1;
    game.UpdateProgress(nullptr);
}

void ClearStars(Tumblequince& game) {
    game.ClearStars();
}

void SwitchBuild(Tumblequince& game) {
    game.SetBuild(Switched(game.build));
}

void SwitchScreenshots(Tumblequince& game) {
    game.SetScreenshotMode(Switched(game.screenshotMode));
}

// A new code needs a function taking the game and an entry in the table below; Submit needs no
// change.
struct SecretCode {
    const char* text;
    void (*effect)(Tumblequince& game);
};

// Tried in this order; the first match wins.
constexpr SecretCode kCodes[] = {
    {"Plumb", &ResetProgress},
    {"Marmalade", &SwitchCheat},
    {"MoonQuake", &ClearStars},
    {"Kix", &SwitchBuild},
    {"Photoframe", &SwitchScreenshots},
};

}  // namespace

void SecretCodeEditor::Open(Font* font_, WidgetContainer* screen, const WidgetAction& binding) {
    code = String();
    SetText(String::Wrap(kPrompt));
    SetFont(font_);
    if (Keyboard* keyboard = CurrentKeyboardDevice()) {
        keyboard->ShowVirtualKeyboard();
    }
    SetAction(binding);
    AttachToAll(kNewLayer);
    if (screen) {
        // Emptied before the editor is added, or the editor would be removed with the rest.
        screen->RemoveAll();
        screen->AddWidget(this);
    }
}

int32_t SecretCodeEditor::KeyDown(int32_t key, int32_t) {
    if (key == KeyCode::kBackspace) {
        // The test and the chop work on the code alone, so Backspace cannot eat into the prompt.
        if (!code.IsEmpty()) {
            code.Chop(1);
            SetText(String::Wrap(kPrompt) + code);
        }
    } else if (key == KeyCode::kEnter || key == KeyCode::kKeyboardClosed) {
        // Submit comes first because it finds the game through the parent, and Close empties that
        // parent.
        Submit();
        // The action is copied and fired after Close. Fired earlier, anything it put on the same
        // screen would be removed by Close.
        const WidgetAction fired = action;
        Close();
        WidgetAction(fired).Fire(false);
    } else if (WobbleDataEditor::IsNameKey(key)) {
        code += static_cast<char>(key & 0xFFFF);
        SetText(String::Wrap(kPrompt) + code);
    }
    return 1;
}

void SecretCodeEditor::Submit() {
    // The cast gives null both without a parent and when the parent is not the overlay, and the
    // code then has no effect.
    WobbleUI* overlay = dynamic_cast<WobbleUI*>(Parent());
    Tumblequince* game = overlay ? overlay->game : nullptr;
    if (!game || code.IsEmpty()) {
        return;
    }
    for (const SecretCode& entry : kCodes) {
        // The whole code must match, so "kix" runs the entry "Kix" but "kix1" does not.
        if (code.EqualsTextNoCase(entry.text)) {
            entry.effect(*game);
            return;
        }
    }
}

void SecretCodeEditor::Close() {
    if (Keyboard* keyboard = CurrentKeyboardDevice()) {
        keyboard->HideVirtualKeyboard();
    }
    DetachFromAll(kRequest);
    // The parent is asked for again here, since the editor may be on no screen when it is closed.
    if (WidgetContainer* screen = Parent()) {
        screen->RemoveAll();
    }
}

void SecretCodeEditor::DrawText(Font* drawn) {
    Font* own = GetFont();
    if (!drawn || drawn != own) {
        return;
    }
    const int32_t L = own->lineHeight;
    const int32_t x = X();
    const int32_t y = Y();
    if (ScreenPainter* painter = ScreenPainter::Current()) {
        // With line height 20 and y 300 the band covers 280 to 320 and the text is queued at 290.
        painter->FillRect(0, y - L, ScreenSize.width, 2 * L, kBand);
    }
    own->QueueText(Text().Text(), x, y - (L >> 1), DrawnColour(GetColour()));
}

bool SecretCodeEditor::TouchDown(const TouchPoint*, int32_t, InputDevice*) {
    return true;
}

bool SecretCodeEditor::TouchUp(const TouchPoint*, int32_t, InputDevice*) {
    return true;
}

bool SecretCodeEditor::TouchMove(const TouchPoint*, const int32_t[2], int32_t, InputDevice*) {
    return true;
}
