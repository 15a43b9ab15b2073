/*
 * Drives a Game through activation, pausing, loading, saving, player placement and reload or
 * unload broadcasts, and checks what that leaves in shared state: the current game, world and
 * camera, and the "Game" and "Camera" globals. Events() gathers calls on the test game, camera and
 * editor in order, and Opened() the streams asked for; both pile up, so a test clears them between
 * its set-up and the step it checks. Writes that must have side effects go through Named(...), the
 * property route, while plain field writes just set a value up. The broadcast and exit tests run
 * without the RuntimeTest fixture.
 */
#include "LogCapture.h"
#include "RuntimeTesting.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "object/Connection.h"
#include "object/Property.h"
#include "runtime/Start.h"
#include "scene/DelayedMessage.h"
#include "ui/Popup.h"

namespace {

// Hears messages; counts them.
class Listener : public Object {
public:
    int32_t Receive(Message* message) override {
        received.push_back(message->id);
        return 1;
    }
    std::vector<int32_t> received;
};

}  // namespace

using GameTest = RuntimeTest;

// The two defaults differ: an explicit empty name stays empty, while an empty resource path falls
// back to "Resources/".
TEST_F(GameTest, ConstructionDefaults) {
    Ref<Game> unnamed = new Game();
    EXPECT_EQ(Text(unnamed->GetName()), "Bramble");
    EXPECT_EQ(Text(unnamed->resourcePath), "Resources/");
    Ref<Game> named = new Game("", "");
    EXPECT_EQ(Text(named->GetName()), "");
    EXPECT_EQ(Text(named->resourcePath), "Resources/");
    Ref<Camera> camera = new TestCamera();
    // Must be set before the next game is built: the constructor takes the current camera over,
    // with no activation needed.
    CurrentCamera() = camera;
    Ref<Game> viewed = new Game("Viewed", "Data/");
    EXPECT_EQ(viewed->camera.Get(), camera.Get());
    EXPECT_EQ(Text(viewed->resourcePath), "Data/");
    EXPECT_FALSE(viewed->IsActive());
}

// The second activation has to do several things in one step: take the paused state from the first
// game, disable the first game's player, and publish its own world and camera as current.
TEST_F(GameTest, ActivatingBecomesCurrentAndHandsThePausedStateOver) {
    Ref<TestEditor> editor = new TestEditor();
    Editor::SetCurrent(editor);
    TestGame* first = ActivateGame("First");
    Player* player = AddPlayer(first, nullptr);
    first->Init();
    EXPECT_TRUE(player->IsEnabled());
    // The pause lives in the "Pause" property, which is how it can be read, handed over and
    // written by data.
    first->SetPaused(true);
    EXPECT_EQ(Named(first, "Pause").GetInt(), 1);
    EXPECT_EQ(CurrentGame(), first);
    EXPECT_EQ(FindGlobal(String::Wrap("Game")), first);

    Events().clear();
    TestGame* second = new TestGame("Second");
    held.push_back(second);
    Ref<TestWorld> world = new TestWorld();
    // World and camera are put in by plain field writes while the game is not current, so nothing
    // is published yet; Activate finds them there and makes both current.
    second->world = world.Get();
    second->camera = new TestCamera();
    second->Activate(String::Wrap("Map"));

    EXPECT_EQ(CurrentGame(), second);
    EXPECT_TRUE(second->IsPaused());
    EXPECT_TRUE(second->IsActive());
    EXPECT_FALSE(first->IsActive());
    EXPECT_FALSE(player->IsEnabled());
    EXPECT_EQ(CurrentWorld().Get(), world.Get());
    EXPECT_EQ(CurrentCamera().Get(), second->camera.Get());
    EXPECT_EQ(FindGlobal(String::Wrap("Game")), second);
    EXPECT_EQ(FindGlobal(String::Wrap("Camera")), second->camera.Get());
    // The order matters: the camera is activated before it snaps, and the editor is told last,
    // when the new game is already in place. The "Map" given to Activate reaches the editor
    // unchanged.
    const std::vector<std::string> expected = {"Game:Activate Map", "Camera:Activate", "Camera:Snap",
                                               "Editor:WorldChanged Map"};
    EXPECT_EQ(Events(), expected);
    EXPECT_EQ(editor->changedTo, second);

    // A paused current game stops the clock; the flag follows the game.
    const int32_t time = EngineClock()->Time;
    second->Tick(50);
    EXPECT_EQ(EngineClock()->Time, time);
    // Writing the property is enough to lift the pause; SetPaused is not needed.
    Named(second, "Pause").SetInt(0);
    EXPECT_FALSE(second->IsPaused());
    // The state was copied at the hand-over, not shared: first still has its 1 after second goes
    // to 0.
    EXPECT_EQ(Named(first, "Pause").GetInt(), 1);

    // Only the current game deactivates.
    first->Deactivate();
    EXPECT_EQ(CurrentGame(), second);
    // Deactivating the current game empties three places together: the current game, the current
    // camera and the "Game" global.
    second->Deactivate();
    EXPECT_EQ(CurrentGame(), nullptr);
    EXPECT_EQ(CurrentCamera().Get(), nullptr);
    EXPECT_EQ(FindGlobal(String::Wrap("Game")), nullptr);
}

