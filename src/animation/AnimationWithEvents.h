#pragma once

#include "animation/Animation.h"
#include "animation/EventStream.h"
#include "core/Ref.h"

// An animation that fires timed events while it plays; the node and mesh
// animations derive from it. Its stream is its own (a copy shares the
// stream's keys), held counted: a file's reader, or anyone else handed the
// stream as the "Events" object, may hold it past the animation's end.
class AnimationWithEvents : public Animation {
public:
    AnimationWithEvents();
    AnimationWithEvents(const AnimationWithEvents& other);
    AnimationWithEvents& operator=(const AnimationWithEvents&) = delete;
    ~AnimationWithEvents() override = default;

    static Class* StaticClass();
    static Object* Create();
    static Object* CreateCopy(const Object* source);
    Class* GetClass() const override { return StaticClass(); }
    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    // "Events" is left out while the stream holds no keys.
    void Write(const Property& handle, ObjectStream* stream, const Property* prototype) override;

    // 1 while the stream holds keys.
    int32_t CurveCount() const override;
    AnimationCurve* GetCurve(int32_t i) override;

    EventStream& Events() { return *events; }
    const EventStream& Events() const { return *events; }

private:
    Ref<EventStream> events;
};
