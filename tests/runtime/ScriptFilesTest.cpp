// Scripts read from module folders: the modules' "init" scripts run on the
// script machine, and Execute finds ".cs" names among the "Scripts".
#include <algorithm>

#include "LogCapture.h"
#include "ModuleTree.h"
#include "persist/ModuleScripts.h"
#include "runtime/Game.h"
#include "runtime/ScriptHosting.h"
#include "scene/Container.h"
#include "scene/ListContainer.h"
#include "scene/DelayedMessage.h"
#include "script/FlowCommands.h"
#include "script/ScriptLibrary.h"
#include "script/ScriptNativeFn.h"
#include "script/VirtualMachine.h"

namespace {

// Fixture that puts the virtual machine's module runner in place for one test. The runner is
// shared by the whole program, so the one found at the start is kept and put back at the end.
class ScriptFiles : public ModuleTree {
protected:
    void SetUp() override {
        ModuleTree::SetUp();
        // Read before the next line replaces it; afterwards the earlier runner could no longer be
        // found.
        previous = ModuleScriptRunner::Installed();
        VirtualMachine::InstallModuleRunner();
    }
    void TearDown() override {
        ModuleScriptRunner::Install(previous);
        ModuleTree::TearDown();
    }

    // Compares whole lines, so a printed "5" is not found inside a longer line such as "15".
    static bool Printed(const LogCapture& log, const std::string& line) {
        const std::vector<std::string> lines = log.Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    ModuleScriptRunner* previous = nullptr;
};

TEST_F(ScriptFiles, AModulesInitScriptRunsWhenItLoads) {
    // A member read at the start of a statement prints its value.
    Write("app/native/Resources/Scripts/init.cs", "String s = hello\ns.Length");
    // Capturing starts before the load because the init script prints while the modules are
    // loading.
    LogCapture log;
    LoadRootAndUser();
    EXPECT_TRUE(Printed(log, "5"));
    // The user's module holds no scripts: it has no init script to run.
    EXPECT_EQ(log.Count("++LOG++ Running Module init script User.init"), 0);
    EXPECT_EQ(log.Count("**ERR** Unable to resolve script User.init"), 0);
}

TEST_F(ScriptFiles, ExecuteFindsAScriptByItsFileName) {
    Write("app/native/Resources/Scripts/a.CS", "String s = abc\ns.Length");
    LoadRootAndUser();
    LogCapture log;
    Ref<VirtualMachine> machine = new VirtualMachine();
    // The script never sleeps, so it has run to its end when Execute returns: "abc" gives 3 and
    // the machine is ended.
    machine->Execute(String::Wrap("a.CS"), nullptr);
    EXPECT_TRUE(Printed(log, "3"));
    EXPECT_TRUE(machine->IsEnded());
    // Names reach files only through the resource check.
    machine->Execute(String::Wrap("../a.CS"), nullptr);
    EXPECT_EQ(log.Count("**ERR** Unable to resolve Script ../a.CS with 0 bytes"), 1);
}

// The script commands that reach files, on the platform's files.
class ScriptCommandFiles : public ScriptFiles {
protected:
    void SetUp() override {
        ScriptFiles::SetUp();
        // Marks where the command list stood before the next lines add to it; TearDown unregisters
        // what came after this mark.
        kept = ScriptNativeFn::Commands();
        RegisterFlowCommands(true);
        RegisterLoggingCommands();
        RuntimeScriptHost::InstallShared();
    }
    void TearDown() override {
        // The first entry is fetched anew each round, so the loop ends only because cancelling
        // takes that entry off the queue.
        while (DelayedMessage* entry = FirstDelayedMessage()) {
            CancelMessage(entry);
        }
        // Only a test that made a game has one to deactivate, and that must happen before the
        // reference is dropped.
        if (game) {
            game->Deactivate();
        }
        game = nullptr;
        CurrentWorld() = nullptr;
        ScriptHost::Install(nullptr);
        ScriptNativeFn::UnregisterAfter(kept);
        ScriptFiles::TearDown();
    }

    const ScriptNativeFn* kept = nullptr;
    Ref<Game> game;
};

TEST_F(ScriptCommandFiles, RunWaitsForTheScriptItStartedToEnd) {
    Write("app/native/Resources/Scripts/nap.cs", "Sleep(10)\nPrint \"napped\"");
    LoadRootAndUser();
    LogCapture log;
    // nap.cs sleeps at once, so RunText returns with both scripts waiting and neither line
    // printed. Delivering 10 ms of messages wakes nap.cs, and its end lets the caller go on.
    const Ref<VirtualMachine> caller = VirtualMachine::RunText("Run(\"nap.cs\")\nPrint \"after\"", 0, nullptr, 0);
    EXPECT_FALSE(Printed(log, "after"));
    DeliverMessages(10);
    const std::vector<std::string> lines = log.Lines();
    const auto napped = std::find(lines.begin(), lines.end(), "napped");
    ASSERT_NE(napped, lines.end());
    // The search starts at "napped", so an "after" printed too early would not count.
    EXPECT_NE(std::find(napped, lines.end(), "after"), lines.end());
}

TEST_F(ScriptCommandFiles, NamesFromScriptsReachNoFileOutsideTheModules) {
    LoadRootAndUser();
    game = new Game("Test");
    game->Activate(String());
    CurrentWorld() = new ListContainer();
    LogCapture log;
    VirtualMachine::RunText("Save(\"../x\")\nLoad(\"/etc/passwd\")\nRun(\"a/../../b.cs\")\nPrint \"on\"", 0, nullptr, 0);
    // A refused name fails its own command only; the script carries on to its last line.
    EXPECT_TRUE(Printed(log, "on"));
    EXPECT_GE(log.Count("Refusing resource name \"../x\""), 1);
    EXPECT_GE(log.Count("Refusing resource name \"/etc/passwd\""), 1);
    // Run refuses the name exactly once and then reports the missing script itself, while Save and
    // Load may each refuse theirs more than once.
    EXPECT_EQ(log.Count("Refusing resource name \"a/../../b.cs\""), 1);
    EXPECT_TRUE(Printed(log, "**ERR** Can't find a script called a/../../b.cs"));
}

}  // namespace
