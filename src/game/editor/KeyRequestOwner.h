#pragma once

#include <cstdint>

#include "animation/NodeAnimator.h"
#include "editor/AnimationTimeline.h"

// A timeline's owner record over a key request: the animation, channels and
// modifiers the timeline shows, and the current time and the length it
// writes back (the request's end).
class KeyRequestOwner final : public TimelineOwner {
public:
    explicit KeyRequestOwner(KeyRequest& request_) : request(request_) {}

    Signal AnimationId() const override { return request.id; }
    int32_t Channels() const override { return request.channels; }
    int32_t Modifiers() const override { return request.modifiers; }
    int32_t Time() const override { return request.time; }
    void SetTime(int32_t milliseconds) override { request.time = milliseconds; }
    int32_t Length() const override { return request.end; }
    void SetLength(int32_t milliseconds) override { request.end = milliseconds; }

private:
    KeyRequest& request;
};
