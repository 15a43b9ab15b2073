/*
 * Plays streams of timed events and counts what fires. A stream holds events by time, a channel
 * walks one stream, and a player advances its channels and drops those that end. Most tests fill a
 * stream with counters, feed elapsed time to Advance in steps and read the counters. The later
 * ones turn to ownership: reference counts and a destruction flag show who still holds an event
 * once streams and copies let go.
 */
#include <gtest/gtest.h>

#include "../LogCapture.h"
#include "animation/AnimationWithEvents.h"
#include "animation/EventPlayer.h"
#include "animation/EventStream.h"
#include "object/Property.h"
#include "scene/Component.h"

namespace {

// Counts the events it handles.
class Counter : public Component {
public:
    void HandleEvent(Object* target) override {
        ++handled;
        last = target;
    }
    int32_t handled = 0;
    Object* last = nullptr;
};

// A stream of one counter per event time.
struct Events {
    explicit Events(std::initializer_list<int32_t> times, int32_t loop = 0) {
        stream = new EventStream();
        stream->Resize(static_cast<int32_t>(times.size()));
        int32_t i = 0;
        for (int32_t t : times) {
            // The array and the stream both refer to the counter, so it can still be read after
            // the stream is gone.
            Ref<Counter> counter = new Counter();
            counters.Append(counter);
            stream->SetTime(i, t);
            stream->SetEvent(i, counter.Get());
            ++i;
        }
        stream->keys.loop = loop;
    }
    int32_t Handled() const {
        int32_t n = 0;
        for (const Ref<Counter>& c : counters) {
            n += c->handled;
        }
        return n;
    }
    Ref<EventStream> stream;
    Array<Ref<Counter>> counters;
};

}  // namespace

TEST(Events, FireAsTheyFallDue) {
    Events e({0, 100, 250});
    EventPlayer player;
    Ref<Object> target = new Counter();
    player.AddChannel(e.stream.Get(), 1.0f, 0);
    player.Advance(0, target.Get());
    EXPECT_EQ(e.counters[0]->handled, 1);
    EXPECT_EQ(e.counters[0]->last, target.Get());
    // Time adds up over the calls: 0, then 100, then 300, which passes the last event at 250 and
    // so ends the channel.
    player.Advance(100, target.Get());
    EXPECT_EQ(e.counters[1]->handled, 1);
    EXPECT_EQ(player.ChannelCount(), 1);
    player.Advance(200, target.Get());
    EXPECT_EQ(e.counters[2]->handled, 1);
    EXPECT_EQ(player.ChannelCount(), 0);
    EXPECT_EQ(e.Handled(), 3);
}

TEST(Events, ALoopStartsAgainAfterThePeriod) {
    Events e({0, 100, 250}, 1);
    EventChannel* channel = EventChannel::Take();
    channel->Start(e.stream.Get(), 1.0f, 0);
    // The period is the last event's time, 250. Advancing 260 fires all three events, wraps to 10
    // and fires the event at 0 again, so four are handled and the next index is 1. The result 1
    // means still playing.
    EXPECT_EQ(channel->Advance(260, nullptr), 1);
    EXPECT_EQ(channel->time, 10);
    EXPECT_EQ(channel->index, 1);
    EXPECT_EQ(e.counters[0]->handled, 2);
    EXPECT_EQ(e.Handled(), 4);
    EventChannel::Give(channel);

    // A period of 0 plays once.
    Events still({0, 0}, 1);
    channel = EventChannel::Take();
    channel->Start(still.stream.Get(), 1.0f, 0);
    // Both events fire once, and the result 0 reports the end.
    EXPECT_EQ(channel->Advance(10, nullptr), 0);
    EXPECT_EQ(still.Handled(), 2);
    EventChannel::Give(channel);
}

TEST(Events, ADelayEatsTheFirstAdvances) {
    Events e({0, 100});
    EventPlayer player;
    player.AddChannel(e.stream.Get(), 1.0f, 50);
    player.Advance(30, nullptr);
    // The two advances sum to 60, past the delay of 50, yet the event at 0 waits for the next
    // call, which fires it even with 0 elapsed.
    player.Advance(30, nullptr);
    EXPECT_EQ(e.Handled(), 0);
    player.Advance(0, nullptr);
    EXPECT_EQ(e.Handled(), 1);
}

