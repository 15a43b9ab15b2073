// The frame update: delayed messages, script timers, update contexts and the
// containers they list, the nodes registered with those containers and the
// physics world that adopted them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "NodeTesting.h"
#include "runtime/SceneServices.h"
#include "object/Clock.h"
#include "physics/PhysicsWorld.h"
#include "scene/Context.h"
#include "scene/DelayedMessage.h"
#include "scene/ListContainer.h"
#include "script/ScriptTimer.h"
#include "script/VirtualMachine.h"

namespace {

// What happened in a frame, in order.
std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// A node that notes its updates and may act during them.
class Ticker : public Node {
public:
    bool Update() override {
        Journal().push_back(Text(GetName()));
        if (onUpdate) {
            onUpdate(this);
        }
        return true;
    }
    static std::string Text(const String& s) { return std::string(s.Text(), static_cast<size_t>(s.Length())); }

    std::function<void(Ticker*)> onUpdate;
};

// A container that notes its updates.
class UpdatedRoom : public ListContainer {
public:
    bool Update() override {
        Journal().push_back("room " + Ticker::Text(GetName()));
        return ListContainer::Update();
    }
};

// A client whose views start in the rooms given.
class Viewer : public Client {
public:
    void Prepare() override {
        views.Clear();
        for (Container* room : rooms) {
            RoomView view;
            view.room = room;
            views.Append(view);
        }
    }
    std::vector<Container*> rooms;
};

class Sink : public Object {
public:
    int32_t Receive(Message* message) override {
        Journal().push_back("message " + std::to_string(message->id));
        return 1;
    }
};

// A machine that notes the end messages of its timers.
class Alarm : public VirtualMachine {
public:
    explicit Alarm(const char* name_) : name(name_) {}
    int32_t Receive(Message*) override {
        Journal().push_back(std::string("timer ") + name);
        return 1;
    }
    // Fires at the next tick.
    void Arm() { ScriptTimer::Set(this, nullptr, 6, 0); }
    const char* name;
};

Ticker* AddTicker(const char* name, ListContainer* room) {
    Ticker* ticker = MakeNode<Ticker>(name, room);
    room->RegisterForUpdate(ticker, nullptr);
    return ticker;
}

class FrameUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        Context::ReleaseAll();
        Journal().clear();
    }
    void TearDown() override {
        Context::ReleaseAll();
        Clock::WatchPausedFlag(nullptr);
    }

    // One game tick: the clock moves on, then the frame update.
    static void Tick() {
        EngineClock()->TimeStep = 16;
        EngineClock()->Time += 16;
        UpdateFrame();
    }
    // A draw: the viewer updates its context.
    static std::vector<std::string> TickAndTake() {
        Journal().clear();
        Tick();
        return Journal();
    }

    using Lines = std::vector<std::string>;
};

}  // namespace

TEST_F(FrameUpdate, BeforeTheFirstDrawMessagesAndTimersRunButNoContainer) {
    Ref<UpdatedRoom> room = MakeNode<UpdatedRoom>("A");
    AddTicker("t", room);
    Ref<Sink> sink = new Sink();
    PostMessage(1, UberMessage(40, nullptr, sink));
    Ref<Alarm> alarm = new Alarm("x");
    alarm->Arm();
    EXPECT_EQ(TickAndTake(), (Lines{"message 40", "timer x"}));
    EXPECT_TRUE(Context::Stack().IsEmpty());
}

TEST_F(FrameUpdate, TheRoomsSeenAtTheLastDrawUpdateOnceEach) {
    Ref<UpdatedRoom> a = MakeNode<UpdatedRoom>("A");
    Ref<UpdatedRoom> b = MakeNode<UpdatedRoom>("B");
    AddTicker("a1", a);
    AddTicker("a2", a);
    AddTicker("b1", b);
    Viewer viewer;
    // Views last to first: A is listed first, then B; A's second view adds nothing.
    viewer.rooms = {a.Get(), b.Get(), a.Get()};
    viewer.UpdateContext();
    ASSERT_EQ(Context::Stack().Count(), 1);
    EXPECT_EQ(a->context, Context::Stack()[0].Get());
    // Served last to first; each room's nodes last to first.
    const Lines frame = {"room B", "b1", "room A", "a2", "a1"};
    EXPECT_EQ(TickAndTake(), frame);
    EXPECT_EQ(TickAndTake(), frame);

    // The next draw sees only B.
    viewer.rooms = {b.Get()};
    viewer.UpdateContext();
    EXPECT_EQ(a->context, nullptr);
    EXPECT_EQ(TickAndTake(), (Lines{"room B", "b1"}));

    // After an unload the next draw makes a new context.
    Context::ReleaseAll();
    EXPECT_EQ(b->context, nullptr);
    EXPECT_EQ(TickAndTake(), Lines{});
    viewer.rooms = {a.Get()};
    viewer.UpdateContext();
    EXPECT_EQ(TickAndTake(), (Lines{"room A", "a2", "a1"}));
}