// A module's script makes the camera after the game is running.
TEST_F(GameTest, ACameraGivenToTheCurrentGameBecomesTheCurrentCamera) {
    TestGame* game = ActivateGame("Viewed", true);
    // Held by reference because the write below replaces it in the game, and it is used again as
    // another game's camera.
    Ref<Camera> former = game->camera;
    Ref<Camera> given = new TestCamera();
    Events().clear();
    // On the current game this write does for the camera what activation would: it becomes current
    // and global, is activated, then snaps.
    Named(game, "Camera").SetObject(given);
    EXPECT_EQ(CurrentCamera().Get(), given.Get());
    EXPECT_EQ(FindGlobal(String::Wrap("Camera")), given.Get());
    EXPECT_EQ(Events(), (std::vector<std::string>{"Camera:Activate", "Camera:Snap"}));

    // A game that is not current keeps its camera to itself.
    Ref<Game> other = new Game("Other");
    Named(other, "Camera").SetObject(former);
    EXPECT_EQ(other->camera.Get(), former.Get());
    EXPECT_EQ(CurrentCamera().Get(), given.Get());
    EXPECT_EQ(FindGlobal(String::Wrap("Camera")), given.Get());
}

// No Ref is taken here, so being current is the game's one hold. If the second Activate let the
// old current game go before holding the new one, the count would touch zero and destroy the game
// midway; it must end at exactly 1.
TEST_F(GameTest, ReactivatingTheCurrentGameKeepsItAlive) {
    Game* game = new Game("Alone");
    game->Activate(String());
    game->Activate(String());
    EXPECT_EQ(CurrentGame(), game);
    EXPECT_EQ(game->GetRefCount(), 1);
    EXPECT_TRUE(game->IsActive());
}

TEST_F(GameTest, WritingAPlayerEnablesItOnTheCurrentGameOnly) {
    Ref<Game> idle = new Game("Idle");
    Ref<Player> waiting = new SingleCharacterPlayer();
    // A write to "Players" adds the object to the list, and being listed does not enable a player:
    // idle is not the current game.
    Named(idle, "Players").SetObject(waiting);
    EXPECT_EQ(idle->players.Count(), 1);
    EXPECT_FALSE(waiting->IsEnabled());

    TestGame* game = ActivateGame();
    Ref<Player> joining = new SingleCharacterPlayer();
    LogCapture log;
    // No Init call follows the join, so the write itself has to enable the player; the single log
    // line shows that it happens once.
    Named(game, "Players").SetObject(joining);
    EXPECT_TRUE(joining->IsEnabled());
    EXPECT_EQ(log.Count("--DBG-- Init is enabling player @"), 1);
}

