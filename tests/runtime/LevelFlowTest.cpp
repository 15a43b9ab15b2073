// Map loads, start and end points, and event handlers, wired as map data
// wires them: by connections between properties.
#include "LogCapture.h"
#include "RuntimeTesting.h"
#include "object/Clock.h"
#include "object/Connection.h"
#include "physics/Contact.h"
#include "runtime/End.h"
#include "runtime/EventHandler.h"
#include "runtime/LoadMap.h"
#include "runtime/Start.h"

namespace {

// A node that holds an object by reference, as a map's data holds its free
// standing actions.
class Holder : public Node {
public:
    Ref<Object> held;
};

// An editor that takes every map load over.
class GreedyEditor : public TestEditor {
public:
    Ref<Object> RequestMap(const Property& handle) override {
        asked.push_back(handle);
        return this;
    }
    std::vector<Property> asked;
};

// A contact with fixed points.
class TestContact : public Contact {
public:
    int32_t PointCount() const override { return static_cast<int32_t>(points.size()); }
    const ContactPoint* GetPoint(int32_t index) const override {
        return index >= 0 && index < PointCount() ? &points[static_cast<size_t>(index)] : nullptr;
    }
    std::vector<ContactPoint> points;
};

std::vector<float> Xyz(const Vector& v) {
    return {v.x, v.y, v.z};
}

LoadMap* MakeLoadMap(const char* map) {
    LoadMap* action = new LoadMap();
    action->Map = String::Wrap(map);
    return action;
}

End* MakeEnd(const char* next, Node* parent) {
    End* end = MakeNode<End>("End", parent);
    end->NextMap = String::Wrap(next);
    return end;
}

EventHandler* MakeHandler(const char* event, Node* node) {
    EventHandler* handler = new EventHandler();
    Named(handler, "Event").SetText(String::Wrap(event));
    node->AddComponent(handler, true);
    return handler;
}

}  // namespace

using LevelFlowTest = RuntimeTest;

TEST_F(LevelFlowTest, AMapNamesItsNextMapThroughAnEndPoint) {
    TestGame* game = ActivateGame();
    Ref<Node> ball = MakeNode("Ball");
    AddPlayer(game, ball);
    // Level 1: reaching the goal (an "Action" message to it) ends the map.
    Ref<TestWorld> first = new TestWorld();
    MakeStart("Start", first, 1.0f);
    Node* goal = MakeNode("Goal", first);
    End* end = MakeEnd("Level2.cog", first);
    Connect(Named(MakeHandler("Action", goal), "Out"), Named(end, "In"));
    ShelveRoot("Level1.cog", first, "Maps/Level1.cog");
    Ref<TestWorld> second = new TestWorld();
    MakeStart("Start", second, 7.0f);
    ShelveRoot("Level2.cog", second, "Maps/Level2.cog");

    game->Load(String::Wrap("Level1.cog"));
    ASSERT_EQ(game->world.Get(), first.Get());
    EXPECT_EQ(ball->WorldPosition().x, 1.0f);

    Message reached(MessageIds::kAction, ball, goal);
    goal->Receive(&reached);

    EXPECT_EQ(game->world.Get(), second.Get());
    EXPECT_EQ(ball->GetParent(), second.Get());
    EXPECT_EQ(ball->WorldPosition().x, 7.0f);
    ASSERT_EQ(Opened().size(), 2u);
    EXPECT_EQ(Opened()[1].name, "Level2.cog");
}

