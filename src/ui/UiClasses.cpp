// The input and widget classes, in the order they register (see ClassOrder.h).
#include "object/ClassOrder.h"
#include "ui/CameraLock.h"
#include "ui/CameraShake.h"
#include "ui/CurveCam.h"
#include "ui/InputDevice.h"
#include "ui/Joystick.h"
#include "ui/ManualCamera.h"
#include "ui/Mouse.h"
#include "ui/OrbitCam.h"
#include "ui/Player.h"
#include "ui/Icon.h"
#include "ui/Icon3d.h"
#include "ui/Label.h"
#include "ui/UIScheme.h"
#include "ui/Widget.h"
#include "ui/WidgetContainer.h"

namespace {

// The entries are getter addresses, so naming a class here does not run its StaticClass; Widget's
// record, for one, is built when its getter is first called. A new class needs its header included
// above and an entry at its place in this order.
const ClassGetter kClasses[] = {
    &InputDevice::StaticClass,
    &Mouse::StaticClass,
    &TouchScreen::StaticClass,
    &Joystick::StaticClass,
    &Keyboard::StaticClass,
    &UIScheme::StaticClass,
    &Widget::StaticClass,
    &WidgetContainer::StaticClass,
    &Label::StaticClass,
    &Icon::StaticClass,
    &Icon3d::StaticClass,
    &Player::StaticClass,
    &SingleCharacterPlayer::StaticClass,
    &MultiCharacterPlayer::StaticClass,
    &CameraLock::StaticClass,
    &CameraShake::StaticClass,
    &TargetBasedCamera::StaticClass,
    &ThirdPersonCamera::StaticClass,
    &ManualCamera::StaticClass,
    &OrbitCam::StaticClass,
    &CurveCam::StaticClass,
};

// Constructed during static initialisation, after the table it is given, without any explicit
// call.
const ClassList kList(ClassGroup::kInput, kClasses);

}  // namespace
