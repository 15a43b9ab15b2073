/*
 * Offers each touch to the widgets, then the current tool, then the editor camera, and stops at
 * the first that takes it; CancelHeld instead tells all three. While draggedNode is set, moves and
 * releases skip the widgets so that the tool has the tile. PlaceTile starts that drag and records
 * placeMark; lifting finger 0 joins its edits into one undo step, and CancelHeld takes them back.
 * Keys try the fixed commands first, then the tools' shortcuts, then the widgets.
 */
#include "editor/Tool.h"
#include "editor/UndoQueue.h"
#include "game/editor/WobbleEd.h"
#include "scene/Camera.h"
#include "ui/InputHandler.h"

// The devices hand the editor's handler writable touch records; the widget
// part passes them on read-only, and the tools and the camera take them
// back as they came.
namespace {

TouchPoint* Writable(const TouchPoint* touch) {
    return const_cast<TouchPoint*>(touch);
}

}  // namespace

bool WobbleEd::TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device) {
    if (WidgetContainer::TouchDown(touch, index, device)) {
        return true;
    }
    Tool* tool = CurrentTool();
    if (tool && tool->TouchDown(Writable(touch), index, device)) {
        return true;
    }
    return editorCamera.TouchDown(Writable(touch), index, device) != 0;
}

bool WobbleEd::TouchMove(const TouchPoint* old, const int32_t point[2], int32_t index, InputDevice* device) {
    // Kept before anything can take the move: a tile pulled out during it is placed by
    // PutUnderFinger, which reads fingerAt once fingerMoved is set.
    if (index == 0) {
        fingerAt[0] = point[0];
        fingerAt[1] = point[1];
        fingerMoved = true;
    }
    if (!draggedNode && WidgetContainer::TouchMove(old, point, index, device)) {
        return true;
    }
    Tool* tool = CurrentTool();
    if (tool && tool->TouchMove(Writable(old), point[0], point[1], index, device)) {
        return true;
    }
    return editorCamera.TouchMove(Writable(old), point[0], point[1], index, device) != 0;
}

bool WobbleEd::TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) {
    if (!draggedNode && WidgetContainer::TouchUp(touch, index, device)) {
        return true;
    }
    // Noted before draggedNode is cleared; another finger lifting leaves the tile held.
    const bool placing = index == 0 && draggedNode;
    if (index == 0) {
        draggedNode = nullptr;
        fingerMoved = false;
    }
    Tool* tool = CurrentTool();
    // The tool sees the release before the join below, so an edit it records here still falls into
    // the same undo step.
    const bool taken = (tool && tool->TouchUp(Writable(touch), index, device)) ||
                       editorCamera.TouchUp(Writable(touch), index, device) != 0;
    // A tile pulled out and dragged into place is one step to undo.
    if (placing) {
        Undos().JoinSince(placeMark);
        placeMark = nullptr;
    }
    return taken;
}

void WobbleEd::CancelHeld(InputDevice* device) {
    WidgetContainer::CancelHeld(device);
    if (Tool* tool = CurrentTool()) {
        tool->CancelHeld(device);
    }
    editorCamera.CancelHeld(device);
    fingerMoved = false;
    if (!draggedNode) {
        return;
    }
    draggedNode = nullptr;
    // The placing and the drag after it, one step, taken back and dropped.
    if (Undos().JoinSince(placeMark) && Undo()) {
        // Undo leaves the group on the redo list; without this a Redo would bring the cancelled
        // tile back.
        Undos().DropNewestGroup(UndoQueue::List::kRedo);
    }
    placeMark = nullptr;
    // PlaceTile had made the tile both selected and current; neither may outlive the cancelled
    // drag.
    ClearSelection();
    SetCurrentNode(nullptr);
    Refresh();
}

int32_t WobbleEd::KeyDown(int32_t key, int32_t value) {
    switch (key) {
        case KeyCode::kBackspace:
            DeleteSelection();
            return 1;
        case 'f':
            FrameAll();
            return 1;
        case KeyCode::kCamera:
            if (::Camera* current = CurrentCamera().Get()) {
                current->HandleInput(kSameLayer);
            }
            return 1;
        case KeyCode::kUndo:
            Undo();
            return 1;
        case KeyCode::kRedo:
            Redo();
            return 1;
        default:
            break;
    }
    for (int32_t i = 0; i < tools.Count(); ++i) {
        // The first match wins, and a tool with the shortcut 'f' is never reached, since the
        // switch takes that key.
        if (tools[i]->shortcut == key) {
            SetTool(tools[i].Get());
            return 1;
        }
    }
    return WidgetContainer::KeyDown(key, value);
}
