#pragma once

#include <cstdint>

#include "core/String.h"
#include "ui/WidgetContainer.h"

class WobbleData;
class WobbleIcon;

// The name editor of one course or hole record: the record's icon alone on
// the screen, the on-screen keyboard shown and the editor alone on every
// input device (a modal layer of its own). Letters, digits, blanks and
// ? & $ @ ! are typed into the record's name: the first replaces the old
// name, and a name holds at most 20 characters once typing began.
// Backspace takes the last character. Enter, or the keyboard's dismissal
// (key 228), commits the record, closes the editor and fires its action; a
// record that could not be committed takes back the name it had when the
// editor opened, and the screen the action shows tells why (TakeRefusal).
// Nothing else ends it: other keys and every touch are taken and ignored.
// The overlay holds one.
class WobbleDataEditor : public WidgetContainer {
public:
    // The most characters a typed name holds.
    static constexpr int32_t kMaxName = 20;

    WobbleDataEditor() = default;
    // Leaves the devices it is on, as every handler does.
    ~WobbleDataEditor() override = default;

    // Opens the editor on the record inside the screen, which is emptied:
    // the record is unlocked, the keyboard shown, the editor attached to
    // every device in a new layer, its action the one given. An editor
    // that was open is emptied first.
    void Edit(WobbleData* record_, WidgetContainer* screen, const WidgetAction& binding);
    // Typed keys; always taken while the editor is attached.
    int32_t KeyDown(int32_t key, int32_t value) override;
    // Hides the keyboard, leaves every device (uncovering the handlers
    // below), empties itself and the screen that holds it.
    void Close() override;
    // Ends an editing that no Enter finished (the program is leaving): the
    // record takes back the name it had when the editor opened, since only
    // a committed name is the one its file holds, and the editor closes.
    // Nothing while closed.
    void Cancel();

    // Touches are taken and do nothing: only Enter or the keyboard's
    // dismissal end the editing.
    using WidgetContainer::TouchDown;
    using WidgetContainer::TouchMove;
    using WidgetContainer::TouchUp;
    bool TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    bool TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    bool TouchMove(const TouchPoint* old, const int32_t newPoint[2], int32_t index, InputDevice* device) override;

    // Null while closed.
    WobbleData* Record() const { return record; }
    WobbleIcon* ShownIcon() const { return icon; }
    bool Typed() const { return typed != 0; }

    // Whether a key is one a name may hold.
    static bool IsNameKey(int32_t key);
    // What the last Enter could not do, as the screen tells it ("Not
    // renamed: the game's folder cannot be written"), taken once; empty when
    // the commit worked.
    String TakeRefusal();

private:
    // Not counted: the record outlives the editing.
    WobbleData* record = nullptr;
    // Held through the editor's children.
    WobbleIcon* icon = nullptr;
    int32_t typed = 0;
    // The record's name when the editor opened.
    String opened;
    String refusal;
};
