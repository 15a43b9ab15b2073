/*
 * Keeps the one installed host and gives some of the do-nothing answers a host inherits.
 */
#include "script/ScriptHost.h"

#include "object/Object.h"

ScriptHost::~ScriptHost() {
    // A host already replaced must not uninstall its successor.
    if (installed == this) {
        installed = nullptr;
    }
}

ScriptHost* ScriptHost::Installed() {
    return installed;
}

void ScriptHost::Install(ScriptHost* host) {
    installed = host;
}

Ref<Object> ScriptHost::Load(const String&, Node*) {
    return nullptr;
}

void ScriptHost::Save(const String&, Object*, bool) {}

bool ScriptHost::DisplayModeAt(int32_t, int32_t&, int32_t&, String&) {
    return false;
}
