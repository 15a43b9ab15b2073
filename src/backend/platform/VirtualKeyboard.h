#pragma once

#include <cstdint>

class BBKeyboard;
class Font;
class System;

// The on-screen keyboard the platform draws itself, across the bottom of the
// screen where the tablet's own keyboard would appear: a row of digits with
// Back, the letters in QWERTY rows with Enter and Shift, and a last row with
// Hide, the symbols a name may hold and the space bar. The keyboard device
// shows and hides it (through its platform hook); while it shows, it takes
// every touch that begins on it, so that nothing below hears of it.
//
// A key acts when the finger that pressed it is lifted on it: a character,
// Back (8) or Enter (10) reaches the keyboard device's handlers as a pressed
// key, exactly as a hardware key does; Shift makes the next letter a
// capital; Hide is the user dismissing the keyboard, which the device
// reports once as key 228.
class VirtualKeyboard {
public:
    // The keys that act on the keyboard itself rather than offer a key.
    enum : int32_t { kShiftKey = -1, kHideKey = -2 };
    static constexpr int32_t kBackKey = 8;
    static constexpr int32_t kEnterKey = 10;
    // The share of the screen's height the keyboard covers, and its rows.
    static constexpr float kHeightShare = 0.4f;
    static constexpr int32_t kRows = 5;
    static constexpr int32_t kMaxKeys = 48;
    // Fingers followed at once.
    static constexpr int32_t kMaxTouches = 10;
    // 0xRRGGBBAA: the panel, a key, a key that acts on the keyboard or the
    // text (Back, Enter, Shift, Hide), a key held down, Shift when on.
    static constexpr uint32_t kPanelColour = 0x1E2226F2u;
    static constexpr uint32_t kKeyColour = 0x596069FFu;
    static constexpr uint32_t kCommandColour = 0x3A4047FFu;
    static constexpr uint32_t kHeldColour = 0x9AA2ACFFu;
    static constexpr uint32_t kShiftOnColour = 0x3F77B5FFu;
    // 0xAARRGGBB: the labels.
    static constexpr uint32_t kLabelColour = 0xFFFFFFFFu;
    // The font the labels are drawn in: the console's plain face.
    static constexpr const char* kFontName = "DejaVuSans";

    struct Key {
        // The key offered (a character, kBackKey or kEnterKey), or kShiftKey
        // or kHideKey.
        int32_t code;
        // Screen pixels from the top left.
        int32_t x;
        int32_t y;
        int32_t width;
        int32_t height;
    };

    // The device whose handlers hear the keys; it must outlive this.
    explicit VirtualKeyboard(BBKeyboard& device);

    // The platform's side of the device's show and hide: no key is sent.
    void Show();
    void Hide();
    bool IsVisible() const { return visible; }
    // The user's dismissal: hidden, then the device hears of it (key 228
    // when the program had it shown).
    void Dismiss();
    bool Shifted() const { return shifted; }

    // Lays the keys out for a screen of that size, when it is not laid out
    // for it already.
    void Fit(int32_t width, int32_t height);
    // The top of the keyboard's panel on the screen.
    int32_t Top() const { return top; }
    int32_t KeyCount() const { return keyCount; }
    const Key& KeyAt(int32_t index) const { return keys[index]; }
    // The index of the key under the point, or -1.
    int32_t KeyUnder(int32_t x, int32_t y) const;
    // The key that types the code (letters either way round: Shift gives
    // the capital), or null.
    const Key* FindKey(int32_t code) const;

    // A finger (or the pointer, id 0) going down, moving and lifted; true
    // when the keyboard takes it. A touch that began on the keyboard stays
    // its own to the end, even if the keyboard is hidden meanwhile.
    bool Press(intptr_t id, int32_t x, int32_t y);
    bool Move(intptr_t id, int32_t x, int32_t y);
    bool Release(intptr_t id, int32_t x, int32_t y);
    // Every touch it holds is forgotten, cancelled: no key it holds is
    // typed, and its later moves and release are the touch device's.
    void CancelAll();

    // The panel, the keys and their labels, over whatever was drawn, in
    // screen pixels; nothing while hidden.
    void Draw(System& system) const;
    // The label drawn on the key: its character, or a word.
    void Label(const Key& key, char label[8]) const;

private:
    struct Touch {
        intptr_t id;
        // The key pressed; -1 once the finger left it, or when it went down
        // between keys.
        int32_t key;
    };

    // The touch with the id, or -1.
    int32_t FindTouch(intptr_t id) const;
    // What the key does once tapped.
    void Act(int32_t code);
    void DrawLabel(Font& font, const Key& key) const;

    BBKeyboard& device;
    bool visible = false;
    bool shifted = false;
    int32_t laidWidth = -1;
    int32_t laidHeight = -1;
    int32_t top = 0;
    Key keys[kMaxKeys] = {};
    int32_t keyCount = 0;
    Touch touches[kMaxTouches] = {};
    int32_t touchCount = 0;
    mutable bool fontMissingSaid = false;
};
