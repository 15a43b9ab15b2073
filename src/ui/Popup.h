#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "ui/WidgetContainer.h"

// A button that opens a list: the header and the background are always
// drawn; the children, stacked upwards above the header, are shown and hit
// only while the list is open (or, when asked, while the header is held). A
// short tap opens or closes it. Built by code; it reports the container's
// class.
class Popup : public WidgetContainer {
public:
    // A tap toggles the list when it lasts no longer and moves no farther
    // than these.
    static constexpr int32_t kTapMilliseconds = 199;
    static constexpr int32_t kTapTravel = 7;

    Popup(Widget* background, Widget* header, bool showWhileHeld);
    ~Popup() override;

    using WidgetContainer::TouchDown;
    using WidgetContainer::TouchMove;
    using WidgetContainer::TouchUp;
    // Places the header at the point, the background centred on it and the
    // children in a column above it, the last nearest. The pop-up's own
    // position stays.
    void SetPosition(const int32_t point[2]) override;
    // The header's.
    int32_t Width() const override;
    int32_t Height() const override;
    void GetExtents(int32_t min[2], int32_t max[2]) const override;
    void Draw(WidgetRenderer* renderer) override;
    bool HitTest(const int32_t point[2], int32_t margin) const override;
    Widget* FindWidgetAt(const int32_t point[2], bool deep, int32_t margin) override;
    // The first finger presses it when it goes down on it, and not when it
    // goes down anywhere else, whatever an earlier press left: a release
    // that never came here (its row dragged sideways, or taken off the
    // screen under the finger) leaves nothing to take a later tap. While
    // pressed it takes the other fingers' presses. The children are not
    // asked.
    bool TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    // Taken while pressed, passed to nobody.
    bool TouchMove(const TouchPoint* old, const int32_t newPoint[2], int32_t index, InputDevice* device) override;
    // The first finger's release ends the press: an enabled pop-up passes
    // it to the child under it and toggles on a short, still tap.
    bool TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    // No longer pressed, neither toggled nor passing on a release; an open
    // list stays open.
    void CancelHeld(InputDevice* device) override;
    // Its own bit; every child, the header and the background as from a
    // parent.
    void SetEnabled(bool enabled, bool fromParent) override;

    bool IsShowing() const { return open != 0 || (showWhileHeld && pressed); }
    int32_t IsOpen() const { return open; }
    bool IsPressed() const { return pressed; }
    Widget* Header() const { return header.Get(); }
    Widget* Background() const { return background.Get(); }

private:
    bool showWhileHeld;
    bool pressed = false;
    int32_t open = 0;
    Ref<Widget> background;
    Ref<Widget> header;
};

// A modal container: it takes every press, movement and release offered to
// it, pauses the game while it is in a container, and closes (leaving its
// container, resuming the game and firing its own action once) as soon as a
// child takes a release. Built by code; it reports the container's class.
class DialogBox : public WidgetContainer {
public:
    DialogBox() = default;
    // Destroyed without closing, it leaves the game paused.
    ~DialogBox() override = default;

    using WidgetContainer::TouchDown;
    using WidgetContainer::TouchMove;
    using WidgetContainer::TouchUp;
    // Put into a container, it pauses the game unless already pausing; a
    // game paused before stays paused when it closes.
    void SetParent(WidgetContainer* container) override;
    bool TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    bool TouchMove(const TouchPoint* old, const int32_t newPoint[2], int32_t index, InputDevice* device) override;
    bool TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    // Resumes what it paused, leaves its container and fires its action at
    // most once. It holds itself meanwhile, so it may be freed only as the
    // call ends.
    void Close() override;

    bool IsPausing() const { return pausing; }

private:
    bool pausing = false;
    bool gameWasPaused = false;
};
