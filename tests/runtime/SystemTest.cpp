/*
 * Drives a System without a real display through its start, frame loop and shut-down, and checks
 * its properties, screen size and reports. The helpers write to one shared event list, so a test
 * can compare the exact order in which system, devices, camera and game were called. A factory
 * function builds the game that Init asks for and leaves plain pointers to what it made, which
 * lets the reference counts be examined after Main returns. Frames are queued beforehand with
 * their lengths, so the loop runs without waiting on real time.
 */
#include <cmath>
#include <limits>

#include "LogCapture.h"
#include "RuntimeTesting.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "core/ScreenSize.h"
#include "object/Connection.h"
#include "object/Property.h"

namespace {

// A System that notes its phases.
class PhaseSystem : public HeadlessSystem {
public:
    // The note comes before the base call, so it stands ahead of the events the base causes, such
    // as the first device polls.
    void Init(const ProgramArguments& arguments) override {
        Note("System:Init");
        HeadlessSystem::Init(arguments);
    }
    void MainLoop() override {
        Note("System:MainLoop");
        HeadlessSystem::MainLoop();
    }
    void Exit() override {
        Note("System:Exit");
        HeadlessSystem::Exit();
    }
};

// Stands for a render pass wired to the System's "Render".
class CountingPass : public Object {
public:
    // The record is built on the first call and the method is declared only when registration
    // begins, not on later calls. The two null arguments leave the class without functions to
    // create or copy an instance.
    static Class* StaticClass() {
        ClassOrder::Ensure();
        static Class record("CountingPass", sizeof(CountingPass), Object::StaticClass(), nullptr, nullptr);
        if (record.BeginRegistration()) {
            PropertyInfo::DeclareMethod(
                "Render", PropertyFlag::kMethod,
                [](const Property& handle, intptr_t) {
                    // The cast holds because the method is declared on this class's own record, so
                    // the handle's object is a CountingPass.
                    ++static_cast<CountingPass*>(handle.object)->renders;
                    return int32_t{1};
                },
                &record);
        }
        return &record;
    }
    Class* GetClass() const override { return StaticClass(); }

    int renders = 0;
};

// Plain pointers on purpose: they add nothing to the reference counts checked after Main.
TestCamera* madeCamera = nullptr;
TestWorld* madeWorld = nullptr;
Game* madeGame = nullptr;

// Has the shape Game::SetFactory expects. Camera and world are in place before the game is handed
// over, so its activation finds them.
Game* MakeTestGame() {
    TestGame* game = new TestGame("Made");
    madeCamera = new TestCamera();
    madeWorld = new TestWorld();
    game->camera = madeCamera;
    game->world = madeWorld;
    madeGame = game;
    return game;
}

Property SystemProperty(System* system, const char* name) {
    return Property::ForObject(system).Find(String::Wrap(name));
}

}  // namespace

using SystemTest = RuntimeTest;

