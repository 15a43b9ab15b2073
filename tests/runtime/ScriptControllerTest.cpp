// A script controller on a node of a container the game updates, and the
// Exit command ending the frame loop rather than the program.
#include "LogCapture.h"
#include "RuntimeTesting.h"
#include "object/Clock.h"
#include "object/Property.h"
#include "runtime/SceneServices.h"
#include "scene/Context.h"
#include "scene/ListContainer.h"
#include "script/ScriptController.h"
#include "script/ScriptHost.h"
#include "script/ScriptLibrary.h"

namespace {

using Lines = std::vector<std::string>;

// A client whose one view starts in the room.
class RoomViewer : public Client {
public:
    void Prepare() override {
        views.Clear();
        RoomView view;
        view.room = room;
        views.Append(view);
    }
    Container* room = nullptr;
};

class ScriptControllerTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        RegisterScriptLibrary();
        game = ActivateGame();
    }
    void TearDown() override {
        controller = nullptr;
        ReleaseUpdateContexts();
        ScriptHost::Install(nullptr);
        RuntimeTest::TearDown();
    }

    // One game tick of the given milliseconds; the lines it logged.
    Lines Tick(int32_t ms) {
        LogCapture log;
        game->Tick(ms);
        return log.Lines();
    }

    TestGame* game = nullptr;
    Ref<ScriptController> controller;
};

TEST_F(ScriptControllerTest, AControllerRunsItsSlicesAtItsContainersUpdates) {
    Ref<ListContainer> room = MakeNode<ListContainer>("Room");
    Node* crate = MakeNode<Node>("Crate", room);
    RoomViewer viewer;
    viewer.room = room;
    viewer.UpdateContext();
    controller = new ScriptController();
    crate->AddComponent(controller, true);
    LogCapture log;
    Property::ForObject(controller)
        .Find(String::Wrap("Program"))
        .SetText(String::Wrap("Real .Speed = 2\nPrint \"init\"\nSleep(250)\nPrint \"woke\"\nStep()\n"
                              "Print \"stepped\"\non Set:\nPrint \"set\""));
    EXPECT_EQ(log.Lines(), Lines{});

    EXPECT_EQ(Tick(100), (Lines{"init"}));
    const int32_t slept = EngineClock()->Time;
    // A paused game holds the sleep.
    game->SetPaused(true);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(Tick(100), Lines{});
    }
    EXPECT_EQ(EngineClock()->Time, slept);
    game->SetPaused(false);
    // The clock's step follows the recent ticks: the wake comes once 250 ms
    // of game time have passed, whatever the steps were.
    Lines woke;
    for (int32_t i = 0; i < 20 && woke.empty(); ++i) {
        woke = Tick(100);
        if (woke.empty()) {
            EXPECT_LT(EngineClock()->Time - slept, 250);
        }
    }
    EXPECT_EQ(woke, (Lines{"woke"}));
    EXPECT_GE(EngineClock()->Time - slept, 250);
    EXPECT_EQ(Tick(100), (Lines{"stepped"}));
    EXPECT_EQ(Tick(100), Lines{});

    RegisterGlobal(controller, String::Wrap("TestController"));
    const Ref<VirtualMachine> listing = VirtualMachine::RunText("lp(\"TestController\")", 0, nullptr, 0);
    UnregisterGlobal(controller, String());
    const Lines listed = log.Lines();
    ASSERT_FALSE(listed.empty());
    EXPECT_NE(listed.back().find("Speed"), std::string::npos);
    LogCapture set;
    Property::ForObject(controller).Find(String::Wrap("Speed")).SetReal(5.0f);
    EXPECT_EQ(set.Lines(), (Lines{"set"}));
}

TEST_F(ScriptControllerTest, ExitEndsTheFrameLoopAndLeavesTheShutDownToMain) {
    system->Init(ProgramArguments());
    game = static_cast<TestGame*>(CurrentGame());
    ASSERT_NE(game, nullptr);
    LogCapture log;
    const Ref<VirtualMachine> exiting = VirtualMachine::RunText("Sleep(30)\nExit()", 0, nullptr, 0);
    system->QueueFrames(10, 20);
    system->MainLoop();
    EXPECT_LT(system->FramesDrawn(), 10);
    EXPECT_EQ(log.Count("++LOG++ Exit command ... shutting down ..."), 1);
    EXPECT_EQ(log.Count("++LOG++ Shutting down ..."), 0);
    EXPECT_TRUE(game->IsActive());
}

}  // namespace