TEST_F(LevelFlowTest, LoadMapLoadsItsMapBindingThePlayersThenFiresOut) {
    TestGame* game = ActivateGame();
    Ref<Node> ball = MakeNode("Ball");
    AddPlayer(game, ball);
    Ref<TestWorld> map = new TestWorld();
    MakeStart("Start", map, 3.0f);
    ShelveRoot("Bonus.cog", map, "Maps/Bonus.cog");
    Ref<LoadMap> action = MakeLoadMap("Bonus.cog");
    Ref<Probe> probe = new Probe();
    Connect(Named(action, "Out"), Named(probe, "Fired"));

    Named(action, "In").Invoke(0);

    EXPECT_EQ(game->world.Get(), map.Get());
    EXPECT_EQ(ball->GetParent(), map.Get());
    EXPECT_EQ(ball->WorldPosition().x, 3.0f);
    EXPECT_EQ(probe->arguments, std::vector<intptr_t>{0});

    // A copy shares the name; a map that does not open still fires Out.
    Ref<LoadMap> copy = static_cast<LoadMap*>(action->Clone(CopyFlag::kReal));
    EXPECT_EQ(copy->Map.GetBuffer(), action->Map.GetBuffer());
    action->Map = String::Wrap("Missing.cog");
    LogCapture log;
    Named(action, "In").Invoke(0);
    EXPECT_EQ(log.Count("**ERR** Unable to open \"Missing.cog\""), 1);
    EXPECT_EQ(probe->arguments.size(), 2u);
    EXPECT_EQ(game->world.Get(), map.Get());
}

TEST_F(LevelFlowTest, LoadMapWithNoNameOrTakenOverByTheEditorLoadsAndFiresNothing) {
    ActivateGame();
    Ref<LoadMap> action = MakeLoadMap("");
    Ref<Probe> out = new Probe();
    Ref<Probe> onward = new Probe();
    Connect(Named(action, "Out"), Named(out, "Fired"));
    // Connections that leave "In" itself still run: In reports success.
    Connect(Named(action, "In"), Named(onward, "Fired"));

    Named(action, "In").Invoke(0);
    EXPECT_TRUE(Opened().empty());
    EXPECT_TRUE(out->arguments.empty());
    EXPECT_EQ(onward->arguments.size(), 1u);

    Ref<GreedyEditor> editor = new GreedyEditor();
    Editor::SetCurrent(editor);
    action->Map = String::Wrap("Level1.cog");
    Named(action, "In").Invoke(0);
    EXPECT_TRUE(Opened().empty());
    EXPECT_TRUE(out->arguments.empty());
    EXPECT_EQ(onward->arguments.size(), 2u);
    ASSERT_EQ(editor->asked.size(), 1u);
    EXPECT_EQ(editor->asked[0].object, action.Get());
    EXPECT_EQ(Text(editor->asked[0].info->name), "In");
}

TEST_F(LevelFlowTest, ActionsInTheReplacedMapOutliveTheirLoad) {
    TestGame* game = ActivateGame();
    Ref<Probe> probe = new Probe();
    LoadMap* action = MakeLoadMap("Next.cog");
    End* end = nullptr;
    {
        Ref<TestWorld> old = new TestWorld();
        MakeNode<Holder>("Holder", old)->held = action;
        end = MakeEnd("Next.cog", old);
        game->SetWorld(old, String());
    }
    Connect(Named(action, "Out"), Named(probe, "Fired"));
    ShelveRoot("Next.cog", new TestWorld(), "Maps/Next.cog");

    // Called directly, without the hold that firing gives: the old world
    // held the last references to both.
    EXPECT_EQ(action->In(0), 1);
    EXPECT_EQ(probe->arguments.size(), 1u);

    Ref<TestWorld> again = new TestWorld();
    end = MakeEnd("Next.cog", again);
    game->SetWorld(again, String());
    again = nullptr;
    EXPECT_EQ(end->In(0), 1);
    EXPECT_EQ(Opened().size(), 2u);
}

TEST_F(LevelFlowTest, EndPoints) {
    TestGame* game = ActivateGame();
    Ref<TestWorld> world = new TestWorld();
    game->SetWorld(world, String());
    Ref<End> end = MakeEnd("", world);

    // No next map: nothing is loaded, the world stays.
    Named(end, "In").Invoke(0);
    EXPECT_TRUE(Opened().empty());
    EXPECT_EQ(game->world.Get(), world.Get());

    // End points never get the shadows flag; a copy has no next map.
    end->NextMap = String::Wrap("Next.cog");
    end->Setup(world);
    EXPECT_FALSE(end->HasFlags(ComponentFlag::kShadows));
    Ref<End> copy = static_cast<End*>(end->Clone(CopyFlag::kReal));
    EXPECT_TRUE(copy->NextMap.IsEmpty());
    EXPECT_EQ(Text(copy->GetName()), "End");

    // Without a game there is nothing to load into.
    game->Deactivate();
    LogCapture log;
    Named(end, "In").Invoke(0);
    EXPECT_EQ(log.Count("**ERR** End::In has no game to load Next.cog into"), 1);
    EXPECT_TRUE(Opened().empty());
}

