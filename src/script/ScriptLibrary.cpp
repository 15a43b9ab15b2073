#include "script/ScriptLibrary.h"

#include "script/VirtualMachine.h"

// No native commands exist yet; the machine runs the modules' "init" scripts.
void RegisterScriptLibrary() {
    VirtualMachine::InstallModuleRunner();
}
