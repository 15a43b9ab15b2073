#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "core/String.h"

class Node;
class Object;

// What the script commands need of the layers above the script machine: the
// current game (Reset, Load, Save), the System (Exit, the display modes, the
// clock of Timer) and the editor (Select, Edit). The runtime installs one at
// start-up; until then, and for whatever a host leaves alone, the commands
// do nothing and answer null, no modes and a time of 0.
class ScriptHost {
public:
    ScriptHost() = default;
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;
    // Stops being the installed host when it is.
    virtual ~ScriptHost();

    static ScriptHost* Installed();
    static void Install(ScriptHost* host);

    // The current game unloads its world.
    virtual void Reset() {}
    // The object file of the name loaded by the current game under the
    // parent (none for null); null when nothing was read.
    virtual Ref<Object> Load(const String& name, Node* parent);
    // The object written by the current game under the name.
    virtual void Save(const String& name, Object* root, bool full);
    // Asks the application to end its main loop; the shut-down follows
    // once the loop has returned.
    virtual void RequestExit() {}
    // Whether the application has been asked to end (a signal, the window's
    // close, the Exit command). A script running without limit looks here
    // now and then, since the main loop cannot see a quit while it runs.
    virtual bool QuitRequested() { return false; }

    // The display modes in the System's order.
    virtual int32_t DisplayModeCount() { return 0; }
    // The mode's size and name; false for an index out of range.
    virtual bool DisplayModeAt(int32_t index, int32_t& width, int32_t& height, String& name);
    // The index of the current mode, -1 for none.
    virtual int32_t CurrentDisplayMode() { return -1; }
    virtual void SetDisplayMode(int32_t) {}
    // The System's clock in microseconds, modulo 2^32.
    virtual uint32_t Microseconds() { return 0; }

    // The current editor's selection becomes the object alone.
    virtual void Select(Object*) {}
    // The object is handed to the current editor.
    virtual void Edit(Object*) {}

private:
    static inline ScriptHost* installed = nullptr;
};
