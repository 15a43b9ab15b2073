/*
 * Registers the Dial test class with the property system and serves its "Gain" property by hand.
 * Registration publishes the stored fields by offset and remembers the record made for "Gain";
 * both accessors compare a handle against that record and pass anything else on to Object. Writes
 * of "Gain" are logged in gainWrites, which is also the state that tells a value from its notice.
 */
#include "EditorTesting.h"

#include <cmath>
#include <cstring>

#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/PropertyInfo.h"

namespace {

PropertyInfo* gainInfo = nullptr;

}  // namespace

Class* Dial::StaticClass() {
    ClassOrder::Ensure();
    static Class record("EditorTestDial", sizeof(Dial), Object::StaticClass(), &CreateInstanceOf<Dial>, nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        new PropertyInfo("Real", T::kReal, 0, MemberOffset(&Dial::real), &record);
        new PropertyInfo("Angle", T::kAngle, 0, MemberOffset(&Dial::angle), &record);
        new PropertyInfo("Count", T::kInteger, 0, MemberOffset(&Dial::count), &record);
        new PropertyInfo("Position", T::kVector, 0, MemberOffset(&Dial::position), &record);
        new PropertyInfo("Range", T::kVector2, 0, MemberOffset(&Dial::range), &record);
        new PropertyInfo("Rotation", T::kQuaternion, 0, MemberOffset(&Dial::rotation), &record);
        new PropertyInfo("Label", T::kString, 0, MemberOffset(&Dial::label), &record);
        // The offset is 0 because the accessors, not a field address, serve this property.
        gainInfo = new PropertyInfo("Gain", T::kReal, F::kGetter | F::kSetter | F::kNotify, 0, &record);
    }
    return &record;
}

void Dial::SetProperty(const Property& handle, const void* value) {
    if (!handle.Is(gainInfo)) {
        Object::SetProperty(handle, value);
        return;
    }
    // Each value written is followed by its notice (a zero word), so the
    // notices are the odd entries.
    if (gainWrites.size() % 2 == 1) {
        // NaN stands in for the notice, so value 0.75 and its notice log as {0.75, NaN}.
        gainWrites.push_back(NAN);
        return;
    }
    std::memcpy(&gain, value, sizeof(gain));
    gainWrites.push_back(gain);
}

intptr_t Dial::GetProperty(const Property& handle, intptr_t* word) {
    if (!handle.Is(gainInfo)) {
        return Object::GetProperty(handle, word);
    }
    // The float travels as its raw bit pattern, not converted to an integer.
    uint32_t bits = 0;
    std::memcpy(&bits, &gain, sizeof(bits));
    return static_cast<intptr_t>(bits);
}

namespace {

const ClassGetter kClasses[] = {
    &Dial::StaticClass,
};

const ClassList kList(ClassGroup::kTests, kClasses);

}  // namespace
