// Scripts read from module folders: the modules' "init" scripts run on the
// script machine, and Execute finds ".cs" names among the "Scripts".
#include <algorithm>

#include "LogCapture.h"
#include "ModuleTree.h"
#include "persist/ModuleScripts.h"
#include "script/VirtualMachine.h"

namespace {

class ScriptFiles : public ModuleTree {
protected:
    void SetUp() override {
        ModuleTree::SetUp();
        previous = ModuleScriptRunner::Installed();
        VirtualMachine::InstallModuleRunner();
    }
    void TearDown() override {
        ModuleScriptRunner::Install(previous);
        ModuleTree::TearDown();
    }

    static bool Printed(const LogCapture& log, const std::string& line) {
        const std::vector<std::string> lines = log.Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    ModuleScriptRunner* previous = nullptr;
};

TEST_F(ScriptFiles, AModulesInitScriptRunsWhenItLoads) {
    // A member read at the start of a statement prints its value.
    Write("app/native/Resources/Scripts/init.cs", "String s = hello\ns.Length");
    LogCapture log;
    LoadRootAndUser();
    EXPECT_TRUE(Printed(log, "5"));
    EXPECT_EQ(log.Count("**ERR** Unable to resolve script User.init"), 1);
}

TEST_F(ScriptFiles, ExecuteFindsAScriptByItsFileName) {
    Write("app/native/Resources/Scripts/a.CS", "String s = abc\ns.Length");
    LoadRootAndUser();
    LogCapture log;
    Ref<VirtualMachine> machine = new VirtualMachine();
    machine->Execute(String::Wrap("a.CS"), nullptr);
    EXPECT_TRUE(Printed(log, "3"));
    EXPECT_TRUE(machine->IsEnded());
    // Names reach files only through the resource check.
    machine->Execute(String::Wrap("../a.CS"), nullptr);
    EXPECT_EQ(log.Count("**ERR** Unable to resolve Script ../a.CS with 0 bytes"), 1);
}

}  // namespace
