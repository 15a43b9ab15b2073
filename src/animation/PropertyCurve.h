#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/RefCounter.h"
#include "geometry/AnimationCurve.h"
#include "object/ObjectWatch.h"
#include "object/Property.h"

// One animated property of a property curve: a property handle whose object
// is held through a watch, so a channel whose object was destroyed is seen
// as such and never written.
struct PropertyChannel {
    static PropertyChannel Of(const Property& handle);

    // The handle, or the empty handle once the object is gone.
    Property Handle() const;
    Object* GetObject() const { return target ? target->Get() : nullptr; }
    bool IsGone() const { return target && !target->Get(); }
    // The same value of the same object: same location, same object, and the
    // same description (or one of the same serial number).
    bool Drives(const Property& handle) const;
    int32_t ValueSize() const;

    Ref<SharedWatch> target;
    PropertyInfo* info = nullptr;
    intptr_t location = 0;
};

// The key bytes one value of a property type takes; 0 without a
// description.
int32_t PropertyValueSize(const PropertyInfo* info);
// Real, Vector, Quaternion, packed colour and RGBA colour are animated.
bool IsAnimatedPropertyType(const PropertyInfo* info);

// Keys several properties together: each key holds, after its duration, the
// value of every channel in channel order.
class PropertyCurve : public AnimationCurve, public RefCounter {
public:
    PropertyCurve() = default;
    PropertyCurve(const PropertyCurve&) = default;
    PropertyCurve& operator=(const PropertyCurve&) = delete;
    ~PropertyCurve() override = default;

    // Appends the channel and widens every key by its value size (the old
    // bytes stay where they are: channels are added to curves without
    // keys).
    void AddChannel(const Property& handle);
    // The key at the editing time (whole ms, truncated), inserted when
    // missing; every channel of an animated type takes its property's
    // present value. Its duration word; null when no key can be made.
    uint8_t* AddKey(float milliseconds);
    // The sum of the channels' value sizes.
    int32_t ChannelBytes() const;
    int32_t ChannelCount() const { return channels.Count(); }

    Array<PropertyChannel> channels;
};
