/*
 * Presents a mouse as a touch screen with one finger. It attaches to the mouse as an input
 * handler, turns the events of the first button into touches and offers those to its own handlers.
 * Install puts it in the mouse's place among the devices, which is why Poll passes the call on to
 * the wrapped mouse.
 */
#include "ui/TouchMouse.h"

#include "core/Ref.h"
#include "object/Clock.h"
#include "ui/InputServices.h"

namespace {

// Presses at most this far apart (and at least 1 ms) count as repeated taps.
constexpr int32_t kRepeatedTap = 299;

// Empty until Install first makes one; the static reference then keeps it alive between calls.
Ref<TouchMouse>& TheTouchMouse() {
    static Ref<TouchMouse> one;
    return one;
}

}  // namespace

TouchMouse::TouchMouse(Mouse* mouse) {
    touch.pressTime = EngineClock()->realTime;
    Wrap(mouse);
}

TouchMouse::~TouchMouse() {
    if (wrapped) {
        InputHandler::Detach(wrapped, kRequest);
    }
}

void TouchMouse::Wrap(Mouse* mouse) {
    wrapped = mouse;
    if (wrapped) {
        InputHandler::Attach(wrapped, kNewLayer);
    }
}

void TouchMouse::Poll() {
    if (wrapped) {
        wrapped->Poll();
    }
}

int32_t TouchMouse::KeyDown(int32_t key, int32_t) {
    if (key != KeyCode::kMouseButton || pressed || !wrapped) {
        return 1;
    }
    pressed = true;
    touch.x = touch.startX = wrapped->x;
    touch.y = touch.startY = wrapped->y;
    const int32_t now = EngineClock()->realTime;
    const int32_t elapsed = now - touch.pressTime;
    // Measured from press to press, not from the release: presses at 1000, 1200 and 1600 ms, after
    // a long pause, count 1, 2 and 1 taps.
    touch.taps = elapsed >= 1 && elapsed <= kRepeatedTap ? touch.taps + 1 : 1;
    touch.owner = 0;
    touch.pressTime = now;
    Offer([this](InputHandler* handler) { return handler->TouchDown(&touch, 0, this) != 0; });
    return 1;
}

int32_t TouchMouse::KeyUp(int32_t key, int32_t) {
    if (key == KeyCode::kMouseButton && pressed) {
        Offer([this](InputHandler* handler) { return handler->TouchUp(&touch, 0, this) != 0; });
        pressed = false;
    }
    return 1;
}

int32_t TouchMouse::MouseMove(int32_t x, int32_t y) {
    if (pressed && (x != touch.x || y != touch.y)) {
        Offer([this, x, y](InputHandler* handler) { return handler->TouchMove(&touch, x, y, 0, this) != 0; });
        // Updated only after the offer, so that handlers see the old position in the touch and the
        // new one in the arguments.
        touch.x = x;
        touch.y = y;
    }
    return 1;
}

void TouchMouse::Detach(InputDevice* device, int32_t reason) {
    if (reason == kRemoved && device == wrapped) {
        // Forgotten here so that neither Poll nor the destructor uses a removed mouse.
        wrapped = nullptr;
    }
    InputHandler::Detach(device, reason);
}

void TouchMouse::CancelHeld(InputDevice* device) {
    if (device != wrapped) {
        return;
    }
    CancelAll();
    // The button may still be down; its later release then offers no TouchUp.
    pressed = false;
}

void TouchMouse::Install() {
    InputServices* services = InputServices::Current();
    if (!services) {
        return;
    }
    const Array<InputDevice*>& devices = services->Devices();
    for (int32_t i = 0; i < devices.Count(); ++i) {
        if (devices[i] && devices[i]->IsA(TouchScreen::StaticClass())) {
            return;
        }
    }
    // The last mouse in the list is the one wrapped.
    for (int32_t i = devices.Count() - 1; i >= 0; --i) {
        if (devices[i] && devices[i]->IsA(Mouse::StaticClass())) {
            Mouse* mouse = static_cast<Mouse*>(devices[i]);
            Ref<TouchMouse>& one = TheTouchMouse();
            if (!one) {
                one = new TouchMouse(mouse);
            } else if (one->wrapped != mouse) {
                // The mouse it was made around has gone: it takes this one.
                if (one->wrapped) {
                    one->InputHandler::Detach(one->wrapped, kRequest);
                }
                one->Wrap(mouse);
            }
            // The mouse leaves the list but stays wrapped. The loop must end here, since the
            // indices have changed.
            services->TakeOutDevice(i);
            services->AddDevice(one.Get());
            return;
        }
    }
}

TouchMouse* TouchMouse::Installed() {
    return TheTouchMouse().Get();
}
