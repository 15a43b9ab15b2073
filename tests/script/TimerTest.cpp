// Script timers: one start and one end for a stream of messages.
#include "ScriptTesting.h"

#include <string>

namespace {

// A machine that notes the end messages it gets: "name:~id".
class Listener : public VirtualMachine {
public:
    explicit Listener(const char* name_) : name(name_) {}
    int32_t Receive(Message* message) override {
        // The id heard for an end is the complement of the start id: start 6 is heard as ~6, which
        // is -7, and start 9 as -10.
        Heard().push_back(std::string(name) + ":" + std::to_string(message->id));
        return 1;
    }
    static std::vector<std::string>& Heard() {
        // One list serves each Listener and outlives the tests, so SetUp has to empty it or a test
        // would see the ends of the one before.
        static std::vector<std::string> heard;
        return heard;
    }
    const char* name;
};

class Timers : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Listener::Heard().clear();
        // Tick takes its step from the clock, so with 100 here a timer of 300 ms has used up its
        // time after three ticks.
        EngineClock()->TimeStep = 100;
        subject = new Object();
    }
    using Heard = std::vector<std::string>;
    Ref<Object> subject;
};

TEST_F(Timers, ATimerRenewedEveryFrameNeverFires) {
    Ref<Listener> a = new Listener("a");
    EXPECT_TRUE(ScriptTimer::Set(a, subject, 6, 300));
    for (int frame = 0; frame < 10; ++frame) {
        // The same machine, subject and id find the entry already there: Set returns false and
        // puts the time back to 300 before Tick takes its 100.
        EXPECT_FALSE(ScriptTimer::Set(a, subject, 6, 300));
        ScriptTimer::Tick();
    }
    EXPECT_TRUE(Listener::Heard().empty());
    EXPECT_EQ(ScriptTimer::ActiveCount(), 1);
}

TEST_F(Timers, ThreeHundredMillisecondsWithHundredMillisecondFramesFireOnTheFourthTick) {
    Ref<Listener> a = new Listener("a");
    ScriptTimer::Set(a, subject, 6, 300);
    // The time left goes 300, 200, 100, 0. Reaching 0 on the third tick is not yet an end; the
    // next tick sends it.
    for (int tick = 1; tick <= 3; ++tick) {
        ScriptTimer::Tick();
        EXPECT_TRUE(Listener::Heard().empty()) << tick;
    }
    ScriptTimer::Tick();
    EXPECT_EQ(Listener::Heard(), Heard{"a:-7"});
    EXPECT_EQ(ScriptTimer::ActiveCount(), 0);
}

TEST_F(Timers, CancellingAllIsSilentAndRemovingASubjectEndsEachOfItsTimers) {
    Ref<Listener> a = new Listener("a");
    Ref<Listener> b = new Listener("b");
    ScriptTimer::Set(a, subject, 6, 300);
    ScriptTimer::Set(b, subject, 9, 300);
    ScriptTimer::CancelAll();
    EXPECT_EQ(ScriptTimer::ActiveCount(), 0);
    EXPECT_TRUE(Listener::Heard().empty());

    Ref<Object> other = new Object();
    ScriptTimer::Set(a, subject, 6, 300);
    ScriptTimer::Set(b, subject, 9, 300);
    ScriptTimer::Set(a, other, 6, 300);
    ScriptTimer::RemoveAll(subject);
    // The entry set last is ended first, so b is heard before a although a was set earlier.
    EXPECT_EQ(Listener::Heard(), (Heard{"b:-10", "a:-7"}));
    // The timer of a on the other object stays, since this removal goes by subject.
    EXPECT_EQ(ScriptTimer::ActiveCount(), 1);
    // A machine's own timers go silently.
    ScriptTimer::RemoveAll(a);
    EXPECT_EQ(ScriptTimer::ActiveCount(), 0);
    EXPECT_EQ(Listener::Heard().size(), 2u);
}

TEST_F(Timers, TwoMachinesListeningToOneSubjectKeepTheirOwnTimers) {
    Ref<Listener> a = new Listener("a");
    Ref<Listener> b = new Listener("b");
    EXPECT_TRUE(ScriptTimer::Set(a, subject, 6, 100));
    EXPECT_TRUE(ScriptTimer::Set(b, subject, 6, 300));
    ScriptTimer::Tick();
    // The second tick ends a, whose 100 ms ran out on the first, while b still has 100 of its 300
    // left.
    ScriptTimer::Tick();
    EXPECT_EQ(Listener::Heard(), Heard{"a:-7"});
    ScriptTimer::Remove(b, subject, 6);
    // These are ticks three and four; b would have been heard on the fourth had Remove left its
    // entry or sent a message.
    ScriptTimer::Tick();
    ScriptTimer::Tick();
    EXPECT_EQ(Listener::Heard(), Heard{"a:-7"});
}

TEST_F(Timers, AnEntryWhoseMachineOrSubjectIsGoneIsDroppedWithoutAMessage) {
    Ref<Listener> a = new Listener("a");
    Ref<Listener> b = new Listener("b");
    Ref<Object> passing = new Object();
    // With no time to wait both entries are due at the next tick, so the silence below comes from
    // the missing machine or subject and not from time left over.
    ScriptTimer::Set(a, passing, 6, 0);
    ScriptTimer::Set(b, subject, 6, 0);
    passing = nullptr;
    b = nullptr;
    ScriptTimer::Tick();
    EXPECT_TRUE(Listener::Heard().empty());
    EXPECT_EQ(ScriptTimer::ActiveCount(), 0);
}

TEST_F(Timers, AMachineThatEndsDropsItsTimers) {
    c.Begin(false);
    const Params none;
    c.AddEventHandler(6 | EventForm::kStart, none.types);
    c.EmitReturn();
    Ref<VirtualMachine> machine = Start(c.Layout());
    // Ended already, and no longer running: its stream timer lives on until
    // the machine goes.
    Send(machine, 6, subject);
    // The event reached no running code, yet its arrival alone set a timer.
    EXPECT_EQ(ScriptTimer::ActiveCount(), 1);
    machine = nullptr;
    ScriptTimer::Tick();
    EXPECT_EQ(ScriptTimer::ActiveCount(), 0);
}

}  // namespace
