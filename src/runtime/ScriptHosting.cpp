/*
 * Answers script commands by forwarding each to whichever game, System or editor is current at
 * that moment. No target is cached between calls; when it is missing, a command does nothing or
 * yields null, false, zero or -1. Display modes form a linked list, which scripts address by
 * zero-based position.
 */
#include "runtime/ScriptHosting.h"

#include "editor/Editor.h"
#include "runtime/Game.h"
#include "runtime/System.h"
#include "scene/Node.h"

namespace {

// The System's mode at the index, or null.
DisplayMode* ModeAt(int32_t index) {
    System* system = CurrentSystem();
    DisplayMode* mode = system && index >= 0 ? system->DisplayModes() : nullptr;
    // Follows index links from the head and stops early at the list's end: with two modes, index 1
    // gives the second and index 2 gives null.
    for (int32_t i = 0; mode && i < index; ++i) {
        mode = mode->next;
    }
    return mode;
}

}  // namespace

void RuntimeScriptHost::InstallShared() {
    static RuntimeScriptHost host;
    // The host is static, so the address handed over stays valid after this call.
    ScriptHost::Install(&host);
}

void RuntimeScriptHost::Reset() {
    if (Game* game = CurrentGame()) {
        game->Unload();
    }
}

Ref<Object> RuntimeScriptHost::Load(const String& name, Node* parent) {
    Game* game = CurrentGame();
    return game ? Game::LoadUnder(game, name, true, parent) : nullptr;
}

void RuntimeScriptHost::Save(const String& name, Object* root, bool full) {
    if (Game* game = CurrentGame()) {
        game->Save(name, root, full);
    }
}

void RuntimeScriptHost::RequestExit() {
    if (System* system = CurrentSystem()) {
        system->RequestExit();
    }
}

bool RuntimeScriptHost::QuitRequested() {
    System* system = CurrentSystem();
    return system && system->QuitRequested();
}

int32_t RuntimeScriptHost::DisplayModeCount() {
    System* system = CurrentSystem();
    int32_t count = 0;
    for (DisplayMode* mode = system ? system->DisplayModes() : nullptr; mode; mode = mode->next) {
        ++count;
    }
    return count;
}

bool RuntimeScriptHost::DisplayModeAt(int32_t index, int32_t& width, int32_t& height, String& name) {
    const DisplayMode* mode = ModeAt(index);
    if (!mode) {
        return false;
    }
    width = mode->width;
    height = mode->height;
    name = mode->name;
    return true;
}

// Compares addresses, not sizes, and counts along the same list as ModeAt, so the result suits
// SetDisplayMode. No System, or a current mode that is not in the list, gives -1.
int32_t RuntimeScriptHost::CurrentDisplayMode() {
    System* system = CurrentSystem();
    const DisplayMode* current = system ? system->CurrentDisplayMode() : nullptr;
    int32_t index = 0;
    for (DisplayMode* mode = system ? system->DisplayModes() : nullptr; mode; mode = mode->next, ++index) {
        if (mode == current) {
            return index;
        }
    }
    return -1;
}

void RuntimeScriptHost::SetDisplayMode(int32_t index) {
    if (DisplayMode* mode = ModeAt(index)) {
        // ModeAt finds a mode only through a current System, so none is checked for here.
        CurrentSystem()->SetDisplayMode(mode);
    }
}

uint32_t RuntimeScriptHost::Microseconds() {
    System* system = CurrentSystem();
    return system ? system->Microseconds() : 0u;
}

void RuntimeScriptHost::Select(Object* object) {
    if (Editor* editor = CurrentEditor()) {
        editor->Select(object, 1);
    }
}

void RuntimeScriptHost::Edit(Object* object) {
    if (Editor* editor = CurrentEditor()) {
        editor->Edit(object);
    }
}