TEST_F(LevelFlowTest, StartPointsPlaceUnderTheNearestContainerAbove) {
    Ref<TestWorld> world = new TestWorld();
    Node* group = MakeNode("Group", world);
    Matrix shift = IdentityMatrix;
    shift.SetRow(3, Vector{10.0f, 0.0f, 0.0f});
    group->local = shift;
    group->RecomputeWorld();
    Start* start = MakeStart("Start", group, 2.0f);
    Ref<Probe> probe = new Probe();
    Connect(Named(start, "Target"), Named(probe, "Seen"));
    Connect(Named(start, "Out"), Named(probe, "Fired"));
    EXPECT_EQ(Named(start, "Target").GetObject(), nullptr);

    Ref<Node> one = MakeNode("One");
    Ref<Node> two = MakeNode("Two", MakeNode("Elsewhere", world));
    start->Spawn(one);
    start->Spawn(two);

    // The start point's local placement, taken unchanged, under the world.
    for (Node* placed : {one.Get(), two.Get()}) {
        EXPECT_EQ(placed->GetParent(), world.Get());
        EXPECT_EQ(placed->LocalMatrix().Row(3).x, 2.0f);
        EXPECT_EQ(placed->WorldPosition().x, 2.0f);
    }
    EXPECT_EQ(probe->seenWhenFired, (std::vector<Object*>{one.Get(), two.Get()}));
    EXPECT_EQ(probe->arguments,
              (std::vector<intptr_t>{reinterpret_cast<intptr_t>(start->Token()),
                                     reinterpret_cast<intptr_t>(start->Token())}));
    EXPECT_EQ(Named(start, "Target").GetObject(), nullptr);

    // With no container above, the object is taken out of its parent.
    Ref<Node> loose = MakeNode("Loose");
    Start* alone = MakeStart("Alone", loose, 4.0f);
    alone->Spawn(one);
    EXPECT_EQ(one->GetParent(), nullptr);
    EXPECT_EQ(one->WorldPosition().x, 4.0f);

    // A copy is only the node: no target, a token of its own.
    Ref<Start> copy = static_cast<Start*>(start->Clone(CopyFlag::kReal));
    EXPECT_NE(copy->Token(), start->Token());
    EXPECT_EQ(copy->Token()->next, nullptr);
}

TEST_F(LevelFlowTest, AStartPointThatLoadsTheNextMapSurvivesItsSpawn) {
    TestGame* game = ActivateGame();
    Ref<Node> ball = MakeNode("Ball");
    AddPlayer(game, ball);
    Ref<TestWorld> intro = new TestWorld();
    Start* start = MakeStart("Start", intro, 1.0f);
    // The intro's start point goes straight on to the first level.
    Ref<LoadMap> onward = MakeLoadMap("Level1.cog");
    Connect(Named(start, "Out"), Named(onward, "In"));
    Ref<TestWorld> level = new TestWorld();
    MakeStart("Start", level, 6.0f);
    ShelveRoot("Level1.cog", level, "Maps/Level1.cog");
    // The game alone holds the intro, and the start point holds the load.
    game->SetWorld(intro, String());
    intro = nullptr;
    onward = nullptr;

    game->BindPlayers();

    EXPECT_EQ(game->world.Get(), level.Get());
    EXPECT_EQ(ball->GetParent(), level.Get());
    EXPECT_EQ(ball->WorldPosition().x, 6.0f);

    // The same when a spawn is asked of the start point directly.
    Ref<TestWorld> again = new TestWorld();
    start = MakeStart("Start", again, 1.0f);
    Connect(Named(start, "Out"), Named(MakeLoadMap("Level1.cog"), "In"));
    game->SetWorld(again, String());
    again = nullptr;
    start->Spawn(ball);
    EXPECT_EQ(game->world.Get(), level.Get());
}

