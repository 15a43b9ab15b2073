/*
 * Turns fixed rows of keys into touch targets, draws them, and passes what is tapped to the
 * keyboard device. Fit fills keys with pixel rectangles, and Draw, KeyUnder and FindKey all read
 * that array, so nothing is drawn or pressed until Fit has run. Press ties a finger to a key
 * index, Move can only undo that tie, and Release calls Act if the finger is still on its key.
 * Hiding keeps the tracked touches, so their later moves and releases are still taken, but type
 * nothing while the keyboard is hidden.
 */
#include "backend/platform/VirtualKeyboard.h"

#include <cstring>

#include "backend/platform/BBKeyboard.h"
#include "core/Console.h"
#include "core/Ref.h"
#include "core/String.h"
#include "render/Font.h"
#include "render/RenderCaches.h"
#include "runtime/System.h"
#include "ui/Label.h"

namespace {

struct RowKey {
    int32_t code;
    // In key widths.
    float weight;
};

// The weight of 0 is what Fit's loops stop at, so a real key needs a weight above 0.
constexpr RowKey kEnd = {0, 0.0f};

// The rows from the top; a row ends at kEnd.
constexpr RowKey kDigitRow[] = {{'1', 1}, {'2', 1}, {'3', 1}, {'4', 1}, {'5', 1},
                                {'6', 1}, {'7', 1}, {'8', 1}, {'9', 1}, {'0', 1},
                                {VirtualKeyboard::kBackKey, 1.5f}, kEnd};
// Letters stand in the tables in lower case only. FindKey relies on this when it lowers the code
// it looks for, and Act and Label raise the letter when Shift is on.
constexpr RowKey kUpperRow[] = {{'q', 1}, {'w', 1}, {'e', 1}, {'r', 1}, {'t', 1}, {'y', 1},
                                {'u', 1}, {'i', 1}, {'o', 1}, {'p', 1}, kEnd};
constexpr RowKey kMiddleRow[] = {{'a', 1}, {'s', 1}, {'d', 1}, {'f', 1}, {'g', 1}, {'h', 1},
                                 {'j', 1}, {'k', 1}, {'l', 1}, {VirtualKeyboard::kEnterKey, 2.0f}, kEnd};
constexpr RowKey kLowerRow[] = {{VirtualKeyboard::kShiftKey, 1.5f}, {'z', 1}, {'x', 1}, {'c', 1}, {'v', 1},
                                {'b', 1}, {'n', 1}, {'m', 1}, {'?', 1}, {'!', 1}, kEnd};
constexpr RowKey kSpaceRow[] = {{VirtualKeyboard::kHideKey, 1.5f}, {'&', 1}, {'$', 1}, {'@', 1}, {' ', 5.0f}, kEnd};
// The rows hold 11, 10, 10, 10 and 5 keys, 46 in all, which fits the 48 places in keys; Fit would
// leave out any beyond that.
constexpr const RowKey* kLayout[VirtualKeyboard::kRows] = {kDigitRow, kUpperRow, kMiddleRow, kLowerRow, kSpaceRow};
// The widest row, in key widths: the digits with Back.
constexpr float kWidestRow = 11.5f;
// Pixels around the panel's keys and between two keys.
constexpr int32_t kMargin = 6;
constexpr int32_t kGap = 6;

bool IsLetter(int32_t code) {
    return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
}

int32_t Lower(int32_t code) {
    return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
}

int32_t Upper(int32_t code) {
    return code >= 'a' && code <= 'z' ? code - ('a' - 'A') : code;
}

}  // namespace

VirtualKeyboard::VirtualKeyboard(BBKeyboard& device_) : device(device_) {}

// Shift does not survive a new showing: the first letter is a small one again.
void VirtualKeyboard::Show() {
    visible = true;
    shifted = false;
}

void VirtualKeyboard::Hide() {
    visible = false;
}

// Hidden before the device is told, so a handler that shows the keyboard again is not undone here.
void VirtualKeyboard::Dismiss() {
    Hide();
    device.KeyboardHidden();
}

