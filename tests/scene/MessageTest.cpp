/*
 * Tests messages between objects: the mapping of names to ids, sending at once, and a global queue
 * that delivers after a delay. Listeners write each delivery to one shared log, so a test posts
 * messages, advances time with DeliverMessages and compares the log. The queue stores each delay
 * relative to the entry before it, and several tests read those differences directly. Ids of new
 * names and the queue are shared by the whole process, so the id test needs a fresh registry and
 * the queue tests drain the queue around themselves.
 */
#include <gtest/gtest.h>

#include "SceneTesting.h"
#include "object/Property.h"
#include "scene/DelayedMessage.h"
#include "StringTesting.h"

namespace {

// Records deliveries in order: destination name, id.
std::vector<std::string> delivered;

class Listener : public Object {
public:
    explicit Listener(const char* name_) : name(name_) {}
    String GetName() const override { return String::Wrap(name); }
    // Logs first and then runs the hook, so a delivery set off by the hook comes later in the log.
    // The returned 1 is what Send hands back to its caller.
    int32_t Receive(Message* message) override {
        delivered.push_back(std::string(name) + ":" + std::to_string(message->id));
        if (onReceive) {
            onReceive(message);
        }
        return 1;
    }
    ~Listener() override { ++destroyed; }

    // Keeps the bare pointer, so the text must outlive the listener. The tests pass string
    // literals.
    const char* name;
    // A plain function pointer, so a hook cannot capture variables. What it needs must be static
    // or come with the message.
    void (*onReceive)(Message* message) = nullptr;
    static int destroyed;
};

int Listener::destroyed = 0;

// Takes the destination first for easy reading, while the UberMessage constructor wants the
// subject before it.
UberMessage To(Object* destination, int32_t id, Object* subject = nullptr) {
    return UberMessage(id, subject, destination);
}

// Every test starts and ends with an empty queue.
class DelayedMessages : public ::testing::Test {
protected:
    void SetUp() override {
        // The step is longer than the longest delay posted here, 100000. Draining comes before
        // clearing, because leftovers that arrive now are logged too.
        DeliverMessages(1000000);
        delivered.clear();
    }
    void TearDown() override { DeliverMessages(1000000); }
};

}  // namespace

TEST(Messages, FixedNamesAndRunTimeIds) {
    // Lookup ignores case: the lower-case name finds the fixed id of "Touching".
    EXPECT_EQ(MessageId(String::Wrap("touching")), 6);
    EXPECT_EQ(MessageId(String::Wrap("INVALID")), 255);
    EXPECT_EQ(MessageId(String::Wrap("Jolt")), 11);
    // Answers with the next free id but does not take it, as the registration below still gets 26.
    EXPECT_EQ(MessageId(String()), 26);
    // Nothing registered so far: the first new name gets 26.
    EXPECT_EQ(MessageId(String::Wrap("Explode")), 26);
    EXPECT_EQ(MessageId(String::Wrap("EXPLODE")), 26);
    EXPECT_EQ(MessageId(String::Wrap("Wobble")), 27);
    EXPECT_EQ(Text(MessageName(26)), "Explode");
    // A negative id -n stands for the negation of id n - 1, so -27 is "-Explode", id 26. The shift
    // by one lets id 0 have a negation as well: -1 is "-Null".
    EXPECT_EQ(Text(MessageName(-27)), "-Explode");
    EXPECT_EQ(Text(MessageName(-28)), "-Wobble");
    EXPECT_EQ(Text(MessageName(28)), "UNKNOWN_MESSAGE_28");

    const struct {
        int32_t id;
        const char* name;
    } names[] = {
        {6, "Touching"},  {-7, "-Touching"},         {-1, "-Null"},  {-256, "-INVALID"},
        {11, "Jolt"},     {2, "UNKNOWN_MESSAGE_2"},  {-3, "UNKNOWN_MESSAGE_-3"},
        {255, "INVALID"}, {25, "OperationComplete"}, {-16, "-Action"},
    };
    for (const auto& entry : names) {
        EXPECT_EQ(Text(MessageName(entry.id)), entry.name) << entry.id;
    }
}

