#pragma once

#include <cstdint>

#include "core/Array.h"
#include "ui/Mouse.h"

// One screen touch event as the platform's window hands it over.
struct TouchEvent {
    enum Kind : int32_t {
        kPress = 100,
        kMove = 101,
        kRelease = 102,
    };
    int32_t kind = kPress;
    // Window pixels.
    int32_t x = 0;
    int32_t y = 0;
    // The platform's identifier of the finger; pointer-sized.
    intptr_t id = 0;
};

// The touch record this device keeps: the shared fields, then the finger's id.
struct FingerTouch : TouchPoint {
    intptr_t id = 0;
};

// The platform's multitouch device, which is also the engine's mouse: it
// offers every press, move and release to its handlers, counts quick taps,
// tells a drag, and turns the first three fingers into mouse buttons 0 to 2
// and the first finger into the pointer. It reports the TouchScreen class.
class BBTouch : public TouchScreen {
public:
    // Presses at most this far apart in the clock's real time, and this
    // near in the sum of the axis distances, count as repeated taps.
    static constexpr int32_t kRepeatTime = 400;
    static constexpr int32_t kRepeatDistance = 160;
    // The first finger drags once it strays further than this.
    static constexpr int32_t kDragDistance = 8;
    // Fingers past these emulate no mouse button.
    static constexpr int32_t kButtonFingers = 3;

    BBTouch();
    ~BBTouch() override;

    int32_t TouchCount() const override { return touches.Count(); }
    TouchPoint* Touch(int32_t index) override;

    // Sends the event to the handler of its kind; other kinds are dropped.
    void Handle(const TouchEvent& event);
    void HandleTouch(const TouchEvent& event);
    void HandleMove(const TouchEvent& event);
    void HandleRelease(const TouchEvent& event);
    // Every touch and the buttons they hold cancelled, for a window that
    // goes while they are held and will never hear them lifted: the
    // handlers hear it with the touches still there, then the touches are
    // forgotten with no release offered, and the next press starts a new
    // gesture and a new count of taps.
    void CancelAll() override;

    int32_t TapCount() const { return tapCount; }

private:
    // The newest touch with the id, or -1.
    int32_t FindTouch(intptr_t id) const;
    // The tap count a new touch of that index at (x, y) gets.
    void CountTap(int32_t index, int32_t x, int32_t y);

    Array<FingerTouch> touches;
    int32_t gestureX = 0;
    int32_t gestureY = 0;
    int32_t lastTapTime = 0;
    int32_t tapCount = 0;
    int32_t lastTapX = 0;
    int32_t lastTapY = 0;
};