// On a screen of 1024 by 600 the panel is 240 high and top is 360. One key width is (1024 - 12) /
// 11.5 = 88 pixels and the row pitch is (240 - 6) / 5 = 46.8, so rows start at y 366, 412, 459,
// 506 and 553 with keys 40 high. The tables never change, so a key keeps its index when the size
// does, and a touch held meanwhile still means the same key.
void VirtualKeyboard::Fit(int32_t width, int32_t height) {
    if (width == laidWidth && height == laidHeight) {
        return;
    }
    laidWidth = width;
    laidHeight = height;
    keyCount = 0;
    const int32_t panel = static_cast<int32_t>(static_cast<float>(height) * kHeightShare);
    top = height - panel;
    const float unit = static_cast<float>(width - 2 * kMargin) / kWidestRow;
    const float pitch = static_cast<float>(panel - kMargin) / static_cast<float>(kRows);
    for (int32_t r = 0; r < kRows; ++r) {
        float rowWidth = 0.0f;
        for (const RowKey* k = kLayout[r]; k->weight > 0.0f; ++k) {
            rowWidth += k->weight;
        }
        // Centres the row: at 1024 wide the digits start at 6, and the letters from 'q', 10 key
        // widths or 880 pixels, start at 72.
        float at = (static_cast<float>(width) - rowWidth * unit) / 2.0f;
        const int32_t y = top + kMargin + static_cast<int32_t>(static_cast<float>(r) * pitch);
        for (const RowKey* k = kLayout[r]; k->weight > 0.0f && keyCount < kMaxKeys; ++k) {
            // The running position stays a float and only the edges are cut to whole pixels, so
            // rounding does not add up along the row. Each key ends where the next begins, less
            // half a gap on either side: '1' spans 6 to 94 and is drawn from 9, 82 wide.
            const int32_t left = static_cast<int32_t>(at);
            at += k->weight * unit;
            Key& key = keys[keyCount++];
            key.code = k->code;
            key.x = left + kGap / 2;
            key.y = y;
            key.width = static_cast<int32_t>(at) - left - kGap;
            key.height = static_cast<int32_t>(pitch) - kGap;
        }
    }
}

int32_t VirtualKeyboard::KeyUnder(int32_t x, int32_t y) const {
    for (int32_t i = 0; i < keyCount; ++i) {
        const Key& key = keys[i];
        if (x >= key.x && x < key.x + key.width && y >= key.y && y < key.y + key.height) {
            return i;
        }
    }
    return -1;
}

const VirtualKeyboard::Key* VirtualKeyboard::FindKey(int32_t code) const {
    const int32_t wanted = Lower(code);
    for (int32_t i = 0; i < keyCount; ++i) {
        if (keys[i].code == wanted) {
            return &keys[i];
        }
    }
    return nullptr;
}

int32_t VirtualKeyboard::FindTouch(intptr_t id) const {
    for (int32_t i = 0; i < touchCount; ++i) {
        if (touches[i].id == id) {
            return i;
        }
    }
    return -1;
}

// Takes a touch anywhere on the panel, also between keys, where it is tracked with key -1. Before
// the first Fit laidWidth is -1, so no point passes the test.
bool VirtualKeyboard::Press(intptr_t id, int32_t x, int32_t y) {
    if (!visible || y < top || y >= laidHeight || x < 0 || x >= laidWidth) {
        return false;
    }
    // An id that is still tracked gets its old slot again, so one finger never holds two.
    int32_t index = FindTouch(id);
    if (index < 0 && touchCount < kMaxTouches) {
        index = touchCount++;
    }
    if (index >= 0) {
        touches[index] = {id, KeyUnder(x, y)};
    }
    return true;
}

// The tie to a key is only ever cut here: a finger that slides off and comes back types nothing.
bool VirtualKeyboard::Move(intptr_t id, int32_t x, int32_t y) {
    const int32_t index = FindTouch(id);
    if (index < 0) {
        return false;
    }
    // A finger that slides off its key lets it go without typing it.
    if (touches[index].key >= 0 && KeyUnder(x, y) != touches[index].key) {
        touches[index].key = -1;
    }
    return true;
}

