// Script controllers on nodes, waiting for their container's updates, and
// script objects that run a program on "In".
#include "CommandTesting.h"

#include <algorithm>

#include "NodeTesting.h"
#include "object/Connection.h"
#include "object/Property.h"
#include "scene/DelayedMessage.h"
#include "scene/ListContainer.h"
#include "script/FlowCommands.h"
#include "script/ScriptController.h"

namespace {

using Lines = std::vector<std::string>;

// Runs scripts through controllers attached to scene nodes and through separate script objects,
// and compares the lines they print. The setup puts a crate in a room and leaves the controller
// unattached, so that a test can write the program before or after attaching it. A started
// controller waits for its container, and each Update() runs it as far as its next wait and
// returns only that update's lines.
class Controllers : public Commands {
protected:
    void SetUp() override {
        // This must come first: it remembers the newest command so far, and teardown removes the
        // ones registered after it.
        Commands::SetUp();
        RegisterFlowCommands(false);
        RegisterLoggingCommands();
        room = MakeNode<ListContainer>("Room");
        node = MakeNode<Node>("Crate", room);
        controller = new ScriptController();
    }
    void TearDown() override {
        // A sleeping machine can leave its wake-up message queued. Each cancelled message must
        // leave the queue, since the loop takes the first one until there is none.
        while (DelayedMessage* entry = FirstDelayedMessage()) {
            CancelMessage(entry);
        }
        // The controller and nodes are let go before the base class removes the commands their
        // programs use.
        controller = nullptr;
        node = nullptr;
        room = nullptr;
        Commands::TearDown();
    }

    static void SetProgram(Object* object, const char* text) {
        // Writing through the property lets the object react to the new text: a controller already
        // on a node starts it at once.
        Property::ForObject(object).Find(String::Wrap("Program")).SetText(String::Copy(text));
    }
    static void Invoke(Object* object, const char* name) { Property::ForObject(object).Find(String::Wrap(name)).Invoke(0); }
    Lines Update() {
        LogCapture log;
        room->Update();
        return log.Lines();
    }

    Ref<ListContainer> room;
    Ref<Node> node;
    Ref<ScriptController> controller;
};

TEST_F(Controllers, AProgramWrittenOnANodeStartsAtOnceAndOneBeforeWaits) {
    SetProgram(controller, "Print 1");
    node->AddComponent(controller, true);
    // Neither attaching the controller nor the update below starts a program that was written
    // beforehand.
    EXPECT_FALSE(controller->Flags() & MachineFlag::kRunning);
    EXPECT_EQ(Update(), Lines{});
    // Started: the first slice ends at the end of the (empty) initialisation
    // code, and the main code runs at the next update.
    SetProgram(controller, "Print 2");
    EXPECT_TRUE(controller->Flags() & MachineFlag::kRunning);
    EXPECT_EQ(Update(), (Lines{"2"}));
    Ref<ScriptController> other = new ScriptController();
    SetProgram(other, "Print 3");
    LogCapture log;
    // With no node to wait on, "In" runs the program within the call, without an update.
    Invoke(other, "In");
    EXPECT_EQ(log.Lines(), (Lines{"3"}));
}

TEST_F(Controllers, AStepLoopAdvancesOncePerUpdateUntilIn) {
    node->AddComponent(controller, true);
    SetProgram(controller, "Int n = 0\nwhile n < 4 {\nn += 1\nPrint n\nStep()\n}");
    EXPECT_EQ(Update(), (Lines{"1"}));
    EXPECT_EQ(Update(), (Lines{"2"}));
    // A new program starts over.
    SetProgram(controller, "Int n = 10\nwhile n < 12 {\nn += 1\nPrint n\nStep()\n}");
    EXPECT_EQ(Update(), (Lines{"11"}));
    EXPECT_EQ(Update(), (Lines{"12"}));
    // The loop is still waiting in Step() after printing 12. This update wakes it, 12 < 12 is
    // false and the program ends silently; the next update shows that nothing is left waiting.
    EXPECT_EQ(Update(), Lines{});
    EXPECT_EQ(Update(), Lines{});
    LogCapture log;
    // Started by "In", the program goes through its Step() calls without waiting, so both lines
    // come within this one call.
    Invoke(controller, "In");
    EXPECT_EQ(log.Lines(), (Lines{"11", "12"}));
}

TEST_F(Controllers, InitialisationRunsFirstAndTheMainCodeAtTheNextUpdate) {
    node->AddComponent(controller, true);
    {
        LogCapture log;
        // The write runs only the initialisation code, which declares the property Count. The
        // Print is left for the next update.
        SetProgram(controller, "Int .Count = 2\nPrint \"main\"");
        EXPECT_EQ(log.Lines(), Lines{});
    }
    EXPECT_EQ(Update(), (Lines{"main"}));
    EXPECT_EQ(Update(), Lines{});
}

TEST_F(Controllers, ACopiedControllerLogsBothLinesAndStaysIdle) {
    node->AddComponent(controller, true);
    SetProgram(controller, "while 1 {\nStep()\n}");
    LogCapture log;
    Ref<Object> copy = node->Clone(0);
    const Lines lines = log.Lines();
    const auto first = std::find(lines.begin(), lines.end(),
                                 "**ERR** TODO: Implement ScriptController copy constructor + code sharing");
    const auto second = std::find(lines.begin(), lines.end(), "**ERR** TODO: Implement ScriptController copy + code sharing");
    // Both lines must be found before their order is compared, since a missing one would be the
    // end of the list and could pass as the later.
    ASSERT_NE(first, lines.end());
    ASSERT_NE(second, lines.end());
    EXPECT_LT(first, second);
    ScriptController* copied = ObjectCast<ScriptController>(
        static_cast<Node*>(copy.Get())->GetComponent(ScriptController::StaticClass()));
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->Program.IsEmpty());
    EXPECT_FALSE(copied->Flags() & MachineFlag::kRunning);
}

