#pragma once

#include <cstdint>

#include "animation/AnimationSampler.h"

class EventStream;
class Object;

// One stream being played: the sampler's time is ms from the start of the
// stream, its index the next event to fire and its blend the start delay,
// counted down to 0. Channels come from a process-wide pool and go back to
// it when their play ends.
class EventChannel : public AnimationSampler {
public:
    void Start(EventStream* stream_, float speed_, int32_t delay);
    // 1 while the channel plays on, 0 when it has ended.
    int32_t Advance(int32_t elapsed, Object* animated);
    // A component handles the event, a sound plays; anything else is
    // reported.
    static void Fire(Object* event, Object* animated);

    // A channel from the pool: a released one first, else a new entry.
    static EventChannel* Take();
    static void Give(EventChannel* channel);

    // Not counted: the animator removes the channel before its animation
    // goes. Null marks a channel removed during a pass.
    EventStream* stream = nullptr;
    EventChannel* next = nullptr;
};

// The event channels of an animator's playing animations, newest first.
class EventPlayer {
public:
    EventPlayer() = default;
    EventPlayer(const EventPlayer&) = delete;
    EventPlayer& operator=(const EventPlayer&) = delete;
    ~EventPlayer();

    // Plays the stream; when it plays already, every channel of it only
    // takes the new speed.
    void AddChannel(EventStream* stream, float speed, int32_t delay);
    // Stops the first channel that plays the stream.
    void RemoveChannel(EventStream* stream);
    // Advances every channel, head first; ended ones go back to the pool.
    // Handlers may add and remove channels meanwhile: removals are applied
    // after the pass.
    void Advance(int32_t elapsed, Object* animated);
    // Every channel takes the speed.
    void SetSpeed(float speed);
    void Clear();
    int32_t ChannelCount() const;
    EventChannel* Head() const { return head; }

private:
    void Sweep();

    EventChannel* head = nullptr;
    int32_t passes = 0;
};