bool VirtualKeyboard::Release(intptr_t id, int32_t x, int32_t y) {
    const int32_t index = FindTouch(id);
    if (index < 0) {
        return false;
    }
    const int32_t key = touches[index].key;
    // The last touch fills the freed slot, since their order means nothing. The key was read out
    // before, as this line overwrites it.
    touches[index] = touches[--touchCount];
    // The touch is forgotten first: the key's handler may hide the keyboard
    // or show it again.
    if (visible && key >= 0 && KeyUnder(x, y) == key) {
        Act(keys[key].code);
    }
    return true;
}

void VirtualKeyboard::CancelAll() {
    touchCount = 0;
}

void VirtualKeyboard::Act(int32_t code) {
    if (code == kShiftKey) {
        shifted = !shifted;
        return;
    }
    if (code == kHideKey) {
        Dismiss();
        return;
    }
    if (IsLetter(code)) {
        code = shifted ? Upper(code) : Lower(code);
        // Shift lasts for one letter; a digit, symbol, Back or Enter leaves it on. It is cleared
        // before the device is called, so a handler already finds it off.
        shifted = false;
    }
    device.KeyPressed(code);
}

// The longest words have five letters, so with the closing zero they fit the 8 bytes the caller
// gives.
void VirtualKeyboard::Label(const Key& key, char label[8]) const {
    const char* word = nullptr;
    switch (key.code) {
        case kBackKey:
            word = "Back";
            break;
        case kEnterKey:
            word = "Enter";
            break;
        case kShiftKey:
            word = "Shift";
            break;
        case kHideKey:
            word = "Hide";
            break;
        case ' ':
            word = "Space";
            break;
        default:
            break;
    }
    if (word) {
        std::strcpy(label, word);
        return;
    }
    label[0] = static_cast<char>(shifted ? Upper(key.code) : key.code);
    label[1] = '\0';
}

void VirtualKeyboard::Draw(System& system) const {
    if (!visible || keyCount == 0) {
        return;
    }
    system.FillRect(0, top, laidWidth, laidHeight - top, kPanelColour);
    for (int32_t i = 0; i < keyCount; ++i) {
        const Key& key = keys[i];
        bool held = false;
        for (int32_t t = 0; t < touchCount; ++t) {
            held = held || touches[t].key == i;
        }
        // The first match wins, so a held Shift shows as held even when on. Back, Enter, Shift and
        // Hide have the codes 8, 10, -1 and -2, all below the space, which sets them apart from
        // the characters.
        uint32_t colour = kKeyColour;
        if (held) {
            colour = kHeldColour;
        } else if (key.code == kShiftKey && shifted) {
            colour = kShiftOnColour;
        } else if (key.code < ' ') {
            colour = kCommandColour;
        }
        system.FillRect(key.x, key.y, key.width, key.height, colour);
    }
    const Ref<Font> font = ResourceManager::GetFont(String::Wrap(kFontName), 0, 0);
    if (!font) {
        // Without labels the keys cannot be told apart: said once.
        if (!fontMissingSaid) {
            fontMissingSaid = true;
            Log() << "**ERR** " << "VirtualKeyboard::Draw has no font \"" << kFontName << "\" for its keys"
                  << EndLine;
        }
        return;
    }
    for (int32_t i = 0; i < keyCount; ++i) {
        DrawLabel(*font, keys[i]);
    }
}

void VirtualKeyboard::DrawLabel(Font& font, const Key& key) const {
    char label[8];
    Label(key, label);
    // Label before "::" finds the class from ui/Label.h and not this class's method of that name,
    // because a lookup there passes over functions.
    const int32_t width = Label::TextWidth(font, label, static_cast<int32_t>(std::strlen(label)));
    const int32_t x = key.x + (key.width - width) / 2;
    const int32_t y = key.y + (key.height - font.lineHeight) / 2;
    font.DrawText(label, x, y, kLabelColour);
}
