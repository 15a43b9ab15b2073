/*
 * Registers the two sound classes with the object model and stores the values a back end's sounds
 * play from. Each StaticClass builds its record on the first call and declares properties when
 * BeginRegistration allows it. Values from data arrive in SetProperty, which turns a resource name
 * into a SetResource call and leaves the rest to Object. The setters only store, so a derived
 * class overrides them to act on voices.
 */
#include "audio/Sound.h"

#include "object/ClassOrder.h"
#include "object/Property.h"

namespace {

// Set while Sound registers, so that SetProperty can tell the resource from every other property.
PropertyInfo* resourceInfo = nullptr;

// The "Play" input: plays, then passes the call on along its connections.
int32_t CallPlay(const Property& handle, intptr_t) {
    static_cast<Sound*>(handle.object)->Play();
    return 1;
}

}  // namespace

Class* Sound::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Sound", sizeof(Sound), Object::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        record.SetCategory("Audio");
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        // The only property here with kSetter, and so the only one whose info is kept.
        resourceInfo = new PropertyInfo("Resource", T::kString, F::kSetter, MemberOffset(&Sound::resource), &record);
        PropertyInfo::DeclareMethod("Play", F::kMethod, &CallPlay, &record);
        new PropertyInfo("Volume", T::kVector2, 0, MemberOffset(&Sound::volume), &record);
        new PropertyInfo("Pitch", T::kVector2, 0, MemberOffset(&Sound::pitch), &record);
        new PropertyInfo("Priority", T::kInteger, 0, MemberOffset(&Sound::priority), &record);
        // Bit 0 of the flags word: it must stay in step with kMultiPlay, 0x1.
        new PropertyInfo("MultiPlay", T::kBit + 0, 0, MemberOffset(&Sound::flags), &record);
    }
    return &record;
}

void Sound::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(resourceInfo)) {
        // The value must point at a String. The call is virtual, so an override also sees names
        // that come from data.
        SetResource(*static_cast<const String*>(value));
        return;
    }
    Object::SetProperty(handle, value);
}

void Sound::Setup(Object* owner) {
    Object::Setup(owner);
    // Both ranges start as (0, 0), so a sound that skipped this would draw a gain and a pitch of
    // 0.
    volume = {1.0f, 1.0f};
    pitch = {1.0f, 1.0f};
}

void Sound::SetVolume(float min, float max) {
    volume = {min, max};
}

void Sound::SetPitch(float min, float max) {
    pitch = {min, max};
}

void Sound::SetLooping(int32_t looping_) {
    looping = looping_;
}

void Sound::SetResource(const String& name) {
    resource = name;
}

Class* Sound3d::StaticClass() {
    ClassOrder::Ensure();
    // Asking for the parent's record builds Sound's before this one.
    static Class record("Sound3d", sizeof(Sound3d), Sound::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        // Records take no category from their parents.
        record.SetCategory("Audio");
        namespace T = PropertyType;
        new PropertyInfo("Position", T::kVector, 0, MemberOffset(&Sound3d::position), &record);
        new PropertyInfo("Distance", T::kReal, 0, MemberOffset(&Sound3d::distance), &record);
        new PropertyInfo("Velocity", T::kVector, 0, MemberOffset(&Sound3d::velocity), &record);
        new PropertyInfo("Orientation", T::kQuaternion, 0, MemberOffset(&Sound3d::orientation), &record);
    }
    return &record;
}

void Sound3d::SetPosition(const Vector& value) {
    position = value;
}

void Sound3d::SetDistance(float value) {
    distance = value;
}

void Sound3d::SetVelocity(const Vector& value) {
    velocity = value;
}

void Sound3d::SetOrientation(const Quaternion& value) {
    orientation = value;
}