TEST_F(GameTest, WritingTheWorldBindsThePlayersOnTheCurrentGameOnly) {
    Ref<Game> idle = new Game("Idle");
    Ref<TestWorld> stored = new TestWorld();
    // On a game that is not current the write stores the world and no more: no kStart is sent.
    Named(idle, "World").SetObject(stored);
    EXPECT_EQ(idle->world.Get(), stored.Get());
    EXPECT_TRUE(stored->received.empty());

    TestGame* game = ActivateGame();
    Ref<Node> ball = MakeNode("Ball");
    AddPlayer(game, ball);
    Ref<TestWorld> world = new TestWorld();
    // On the current game one write sets off the chain: the world becomes current, the players'
    // objects move into it, and it receives a single kStart. This world has no start point, so the
    // ball goes directly under the world.
    Named(game, "World").SetObject(world);
    EXPECT_EQ(CurrentWorld().Get(), world.Get());
    EXPECT_EQ(Named(game, "World").GetObject(), world.Get());
    EXPECT_EQ(ball->GetParent(), world.Get());
    EXPECT_EQ(world->received, std::vector<int32_t>{MessageIds::kStart});
}

TEST_F(GameTest, TickAdvancesTheClockAndRunsTheFrameUpdateUnlessPaused) {
    TestGame* game = ActivateGame();
    Ref<Listener> listener = new Listener();
    UberMessage message(MessageId(String::Wrap("Ping")), nullptr, listener);
    // Delivery of this message is how the test sees the frame update run: it is still waiting
    // after the paused tick and arrives in the first tick that is not paused.
    PostMessage(1, message);

    game->SetPaused(true);
    const int32_t before = EngineClock()->Time;
    game->Tick(16);
    EXPECT_EQ(EngineClock()->Time, before);
    EXPECT_TRUE(listener->received.empty());

    game->SetPaused(false);
    game->Tick(16);
    // Checks that time grew, not that it grew by the 16 passed in.
    EXPECT_GT(EngineClock()->Time, before);
    EXPECT_EQ(listener->received.size(), 1u);
}

// Unload has to clear both the game's world and the current world, and tell the overlay, the
// camera and the editor.
TEST_F(GameTest, UnloadTakesThePlayersObjectsOutAndDropsTheWorld) {
    Ref<TestEditor> editor = new TestEditor();
    Editor::SetCurrent(editor);
    TestGame* game = ActivateGame();
    Ref<TestWorld> world = new TestWorld();
    game->SetWorld(world, String::Wrap("Level"));
    Ref<Node> ball = MakeNode("Ball", world);
    Player* player = AddPlayer(game, ball);
    TestOverlay overlay;
    Overlay::Show(&overlay);
    Events().clear();

    game->Unload();

    EXPECT_EQ(ball->GetParent(), nullptr);
    // The ball leaves the world but stays under the player's control, which lets a later
    // BindPlayers put it into the next map.
    EXPECT_EQ(player->ControlledObjects().Count(), 1);
    EXPECT_EQ(CurrentWorld().Get(), nullptr);
    EXPECT_EQ(game->world.Get(), nullptr);
    EXPECT_EQ(overlay.unloads, 1);
    auto* camera = static_cast<TestCamera*>(game->camera.Get());
    // The camera hears of the unload once, with the game as the message's subject.
    EXPECT_EQ(camera->received, std::vector<int32_t>{20});
    EXPECT_EQ(camera->subjects, std::vector<Object*>{game});
    EXPECT_EQ(Events(), (std::vector<std::string>{"Game:Unload", "Editor:WorldUnloaded"}));
}