TEST_F(FrameUpdate, ContextsAreServedNewestFirst) {
    Ref<UpdatedRoom> a = MakeNode<UpdatedRoom>("A");
    Ref<UpdatedRoom> b = MakeNode<UpdatedRoom>("B");
    Viewer viewer;
    viewer.rooms = {a.Get()};
    viewer.UpdateContext();
    Ref<Context> newer = new Context();
    Context::Stack().Append(newer);
    newer->Enter(b);
    EXPECT_EQ(TickAndTake(), (Lines{"room B", "room A"}));
    // A client fills the oldest context only.
    viewer.UpdateContext();
    EXPECT_EQ(a->context, Context::Stack()[0].Get());
}

TEST_F(FrameUpdate, ANodeThatUnregistersItselfMidPass) {
    Ref<UpdatedRoom> room = MakeNode<UpdatedRoom>("A");
    for (const char* name : {"n0", "n1", "n2", "n3", "n4"}) {
        AddTicker(name, room);
    }
    Ticker* n2 = static_cast<Ticker*>(room->Find(String::Wrap("n2"), nullptr));
    n2->onUpdate = [&](Ticker* self) { room->UnregisterForUpdate(self, nullptr); };
    Viewer viewer;
    viewer.rooms = {room.Get()};
    viewer.UpdateContext();
    EXPECT_EQ(TickAndTake(), (Lines{"room A", "n4", "n3", "n2", "n1", "n0"}));
    // The last node took the freed place.
    EXPECT_EQ(TickAndTake(), (Lines{"room A", "n3", "n4", "n1", "n0"}));
}

TEST_F(FrameUpdate, ANodeThatUnregistersAnotherNotYetUpdated) {
    // The others are still updated exactly once, and the one taken out not at all.
    Ref<UpdatedRoom> room = MakeNode<UpdatedRoom>("A");
    for (const char* name : {"n0", "n1", "n2", "n3", "n4"}) {
        AddTicker(name, room);
    }
    Node* n1 = room->Find(String::Wrap("n1"), nullptr);
    Ticker* n3 = static_cast<Ticker*>(room->Find(String::Wrap("n3"), nullptr));
    n3->onUpdate = [&](Ticker*) { room->UnregisterForUpdate(n1, nullptr); };
    Viewer viewer;
    viewer.rooms = {room.Get()};
    viewer.UpdateContext();
    EXPECT_EQ(TickAndTake(), (Lines{"room A", "n4", "n3", "n2", "n0"}));
    n3->onUpdate = nullptr;
    EXPECT_EQ(room->UpdateCount(), 4);
}

TEST_F(FrameUpdate, ANodeRegisteredDuringThePassWaitsAFrame) {
    Ref<UpdatedRoom> room = MakeNode<UpdatedRoom>("A");
    Ticker* first = AddTicker("first", room);
    Ref<Ticker> late = MakeNode<Ticker>("late", room);
    first->onUpdate = [&](Ticker* self) {
        room->RegisterForUpdate(late, nullptr);
        self->onUpdate = nullptr;
    };
    Viewer viewer;
    viewer.rooms = {room.Get()};
    viewer.UpdateContext();
    EXPECT_EQ(TickAndTake(), (Lines{"room A", "first"}));
    EXPECT_EQ(TickAndTake(), (Lines{"room A", "late", "first"}));
}

TEST_F(FrameUpdate, APausedGameServesNothing) {
    Ref<UpdatedRoom> room = MakeNode<UpdatedRoom>("A");
    AddTicker("t", room);
    Viewer viewer;
    viewer.rooms = {room.Get()};
    viewer.UpdateContext();
    Ref<Sink> sink = new Sink();
    PostMessage(1, UberMessage(41, nullptr, sink));
    Ref<Alarm> alarm = new Alarm("x");
    alarm->Arm();
    bool paused = true;
    Clock::WatchPausedFlag(&paused);
    EXPECT_EQ(TickAndTake(), Lines{});
    paused = false;
    EXPECT_EQ(TickAndTake(), (Lines{"message 41", "timer x", "room A", "t"}));
}

