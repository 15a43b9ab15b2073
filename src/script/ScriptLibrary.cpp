#include "script/ScriptLibrary.h"

#include "core/Console.h"
#include "script/ScriptNativeFn.h"
#include "script/VirtualMachine.h"

namespace {

// Print( String txt): the text as a line of its own, no prefix.
int32_t Print(VirtualMachine* machine) {
    Log() << machine->PopString() << EndLine;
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

// The commands about objects, waiting, running scripts, the game and maths
// come with their handlers; the logging commands end the list, so Help lists
// itself first.
void RegisterScriptLibrary() {
    // Systems made one after another (tests, tools) share one list.
    static bool registered = false;
    if (!registered) {
        registered = true;
        RegisterLoggingCommands();
    }
    VirtualMachine::InstallModuleRunner();
}