TEST_F(GameTest, LoadReadsTheMapByNameMakesItTheWorldAndBindsThePlayers) {
    Ref<TestEditor> editor = new TestEditor();
    Editor::SetCurrent(editor);
    TestGame* game = ActivateGame();
    Ref<Node> ball = MakeNode("Ball");
    AddPlayer(game, ball);
    Ref<TestWorld> map = new TestWorld();
    Start* start = MakeStart("Start", map, 5.0f);
    // The map is asked for as "Level1" but opens under this path, and it is the path that the
    // editor is told below.
    OfferRoot(map, "Maps/Level1.cog");
    LogCapture log;
    Events().clear();

    game->Load(String::Wrap("Level1"));

    ASSERT_EQ(Opened().size(), 1u);
    EXPECT_EQ(Opened()[0].kind, "");
    EXPECT_EQ(Opened()[0].name, "Level1");
    EXPECT_EQ(Opened()[0].mode, ObjectStream::kRead);
    EXPECT_FALSE(Opened()[0].nameIsPath);
    // The depth is 1 while the stream is read and 0 once Load returns, so raising and lowering
    // stay paired; a leftover 1 would look like a load still running.
    EXPECT_EQ(Opened()[0].stream->depthWhileRead, 1);
    EXPECT_EQ(LoadingDepth, 0);
    EXPECT_EQ(log.Count("++LOG++ Loading Level1 under NULL"), 1);
    EXPECT_EQ(game->world.Get(), map.Get());
    EXPECT_EQ(CurrentWorld().Get(), map.Get());
    EXPECT_EQ(ball->GetParent(), map.Get());
    // The ball had no parent before the load; its x of 5 comes from the map's start point.
    EXPECT_EQ(ball->WorldPosition().x, 5.0f);
    EXPECT_EQ(map->received, std::vector<int32_t>{MessageIds::kStart});
    // The unload comes before the new world is announced, and the camera snaps last.
    EXPECT_EQ(Events(), (std::vector<std::string>{"Game:Unload", "Editor:WorldUnloaded",
                                                  "Editor:WorldChanged Maps/Level1.cog", "Camera:Snap"}));
    (void)start;
}

TEST_F(GameTest, AMapThatDoesNotOpenIsReportedAndUnloadsNothing) {
    TestGame* game = ActivateGame();
    Ref<TestWorld> world = new TestWorld();
    game->SetWorld(world, String());
    LogCapture log;
    // The stream is opened before anything is unloaded, so a failed open costs a log line and the
    // old world stays current.
    game->Load(String::Wrap("Nowhere"));
    EXPECT_EQ(log.Count("**ERR** Unable to open \"Nowhere\""), 1);
    EXPECT_EQ(CurrentWorld().Get(), world.Get());

    LogCapture quiet;
    game->Load(String());
    EXPECT_TRUE(quiet.Empty());
    // Still 1, from "Nowhere": a failed open is recorded too, while the empty name returns without
    // asking for a stream or logging.
    EXPECT_EQ(Opened().size(), 1u);
}

TEST_F(GameTest, LoadFromStreamPlacesWhatItReads) {
    TestGame* game = ActivateGame();
    Ref<TestWorld> world = new TestWorld();
    game->SetWorld(world, String());

    // Under a container parent: no unload, the node goes under it.
    Ref<Node> crate = MakeNode("Crate");
    OfferRoot(crate, "Objects/Crate.cog");
    Events().clear();
    // What was read is returned as well as placed, so the caller can hold it.
    Ref<Object> read = Game::LoadUnder(game, String::Wrap("Crate"), false, world);
    EXPECT_EQ(read.Get(), crate.Get());
    EXPECT_EQ(crate->GetParent(), world.Get());
    EXPECT_TRUE(Events().empty());

    // Without one: the world is unloaded first, the node is left alone.
    Ref<Node> barrel = MakeNode("Barrel");
    OfferRoot(barrel, "Objects/Barrel.cog");
    read = Game::LoadUnder(game, String::Wrap("Barrel"), false, nullptr);
    EXPECT_EQ(read.Get(), barrel.Get());
    EXPECT_EQ(barrel->GetParent(), nullptr);
    // A plain node read without a parent does not become the world, so after the unload there is
    // none.
    EXPECT_EQ(CurrentWorld().Get(), nullptr);
    EXPECT_EQ(Events(), std::vector<std::string>{"Game:Unload"});

    // A game read is activated under the stream's path.
    Ref<TestGame> saved = new TestGame("Saved");
    OfferRoot(saved, "Games/Saved.cog");
    Events().clear();
    game->Load(String::Wrap("Saved"));
    EXPECT_EQ(CurrentGame(), saved.Get());
    EXPECT_EQ(Events(), (std::vector<std::string>{"Game:Unload", "Game:Activate Games/Saved.cog", "Camera:Activate",
                                                  "Camera:Snap"}));
}