TEST_F(SystemTest, MainInitialisesRunsTheGameThenShutsDownLeavingItsObjectsAlive) {
    Ref<PhaseSystem> phases = new PhaseSystem();
    // The new system has already become the current one, so this drops the fixture's reference to
    // the old one.
    system = nullptr;
    TestDevice first("first");
    TestDevice second("second");
    phases->AddDevice(&first);
    phases->AddDevice(&second);
    Game::SetFactory(&MakeTestGame);
    // Two frames of 20 ms each. Both exceed the ten milliseconds a tick needs, so each gives one
    // "Game:Tick 20".
    phases->QueueFrames(2, 20);
    Ref<CountingPass> pass = new CountingPass();
    Connect(SystemProperty(phases, "Render"), Property::ForObject(pass).Find(String::Wrap("Render")));
    LogCapture log;

    EXPECT_EQ(phases->Main(ProgramArguments()), 0);

    // The device added last is polled first. Devices are polled once during Init, before the game
    // is activated, and then once per frame ahead of its tick.
    const std::vector<std::string> expected = {
        "System:Init",     "Device:Poll second", "Device:Poll first", "Game:Activate ", "Camera:Activate",
        "Camera:Snap",     "Game:Run",           "System:MainLoop",   "Device:Poll second", "Device:Poll first",
        "Game:Tick 20",    "Device:Poll second", "Device:Poll first", "Game:Tick 20",       "System:Exit",
        "Game:Shutdown"};
    EXPECT_EQ(Events(), expected);
    EXPECT_EQ(log.Count("++LOG++ Initialising Script Library"), 1);
    EXPECT_EQ(log.Count("++LOG++ Shutting down ..."), 1);
    for (TestDevice* device : {&first, &second}) {
        ASSERT_EQ(device->EntryCount(), 1);
        // Compared as an InputHandler because that base may lie at another address than the system
        // object itself.
        EXPECT_EQ(device->Entry(0), static_cast<InputHandler*>(phases.Get()));
    }
    EXPECT_EQ(pass->renders, 2);

    // Shut down: no current game, "Render" reaches nothing any more, and what
    // was current stays alive for good.
    EXPECT_EQ(CurrentGame(), nullptr);
    phases->Draw(true);
    EXPECT_EQ(pass->renders, 2);
    // The variable phases accounts for one reference, so a second must be held elsewhere. The test
    // holds none on the game, camera or world; their counts come from the game and the engine
    // alone.
    EXPECT_GE(phases->GetRefCount(), 2);
    EXPECT_EQ(madeGame->GetRefCount(), 1);
    EXPECT_FALSE(madeGame->IsActive());
    EXPECT_EQ(madeCamera->GetRefCount(), 2);
    EXPECT_EQ(madeWorld->GetRefCount(), 3);
    phases->DetachFromAll();
}

// Relies on no factory being set. Main still returns 0, so the missing game shows only in the log
// and in the null current game.
TEST_F(SystemTest, InitWithoutAGameFactoryReportsItAndMainStillEnds) {
    LogCapture log;
    EXPECT_EQ(system->Main(ProgramArguments()), 0);
    EXPECT_EQ(log.Count("**ERR** System::Init has no game to create"), 1);
    EXPECT_EQ(CurrentGame(), nullptr);
}

TEST_F(SystemTest, ConstructionMakesTheScreenAndBecomesCurrent) {
    LogCapture log;
    Ref<HeadlessSystem> second = new HeadlessSystem(String::Wrap("/apps/tq/"));
    EXPECT_EQ(CurrentSystem().Get(), second.Get());
    // The first is held only by the test now.
    EXPECT_EQ(system->GetRefCount(), 1);
    EXPECT_EQ(log.Count("++LOG++ Using Runtime Directory: /apps/tq/"), 1);

    RenderTarget* screen = second->Screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetClass(), TestRenderTarget::StaticClass());
    EXPECT_TRUE(screen->IsScreen());
    EXPECT_EQ(Text(screen->GetName()), "Screen");
    EXPECT_EQ(screen->ScaleToScreen, 1.0f);
    // Equality, not a bit test: a new system has this flag and no other.
    EXPECT_EQ(second->flags, System::kVSync);
    EXPECT_EQ(SystemProperty(second, "VSync").GetInt(), 1);
    EXPECT_EQ(SystemProperty(second, "Screen").GetObject(), screen);
}

TEST_F(SystemTest, MinFrameRateSetsTheClocksMaxStep) {
    const Property rate = SystemProperty(system, "MinFrameRate");
    // The step is 1000 divided by the rate, rounded to the nearest millisecond: 15 gives 66.7 and
    // so 67, 60 gives 16.7 and so 17. Cutting off the fraction would give 66 and 16.
    const struct {
        float rate;
        int32_t maxStep;
    } cases[] = {{30.0f, 33}, {20.0f, 50}, {15.0f, 67}, {60.0f, 17}, {10.0f, 100}};
    for (const auto& c : cases) {
        rate.SetReal(c.rate);
        EXPECT_EQ(EngineClock()->MaxStep, c.maxStep) << c.rate;
    }
    // Reading leaves the reader's value as it was.
    intptr_t word = 1234;
    EXPECT_EQ(system->GetProperty(rate, &word), 1234);
}

TEST_F(SystemTest, AMinFrameRateThatIsNoRateChangesNothingAndIsReported) {
    const Property rate = SystemProperty(system, "MinFrameRate");
    // Sets a known step of 33 first, so that a change by one of the bad values would show.
    rate.SetReal(30.0f);
    for (float bad : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // A new capture for each value, so each must cause exactly one error of its own.
        LogCapture log;
        rate.SetReal(bad);
        EXPECT_EQ(EngineClock()->MaxStep, 33) << bad;
        EXPECT_EQ(log.Count("**ERR** "), 1) << bad;
    }
}

