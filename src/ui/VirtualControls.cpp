/*
 * Turns touches on on-screen controls into the stick values and key events of a joystick device. A
 * control claims a touch by writing its own address into the touch record; releases, and a stick's
 * moves, are matched against that claim and not against where the finger is. Sticks and pads pass
 * the point to UpdateFromPoint, which measures it from the origin and writes the stick, while
 * buttons offer keys at once. Drawing a stick or pad is what polls the device.
 */
#include "ui/VirtualControls.h"

#include <cmath>
#include <cstdlib>

#include "core/ScreenSize.h"
#include "ui/InputServices.h"

namespace {

float Clamp1(float v) {
    return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}

// A fresh copy of the template's picture, or an empty one.
Icon CopyOf(const Icon* picture) {
    return picture ? Icon(*picture) : Icon();
}

void Queue(WidgetRenderer* renderer, Icon& image) {
    QueueUIImage(renderer, &image, image.GetTexture(), image.GetColour());
}

// Turns the picture left to right (flipped) or back, exchanging the
// horizontal texture coordinates and margins together so the anchor stays on
// the same spot of it. An image already as asked is left alone.
void SetFlipped(Icon& image, bool flipped) {
    float source[4];
    image.GetSource(source);
    // A picture counts as flipped when its left coordinate is the larger. Coordinates running 0 to
    // 1 become 1 to 0 on the first flipped call, and a second such call returns here, so repeated
    // placing does not toggle the picture.
    if ((source[0] > source[2]) == flipped) {
        return;
    }
    int32_t margins[4];
    image.GetMargins(margins);
    const float u = source[0];
    source[0] = source[2];
    source[2] = u;
    const int32_t left = margins[0];
    margins[0] = margins[2];
    margins[2] = left;
    image.SetSource(source);
    image.SetMargins(margins);
}

// Taking an InputHandler pointer matters: Widget has Object as its first base, so its InputHandler
// part can lie at another address than the widget. Claims and later comparisons both convert
// through here and therefore agree.
intptr_t HandlerWord(const InputHandler* handler) {
    return reinterpret_cast<intptr_t>(handler);
}

// The record belongs to the device, which lets the handler that takes a
// touch write itself into it; the widget walk hands it on read-only.
void Claim(const TouchPoint* touch, const InputHandler* handler) {
    const_cast<TouchPoint*>(touch)->owner = HandlerWord(handler);
}

}  // namespace

VirtualJoystick::VirtualJoystick() : joystick(new Joystick(String::Wrap("Virtual"))) {
    if (InputServices* services = InputServices::Current()) {
        services->AddDevice(joystick.Get());
    }
}

VirtualJoystick::~VirtualJoystick() {
    if (InputServices* services = InputServices::Current()) {
        const int32_t at = services->Devices().Find(joystick.Get());
        if (at >= 0) {
            services->TakeOutDevice(at);
        }
    }
    joystick = nullptr;
}

void VirtualJoystick::Poll() {
    joystick->Poll();
}

void VirtualJoystick::WriteStick(int32_t index, float x, float y, float z) {
    if (index == 0) {
        joystick->Stick0 = Vector{x, y, z};
    } else if (index == 1) {
        joystick->Stick1 = Vector{x, y, z};
    }
}

void VirtualJoystick::WriteStickExtra(int32_t index, int32_t word) {
    if (index == 0) {
        joystick->stick0Extra = word;
    } else if (index == 1) {
        joystick->stick1Extra = word;
    }
}

VirtualButton::VirtualButton(VirtualJoystick* owner_, int32_t key_, const Icon* image_, const Icon* pressed,
                             const int32_t centre_[2], int32_t radius_)
    : centre{centre_[0], centre_[1]},
      radius(radius_),
      key(key_),
      image(CopyOf(image_)),
      pressedImage(CopyOf(pressed)),
      owner(owner_) {
    image.SetPosition(centre);
    pressedImage.SetPosition(centre);
}

bool VirtualButton::TouchDown(const TouchPoint* touch, int32_t, InputDevice*) {
    if (!touch) {
        return false;
    }
    const int64_t dx = centre[0] - touch->x;
    const int64_t dy = centre[1] - touch->y;
    // Compares squares in 64 bits, which needs no root: an offset of 50,000 pixels squares to
    // 2,500,000,000, more than an int32_t holds. A touch exactly on the radius is accepted.
    if (dx * dx + dy * dy > static_cast<int64_t>(radius) * radius) {
        return false;
    }
    Claim(touch, this);
    if (owner) {
        owner->Device()->OfferKeyDown(key, 0);
    }
    return true;
}

