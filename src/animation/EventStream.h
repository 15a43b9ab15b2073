#pragma once

#include <cstdint>

#include "geometry/AnimationCurve.h"
#include "object/Object.h"

// Timed events: per key an absolute time in ms from the start of the stream,
// padding, then a counted reference to the event (null allowed), in time
// order. The loop word of the keys is the stream's "Loop": 0 plays the
// events once, anything else repeats them with the period Duration (0: the
// last event's time). A copy shares the keys; the events are released by the
// last holder of the key buffer.
class EventStream : public Object {
public:
    // Time word, padding, pointer-sized reference.
    static constexpr int32_t kStride = 16;
    static constexpr int32_t kEventOffset = 8;

    EventStream() = default;
    EventStream(const EventStream& other);
    EventStream& operator=(const EventStream&) = delete;
    ~EventStream() override;

    static Class* StaticClass();
    static Object* Create();
    static Object* CreateCopy(const Object* source);
    Class* GetClass() const override { return StaticClass(); }
    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;

    int32_t Count() const { return keys.stride == kStride ? keys.KeyCount() : 0; }
    bool HasKeys() const { return Count() > 0; }
    int32_t TimeAt(int32_t i) const;
    Object* EventAt(int32_t i) const;
    // Out of range changes nothing.
    void SetTime(int32_t i, int32_t milliseconds);
    void SetEvent(int32_t i, Object* event);
    // Keys dropped from the end release their events; new keys hold none and
    // time 0. A negative count gives no keys.
    void Resize(int32_t count);
    // The loop period: Duration, or the last event's time when that is 0.
    int32_t Period() const;
    // Drops the keys (releasing the events when it held them last), then
    // shares the other's keys, loop word and Duration.
    void Share(const EventStream& other);

    AnimationCurve keys;
    int32_t duration = 0;

private:
    // Gives the stream keys of its own, each event counted once more.
    void MakeOwn();
    void DropKeys();
};
