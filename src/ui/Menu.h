#pragma once

#include <cstdint>

#include "core/String.h"
#include "ui/WidgetContainer.h"

class Font;
class Sound;

// A container that places its own items and animates them while it is drawn,
// by the clock's real time, so it moves on a paused game too. It keeps a
// number of fixed trailing items (a button leading back, as a rule) at the
// end of its list and at the bottom-right corner of the screen, and plays the
// opening sound the game installs when it opens.
class Menu : public WidgetContainer {
public:
    ~Menu() override;

    // Appended just before the fixed items; then Layout.
    bool AddWidget(const Ref<Widget>& widget) override;
    // The later items move down one place, so the fixed ones stay last;
    // removing a fixed item lowers the fixed count. Then Layout.
    void RemoveWidget(Widget* widget) override;
    // Keeps the fixed items, first in their order; then Layout.
    void RemoveAll() override;
    // With replace the current fixed items go first. The first fixed item
    // added sits rightmost.
    void AddFixedItem(const Ref<Widget>& widget, bool replace);

    // Animates when real time has moved on, queues the title, then draws
    // every item.
    void Draw(WidgetRenderer* renderer) override;
    // The next draw runs an animation step; the sound unless silent.
    void Open(bool silent) override;
    // Places the fixed items in a row ending at the bottom-right corner.
    void OnResize(Viewport* viewport) override;
    // The title, centred near the bottom of the screen, for the menu's font.
    void DrawText(Font* asked) override;

    // Advances the animation from the last animation time to now.
    virtual void Animate(int32_t now, int32_t last);
    // Measures or places the items.
    virtual void Layout();

    // The items that are not fixed.
    int32_t ItemCount() const { return Count() - fixedCount; }
    int32_t FixedCount() const { return fixedCount; }
    int32_t LastAnimationTime() const { return lastAnimationTime; }

    // The sound every menu plays when it opens: the game installs it (held
    // counted; null takes it away). Without one menus open silently.
    static void InstallOpenSound(Sound* sound);
    static Sound* OpenSound();
    // Plays the installed sound at a pitch drawn from [0.8, 1.0); the shared
    // random generator is advanced only when there is a sound to play.
    static void PlayOpenSound();

    String title;
    // Not counted; without one no title is drawn.
    Font* font = nullptr;

protected:
    Menu();
    // The real-time total now.
    static int32_t Now();
    // The first touch as the device holds it; the record handed over when the
    // device is no touch screen or holds no touch.
    static const TouchPoint* FirstTouch(const TouchPoint* handed, InputDevice* device);
    // A drag's scroll speed in pixels per millisecond from the movement
    // between two touch events, within [-20, 20].
    static float DragSpeed(const TouchPoint* old, const int32_t newPoint[2]);
    // The items (not the fixed ones) side by side: the sum of each item's
    // width and the gap before it, and the tallest item's height.
    void MeasureItems(int32_t gap, int32_t& width, int32_t& height) const;

    int32_t fixedCount = 0;
    int32_t lastAnimationTime = 0;
};
