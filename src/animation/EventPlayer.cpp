/*
 * Fires the timed events of playing streams. AddChannel links a pooled channel in at the head of a
 * list; each Advance moves the channels' clocks and fires what has come due, calling into
 * components and sounds whose handlers may add or remove channels. While a pass runs, a channel is
 * therefore only marked by a null stream, and Sweep unlinks the marked ones when the outermost
 * pass ends.
 */
#include "animation/EventPlayer.h"

#include <new>

#include "animation/EventStream.h"
#include "audio/Sound.h"
#include "core/Array.h"
#include "core/BlockPool.h"
#include "core/Console.h"
#include "scene/Component.h"

namespace {

// Entries are cut from pooled blocks and reused last in, first out; they
// never go back to the block pool.
struct ChannelPool {
    BlockPool blocks{static_cast<int32_t>(sizeof(EventChannel))};
    Array<EventChannel*> released;
};

ChannelPool& Pool() {
    static ChannelPool pool;
    return pool;
}

}  // namespace

EventChannel* EventChannel::Take() {
    ChannelPool& pool = Pool();
    if (!pool.released.IsEmpty()) {
        EventChannel* channel = pool.released.Last();
        // Length and Resize work in bytes here, so dropping one entry takes off the size of a
        // pointer.
        pool.released.Resize(pool.released.Length() - static_cast<int32_t>(sizeof(EventChannel*)));
        return channel;
    }
    return new (pool.blocks.Allocate()) EventChannel();
}

void EventChannel::Give(EventChannel* channel) {
    channel->stream = nullptr;
    channel->next = nullptr;
    Pool().released.Append(channel);
}

void EventChannel::Start(EventStream* stream_, float speed_, int32_t delay) {
    stream = stream_;
    AnimationSampler::Start(stream->keys, speed_, delay);
    if (speed >= 0.0f) {
        index = 0;
        time = 0;
    } else {
        time = stream->Period();
    }
}

int32_t EventChannel::Advance(int32_t elapsed, Object* animated) {
    if (!stream) {
        return 0;
    }
    // The blend is a silent delay, and the step that uses it up fires nothing. With a delay of 100
    // at speed 1, two steps of 60 end it and the third starts the clock from 0.
    if (blend != 0) {
        blend -= elapsed;
        if (blend <= 0) {
            blend = 0;
            return 1;
        }
        if (speed > 0.0f) {
            time = 0;
            index = 0;
            return 1;
        }
        if (speed < 0.0f) {
            index = stream->Count() - 1;
            time = stream->Period();
            return 1;
        }
        return 0;
    }
    const int32_t step = ScaledStep(elapsed, speed);
    // The sum is held at the largest 32-bit value, since signed overflow is undefined.
    time = step > 0 && time > 2147483647 - step ? 2147483647 : time + step;
    if (speed < 0.0f) {
        Log() << "**ERR** " << "Implement EventStream play backwards" << EndLine;
        return 0;
    }
    // The stream is read afresh each step: a handler may resize it.
    while (stream && index < stream->Count() && stream->TimeAt(index) <= time) {
        if (Object* event = stream->EventAt(index)) {
            Fire(event, animated);
        }
        // The handler may have removed this channel, which sets the stream to null during a pass.
        if (!stream) {
            return 0;
        }
        ++index;
        if (index >= stream->Count()) {
            const int32_t period = stream->Period();
            // A looping stream whose period is 0 plays once.
            if (stream->keys.loop == 0 || period <= 0) {
                return 0;
            }
            // The rest of the step carries into the next round: with a period of 1000 and a time
            // of 1250, play goes on at 250 and fires the early events in this same call.
            time -= period;
            index = 0;
        }
    }
    return stream ? 1 : 0;
}

void EventChannel::Fire(Object* event, Object* animated) {
    if (Component* component = ObjectCast<Component>(event)) {
        // The handler may resize the stream and so release the event; this reference keeps it
        // alive until the call returns.
        Ref<Object> hold(event);
        component->HandleEvent(animated);
    } else if (Sound* sound = ObjectCast<Sound>(event)) {
        Ref<Object> hold(event);
        sound->Play();
    } else {
        Log() << "**ERR** " << "Unhandled Event type " << event->GetName() << EndLine;
    }
}

EventPlayer::~EventPlayer() {
    Clear();
}

void EventPlayer::Clear() {
    while (head) {
        EventChannel* channel = head;
        // The link must be read first, because Give clears it.
        head = channel->next;
        EventChannel::Give(channel);
    }
}

void EventPlayer::AddChannel(EventStream* stream, float speed, int32_t delay) {
    bool found = false;
    for (EventChannel* c = head; c; c = c->next) {
        if (c->stream == stream) {
            c->speed = speed;
            found = true;
        }
    }
    if (found || !stream) {
        return;
    }
    EventChannel* channel = EventChannel::Take();
    // A channel added by a handler goes in ahead of the running pass, so it first advances in the
    // next one.
    channel->next = head;
    head = channel;
    channel->Start(stream, speed, delay);
}

void EventPlayer::RemoveChannel(EventStream* stream) {
    for (EventChannel** link = &head; *link; link = &(*link)->next) {
        EventChannel* channel = *link;
        if (channel->stream != stream) {
            continue;
        }
        // Giving the channel back now would clear the link that the running pass follows.
        if (passes > 0) {
            // Unlinked when the pass ends.
            channel->stream = nullptr;
        } else {
            *link = channel->next;
            EventChannel::Give(channel);
        }
        return;
    }
}

void EventPlayer::Advance(int32_t elapsed, Object* animated) {
    // Most animations have no events: nothing to walk and nothing to sweep.
    if (!head) {
        return;
    }
    // Counted rather than flagged, so a nested Advance does not sweep under the outer one.
    ++passes;
    for (EventChannel* c = head; c; c = c->next) {
        if (c->stream && c->Advance(elapsed, animated) == 0) {
            c->stream = nullptr;
        }
    }
    --passes;
    if (passes == 0) {
        Sweep();
    }
}

void EventPlayer::Sweep() {
    for (EventChannel** link = &head; *link;) {
        EventChannel* channel = *link;
        if (channel->stream) {
            link = &channel->next;
        } else {
            *link = channel->next;
            EventChannel::Give(channel);
        }
    }
}

void EventPlayer::SetSpeed(float speed) {
    for (EventChannel* c = head; c; c = c->next) {
        c->speed = speed;
    }
}

int32_t EventPlayer::ChannelCount() const {
    int32_t n = 0;
    for (EventChannel* c = head; c; c = c->next) {
        if (c->stream) {
            ++n;
        }
    }
    return n;
}