bool VirtualButton::TouchUp(const TouchPoint* touch, int32_t, InputDevice*) {
    // Only the claim is tested, so a finger that slid off the circle still releases the key it
    // pressed.
    if (!touch || touch->owner != HandlerWord(this)) {
        return false;
    }
    if (owner) {
        owner->Device()->OfferKeyUp(key, 0);
    }
    return true;
}

void VirtualButton::Draw(WidgetRenderer* renderer) {
    Queue(renderer, image);
}

VirtualStickControl::VirtualStickControl(VirtualJoystick* owner_, const Settings& settings_)
    : settings(settings_), owner(owner_) {}

void VirtualStickControl::SetOrigin(const int32_t point[2]) {
    origin[0] = point[0];
    origin[1] = point[1];
}

bool VirtualStickControl::InSquareRegion() const {
    return settings.mode == StickMode::kSquare || settings.mode == StickMode::kVertical ||
           settings.mode == StickMode::kHorizontal;
}

bool VirtualStickControl::Owns(const TouchPoint* touch) const {
    return touch && touch->owner == HandlerWord(this);
}

bool VirtualStickControl::TouchDown(const TouchPoint* touch, int32_t, InputDevice*) {
    if (!touch) {
        return false;
    }
    const int32_t point[2] = {touch->x, touch->y};
    const int64_t dx = position[0] - point[0];
    const int64_t dy = position[1] - point[1];
    // The square includes its edges and leaves the origin as last set. A mode that matches neither
    // branch, such as kAnywhere, accepts the touch wherever it lands and also keeps the origin.
    if (InSquareRegion()) {
        if (std::abs(dx) > settings.radius || std::abs(dy) > settings.radius) {
            return false;
        }
    } else if (settings.mode == StickMode::kCircle || settings.mode == StickMode::kCircleDominantAxis) {
        const int64_t d2 = dx * dx + dy * dy;
        if (d2 > static_cast<int64_t>(settings.radius) * settings.radius) {
            return false;
        }
        // Inside the inner radius the origin moves to the finger, so the stick starts at 0. With
        // position (100, 100) and innerRadius 20, a touch at (110, 100) gives 100 < 400 and
        // becomes the origin; one at (130, 100) gives 900, so the offset is 30 at once. This must
        // precede UpdateFromPoint, which reads the origin.
        SetOrigin(d2 < static_cast<int64_t>(settings.innerRadius) * settings.innerRadius ? point : position);
    }
    UpdateFromPoint(point);
    Claim(touch, this);
    return true;
}

bool VirtualStickControl::TouchMove(const TouchPoint* old, const int32_t newPoint[2], int32_t, InputDevice*) {
    if (!Owns(old)) {
        return false;
    }
    UpdateFromPoint(newPoint);
    return true;
}

bool VirtualStickControl::TouchUp(const TouchPoint* touch, int32_t, InputDevice*) {
    if (!Owns(touch)) {
        return false;
    }
    // The origin itself has offset 0, which every mode's rule turns into value 0, so the stick,
    // and an analogue stick's knob, return to rest through the usual path.
    UpdateFromPoint(origin);
    return true;
}

void VirtualStickControl::CancelHeld(InputDevice*) {
    UpdateFromPoint(origin);
}

// On a 1920 by 1080 screen with margins (150, 120), the right corner anchors the image at (1920,
// 1080) and puts position and origin at (1770, 960).
void VirtualStickControl::MoveToCorner(bool right, Icon& anchored) {
    const int32_t w = ScreenSize.width;
    const int32_t h = ScreenSize.height;
    const int32_t corner[2] = {right ? w : 0, h};
    anchored.SetPosition(corner);
    position[0] = right ? w - settings.cornerMargin[0] : settings.cornerMargin[0];
    position[1] = h - settings.cornerMargin[1];
    SetOrigin(position);
}

VirtualDPad::VirtualDPad(VirtualJoystick* owner_, const Settings& settings_, const Icon* image_)
    : VirtualStickControl(owner_, settings_), image(CopyOf(image_)) {}

bool VirtualDPad::InSquareRegion() const {
    return settings.mode == StickMode::kSquare;
}

