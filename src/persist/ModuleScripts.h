#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "core/String.h"

class Module;
class Object;

// Where a module hands its "init" script when it loads. The script machine
// installs itself as the runner; until one is installed no module script
// runs.
class ModuleScriptRunner {
public:
    ModuleScriptRunner() = default;
    ModuleScriptRunner(const ModuleScriptRunner&) = delete;
    ModuleScriptRunner& operator=(const ModuleScriptRunner&) = delete;
    virtual ~ModuleScriptRunner() {
        if (installed == this) {
            installed = nullptr;
        }
    }

    // Finds the script (kind "Scripts", in the given module alone when one
    // is given), reads it and runs it with the object; none when the script
    // is missing, which the runner reports.
    virtual Ref<Object> RunFile(const String& scriptName, Module* module, Object* object, int32_t flags) = 0;

    static ModuleScriptRunner* Installed() { return installed; }
    static void Install(ModuleScriptRunner* runner) { installed = runner; }

private:
    static inline ModuleScriptRunner* installed = nullptr;
};