TEST_F(SystemTest, ClockAndDevicesAreReadButNeverWritten) {
    TestDevice device("only");
    const Property clock = SystemProperty(system, "Clock");
    const Property devices = SystemProperty(system, "Devices");
    EXPECT_EQ(clock.GetObject(), EngineClock());
    EXPECT_EQ(devices.Count(), 0);
    system->AddDevice(&device);
    EXPECT_EQ(devices.Count(), 1);
    EXPECT_EQ(devices.Child(0).GetObject(), &device);
    // An index past the end or below zero gives a handle with no object.
    EXPECT_EQ(devices.Child(1).GetObject(), nullptr);
    EXPECT_EQ(devices.Child(-1).GetObject(), nullptr);

    Ref<TestRenderTarget> other = new TestRenderTarget();
    // The screen refuses a new object too, and writing null to a device entry does not remove the
    // device.
    SystemProperty(system, "Screen").SetObject(other);
    clock.SetObject(other);
    devices.Child(0).SetObject(nullptr);
    EXPECT_NE(system->Screen(), other.Get());
    EXPECT_EQ(clock.GetObject(), EngineClock());
    EXPECT_EQ(devices.Child(0).GetObject(), &device);
}

TEST_F(SystemTest, ANewScreenSizeReachesTheViewportTheOverlaysAndTheGame) {
    Ref<Camera> camera = new TestCamera();
    CurrentCamera() = camera;
    TestOverlay shown;
    TestOverlay hidden;
    Overlay::Show(&shown);

    // No game yet: the viewport and the overlays hear of it all the same.
    system->SetScreenSize(1024, 600, 0x4000);
    EXPECT_EQ(ScreenSize.width, 1024);
    EXPECT_EQ(ScreenSize.height, 600);
    EXPECT_EQ(system->ScreenWidth(), 1024);
    EXPECT_EQ(system->ScreenHeight(), 600);
    EXPECT_EQ(system->ScreenViewport().GetCamera(), camera.Get());
    EXPECT_EQ(system->ScreenViewport().Orientation(), 0x4000);
    // Showing an overlay lays it out once and each new size once more: 1 + 1 = 2 here, and 3 after
    // the second size. The overlay never shown gets none.
    EXPECT_EQ(shown.layouts, 2);
    EXPECT_EQ(hidden.layouts, 0);

    TestGame* game = ActivateGame("Sized", false);
    system->SetScreenSize(600, 1024, 0);
    // The game is given the system's own viewport, not a copy, so the addresses must match.
    EXPECT_EQ(game->resized, &system->ScreenViewport());
    EXPECT_EQ(system->ScreenViewport().Orientation(), 0);
    EXPECT_EQ(shown.layouts, 3);
}

TEST_F(SystemTest, TheFrameLoopTicksOnceMoreThanTenMillisecondsGathered) {
    TestGame* game = ActivateGame();
    (void)game;
    // Drops the events of the activation, leaving only what the frames cause.
    Events().clear();
    system->Frame(5);
    system->Frame(5);
    // 5 + 5 is exactly 10, which is not yet more than ten. The third frame makes 15, and the tick
    // receives the whole sum. Drawing does not wait for a tick: all three frames are drawn.
    EXPECT_TRUE(Events().empty());
    system->Frame(5);
    EXPECT_EQ(Events(), std::vector<std::string>{"Game:Tick 15"});
    EXPECT_EQ(system->FramesDrawn(), 3);
}

TEST_F(SystemTest, OperationsThePlatformDoesNotProvideAreReported) {
    LogCapture log;
    system->OpenWebpage(String::Wrap("http://example.com/"));
    system->Screenshot();
    EXPECT_EQ(log.Count("**ERR** System::OpenWebpage not implemented on this platform"), 1);
    EXPECT_EQ(log.Count("**ERR** Screenshots are not implemented on this system"), 1);
    // Loading an image tells the caller of the failure through its result.
    EXPECT_FALSE(system->LoadImage(String::Wrap("a.png"), nullptr));
}
