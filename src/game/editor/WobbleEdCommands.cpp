/*
 * Carries out the commands that the editor's buttons and menus send. RunCommand takes a widget
 * action, picks a handler by its id and passes on value or extra where the command needs one. The
 * handlers for copy, delete, dynamic and depth work on the shared selection, last entry first, and
 * commit their changes to the undo queue inside one UndoGroup. Animate only fills keyRequest and
 * switches mode, while Deanimate acts on the animators directly. Copying and deleting end with
 * Refresh, after the group has closed.
 */
#include "animation/Animator.h"
#include "core/Console.h"
#include "editor/ComponentEdits.h"
#include "editor/PropertyEdits.h"
#include "editor/TransformEdits.h"
#include "editor/UndoQueue.h"
#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/editor/WobbleEd.h"
#include "game/interface/WobbleUI.h"
#include "game/objects/WobbleTot.h"
#include "object/Class.h"
#include "scene/Message.h"
#include "scene/Physics.h"
#include "scene/Container.h"
#include "scene/Signal.h"

namespace {

// Sent to a fresh copy so that it takes its starting state, then lets go.
constexpr int32_t kCopyStarted = MessageIds::kStart;
constexpr int32_t kCopyActorsOut = 2;

// The node's "Parent" set to the container, as a step of its own.
void CommitParent(UndoQueue& queue, Node* node, Container* parent) {
    // A null parent takes the node out of the hole, which is how DeleteSelection deletes.
    const Property handle = Property::ForObject(node).Find(String::Wrap("Parent"));
    (new EditObject(handle, Ref<Object>(parent)))->Commit(queue, Undoable::kAlone);
}

// The body that moves the node and belongs to it, or null.
Physics* OwnBody(Node* node) {
    // A body owned by another node doesn't count, so ToggleDynamic leaves that one alone and gives
    // the node its own.
    return node->physics && node->physics->owner == node ? node->physics : nullptr;
}

}  // namespace

// Returns 1 for handled and unknown ids alike; only kPlaceTile passes back a result of its own.
int32_t WobbleEd::RunCommand(const WidgetAction& action) {
    // A notice answers the command before; this one tells its own. The
    // menu closed and opened again is no command: it shows the notice again.
    if (action.id != kToggleMenu) {
        ShowNotice(String());
    }
    switch (action.id) {
        case kSetMode:
            SetMode(action.value);
            break;
        case kToggleMenu:
            SetMode(mode == kEditing ? kMenu : kEditing);
            break;
        case kPlayTestCommand:
            StartPlayTest();
            break;
        case kMoveCommand:
        case kRotateCommand:
        case kAlongXCommand:
        case kAlongYCommand: {
            // The tools array must hold move, rotate, along X and along Y in that order. A command
            // whose index is past its end does nothing.
            const int32_t index = action.id == kMoveCommand     ? 0
                                  : action.id == kRotateCommand ? 1
                                  : action.id == kAlongXCommand ? 2
                                                                : 3;
            if (index < tools.Count()) {
                SetTool(tools[index].Get());
            }
            break;
        }
        case kCopyCommand:
            CopySelection();
            break;
        case kDeleteCommand:
            DeleteSelection();
            break;
        case kDynamicCommand:
            ToggleDynamic();
            break;
        case kUndoCommand:
            Undo();
            break;
        case kRedoCommand:
            Redo();
            break;
        case kSaveCommand:
            Save();
            break;
        case kSaveAsCommand:
            SaveAs();
            break;
        case kRecordEditorClosed:
            TitleMenu();
            SetMode(kMenu);
            // The record editor named the stunt Save As made: a commit that
            // failed left it out of its course file, whatever name was
            // typed, so the Save As is what was not done.
            if (game && !game->Interface().RecordEditor().TakeRefusal().IsEmpty()) {
                if (holeRecord) {
                    ShowNotice(TroubleSentence(kNotSaved, holeRecord->commitTrouble));
                }
            } else if (game) {
                // With no refusal the course's entries leave the unlisted array, so a later exit
                // no longer takes those stunts back and deletes their hole files.
                CourseWritten(game->CurrentCourse());
            }
            break;
        case kRevertCommand: {
            const WidgetAction exit = exitAction;
            HideEditor();
            EditHole(holeRecord, exit, false);
            break;
        }
        case kExitCommand:
            // Must come before the reload: it can point holeRecord and the game's record back at
            // the hole that Save As copied from.
            TakeBackUnlisted();
            ReloadHole();
            break;
        case kPlaceTile:
            return PlaceTile(reinterpret_cast<Widget*>(action.extra));
        case kCharacterCommand: {
            const Array<Ref<WobbleTot>>* characters = game ? &game->Characters() : nullptr;
            if (characters && action.value >= 0 && action.value < characters->Count()) {
                SetHoleCharacter((*characters)[action.value]->GetName());
            }
            break;
        }
        case kThemeCommand:
            ChooseTemplate(action.value);
            break;
        case kGoalCommand:
            SetGameType(action.value);
            break;
        case kDepthUp:
            MoveDepth(-kDepthStep);
            break;
        case kDepthDown:
            MoveDepth(kDepthStep);
            break;
        case kAnimateCommand:
            Animate(action.value);
            break;
        case kDeanimateCommand:
            Deanimate(action.value);
            break;
        case kThumbnailCommand:
            ToggleThumbnailZone();
            break;
        case kAimZoneCommand:
            ToggleAimZone();
            break;
        case kPlayZoneCommand:
            TogglePlayZone();
            break;
        case kViewToggle:
            ToggleView();
            break;
        default:
            break;
    }
    return 1;
}