// The resource kind follows from the object saved: the world gives "Maps", the game "Games" and
// the plain node "Objects".
TEST_F(GameTest, SaveWritesTheObjectAsAResourceOfItsKind) {
    Ref<TestEditor> editor = new TestEditor();
    Editor::SetCurrent(editor);
    TestGame* game = ActivateGame();
    Ref<TestWorld> map = new TestWorld();
    Ref<Node> node = MakeNode("Rock");
    const struct {
        Object* object;
        bool full;
        const char* kind;
        // In the cases below the mode is 2 with full set and 10 without, so leaving full off adds
        // 8, for a map as for a game.
        uint32_t mode;
    } cases[] = {
        {map, true, "Maps", 2}, {map, false, "Maps", 10}, {game, false, "Games", 10}, {node, true, "Objects", 2}};
    for (const auto& c : cases) {
        // The recorders are shared by the cases, so both are emptied for each one; otherwise the
        // size check below would fail on the second case.
        Opened().clear();
        Events().clear();
        LogCapture log;
        game->Save(String::Wrap("Slot"), c.object, c.full);
        ASSERT_EQ(Opened().size(), 1u);
        const OpenedStream& opened = Opened()[0];
        EXPECT_EQ(opened.kind, c.kind);
        EXPECT_EQ(opened.name, "Slot");
        EXPECT_EQ(opened.mode, c.mode);
        ASSERT_FALSE(opened.stream->entries.empty());
        EXPECT_EQ(opened.stream->entries[0].name, "Root");
        EXPECT_EQ(opened.stream->entries[0].object.Get(), c.object);
        // Closed exactly once per save.
        EXPECT_EQ(opened.stream->closed, 1);
        EXPECT_EQ(Events(), (std::vector<std::string>{"Editor:BeforeSave Slot", "Editor:AfterSave Slot"}));
        // No module here takes a write: the resolved path is empty.
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"++LOG++ Saving " + Text(c.object->GetName()) + " as "});
    }

    // No stream: nothing written, and the editor hears only of the attempt.
    StreamTranslator::SetOpener(nullptr);
    Events().clear();
    LogCapture log;
    game->Save(String::Wrap("Slot"), node, true);
    EXPECT_EQ(Events(), std::vector<std::string>{"Editor:BeforeSave Slot"});
    EXPECT_EQ(log.Count("**ERR** ObjectStream::Create: No registered translator handles file type Slot"), 1);
}

// A, B and C stand at x 1, 2 and 3. The search meets C first, so both players' objects land at x
// 3, and A and B are not used.
TEST_F(GameTest, BindPlayersPutsEveryObjectAtTheFirstStartPointFound) {
    TestGame* game = ActivateGame();
    Ref<TestWorld> world = new TestWorld();
    Ref<Node> holder = MakeNode("Holder", world);
    MakeStart("A", world, 1.0f);
    MakeStart("B", world, 2.0f);
    Start* last = MakeStart("C", world, 3.0f);
    Ref<Probe> watcher = new Probe();
    // The probe notes what it last saw in "Target" at the moment "Out" fires, so these two
    // connections show that the object is set before the event goes out.
    Connect(Named(last, "Target"), Named(watcher, "Seen"));
    Connect(Named(last, "Out"), Named(watcher, "Fired"));
    Ref<Node> one = MakeNode("One");
    // Starts deeper in the same world, under the holder, and must still be moved directly under
    // the world like the object that has no parent.
    Ref<Node> two = MakeNode("Two", holder);
    AddPlayer(game, one);
    AddPlayer(game, two);
    game->SetWorld(world, String());

    game->BindPlayers();

    // The container walks its kids last to first.
    for (Node* placed : {one.Get(), two.Get()}) {
        EXPECT_EQ(placed->GetParent(), world.Get());
        EXPECT_EQ(placed->WorldPosition().x, 3.0f);
        EXPECT_EQ(placed->WorldPosition().y, 2.0f);
    }
    EXPECT_EQ(watcher->seenWhenFired, (std::vector<Object*>{one.Get(), two.Get()}));
    ASSERT_EQ(watcher->arguments.size(), 2u);
    EXPECT_NE(watcher->arguments[0], 0);
    // The argument is the start point's Token; one start point placed both objects, so the same
    // non-zero value comes twice.
    EXPECT_EQ(watcher->arguments[0], watcher->arguments[1]);
    // The target is cleared again after spawning, so the start point does not go on holding the
    // last object.
    EXPECT_EQ(last->Target.Get(), nullptr);
    EXPECT_EQ(game->flags & Game::kBinding, 0u);
    auto* camera = static_cast<TestCamera*>(game->camera.Get());
    // The camera is aimed once for the whole bind, at the first player's object, not once per
    // player.
    EXPECT_EQ(camera->targets, std::vector<Node*>{one.Get()});
    // Two players are bound, yet the world gets one kStart.
    EXPECT_EQ(world->received, std::vector<int32_t>{MessageIds::kStart});
}

