/*
 * Ties a curve's key layout to the list of properties it animates. A channel is made from a
 * property handle and turned back into one on demand, with the object held through a watch in
 * between. The channels' value sizes add up to the bytes a key holds after its 4-byte duration, so
 * adding a channel resizes the keys, and adding a key walks the channels in the same order to
 * store each property's present value.
 */
#include "animation/PropertyCurve.h"

#include <cmath>

#include "animation/PropertyAnimator.h"

PropertyChannel PropertyChannel::Of(const Property& handle) {
    PropertyChannel channel;
    if (handle.object) {
        channel.target = new SharedWatch(handle.object);
    }
    channel.info = handle.info;
    channel.location = handle.location;
    return channel;
}

Property PropertyChannel::Handle() const {
    Object* object = GetObject();
    if (!object) {
        return Property();
    }
    return Property(object, info, location);
}

bool PropertyChannel::Drives(const Property& handle) const {
    // A channel whose object is gone yields null, which would equal a handle without an object;
    // IsGone rules that match out.
    if (location != handle.location || GetObject() != handle.object || IsGone()) {
        return false;
    }
    if (info == handle.info) {
        return true;
    }
    return info && handle.info && info->serial == handle.info->serial;
}

int32_t PropertyChannel::ValueSize() const {
    return PropertyValueSize(info);
}

int32_t PropertyValueSize(const PropertyInfo* info) {
    if (!info) {
        return 0;
    }
    // Keys take a word for what an array holds by reference.
    const int32_t type = info->type;
    if (type == PropertyType::kString || type == PropertyType::kObject || type == PropertyType::kPropertyRef) {
        return 4;
    }
    return ElementSize(type);
}

bool IsAnimatedPropertyType(const PropertyInfo* info) {
    if (!info) {
        return false;
    }
    const int32_t type = info->type;
    return type == PropertyType::kReal || type == PropertyType::kVector || type == PropertyType::kQuaternion ||
           type == PropertyType::kPackedColour || type == PropertyType::kColour;
}

int32_t PropertyCurve::ChannelBytes() const {
    int32_t bytes = 0;
    for (const PropertyChannel& channel : channels) {
        bytes += channel.ValueSize();
    }
    return bytes;
}

void PropertyCurve::AddChannel(const Property& handle) {
    // Taken before the resize, which needs the old count and value bytes: one Real (stride 8) plus
    // a Vector gives 4 + 12 = 16.
    const int32_t count = KeyCount();
    const int32_t oldBytes = stride - 4;
    channels.Append(PropertyChannel::Of(handle));
    MakeOwn();
    Resize(count, oldBytes + PropertyValueSize(handle.info));
}

uint8_t* PropertyCurve::AddKey(float milliseconds) {
    const float whole = std::trunc(milliseconds);
    // NaN fails the self-comparison, and values an int32_t might not hold fail the range test;
    // both become time 0. 12.9 gives 12.
    const int32_t at = whole == whole && std::fabs(whole) < 2147483520.0f ? static_cast<int32_t>(whole) : 0;
    uint8_t* key = InsertKey(at);
    if (!key) {
        return nullptr;
    }
    uint8_t* destination = key + 4;
    for (const PropertyChannel& channel : channels) {
        PropertyAnimator::SetKey(*this, channel, destination);
        destination += channel.ValueSize();
    }
    return key;
}