TEST(Messages, SendDeliversToTheDestinationAndReleasesItOnce) {
    Listener::destroyed = 0;
    delivered.clear();
    // No reference is taken here, so the message holds the only one and the listener dies with it
    // at the end of the block. The pointer must not be used after that.
    Listener* target = new Listener("target");
    {
        Ref<Message> message = new Message(MessageIds::kStart, nullptr, target);
        EXPECT_EQ(Text(message->GetName()), "Start");
        // Through the "Send" method property, as a script or connection would.
        const Property send = Handle(message, "Send");
        EXPECT_EQ(send.info->method(send, 0), 1);
        EXPECT_EQ(delivered, std::vector<std::string>{"target:1"});
        EXPECT_EQ(Handle(message, "Destination").GetObject(), target);
        EXPECT_EQ(Listener::destroyed, 0);
    }
    EXPECT_EQ(Listener::destroyed, 1);
    Message orphan(MessageIds::kStart, nullptr, nullptr);
    // Without a destination there is nobody to answer, and Send returns 0.
    EXPECT_EQ(orphan.Send(), 0);
}

TEST_F(DelayedMessages, DueTimesAreKeptAcrossSteps) {
    Ref<Listener> a = new Listener("a");
    Ref<Listener> b = new Listener("b");
    PostMessage(50, To(a, 1));
    PostMessage(30, To(b, 2));
    ASSERT_NE(FirstDelayedMessage(), nullptr);
    EXPECT_EQ(FirstDelayedMessage()->delay, 30);
    // The second entry is due at 50, stored as 50 - 30 = 20 after the first.
    EXPECT_EQ(FirstDelayedMessage()->next->delay, 20);

    // The first 30 deliver b, and the 10 left over come off the next entry's 20. Steps of 9 and
    // then 1 show that it arrives exactly on time.
    DeliverMessages(40);
    EXPECT_EQ(delivered, std::vector<std::string>{"b:2"});
    EXPECT_EQ(FirstDelayedMessage()->delay, 10);
    DeliverMessages(9);
    EXPECT_EQ(delivered.size(), 1u);
    DeliverMessages(1);
    EXPECT_EQ(delivered, (std::vector<std::string>{"b:2", "a:1"}));
    EXPECT_EQ(FirstDelayedMessage(), nullptr);
}

TEST_F(DelayedMessages, SameDueTimeArrivesNewestFirstAndOvershootCarries) {
    Ref<Listener> a = new Listener("a");
    PostMessage(100, To(a, 1));
    PostMessage(100, To(a, 2));
    PostMessage(0, To(a, 3));
    PostMessage(130, To(a, 4));
    // Delay 0 is due on the first step, whatever its length. The two at 100 then have 99 left and
    // the one at 130 has 129.
    DeliverMessages(1);
    EXPECT_EQ(delivered, std::vector<std::string>{"a:3"});
    // One long step delivers everything due, in due order.
    DeliverMessages(110);
    EXPECT_EQ(delivered, (std::vector<std::string>{"a:3", "a:2", "a:1"}));
    // The step of 110 passes the pair at 99, and 129 - 110 = 19 remains for the last message.
    EXPECT_EQ(FirstDelayedMessage()->delay, 19);
    DeliverMessages(19);
    EXPECT_EQ(delivered.back(), "a:4");
}

TEST_F(DelayedMessages, DelaysBeyondSixteenBitsKeepTheirValue) {
    Ref<Listener> a = new Listener("a");
    // 40000 is too large for a signed sixteen-bit number and 100000 for an unsigned one, so a
    // narrower field would deliver both at the wrong time. The negative delay counts as due at
    // once.
    PostMessage(40000, To(a, 1));
    PostMessage(100000, To(a, 2));
    PostMessage(-5, To(a, 3));
    DeliverMessages(1);
    EXPECT_EQ(delivered, std::vector<std::string>{"a:3"});
    // 1 + 39998 = 39999, one short of the due time. The second message is likewise tried at 99999
    // and then at 100000.
    DeliverMessages(39998);
    EXPECT_EQ(delivered.size(), 1u);
    DeliverMessages(1);
    EXPECT_EQ(delivered.back(), "a:1");
    DeliverMessages(59999);
    EXPECT_EQ(delivered.size(), 2u);
    DeliverMessages(1);
    EXPECT_EQ(delivered.back(), "a:2");
}