TEST_F(LevelFlowTest, EventHandlerNamesItsEventAndKeepsItAsAnId) {
    Ref<EventHandler> handler = new EventHandler();
    EXPECT_EQ(Text(Named(handler, "Event").GetText()), "Null");

    Named(handler, "Event").SetText(String::Wrap("touching"));
    EXPECT_EQ(handler->Event(), MessageIds::kTouching);
    EXPECT_EQ(Text(Named(handler, "Event").GetText()), "Touching");

    // A name not known yet becomes a message kind of its own.
    Named(handler, "Event").SetText(String::Wrap("GateOpened"));
    EXPECT_GE(handler->Event(), MessageIds::kFirstRunTime);
    EXPECT_EQ(handler->Event(), MessageId(String::Wrap("gateopened")));
    EXPECT_EQ(Text(handler->EventName()), "GateOpened");

    handler->SetEvent(String::Wrap("Exit"));
    EXPECT_EQ(handler->Event(), MessageIds::kExit);
}

TEST_F(LevelFlowTest, EventHandlerFiresForItsMessageWithTheSourceAndLeavesTheMessage) {
    Ref<Node> node = MakeNode("Switch");
    Counter* counter = new Counter();
    node->AddComponent(counter, true);
    EventHandler* handler = MakeHandler("Action", node);
    Ref<Probe> probe = new Probe();
    Connect(Named(handler, "Out"), Named(probe, "Fired"));
    Connect(Named(handler, "Source"), Named(probe, "Seen"));
    Ref<Node> presser = MakeNode("Presser");

    Message other(MessageIds::kEnter, presser, node);
    EXPECT_EQ(node->Receive(&other), 0);
    EXPECT_TRUE(probe->arguments.empty());

    Message pressed(MessageIds::kAction, presser, node);
    EXPECT_EQ(node->Receive(&pressed), 0);
    EXPECT_EQ(probe->arguments, std::vector<intptr_t>{0});
    EXPECT_EQ(probe->seenWhenFired, std::vector<Object*>{presser.Get()});
    EXPECT_EQ(handler->GetSource(), presser.Get());
    EXPECT_EQ(handler->NumInvocations, 1);
    // The handler never takes the message: the part before it saw both.
    EXPECT_EQ(counter->seen, 2);

    // A copy keeps the event and the count, not the source.
    Ref<EventHandler> copy = static_cast<EventHandler*>(handler->Clone(CopyFlag::kReal));
    EXPECT_EQ(copy->Event(), MessageIds::kAction);
    EXPECT_EQ(copy->NumInvocations, 1);
    EXPECT_EQ(copy->GetSource(), nullptr);
}

TEST_F(LevelFlowTest, EventHandlerFiresWithinItsInvocationLimit) {
    struct Case {
        int32_t limit;
        size_t fired;
        int32_t count;
    };
    for (const Case& c : {Case{3, 3, 3}, Case{0, 5, 5}, Case{-1, 0, 0}}) {
        SCOPED_TRACE(c.limit);
        Ref<Node> node = MakeNode("Node");
        EventHandler* handler = MakeHandler("Action", node);
        handler->MaxInvocations = c.limit;
        Ref<Probe> probe = new Probe();
        Connect(Named(handler, "Out"), Named(probe, "Fired"));
        Connect(Named(handler, "Source"), Named(probe, "Seen"));
        std::vector<Ref<Node>> pressers;
        for (int i = 0; i < 5; ++i) {
            pressers.push_back(MakeNode("Presser"));
            Message pressed(MessageIds::kAction, pressers.back(), node);
            node->Receive(&pressed);
        }
        EXPECT_EQ(probe->arguments.size(), c.fired);
        EXPECT_EQ(handler->NumInvocations, c.count);
        // The source is told of every matching message, fired or not.
        EXPECT_EQ(probe->seen.Get(), pressers.back().Get());
    }
}

