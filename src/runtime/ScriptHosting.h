#pragma once

#include "script/ScriptHost.h"

// The script commands' road to the current game, the System and the
// editor; the System installs the one host when it initialises.
class RuntimeScriptHost : public ScriptHost {
public:
    // Installs the one host (once per process).
    static void InstallShared();

    void Reset() override;
    Ref<Object> Load(const String& name, Node* parent) override;
    void Save(const String& name, Object* root, bool full) override;
    void RequestExit() override;
    bool QuitRequested() override;
    int32_t DisplayModeCount() override;
    bool DisplayModeAt(int32_t index, int32_t& width, int32_t& height, String& name) override;
    int32_t CurrentDisplayMode() override;
    void SetDisplayMode(int32_t index) override;
    uint32_t Microseconds() override;
    void Select(Object* object) override;
    void Edit(Object* object) override;
};