TEST(Events, AddingAPlayingStreamChangesOnlyItsSpeed) {
    Events e({0, 100, 250});
    EventPlayer player;
    player.AddChannel(e.stream.Get(), 1.0f, 0);
    player.Advance(0, nullptr);
    // The channel keeps its place: at speed 2 the next 50 count as 100, which reaches the second
    // event without firing the first again.
    player.AddChannel(e.stream.Get(), 2.0f, 0);
    EXPECT_EQ(player.ChannelCount(), 1);
    EXPECT_EQ(player.Head()->speed, 2.0f);
    player.Advance(50, nullptr);
    EXPECT_EQ(e.Handled(), 2);
    player.RemoveChannel(e.stream.Get());
    EXPECT_EQ(player.ChannelCount(), 0);
}

TEST(Events, OtherEventsAreReportedAndBackwardPlayEnds) {
    Ref<EventStream> stream = new EventStream();
    stream->Resize(2);
    // An EventStream serves as an event that cannot be handled. Entry 0 is given no event, and the
    // total of one error line below shows that it passes without a report.
    Ref<Object> plain = new EventStream();
    stream->SetTime(1, 10);
    stream->SetEvent(1, plain.Get());
    EventPlayer player;
    LogCapture log;
    player.AddChannel(stream.Get(), 1.0f, 0);
    player.Advance(20, nullptr);
    EXPECT_EQ(log.Count("**ERR** Unhandled Event type EventStream"), 1);
    EXPECT_EQ(log.Count("**ERR** "), 1);

    player.AddChannel(stream.Get(), -1.0f, 0);
    player.Advance(20, nullptr);
    EXPECT_EQ(log.Count("**ERR** Implement EventStream play backwards"), 1);
    EXPECT_EQ(player.ChannelCount(), 0);
}

TEST(Events, TheStreamPropertiesShareOneCount) {
    Ref<EventStream> stream = new EventStream();
    const Property time = Property::ForObject(stream.Get()).Find(String::Wrap("Time"));
    const Property event = Property::ForObject(stream.Get()).Find(String::Wrap("Event"));
    // One count lies behind both properties, so resizing through Time resizes Event too. Children
    // past the end read as null and ignore writes, and a negative size becomes 0.
    time.Resize(3);
    EXPECT_EQ(stream->Count(), 3);
    EXPECT_EQ(event.Count(), 3);
    EXPECT_EQ(event.Child(5).GetObject(), nullptr);
    time.Child(1).SetInt(40);
    time.Child(7).SetInt(40);
    EXPECT_EQ(stream->TimeAt(1), 40);
    stream->Resize(-2);
    EXPECT_EQ(stream->Count(), 0);
}

TEST(Events, CopiesShareKeysAndTheLastReleasesTheEvents) {
    Events e({5, 10});
    Ref<AnimationWithEvents> a = new AnimationWithEvents();
    EXPECT_EQ(a->CurveCount(), 0);
    Property::ForObject(a.Get()).Find(String::Wrap("Events")).SetObject(e.stream.Get());
    EXPECT_EQ(a->CurveCount(), 1);
    EXPECT_EQ(a->Events().EventAt(1), e.counters[1].Get());
    Ref<AnimationWithEvents> copy = static_cast<AnimationWithEvents*>(AnimationWithEvents::CreateCopy(a.Get()));
    EXPECT_EQ(copy->Events().keys.keys.GetBuffer(), e.stream->keys.keys.GetBuffer());
    // Read while stream, animation and copy all exist. They share one key buffer holding a single
    // reference to each event, so the count stays put until the last of them lets go.
    const int32_t held = e.counters[0]->GetRefCount();
    e.stream = nullptr;
    a = nullptr;
    EXPECT_EQ(e.counters[0]->GetRefCount(), held);
    copy = nullptr;
    EXPECT_EQ(e.counters[0]->GetRefCount(), held - 1);
}

namespace {

// An event that says when it is destroyed.
class Mortal : public Component {
public:
    explicit Mortal(bool* gone_) : gone(gone_) {}
    ~Mortal() override { *gone = true; }
    bool* gone;
};

}  // namespace

TEST(Events, SettingAnEventOverAnotherReleasesTheOld) {
    Ref<EventStream> stream = new EventStream();
    stream->Resize(1);
    bool firstGone = false;
    bool secondGone = false;
    stream->SetEvent(0, new Mortal(&firstGone));
    EXPECT_FALSE(firstGone);
    Ref<Mortal> second = new Mortal(&secondGone);
    stream->SetEvent(0, second.Get());
    EXPECT_TRUE(firstGone);
    EXPECT_EQ(stream->EventAt(0), second.Get());
    EXPECT_EQ(second->GetRefCount(), 2);
    // Released by hand: stream was declared before secondGone, so at the end of the scope it would
    // outlive the flag that its event's destructor writes to.
    stream = nullptr;
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_FALSE(secondGone);
}