void VirtualDPad::UpdateFromPoint(const int32_t point[2]) {
    float vx = static_cast<float>(point[0] - origin[0]) * settings.scale;
    float vy = static_cast<float>(point[1] - origin[1]) * settings.scale;
    // The 0.1 lead is in stick units and is tested before clamping. Scaled (0.6, 0.2) gives (0.6,
    // 0), while (0.6, 0.55) gives (0, 0). Clamping first would turn (3, 2) into a tie at (1, 1)
    // and lose the direction; here it gives (1, 0).
    if (std::fabs(vy) + 0.1f < std::fabs(vx)) {
        vx = Clamp1(vx);
        vy = 0.0f;
    } else if (std::fabs(vx) + 0.1f < std::fabs(vy)) {
        vy = Clamp1(vy);
        vx = 0.0f;
    } else {
        vx = vy = 0.0f;
    }
    value[0] = vx;
    value[1] = vy;
    if (owner) {
        owner->WriteStick(settings.stickIndex, -vx, vy, 0.0f);
    }
}

void VirtualDPad::Draw(WidgetRenderer* renderer) {
    Queue(renderer, image);
    if (owner) {
        owner->Poll();
    }
}

void VirtualDPad::PlaceAtCorner(int32_t side) {
    const bool right = side == 1;
    SetFlipped(image, right);
    MoveToCorner(right, image);
    if (owner) {
        // UpdateFromPoint of a pad leaves this word alone, so the 1 is written once here. An
        // analogue stick on the same index would put it back to 0 at its next update.
        owner->WriteStickExtra(settings.stickIndex, 1);
    }
}

VirtualAnalogStick::VirtualAnalogStick(VirtualJoystick* owner_, const Settings& settings_, int32_t travel_,
                                       const Icon* knob_, const Icon* base_)
    : VirtualStickControl(owner_, settings_), travel(travel_), knob(CopyOf(knob_)), base(CopyOf(base_)) {}

void VirtualAnalogStick::UpdateFromPoint(const int32_t point[2]) {
    float vx = static_cast<float>(point[0] - origin[0]) * settings.scale;
    float vy = static_cast<float>(point[1] - origin[1]) * settings.scale;
    switch (settings.mode) {
        case StickMode::kSquare:
            vx = Clamp1(vx);
            vy = Clamp1(vy);
            break;
        case StickMode::kCircle: {
            const float length = std::sqrt(vx * vx + vy * vy);
            // Shortens the vector but keeps its direction: (3, 4) has length 5 and becomes (0.6,
            // 0.8). Lengths up to 1 pass unchanged, which also keeps a zero length out of the
            // division.
            if (length > 1.0f) {
                vx /= length;
                vy /= length;
            }
            break;
        }
        case StickMode::kCircleDominantAxis:
            if (std::fabs(vx) > std::fabs(vy) + 0.2f) {
                vx = Clamp1(vx);
                vy = 0.0f;
            } else if (std::fabs(vy) > std::fabs(vx) + 0.2f) {
                vy = Clamp1(vy);
                vx = 0.0f;
            } else {
                vx = vy = 0.0f;
            }
            break;
        case StickMode::kVertical:
            vx = 0.0f;
            vy = Clamp1(vy);
            break;
        case StickMode::kHorizontal:
            vx = Clamp1(vx);
            vy = 0.0f;
            break;
        default:
            break;
    }
    value[0] = vx;
    value[1] = vy;
    // The knob is placed about the position, not the origin, so it stays on its base even when the
    // origin moved to the finger. Position 100, travel 40 and value 0.5 give 120.
    const int32_t at[2] = {
        static_cast<int32_t>(static_cast<float>(position[0]) + static_cast<float>(travel) * vx),
        static_cast<int32_t>(static_cast<float>(position[1]) + static_cast<float>(travel) * vy),
    };
    knob.SetPosition(at);
    if (owner) {
        owner->WriteStick(settings.stickIndex, -vx, vy, 0.0f);
        owner->WriteStickExtra(settings.stickIndex, 0);
    }
}

void VirtualAnalogStick::Draw(WidgetRenderer* renderer) {
    Queue(renderer, base);
    Queue(renderer, knob);
    if (owner) {
        owner->Poll();
    }
}

void VirtualAnalogStick::PlaceAtCorner(int32_t side) {
    const bool right = side == 1 || side == 3;
    if (side == 2 || side == 3) {
        SetFlipped(knob, side == 3);
        SetFlipped(base, side == 3);
    }
    MoveToCorner(right, base);
    // Must follow MoveToCorner, which sets the position read here.
    knob.SetPosition(position);
}