TEST_F(GameTest, BindPlayersWithoutStartPointsBindsToTheWorld) {
    TestGame* game = ActivateGame();
    Ref<TestWorld> world = new TestWorld();
    Ref<Node> ball = MakeNode("Ball");
    AddPlayer(game, ball);
    game->SetWorld(world, String());
    {
        LogCapture log;
        game->BindPlayers();
        EXPECT_EQ(log.Count("**ERR** No start points found on map - binding to origin"), 1);
        EXPECT_EQ(ball->GetParent(), world.Get());
    }

    // No World: the current world takes them, or with none they are let go.
    Ref<TestWorld> current = new TestWorld();
    // A plain field write: no unload runs, so the ball is still under the old world when the next
    // bind looks for a place.
    game->world = nullptr;
    CurrentWorld() = current.Get();
    game->BindPlayers();
    EXPECT_EQ(ball->GetParent(), current.Get());
    CurrentWorld() = nullptr;
    // With neither a game world nor a current world the bind still goes through the players, and
    // takes the ball out of its parent.
    game->BindPlayers();
    EXPECT_EQ(ball->GetParent(), nullptr);
}

TEST_F(GameTest, FocusCameraAimsAtTheFirstControlledObjectOrTheWorld) {
    TestGame* game = ActivateGame();
    auto* camera = static_cast<TestCamera*>(game->camera.Get());
    Ref<TestWorld> world = new TestWorld();
    game->SetWorld(world, String());
    // This player controls nothing, so it gives the camera no object to aim at.
    AddPlayer(game, nullptr);
    Events().clear();

    game->FocusCamera();
    // With no controlled object the camera is aimed at the world, then at nothing, and then snaps:
    // it is placed by the world but does not go on following it.
    EXPECT_EQ(camera->targets, (std::vector<Node*>{world.Get(), nullptr}));
    EXPECT_EQ(camera->everyDirector, (std::vector<bool>{false, false}));
    EXPECT_EQ(Events(), std::vector<std::string>{"Camera:Snap"});

    Ref<Node> ball = MakeNode("Ball");
    AddPlayer(game, ball);
    camera->targets.clear();
    camera->everyDirector.clear();
    game->FocusCamera();
    // The first player, still without an object, is passed over and the second one's ball is
    // taken. It is the sole target, with no reset to nothing after it, and the director flag is
    // now true.
    EXPECT_EQ(camera->targets, std::vector<Node*>{ball.Get()});
    EXPECT_EQ(camera->everyDirector, std::vector<bool>{true});
}

TEST_F(GameTest, SmallQueries) {
    Ref<Game> game = new Game("Small");
    Ref<Player> a = new SingleCharacterPlayer(String::Wrap("Player"));
    game->AddPlayer(a);
    EXPECT_EQ(game->FindPlayer(String::Wrap("Player")), a.Get());
    // An empty name finds nobody even though the game has a player.
    EXPECT_EQ(game->FindPlayer(String()), nullptr);
    EXPECT_EQ(game->FindPlayer(String::Wrap("Nobody")), nullptr);
    EXPECT_TRUE(game->CanPassPortal(nullptr, nullptr));

    Matrix local = IdentityMatrix;
    local.SetRow(3, Vector{4.0f, 5.0f, 6.0f});
    // Clears x and z of the translation row and keeps y: (4, 5, 6) becomes (0, 5, 0).
    game->CentreLoadedNode(local);
    EXPECT_EQ(local.Row(3).x, 0.0f);
    EXPECT_EQ(local.Row(3).y, 5.0f);
    EXPECT_EQ(local.Row(3).z, 0.0f);
}