TEST_F(FrameUpdate, AContainerDestroyedDuringThePassIsNotUpdated) {
    Ref<UpdatedRoom> a = MakeNode<UpdatedRoom>("A");
    Ref<UpdatedRoom> b = MakeNode<UpdatedRoom>("B");
    AddTicker("a", a);
    Ticker* killer = AddTicker("b", b);
    Viewer viewer;
    viewer.rooms = {b.Get(), a.Get()};
    viewer.UpdateContext();
    // B is served first; its node drops the last reference to A.
    killer->onUpdate = [&](Ticker*) { a = nullptr; };
    EXPECT_EQ(TickAndTake(), (Lines{"room B", "b"}));
    EXPECT_EQ(Context::Stack()[0]->updates.Count(), 1);
    killer->onUpdate = nullptr;
    EXPECT_EQ(TickAndTake(), (Lines{"room B", "b"}));
}

TEST_F(FrameUpdate, AnUnloadFromAnUpdateFreesNothingUnderThePass) {
    Ref<UpdatedRoom> world = MakeNode<UpdatedRoom>("World");
    CurrentWorld() = world.Get();
    Ticker* unloader = AddTicker("unload", world);
    AddTicker("after", world);
    world->UnregisterForUpdate(unloader, nullptr);
    world->RegisterForUpdate(unloader, nullptr);
    Viewer viewer;
    viewer.rooms = {world.Get()};
    viewer.UpdateContext();
    world = nullptr;
    // The game's unload: the world and every context go.
    unloader->onUpdate = [](Ticker*) {
        CurrentWorld() = nullptr;
        Context::ReleaseAll();
    };
    EXPECT_EQ(TickAndTake(), (Lines{"room World", "unload", "after"}));
    EXPECT_TRUE(Context::Stack().IsEmpty());
    EXPECT_EQ(TickAndTake(), Lines{});
}

TEST_F(FrameUpdate, AContainerTakenOutOfTheTreeLeavesItsContext) {
    Ref<UpdatedRoom> world = MakeNode<UpdatedRoom>("World");
    Ref<UpdatedRoom> inner = MakeNode<UpdatedRoom>("Inner", world);
    Viewer viewer;
    viewer.rooms = {world.Get(), inner.Get()};
    viewer.UpdateContext();
    inner->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(inner->context, nullptr);
    EXPECT_EQ(TickAndTake(), (Lines{"room World"}));
}

TEST_F(FrameUpdate, EveryAdoptingContainerStepsTheWorld) {
    Ref<PhysicsWorld> physics = new PhysicsWorld();
    ASSERT_EQ(CurrentPhysicsWorld(), physics.Get());
    {
        Ref<UpdatedRoom> a = MakeNode<UpdatedRoom>("A");
        Ref<UpdatedRoom> b = MakeNode<UpdatedRoom>("B");
        EXPECT_EQ(a->physics, physics.Get());
        // The world binds none of the kids.
        Node* kid = MakeNode("Kid", a);
        EXPECT_EQ(kid->physics, nullptr);
        Viewer viewer;
        viewer.rooms = {a.Get(), b.Get()};
        viewer.UpdateContext();
        Tick();
        EXPECT_EQ(physics->steps, 2);
        viewer.rooms = {a.Get()};
        viewer.UpdateContext();
        Tick();
        EXPECT_EQ(physics->steps, 3);
    }
    // The current world is held until it is released.
    physics = nullptr;
    ASSERT_NE(CurrentPhysicsWorld(), nullptr);
    PhysicsWorld::ReleaseCurrent();
    EXPECT_EQ(CurrentPhysicsWorld(), nullptr);
    Ref<UpdatedRoom> orphan = MakeNode<UpdatedRoom>("Orphan");
    EXPECT_EQ(orphan->physics, nullptr);
}

TEST_F(FrameUpdate, AClientDestroyedMidListLeavesTheLastInItsPlace) {
    Viewer* first = new Viewer();
    Viewer* middle = new Viewer();
    Viewer* last = new Viewer();
    const int32_t before = Clients().Count();
    first->Activate();
    middle->Activate();
    last->Activate();
    delete middle;
    ASSERT_EQ(Clients().Count(), before + 2);
    EXPECT_EQ(Clients()[before], first);
    EXPECT_EQ(Clients()[before + 1], last);
    delete first;
    delete last;
    EXPECT_EQ(Clients().Count(), before);
    // Never listed: nothing changes.
    Viewer loose;
}
