#include "ui/Mouse.h"

#include "core/ScreenSize.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"

namespace {

// One correction brings a coordinate back on an axis of the given size.
int32_t BringOnScreen(int32_t at, int32_t size, bool wrap) {
    if (at >= size) {
        return wrap ? at - size : size - 1;
    }
    if (at < 0) {
        return wrap ? at + size : 0;
    }
    return at;
}

}  // namespace

Mouse::Mouse() : InputDevice(String::Wrap("Mouse")) {
    x = previousX = ScreenSize.width / 2;
    y = previousY = ScreenSize.height / 2;
}

Class* Mouse::StaticClass() {
    return ClassRecordOf<Mouse>("Mouse", InputDevice::StaticClass(), nullptr, nullptr);
}

void Mouse::Poll() {
    PollHandlers([this](InputHandler* handler) { handler->UpdateMouse(this); });
}

void Mouse::CancelAll() {
    InputDevice::CancelAll();
    flags &= ~(kButtons | kDragged | kMoved);
}

void Mouse::CapturePointer() {}

void Mouse::SetPointerPosition(int32_t, int32_t) {}

void Mouse::Move(int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0) {
        return;
    }
    flags |= kMoved;
    if (flags & kButtons) {
        flags |= kDragged;
    }
    previousX = x;
    previousY = y;
    x += dx;
    y += dy;
    if (flags & kRelative) {
        OfferMouseMove(dx, dy);
        return;
    }
    const bool wrap = (flags & kWrap) != 0;
    x = BringOnScreen(x, ScreenSize.width, wrap);
    y = BringOnScreen(y, ScreenSize.height, wrap);
    if (x != previousX || y != previousY) {
        OfferMouseMove(x, y);
    }
}

void Mouse::SetButton(int32_t button, bool down) {
    // Carried as a 16-bit value: 32768 ms or more arrive negative.
    const int32_t interval = static_cast<int16_t>(EngineClock()->TakePendingInterval());
    const int32_t key = KeyCode::kMouseButton + button;
    // A button outside the low byte would set the dragged, relative or wrap
    // bit: such a button is offered but changes no flag.
    const int32_t bit = button >= 0 && button < kButtonCount ? 1 << button : 0;
    if (down) {
        if (bit) {
            flags = (flags | bit) & ~kDragged;
        }
        Offer([this, key, interval](InputHandler* handler) {
            return handler->KeyDown(key, (flags & kMoved) ? 0 : interval) != 0;
        });
    } else {
        OfferKeyUp(key, interval);
        if (bit) {
            flags &= ~(bit | kDragged);
        }
    }
    if (bit) {
        flags &= ~kMoved;
    }
}

Class* TouchScreen::StaticClass() {
    return ClassRecordOf<TouchScreen>("TouchScreen", Mouse::StaticClass(), nullptr, nullptr);
}

Mouse*& CurrentPointerDevice() {
    static Mouse* mouse = nullptr;
    return mouse;
}
