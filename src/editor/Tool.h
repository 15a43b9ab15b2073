#pragma once

#include <cstdint>

#include "core/String.h"
#include "object/Object.h"
#include "ui/InputHandler.h"

class Picker;
class ToolContext;

// Turns pointer and key input into changes of its tool context's selection:
// a tap or a press of the primary button (key 233) picks, a drag with the
// modifier (key 224) held sweeps nodes into or out of the selection, and a
// press while a node is being placed drops a copy of it. Tools that change
// the selection record a whole drag as one undo step, making their records
// at the first effective step and updating them in place afterwards.
//
// It registers no class of its own.
class Tool : public Object, public InputHandler {
public:
    // The editing bit: a drag has started changing the selection.
    static constexpr int32_t kEditing = 0x1;

    explicit Tool(ToolContext* context_);
    // Leaves its context, should it be the context's tool still.
    ~Tool() override;

    String GetName() const override { return name; }

    virtual void Activate();
    virtual void Deactivated(Tool* next, int32_t reason);
    virtual void Deactivate(Tool* next);
    // Ends the drag's edit: the context hears EditFinished when one was
    // running, and the drag's records are forgotten (the queue keeps them).
    virtual void EndEdit();

    int32_t KeyDown(int32_t key, int32_t value) override;
    int32_t KeyUp(int32_t key, int32_t value) override;
    int32_t MouseMove(int32_t x, int32_t y) override;
    int32_t TouchDown(TouchPoint* touch, int32_t index, InputDevice* device) override;
    int32_t TouchMove(TouchPoint* touch, int32_t x, int32_t y, int32_t index, InputDevice* device) override;
    int32_t TouchUp(TouchPoint* touch, int32_t index, InputDevice* device) override;
    // A drag under way ends where it stands (what it moved stays, one step
    // to undo, as after its release); nothing is picked or selected, as a
    // tap's or a click's release would.
    void CancelHeld(InputDevice* device) override;

    // Drops a copy of the edited node into the target container as one undo
    // step; with recordOffset the grid of later drops is anchored here.
    void DropCopy(bool recordOffset);

    bool IsEditing() const { return (state & kEditing) != 0; }
    ToolContext* Context() const { return context; }

    String name;
    int32_t state = 0;
    char shortcut = 0;

protected:
    // The sweep selection at the point: a node hit leaves the selection when
    // the press hit a selected node, else joins it. With cast, the context's
    // own pick cast finds the node; otherwise a plain pick of the view.
    void Sweep(int32_t x, int32_t y, bool cast);
    // Starts the edit unless one runs.
    void BeginEdit();
    // The context's pick: its record is where drags start.
    Picker& ContextPicker();
    // Whether the context's key request asks for keyed edits.
    bool Keying() const;

    // Not counted: the context's owner keeps its tools.
    ToolContext* context;
};

// Whether the modifier key (224) is held on the keyboard device.
bool ModifierHeld();
