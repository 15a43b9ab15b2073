#include "game/StuntCam.h"

#include "object/ClassOrder.h"
#include "object/PropertyInfo.h"

StuntCam::StuntCam(Tumblequince* owner) : game(owner) {
    // A one-finger drag leaves the camera gliding.
    momentum = 1;
}

Class* StuntCam::StaticClass() {
    ClassOrder::Ensure();
    static Class record("StuntCam", sizeof(StuntCam), ThirdPersonCamera::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        record.SetPluralName("Tumblequince");
        new PropertyInfo("MinZoom", T::kReal, 0, MemberOffset(&StuntCam::MinZoom), &record);
        new PropertyInfo("MaxZoom", T::kReal, 0, MemberOffset(&StuntCam::MaxZoom), &record);
        new PropertyInfo("FrameZoom", T::kReal, 0, MemberOffset(&StuntCam::FrameZoom), &record);
        new PropertyInfo("FocusZoom", T::kVector2, 0, MemberOffset(&StuntCam::FocusZoom), &record);
    }
    return &record;
}