namespace {

// Records the messages it takes; the first one it takes may drop another
// receiver from the list being broadcast to.
class BroadcastEar : public Object {
public:
    int32_t Receive(Message* message) override {
        heard->push_back(std::make_pair(this, message->id));
        EXPECT_EQ(message->subject, message->destination);
        if (dropFrom) {
            dropFrom->RemoveAt(dropFrom->Find(dropping));
            // Cleared so that the drop happens once; a second message would search for an entry
            // that is already gone.
            dropFrom = nullptr;
        }
        return 1;
    }
    // Shared by the receivers, so one list shows the order between them. Must be set before a
    // message arrives, since Receive uses it unchecked.
    std::vector<std::pair<BroadcastEar*, int32_t>>* heard = nullptr;
    Array<Ref<Object>>* dropFrom = nullptr;
    Ref<Object> dropping;
};

TEST(GameBroadcast, LastReceiverFirstAndRemovedOnesPassedOver) {
    std::vector<std::pair<BroadcastEar*, int32_t>> heard;
    Ref<BroadcastEar> a = new BroadcastEar, b = new BroadcastEar, c = new BroadcastEar;
    Array<Ref<Object>> receivers;
    for (BroadcastEar* l : {a.Get(), b.Get(), c.Get()}) {
        l->heard = &heard;
        receivers.Append(Ref<Object>(l));
    }
    // Named by the broadcast but not in the list. Its heard is null, so a delivery to it would
    // dereference null.
    Ref<Object> subject = new BroadcastEar;
    Game::BroadcastReload(receivers, subject);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0], std::make_pair(c.Get(), 21));
    EXPECT_EQ(heard[2], std::make_pair(a.Get(), 21));

    // c drops b from the list: b is not reached; a still is.
    heard.clear();
    c->dropFrom = &receivers;
    c->dropping = b.Get();
    // Removing b moves c from index 2 to index 1. A plain countdown over the changed list would
    // reach c again there; the broadcast has to tell c once and then go on to a.
    Game::BroadcastUnload(receivers, subject);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], std::make_pair(c.Get(), 22));
    EXPECT_EQ(heard[1], std::make_pair(a.Get(), 22));
}

}  // namespace

// The dialog stops both the game and the clock, and Close has to release both.
TEST_F(GameTest, DialogBoxPausesTheCurrentGameUntilItCloses) {
    TestGame* game = ActivateGame("Dialog");
    Ref<WidgetContainer> root = new WidgetContainer();
    Ref<DialogBox> dialog = new DialogBox();
    root->AddWidget(dialog);
    EXPECT_TRUE(game->IsPaused());
    EXPECT_TRUE(Clock::IsPaused());
    dialog->Close();
    EXPECT_FALSE(game->IsPaused());
    EXPECT_FALSE(Clock::IsPaused());
}

namespace {

// A game that ends the process with status 3 when it is destroyed.
class ExitWatchingGame : public Game {
public:
    ExitWatchingGame() : Game("ExitWatching") {}
    ~ExitWatchingGame() override { std::_Exit(3); }
};

}  // namespace

// Exit runs with other statics (the class records, the named objects, the
// current editor) already gone: the current game must not be taken down
// then.
TEST(GameDeathTest, ExitLeavesTheCurrentGameStanding) {
    // In this style the child process runs the test binary afresh and goes to this test, so it
    // starts with its own statics.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The local Ref is dropped before the exit so that being current is the game's last hold.
    // std::exit then destroys the statics: if that released the game, its destructor would end the
    // process with 3 instead of 0. With the local Ref kept, the game would survive in any case and
    // the test would show nothing.
    EXPECT_EXIT(
        {
            Ref<Game> game = new ExitWatchingGame();
            game->Activate(String::Wrap("Map"));
            game = nullptr;
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
