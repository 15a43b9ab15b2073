/*
 * Edits a record's name in place while the record's icon shows the result. Edit remembers the name
 * it found, KeyDown changes the live name and refreshes the icon, and Enter tries to commit it. A
 * failed commit or Cancel puts the remembered name back. The record pointer doubles as the open
 * state: Close clears it, after which KeyDown declines keys and Cancel does nothing.
 */
#include "game/interface/WobbleDataEditor.h"

#include "game/WobbleData.h"
#include "game/interface/WobbleIcon.h"
#include "game/interface/WobbleUI.h"
#include "render/RenderCaches.h"
#include "ui/Joystick.h"

namespace {

// Where the record's icon stands, in fractions of the screen.
constexpr float kIconAt[2] = {0.5f, 0.25f};

// "Gilligan24": the interface's caption font, else the cached one.
Font* CaptionFont() {
    WobbleUI* overlay = WobbleUI::Current();
    if (overlay && overlay->captionFont) {
        return overlay->captionFont.Get();
    }
    return ResourceManager::GetFont(String::Wrap("Gilligan24"), 0, 0).Get();
}

}  // namespace

// The mask here matches the one KeyDown applies before appending, so the character tested is the
// character added.
bool WobbleDataEditor::IsNameKey(int32_t key) {
    // Platforms send wide key codes: only the low 16 bits name the character.
    const int32_t c = key & 0xFFFF;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return true;
    }
    switch (c) {
        case ' ':
        case '?':
        case '&':
        case '$':
        case '@':
        case '!':
            return true;
        default:
            return false;
    }
}

void WobbleDataEditor::Edit(WobbleData* record_, WidgetContainer* screen, const WidgetAction& binding) {
    // An editor opened again without a Close keeps no icon of the last
    // record.
    WidgetContainer::RemoveAll();
    icon = nullptr;
    if (record_) {
        record_->locked = 0;
    }
    typed = 0;
    refusal = String();
    record = record_;
    // Taken before any key can change the name; both ways of undoing the edit depend on it.
    opened = record ? record->name : String();
    if (Keyboard* keyboard = CurrentKeyboardDevice()) {
        keyboard->ShowVirtualKeyboard();
    }
    const Ref<WobbleIcon> made = new WobbleIcon(record, CaptionFont(), binding);
    made->SetPositionFraction(kIconAt);
    // A plain pointer suffices because the child list keeps the icon alive, so it must be cleared
    // whenever the children are removed.
    icon = made.Get();
    AddWidget(made);
    SetAction(binding);
    AttachToAll(kNewLayer);
    if (screen) {
        screen->RemoveAll();
        screen->AddWidget(this);
    }
}

int32_t WobbleDataEditor::KeyDown(int32_t key, int32_t) {
    if (!record) {
        return 0;
    }
    if (key == KeyCode::kEnter || key == KeyCode::kKeyboardClosed) {
        refusal = String();
        if (!record->CommitEdits(1)) {
            // Its file holds the old name still, and the saved game finds
            // it by that.
            const bool renamed = !record->name.Equals(opened);
            record->name = opened;
            refusal = TroubleSentence(renamed ? "Not renamed" : "Not saved", record->commitTrouble);
        }
        // Closing first keeps Close from emptying a screen the action has just filled. The refusal
        // is already set, so whatever the action shows can take it.
        const WidgetAction fired = action;
        Close();
        WidgetAction(fired).Fire(false);
        return 1;
    }
    String& name = record->name;
    if (key == KeyCode::kBackspace) {
        if (!name.IsEmpty()) {
            name.Chop(1);
        }
    } else if (IsNameKey(key)) {
        if (!typed) {
            // The first character typed replaces the whole name.
            name = String();
        } else if (name.Length() > kMaxName - 1) {
            name = name.SubString(0, kMaxName - 1);
        }
        name += static_cast<char>(key & 0xFFFF);
    } else {
        // Leaves before typed is set, so an ignored key does not stop the next character from
        // replacing the old name.
        return 1;
    }
    if (icon) {
        const WidgetAction own = icon->Action();
        icon->Refresh(icon->CaptionFont(), own);
    }
    // Backspace counts as typing too, even on an empty name: later characters are added to what is
    // left.
    typed = 1;
    return 1;
}

String WobbleDataEditor::TakeRefusal() {
    String taken = refusal;
    refusal = String();
    return taken;
}

void WobbleDataEditor::Cancel() {
    if (record) {
        // Must precede Close, which drops the record pointer.
        record->name = opened;
        Close();
    }
}

void WobbleDataEditor::Close() {
    // Both pointers go before the children are removed, so icon does not outlast the reference
    // that holds it.
    record = nullptr;
    icon = nullptr;
    if (Keyboard* keyboard = CurrentKeyboardDevice()) {
        keyboard->HideVirtualKeyboard();
    }
    DetachFromAll(kRequest);
    WidgetContainer::RemoveAll();
    if (WidgetContainer* screen = Parent()) {
        screen->RemoveAll();
    }
}

bool WobbleDataEditor::TouchDown(const TouchPoint*, int32_t, InputDevice*) {
    return true;
}

bool WobbleDataEditor::TouchUp(const TouchPoint*, int32_t, InputDevice*) {
    return true;
}

bool WobbleDataEditor::TouchMove(const TouchPoint*, const int32_t[2], int32_t, InputDevice*) {
    return true;
}
