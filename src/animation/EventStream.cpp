/*
 * Keeps a stream's events as raw 16-byte keys inside an AnimationCurve buffer that copies of the
 * stream share. The buffer as a whole owns one reference to each event, however many streams hold
 * it. Every edit therefore goes through MakeOwn first, and DropKeys releases the events only when
 * this stream is the buffer's last holder. The properties present the same keys as two parallel
 * arrays, times and events, beside the loop word and the duration.
 */
#include "animation/EventStream.h"

#include <cstring>

#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Property.h"

namespace {

PropertyInfo* timeInfo = nullptr;
PropertyInfo* eventInfo = nullptr;
PropertyInfo* loopInfo = nullptr;

}  // namespace

Class* EventStream::StaticClass() {
    ClassOrder::Ensure();
    static Class record("EventStream", sizeof(EventStream), Object::StaticClass(), &EventStream::Create,
                        &EventStream::CreateCopy);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        constexpr uint32_t accessor = F::kGetter | F::kSetter | F::kElementwise;
        timeInfo = new PropertyInfo("Time", T::kArray + T::kInteger, accessor, 0, &record);
        eventInfo = new PropertyInfo("Event", T::kObjectList, accessor, 0, &record, Object::StaticClass());
        new PropertyInfo("Duration", T::kInteger, 0, MemberOffset(&EventStream::duration), &record);
        loopInfo = new PropertyInfo("Loop", T::kInteger, accessor, 0, &record);
    }
    return &record;
}

Object* EventStream::Create() {
    return new EventStream();
}

Object* EventStream::CreateCopy(const Object* source) {
    return new EventStream(*static_cast<const EventStream*>(source));
}

EventStream::EventStream(const EventStream& other) : Object(other), keys(other.keys), duration(other.duration) {}

EventStream::~EventStream() {
    DropKeys();
}

void EventStream::DropKeys() {
    const ByteBuffer* buffer = keys.keys.GetBuffer();
    // With other holders left, the references still belong to the buffer and must not be released.
    if (buffer && buffer->GetRefCount() == 1) {
        for (int32_t i = Count() - 1; i >= 0; --i) {
            if (Object* event = EventAt(i)) {
                event->Release();
            }
        }
    }
    keys.keys.Clear();
}

int32_t EventStream::TimeAt(int32_t i) const {
    // The curve's duration word holds an absolute time here, not the length of a key.
    return i >= 0 && i < Count() ? keys.Duration(i) : 0;
}

Object* EventStream::EventAt(int32_t i) const {
    if (i < 0 || i >= Count()) {
        return nullptr;
    }
    Object* event = nullptr;
    std::memcpy(&event, keys.Key(i) + kEventOffset, sizeof(event));
    return event;
}

void EventStream::MakeOwn() {
    const ByteBuffer* buffer = keys.keys.GetBuffer();
    if (!buffer || buffer->GetRefCount() == 1) {
        return;
    }
    // This duplicates the event pointers as plain bytes, so the loop below counts each one for the
    // new buffer.
    keys.MakeOwn();
    for (int32_t i = Count() - 1; i >= 0; --i) {
        if (Object* event = EventAt(i)) {
            event->AddRef();
        }
    }
}

void EventStream::SetTime(int32_t i, int32_t milliseconds) {
    if (i >= 0 && i < Count()) {
        MakeOwn();
        keys.SetDuration(i, milliseconds);
    }
}

void EventStream::SetEvent(int32_t i, Object* event) {
    if (i < 0 || i >= Count()) {
        return;
    }
    MakeOwn();
    // The new event is counted before the old one is released, so setting the same event again
    // cannot destroy it.
    if (event) {
        event->AddRef();
    }
    if (Object* old = EventAt(i)) {
        old->Release();
    }
    std::memcpy(keys.Key(i) + kEventOffset, &event, sizeof(event));
}

void EventStream::Resize(int32_t count) {
    // Keys of another stride hold no event references. Count() is 0 for them, so DropKeys releases
    // nothing and the array starts empty in this layout.
    if (keys.stride != kStride) {
        DropKeys();
        keys.stride = kStride;
    }
    const int32_t n = Count();
    if (count < 0) {
        count = 0;
    }
    if (count == n) {
        return;
    }
    MakeOwn();
    // The events of the dropped keys are released while their keys still exist: going from 5 keys
    // to 3 clears keys 4 and 3.
    for (int32_t i = n - 1; i >= count; --i) {
        SetEvent(i, nullptr);
    }
    if (count == 0) {
        keys.keys.Clear();
        return;
    }
    // The value size leaves out the 4-byte time word, giving 12 bytes.
    if (!keys.Resize(count, kStride - 4)) {
        return;
    }
    for (int32_t i = n; i < count; ++i) {
        // Zeroed bytes read as time 0 and a null event; leftover bytes would be taken for a
        // pointer.
        std::memset(keys.Key(i), 0, kStride);
    }
}

int32_t EventStream::Period() const {
    if (duration != 0) {
        return duration;
    }
    return HasKeys() ? TimeAt(Count() - 1) : 0;
}

void EventStream::Share(const EventStream& other) {
    if (&other == this) {
        return;
    }
    // Taken first: the other may hold the last reference through us.
    const AnimationCurve shared = other.keys;
    // When both streams hold the same buffer, the copy just taken keeps the count above 1, so the
    // events are not released.
    DropKeys();
    keys = shared;
    duration = other.duration;
}

void EventStream::SetProperty(const Property& handle, const void* value) {
    int32_t number = 0;
    if (handle.Is(timeInfo) || handle.Is(eventInfo)) {
        std::memcpy(&number, value, sizeof(number));
        // Only the whole-array handle sets the size. "Time" and "Event" size the same keys, so
        // giving the second the same count changes nothing.
        if (handle.location == -1) {
            Resize(number);
        }
        return;
    }
    if (handle.Is(timeInfo->Element())) {
        std::memcpy(&number, value, sizeof(number));
        SetTime(handle.ElementIndex(), number);
        return;
    }
    if (handle.Is(eventInfo->Element())) {
        Object* event = nullptr;
        std::memcpy(&event, value, sizeof(event));
        SetEvent(handle.ElementIndex(), event);
        return;
    }
    if (handle.Is(loopInfo)) {
        // The loop word lies in the curve object, outside the shared buffer, so no MakeOwn is
        // needed.
        std::memcpy(&keys.loop, value, sizeof(keys.loop));
        return;
    }
    Object::SetProperty(handle, value);
}

intptr_t EventStream::GetProperty(const Property& handle, intptr_t* word) {
    if (handle.Is(timeInfo) || handle.Is(eventInfo)) {
        return handle.location == -1 ? Count() : *word;
    }
    if (handle.Is(timeInfo->Element())) {
        return TimeAt(handle.ElementIndex());
    }
    if (handle.Is(eventInfo->Element())) {
        return reinterpret_cast<intptr_t>(EventAt(handle.ElementIndex()));
    }
    if (handle.Is(loopInfo)) {
        return keys.loop;
    }
    return Object::GetProperty(handle, word);
}