TEST_F(LevelFlowTest, EventHandlerTakesThePositionOfATouch) {
    Ref<Node> pad = MakeNode("Pad");
    EventHandler* handler = MakeHandler("Touching", pad);
    Ref<Probe> probe = new Probe();
    Connect(Named(handler, "Position"), Named(probe, "Where"));
    Connect(Named(handler, "Out"), Named(probe, "Fired"));
    EXPECT_EQ(Xyz(handler->Position), Xyz(ZeroVector));

    TestContact contact;
    contact.points.resize(2);
    contact.points[0].position = {1.0f, 2.0f, 3.0f};
    contact.points[1].position = {9.0f, 9.0f, 9.0f};
    // A node hears of its own touches: the subject is the node itself.
    ContactMessage touch(MessageIds::kTouching, pad, pad, &contact);
    pad->Receive(&touch);
    EXPECT_EQ(Xyz(handler->Position), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(Xyz(probe->where), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(probe->arguments.size(), 1u);

    // A touch sent without a contact has no position to give.
    Message bare(MessageIds::kTouching, pad, pad);
    handler->Receive(&bare);
    EXPECT_EQ(Xyz(handler->Position), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(probe->arguments.size(), 2u);
}

TEST_F(LevelFlowTest, AnUpdateHandlerFiresOncePerDrawnTickAndForEveryUpdateMessage) {
    Ref<Node> node = MakeNode("Spinner");
    EventHandler* handler = MakeHandler("Update", node);
    Ref<Probe> probe = new Probe();
    Connect(Named(handler, "Out"), Named(probe, "Fired"));

    // The modifier pass runs at most once per game time.
    const int32_t before = EngineClock()->Time;
    EngineClock()->Time += 10;
    node->RunModifiers();
    node->RunModifiers();
    EXPECT_EQ(probe->arguments.size(), 1u);
    EXPECT_EQ(handler->GetSource(), node.Get());
    EngineClock()->Time += 10;
    node->RunModifiers();
    EXPECT_EQ(probe->arguments.size(), 2u);

    Ref<Node> sender = MakeNode("Sender");
    Message update(MessageIds::kUpdate, sender, node);
    node->Receive(&update);
    EXPECT_EQ(probe->arguments.size(), 3u);
    EXPECT_EQ(handler->GetSource(), sender.Get());

    // Other events never fire from the modifier pass.
    Named(handler, "Event").SetText(String::Wrap("Action"));
    EngineClock()->Time += 10;
    node->RunModifiers();
    EXPECT_EQ(probe->arguments.size(), 3u);
    EngineClock()->Time = before;
}

TEST_F(LevelFlowTest, AHandlerWhoseSourceIsItsOwnNodeDoesNotKeepTheNodeAlive) {
    Ref<Node> node = MakeNode("Pad");
    Ref<EventHandler> handler = MakeHandler("Update", node);
    const int32_t held = node->GetRefCount();
    EngineClock()->Time += 10;
    node->RunModifiers();
    EngineClock()->Time -= 10;
    EXPECT_EQ(handler->GetSource(), node.Get());
    EXPECT_EQ(node->GetRefCount(), held);

    // Any other source is held.
    Ref<Node> other = MakeNode("Other");
    Named(handler, "Source").SetObject(other);
    EXPECT_EQ(other->GetRefCount(), 2);
    EXPECT_EQ(Named(handler, "Source").GetObject(), other.Get());
    Named(handler, "Source").SetObject(node);

    // The node goes, and its handler forgets it.
    node = nullptr;
    EXPECT_EQ(handler->GetSource(), nullptr);
}

TEST(LevelFlowClasses, CategoriesOfTheLevelFlowClasses) {
    struct Case {
        const char* name;
        const char* category;
    } cases[] = {{"Start", "Game"}, {"End", "Game"}, {"LoadMap", "Game"}, {"EventHandler", "Actions"}, {"Task", "Tasks"}};
    for (const Case& c : cases) {
        Class* record = Class::Find(String::Wrap(c.name), true);
        ASSERT_NE(record, nullptr) << c.name;
        ASSERT_NE(record->Category(), nullptr) << c.name;
        EXPECT_STREQ(record->Category(), c.category) << c.name;
    }
}