TEST_F(DelayedMessages, FlushDropsMessagesToAnObjectAndDeliversThoseAboutIt) {
    Ref<Listener> a = new Listener("a");
    Ref<Listener> b = new Listener("b");
    PostMessage(10, To(a, 1));
    PostMessage(20, To(b, 2, a));
    PostMessage(30, To(b, 3));
    PostMessage(40, To(a, 4, a));
    PostMessage(50, To(b, 5, a));
    // Messages 1 and 4 go to a and are dropped, even though 4 is also about a. Messages 2 and 5
    // are about a but go to b, so they are delivered at once, in due order. Message 3 has nothing
    // to do with a and stays queued.
    FlushMessages(a);
    EXPECT_EQ(delivered, (std::vector<std::string>{"b:2", "b:5"}));
    DeliverMessages(100);
    EXPECT_EQ(delivered.back(), "b:3");
    EXPECT_EQ(delivered.size(), 3u);
}

TEST_F(DelayedMessages, ReceiversMayPostFlushAndCancelDuringDelivery) {
    // Static because the hook below cannot capture locals.
    static Ref<Listener> other;
    static DelayedMessage* pending = nullptr;
    other = new Listener("other");
    Ref<Listener> a = new Listener("a");
    a->onReceive = [](Message* message) {
        if (message->id == 1) {
            // A message posted now is due a step later at the soonest.
            PostMessage(0, To(message->destination, 9));
            CancelMessage(pending);
            FlushMessages(other);
        }
    };
    PostMessage(5, To(other, 3));
    pending = PostMessage(5, To(a, 4));
    PostMessage(5, To(a, 1));
    // Due together: 1, then 4, then 3. Delivering 1 cancels 4 and flushes 3.
    DeliverMessages(5);
    EXPECT_EQ(delivered, std::vector<std::string>{"a:1"});
    DeliverMessages(1);
    EXPECT_EQ(delivered, (std::vector<std::string>{"a:1", "a:9"}));
    CancelMessage(pending);  // not queued any more: left alone
    // The static would otherwise keep this listener alive until the program ends.
    other = nullptr;
}

TEST_F(DelayedMessages, QueuedEntriesHoldTheirSubjectAndFreedOnesDropTheirDestination) {
    Listener::destroyed = 0;
    Listener* subject = new Listener("subject");
    // A reference held by hand can be given up at a chosen moment, which leaves the queue entry as
    // the only holder.
    subject->AddRef();
    Listener* target = new Listener("target");
    target->AddRef();
    target->onReceive = [](Message* message) {
        // The subject is alive whatever its holders did meanwhile.
        EXPECT_STREQ(static_cast<Listener*>(message->subject)->name, "subject");
    };
    PostMessage(10, To(target, 1, subject));
    subject->Release();
    target->Release();
    // Both releases are done, so zero here proves that the entry holds its destination as well as
    // its subject.
    EXPECT_EQ(Listener::destroyed, 0);
    DeliverMessages(10);
    EXPECT_EQ(delivered, std::vector<std::string>{"target:1"});
    // The entry went back to the free list without keeping either alive.
    EXPECT_EQ(Listener::destroyed, 2);

    // A message without a subject is about itself.
    Ref<Listener> plain = new Listener("plain");
    // This entry is still queued when the test returns. It keeps its listener alive until TearDown
    // delivers it.
    DelayedMessage* entry = PostMessage(1, To(plain, 2));
    EXPECT_EQ(entry->message.subject, &entry->message);
}