TEST_F(Controllers, AControllerLetGoByItsNodeIsDestroyedAndSaysSo) {
    node->AddComponent(controller, true);
    SetProgram(controller, "while 1 {\nStep()\n}");
    // The node now holds the last reference, so removing the component destroys the controller.
    // With the fixture's reference kept, it would live on.
    controller = nullptr;
    LogCapture log;
    node->RemoveComponent(node->GetComponent(ScriptController::StaticClass()));
    EXPECT_EQ(log.Count("--DBG-- "), 1);
    EXPECT_EQ(log.Count("Destroying ScriptController "), 1);
}

TEST_F(Controllers, AWaitingControllerFollowsItsNodeAndGoesWithIt) {
    Ref<ListContainer> hall = MakeNode<ListContainer>("Hall");
    Ref<Node> shelf = MakeNode<Node>("Shelf", room);
    // The crate goes one level down, so the controller's container has to be found through a
    // parent, and later moves are made on the shelf and not on the crate itself.
    shelf->AddKid(node, ParentMode::kKeepLocal, nullptr, true);
    node->AddComponent(controller, true);
    SetProgram(controller, "while 1 {\nPrint 1\nStep()\n}");
    EXPECT_EQ(Update(), (Lines{"1"}));
    // Its shelf moves to the hall: the hall's update runs it now.
    hall->AddKid(shelf, ParentMode::kKeepLocal, nullptr, true);
    EXPECT_EQ(Update(), Lines{});
    // The wait itself has moved to the hall, rather than staying in the room and being skipped.
    EXPECT_EQ(room->UpdateCount(), 0);
    {
        LogCapture log;
        hall->Update();
        EXPECT_EQ(log.Lines(), (Lines{"1"}));
    }
    // Taken out and let go, the node takes its controller with it.
    shelf->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(hall->UpdateCount(), 0);
    // Dropping these first makes the shelf the last owner, so releasing it takes the crate and
    // then the controller along.
    controller = nullptr;
    node = nullptr;
    LogCapture log;
    shelf = nullptr;
    EXPECT_EQ(log.Count("Destroying ScriptController "), 1);
    LogCapture after;
    // A wait left behind in the hall would reach the destroyed controller here.
    hall->Update();
    EXPECT_EQ(after.Lines(), Lines{});
}

TEST_F(Controllers, AScriptFiresOutAtOnceAndItsSleepingMachineLivesOn) {
    Ref<Object> script = Script::StaticClass()->CreateInstance();
    Ref<Object> after = Script::StaticClass()->CreateInstance();
    Connect(Property::ForObject(script).Find(String::Wrap("Out")), Property::ForObject(after).Find(String::Wrap("In")));
    SetProgram(script, "Sleep(10)\nPrint \"done\"");
    SetProgram(after, "Print \"out\"");
    LogCapture log;
    // "Out" fires when the first slice stops at Sleep(10), not when the program ends, so the
    // second script prints before "done".
    Invoke(script, "In");
    EXPECT_EQ(log.Lines(), (Lines{"out"}));
    // The wake-up arrives after "In" has returned, so the sleeping machine must have outlived that
    // call. The log keeps its earlier line.
    DeliverMessages(10);
    EXPECT_EQ(log.Lines(), (Lines{"out", "done"}));
}

}  // namespace
