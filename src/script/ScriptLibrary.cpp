#include "script/ScriptLibrary.h"

#include "core/Console.h"
#include "script/FlowCommands.h"
#include "script/ObjectCommands.h"
#include "script/ScriptNativeFn.h"
#include "script/VirtualMachine.h"

namespace {

// Print( String txt): the text as a line of its own, no prefix.
int32_t Print(VirtualMachine* machine) {
    Log().AppendWholeString(machine->PopString()) << EndLine;
    return 0;
}

// Help(): every command's signature, newest first.
int32_t Help(VirtualMachine*) {
    Log() << "Commands: " << EndLine;
    for (const ScriptNativeFn* fn = ScriptNativeFn::Commands(); fn; fn = fn->Next) {
        Log() << "   " << fn->Signature << EndLine;
    }
    return 0;
}

}  // namespace

void RegisterLoggingCommands() {
    RegisterCommand(&Print, "Print( String txt)", false);
    RegisterCommand(&Help, "Help()", false);
}

namespace {

// The commands in their fixed order: lookups try the newest first, so
// "int Random( int Max)" is tried before the Real one, and Help lists
// itself first. Without the outside commands, those that reach files, the
// System or the display are left out.
void RegisterLibrary(bool outside) {
    // Systems made one after another (tests, tools) share one list.
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    RegisterObjectCommands();
    RegisterFlowCommands(outside);
    RegisterMathsCommands();
    RegisterMotionCommands();
    RegisterDisplayCommands(outside);
    RegisterLoggingCommands();
}

}  // namespace

void RegisterContainedLibrary() {
    RegisterLibrary(false);
}

void RegisterScriptLibrary() {
    RegisterLibrary(true);
    VirtualMachine::InstallModuleRunner();
}
