/*
 * Gives an animation one event stream that lives as long as the animation does and is never
 * swapped for another. Assigning the "Events" property copies the content of the given stream into
 * it, and reading hands out the stream itself. To the curve interface the stream's keys appear as
 * a single curve, present only while there are keys.
 */
#include "animation/AnimationWithEvents.h"

#include <cstring>

#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Property.h"

namespace {

PropertyInfo* eventsInfo = nullptr;

}  // namespace

Class* AnimationWithEvents::StaticClass() {
    ClassOrder::Ensure();
    static Class record("AnimationWithEvents", sizeof(AnimationWithEvents), Animation::StaticClass(),
                        &AnimationWithEvents::Create, &AnimationWithEvents::CreateCopy);
    if (record.BeginRegistration()) {
        namespace F = PropertyFlag;
        eventsInfo = new PropertyInfo("Events", PropertyType::kObject,
                                      F::kGetter | F::kSetter | F::kElementwise | F::kReadInto, 0, &record,
                                      EventStream::StaticClass());
    }
    return &record;
}

Object* AnimationWithEvents::Create() {
    return new AnimationWithEvents();
}

Object* AnimationWithEvents::CreateCopy(const Object* source) {
    return new AnimationWithEvents(*static_cast<const AnimationWithEvents*>(source));
}

// The stream is made up front because Events() and the property code dereference it without a null
// test.
AnimationWithEvents::AnimationWithEvents() : events(new EventStream()) {}

AnimationWithEvents::AnimationWithEvents(const AnimationWithEvents& other)
    : Animation(other), events(new EventStream(*other.events)) {}

void AnimationWithEvents::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(eventsInfo)) {
        Object* object = nullptr;
        std::memcpy(&object, value, sizeof(object));
        EventStream* other = ObjectCast<EventStream>(object);
        // Assigning the stream that is already here must leave its keys alone.
        if (other == events.Get()) {
            return;
        }
        if (other) {
            // The keys move in but the stream object stays, so holders of its address, such as
            // event channels, remain valid.
            events->Share(*other);
        } else {
            events->Resize(0);
        }
        return;
    }
    Animation::SetProperty(handle, value);
}

intptr_t AnimationWithEvents::GetProperty(const Property& handle, intptr_t* word) {
    if (handle.Is(eventsInfo)) {
        return reinterpret_cast<intptr_t>(static_cast<Object*>(events.Get()));
    }
    return Animation::GetProperty(handle, word);
}

void AnimationWithEvents::Write(const Property& handle, ObjectStream* stream, const Property* prototype) {
    if (handle.Is(eventsInfo) && !events->HasKeys()) {
        return;
    }
    Animation::Write(handle, stream, prototype);
}

int32_t AnimationWithEvents::CurveCount() const {
    return events->HasKeys() ? 1 : 0;
}

// The index is ignored because CurveCount never exceeds 1.
AnimationCurve* AnimationWithEvents::GetCurve(int32_t) {
    return &events->keys;
}
