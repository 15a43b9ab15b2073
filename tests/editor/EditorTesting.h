#pragma once

#include <cstdint>
#include <vector>

#include "core/Angle.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vector.h"
#include "object/Object.h"
#include "object/Property.h"

// An object with a property of every type the edits write: stored ones, and
// "Gain", a Real served by the object's accessors, which also hears of every
// write.
class Dial : public Object {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;

    Property Named(const char* name) { return Property::ForObject(this).Find(String::Wrap(name)); }

    float real = 0.0f;
    Angle angle = 0;
    int32_t count = 0;
    Vector position = ZeroVector;
    Vector2 range = ZeroVector2;
    Quaternion rotation = IdentityQuaternion;
    String label;
    float gain = 0.0f;
    // Every accessor write of "Gain": the value, or NaN for the notice.
    std::vector<float> gainWrites;
};
