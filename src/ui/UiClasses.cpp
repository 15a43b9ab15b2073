// The input and widget classes, in the order they register (see ClassOrder.h).
#include "object/ClassOrder.h"
#include "ui/InputDevice.h"
#include "ui/Joystick.h"
#include "ui/Mouse.h"
#include "ui/Player.h"
#include "ui/UIScheme.h"

namespace {

const ClassGetter kClasses[] = {
    &InputDevice::StaticClass,
    &Mouse::StaticClass,
    &TouchScreen::StaticClass,
    &Joystick::StaticClass,
    &Keyboard::StaticClass,
    &UIScheme::StaticClass,
    &Player::StaticClass,
    &SingleCharacterPlayer::StaticClass,
    &MultiCharacterPlayer::StaticClass,
};

const ClassList kList(ClassGroup::kInput, kClasses);

}  // namespace