void WobbleEd::CopySelection() {
    Container* hole = game ? game->hole.Get() : nullptr;
    if (!hole) {
        return;
    }
    {
        UndoGroup step(Undos());
        for (int32_t i = selection.Count() - 1; i >= 0; --i) {
            Node* original = selection[i].Get();
            // Holds the clone until its parent edit is committed; a clone that is no Node is
            // dropped and the original stays selected.
            const Ref<Object> made = original->Clone(0);
            Node* copy = ObjectCast<Node>(made.Get());
            if (!copy) {
                continue;
            }
            // The copy goes directly under the hole even if the original was nested deeper, and
            // its parent is committed before the two messages reach it.
            CommitParent(Undos(), copy, hole);
            Tell(copy, kCopyStarted);
            Tell(copy, kCopyActorsOut);
            if (CurrentNode() == original) {
                SetCurrentNode(copy);
            }
            // The selection moves to the copies, so the next move or delete leaves the originals
            // alone.
            selection[i] = copy;
        }
    }
    Refresh();
}

void WobbleEd::DeleteSelection() {
    {
        UndoGroup step(Undos());
        for (int32_t i = selection.Count() - 1; i >= 0; --i) {
            CommitParent(Undos(), selection[i].Get(), nullptr);
        }
    }
    ClearSelection();
    SetCurrentNode(nullptr);
    InvalidateFacade();
    Refresh();
}

Ref<Physics> WobbleEd::MakeBody() {
    const Class* record = Class::Find(String::Wrap("RigidBody"), false);
    Object* made = record ? record->CreateInstance() : nullptr;
    // Owns the new instance, so one that is no Physics is released on return, and the result is
    // null.
    const Ref<Object> held = made;
    return Ref<Physics>(ObjectCast<Physics>(made));
}

// Each node is decided on its own: with three selected and one having its own body, that one loses
// it and the other two gain one.
void WobbleEd::ToggleDynamic() {
    UndoGroup step(Undos());
    for (int32_t i = selection.Count() - 1; i >= 0; --i) {
        Node* node = selection[i].Get();
        if (Physics* body = OwnBody(node)) {
            (new RemoveComponent(node, body))->Commit(Undos(), Undoable::kAlone);
            continue;
        }
        const Ref<Physics> body = MakeBody();
        if (!body) {
            Log() << "**ERR** " << "WobbleEd::ToggleDynamic no body can be made for " << node->GetName() << EndLine;
            continue;
        }
        body->Setup(nullptr);
        MassProperties record = body->mass;
        record.SetMass(1.0f);
        body->SetMassProperties(record);
        (new AddComponent(node, body.Get()))->Commit(Undos(), Undoable::kAlone);
    }
}

void WobbleEd::MoveDepth(float dz) {
    {
        UndoGroup step(Undos());
        const int32_t count = selection.Count();
        for (int32_t i = count - 1; i >= 0; --i) {
            Node* node = selection[i].Get();
            Matrix world = node->WorldMatrix();
            world.m[14] += dz;
            // The record holds a local matrix: a nested node moves by the
            // same amount in world space.
            Matrix local = world;
            if (node->parent) {
                // Takes the moved world matrix back into the parent's space. With an unrotated,
                // unscaled parent at z 10 and a node at world z 12, a dz of 3 gives world z 15 and
                // local z 5.
                world.MultiplyAffine(node->parent->InverseWorld(), local);
            }
            // The walk runs downwards, so the last entry opens the group: with three nodes, index
            // 2 gets kFirstInGroup, 1 gets no flag and 0 gets kLastInGroup. A single node gets
            // both.
            const int32_t stepFlags =
                (i == count - 1 ? Undoable::kFirstInGroup : 0) | (i == 0 ? Undoable::kLastInGroup : 0);
            (new EditTransform(node, local))->Commit(Undos(), stepFlags);
        }
    }
    clearOnNextPick = 1;
}

void WobbleEd::Animate(int32_t signal) {
    keyRequest.id = Signal(signal);
    // Of the popup's three signals, Ready alone is keyed relative; Idle and Aim take the absolute
    // type and the other loop mode.
    if (signal == Signal(String::Wrap("Ready")).index) {
        keyRequest.type = AnimationType::kRelative;
        keyRequest.loopMode = 0;
    } else {
        keyRequest.type = AnimationType::kAbsolute;
        keyRequest.loopMode = 2;
    }
    SetMode(kAnimating);
}

void WobbleEd::Deanimate(int32_t signal) {
    Array<Component*> found;
    for (int32_t i = 0; i < selection.Count(); ++i) {
        found.Clear();
        selection[i]->FindComponents(Animator::StaticClass(), found);
        for (Component* part : found) {
            static_cast<Animator*>(part)->RemoveAnimation(Signal(signal));
        }
    }
}
