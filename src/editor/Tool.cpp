/*
 * Gives editor tools their shared handling of clicks, taps and sweeps, which become picks and
 * selection changes on the ToolContext. BeginEdit and EndEdit bracket an edit with a state bit, so
 * repeated calls notify the context once. While the context has an edited node, a mouse press
 * drops a copy of it instead of picking, and taps are ignored. The default TouchDown and TouchMove
 * take nothing, leaving drags to derived tools.
 */
#include "editor/Tool.h"

#include <cstdlib>

#include "core/Console.h"
#include "editor/PropertyEdits.h"
#include "editor/ToolContext.h"
#include "object/Clock.h"
#include "scene/Container.h"
#include "scene/Node.h"
#include "ui/Joystick.h"
#include "ui/ManualCamera.h"
#include "ui/Mouse.h"

namespace {

// A touch is a tap when it ends within this many milliseconds of its press
// and moved at most kTapTravel pixels (both axes added).
constexpr int32_t kTapTime = 199;
constexpr int32_t kTapTravel = 7;
// A press this many milliseconds after the previous button event, or sooner,
// is the second of a double press.
constexpr int32_t kDoublePress = 400;

bool PrimaryHeld(const Mouse* pointer) {
    return pointer && (pointer->flags & 1) != 0;
}

}  // namespace

bool ModifierHeld() {
    const Keyboard* keyboard = CurrentKeyboardDevice();
    return keyboard && keyboard->IsHeld(KeyCode::kModifier);
}

Tool::Tool(ToolContext* context_) : context(context_) {}

Tool::~Tool() {
    if (context) {
        context->ForgetTool(this);
    }
}

void Tool::Activate() {
    state &= ~kEditing;
}

void Tool::Deactivated(Tool*, int32_t) {}

void Tool::Deactivate(Tool* next) {
    Deactivated(next, 0);
}

void Tool::BeginEdit() {
    if (!IsEditing()) {
        context->EditStarted();
        state |= kEditing;
    }
}

Picker& Tool::ContextPicker() {
    return context->pick;
}

bool Tool::Keying() const {
    return context->keyRequest.id.index != 0;
}

void Tool::EndEdit() {
    if (IsEditing()) {
        // The bit is cleared before the context is told, so an EndEdit reached from within
        // EditFinished does nothing.
        state &= ~kEditing;
        context->EditFinished();
    }
}

int32_t Tool::KeyDown(int32_t key, int32_t value) {
    Log() << "++LOG++ " << "HWBUTTON DOWN! " << static_cast<int16_t>(value) << EndLine;
    if (key != KeyCode::kMouseButton) {
        return 0;
    }
    if (Node* edited = context->EditedNode()) {
        // Without a parent the edited node is not placed anywhere, so there is nothing to copy.
        if (edited->GetParent()) {
            DropCopy(true);
        }
        context->RemoveHidden();
    } else if (const Mouse* pointer = CurrentPointerDevice()) {
        // The value is the time since the device's previous button event.
        const int32_t mode = value != 0 && value < kDoublePress ? ToolContext::kActivate : 1;
        const bool add = ModifierHeld();
        context->PickAt(pointer->x, pointer->y, mode, add, !add);
    }
    state &= ~kEditing;
    return 1;
}

int32_t Tool::KeyUp(int32_t key, int32_t) {
    if (key != KeyCode::kMouseButton) {
        return 1;
    }
    context->RemoveHidden();
    context->GetCamera()->edgeScroll = 0;
    state &= ~kEditing;
    Node* current = context->CurrentNode();
    const Mouse* pointer = CurrentPointerDevice();
    // A release that ends a drag must leave the selection alone, or dragging several nodes would
    // reduce it to one.
    const bool dragged = pointer && (pointer->flags & Mouse::kDragged) != 0;
    if (current && (context->flags & 0x20) && !dragged) {
        if (ModifierHeld()) {
            context->Deselect(current);
        } else {
            // A click on one node of a selection keeps only that node.
            const Ref<Node> keep = current;
            // The Ref keeps the node alive while the selection lets go of its own references.
            context->ClearSelection();
            context->selection.Append(keep);
        }
    }
    return 0;
}

int32_t Tool::TouchUp(TouchPoint* touch, int32_t, InputDevice*) {
    if (!touch || context->EditedNode()) {
        return 0;
    }
    const int32_t held = EngineClock()->realTime - touch->pressTime;
    const int32_t travel = std::abs(touch->x - touch->startX) + std::abs(touch->y - touch->startY);
    // Both limits must hold: 150 ms with 3 pixels across and 4 down is a tap, while 4 and 4 add up
    // to 8 and are not.
    if (held > kTapTime || travel > kTapTravel) {
        return 0;
    }
    context->PickAt(touch->x, touch->y, touch->taps, true, true);
    if (context->flags & 0x20) {
        context->Deselect(context->CurrentNode());
    }
    return 1;
}

void Tool::CancelHeld(InputDevice*) {
    EndEdit();
}

void Tool::Sweep(int32_t x, int32_t y, bool cast) {
    if (cast) {
        context->CastPickRay(x, y);
    } else {
        // The qualified name calls ToolContext's own version, passing over an override in a
        // derived context.
        context->ToolContext::CastPickRay(x, y);
    }
    Node* hit = context->CurrentNode();
    if (!hit) {
        return;
    }
    context->TakeReferenceFrom(hit);
    if (context->flags & 0x20) {
        context->RemoveFromSelection(hit);
    } else if (context->selection.Find(hit) < 0) {
        context->selection.Append(hit);
    }
}

int32_t Tool::MouseMove(int32_t x, int32_t y) {
    if (!ModifierHeld() || !PrimaryHeld(CurrentPointerDevice())) {
        return 0;
    }
    Sweep(x, y, true);
    return 1;
}

int32_t Tool::TouchDown(TouchPoint*, int32_t, InputDevice*) {
    return 0;
}

int32_t Tool::TouchMove(TouchPoint*, int32_t, int32_t, int32_t, InputDevice*) {
    return 0;
}

void Tool::DropCopy(bool recordOffset) {
    Node* edited = context->EditedNode();
    if (!edited || !edited->GetParent()) {
        return;
    }
    if (recordOffset) {
        // The anchor is read from the edited node, which stays current after the drop and can be
        // dropped again. It is stored before cloning, so it changes even if no copy results.
        context->dropAnchor = edited->WorldPosition();
        context->dropOffset = context->dropAnchor - context->referencePosition;
    }
    Ref<Container> into = context->TargetContainer(true);
    const Ref<Object> copy = edited->Clone(1);
    if (!copy) {
        return;
    }
    const Property parent = Property::ForObject(copy).Find(String::Wrap("Parent"));
    // The copy is given its parent through an edit object rather than directly, so that the drop
    // can be undone. A failed clone has already returned and leaves no undo record.
    EditObject* edit = new EditObject(parent, Ref<Object>(into.Get()));
    edit->Do();
    edit->flags = Undoable::kAlone;
    context->Undos().Add(edit);
}
