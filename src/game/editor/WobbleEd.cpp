/*
 * Runs the course editor as an overlay on the game: it swaps toolbars by mode and selection, picks
 * and edits the hole's nodes, and takes over the camera while shown. Setup makes the tools and the
 * timeline, and MakeFixedControls the buttons that LayoutToolbar places. ShowEditor saves the
 * screen's colour clearing bit, hides the game's interface and attaches the editor camera;
 * HideEditor undoes these steps. Edits, undo and redo mark the hole's facade as out of date, and
 * unloading the world drops whatever refers to its nodes, except during a play test.
 */
#include "game/editor/WobbleEd.h"

#include "animation/Animator.h"
#include "core/Console.h"
#include "core/ScreenSize.h"
#include "editor/RotateTool.h"
#include "editor/ScootTool.h"
#include "game/Hole.h"
#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "game/interface/IconAtlas.h"
#include "game/objects/Facade.h"
#include "geometry/Sprite.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "object/Connection.h"
#include "object/PropertyInfo.h"
#include "render/ClearPasses.h"
#include "runtime/System.h"
#include "scene/Camera.h"
#include "scene/Message.h"
#include "scene/Node.h"

namespace {

// The zones' frame colours (0xRRGGBBAA), in zone order.
constexpr uint32_t kZoneFrames[WobbleEd::kZoneCount] = {0xFF000044u, 0x0000FF44u, 0xFF00FF44u, 0xFFFF0044u};

// The y of the toolbar's parts above the bottom of the screen.
constexpr int32_t kModeButtonRise = 122;
constexpr int32_t kRowRise = 51;
constexpr float kTimelineRise = 71.4f;
constexpr int32_t kTimelineHeight = 61;
// Pixels between the top of the screen and undo, and between undo and redo.
constexpr int32_t kUndoDrop = 4;
constexpr int32_t kRedoGap = 2;
// The notice's middle a quarter of the way down the screen: above the
// menu's buttons, which hang below the logo in the middle.
constexpr int32_t kNoticeRise = 4;

// The "Selected" list of the editor class: found once among its
// properties, which the editor's own class copies.
const PropertyInfo* SelectedInfo() {
    // The search runs at the first call and its result is kept, a null one too, so the editor
    // class must have its properties by then.
    static const PropertyInfo* selected = [] {
        const Class* editor = Editor::StaticClass();
        const String name = String::Wrap("Selected");
        for (int32_t i = 0; i < editor->ChildCount(); ++i) {
            if (editor->GetChild(i)->name.Equals(name)) {
                return static_cast<const PropertyInfo*>(editor->GetChild(i));
            }
        }
        return static_cast<const PropertyInfo*>(nullptr);
    }();
    return selected;
}

// The image mirrored left to right: its left and right image coordinates
// and its left and right margins swapped.
void Mirror(Icon& icon) {
    float source[4];
    icon.GetSource(source);
    const float u = source[0];
    source[0] = source[2];
    source[2] = u;
    icon.SetSource(source);
    int32_t margins[4];
    icon.GetMargins(margins);
    const int32_t left = margins[0];
    margins[0] = margins[2];
    margins[2] = left;
    icon.SetMargins(margins);
}

// The member of the object with the name, or the empty handle.
Property MemberNamed(Object* object, const char* name) {
    const Property whole = Property::ForObject(object);
    const String wanted = String::Wrap(name);
    const int32_t count = whole.Count();
    for (int32_t i = 0; i < count; ++i) {
        const Property member = whole.Child(i);
        if (member.info && member.info->name.Equals(wanted)) {
            return member;
        }
    }
    return Property();
}

// The objects that connections lead to from a property and its members,
// each object met once: data may wire passes in a loop.
struct ConnectionWalk {
    // Objects still to be looked into. Keeping them here rather than recursing from object to
    // object keeps a long chain of passes off the call stack.
    Array<Object*> stack;
    Array<Object*> visited;

    void Expand(const Property& handle) {
        if (handle.IsEmpty()) {
            return;
        }
        if (const PropertyInfo* list = handle.CurrentInfo()) {
            for (Connection* c = list->connections; c; c = c->NextOn(list)) {
                Object* target = c->targetObject;
                // The list hangs on the property's description, so IsFrom picks out the
                // connections that leave from this very handle. A target is marked as visited when
                // it is stacked, not when it is taken off, so two connections to it stack it once.
                if (target && c->IsFrom(handle) && visited.Find(target) < 0) {
                    visited.Append(target);
                    stack.Append(target);
                }
            }
        }
        const int32_t count = handle.Count();
        for (int32_t i = 0; i < count; ++i) {
            Expand(handle.Child(i));
        }
    }
};

WidgetAction Command(Receiver* target, int32_t id) {
    WidgetAction binding;
    binding.target = target;
    binding.id = id;
    binding.value = -1;
    return binding;
}

}  // namespace

WobbleEd::WobbleEd(Tumblequince* owner)
    : Overlay(0),
      game(owner),
      timelineOwner(keyRequest),
      plainRow(false),
      selectionRow(false),
      menu(0) {
    ToolContext::flags = kStartMark;
    EditPlane = {0.0f, 0.0f, 1.0f};
    editPlaneOffset = 0.0f;
    keyRequest.type = AnimationType::kAbsolute;
    // A tile is picked by what is drawn of it. Asked for every kind of
    // part, a node that holds a sensor and no solid part (a barrel, a goal,
    // a cannon) would answer only through its small, unseen sensor.
    PickQuery().mask = ComponentFlag::kVisible;
    editorCamera.edgeScroll = 0;
    editorCamera.momentum = 1;
    editorCamera.momentumStamp = EngineClock()->realTime;
    for (int32_t zone = 0; zone < kZoneCount; ++zone) {
        zones[zone].frameColour = kZoneFrames[zone];
    }
    // Held by value: no handle's release may delete them, nor the widget
    // part, which containers and actions hold.
    WidgetContainer::AddRef();
    editorCamera.AddRef();
    for (PlayAreaManip& handles : zones) {
        handles.AddRef();
    }
    for (Widget* member : {static_cast<Widget*>(&plainRow), static_cast<Widget*>(&selectionRow),
                           static_cast<Widget*>(&menu)}) {
        member->AddRef();
    }
    Editor::SetCurrent(static_cast<Editor*>(this));
}

WobbleEd::~WobbleEd() {
    SetEditedNode(nullptr);
    // Another editor may have become the current one since; only this one's own entry is cleared.
    if (CurrentEditor() == static_cast<Editor*>(this)) {
        Editor::SetCurrent(nullptr);
    }
    // The camera holds its directors: this one must not outlive its place.
    editorCamera.SetRoom(nullptr);
    editorCamera.DetachFromCamera();
    highlight = nullptr;
    savedWorld = nullptr;
    notice = String();
    mapName = String();
    undoButton = nullptr;
    redoButton = nullptr;
    // The children go before the members they may be.
    WidgetContainer::RemoveAll();
    // The rows and the menu are members and die after this body, so their children are let go here
    // while the rest of the editor still stands.
    plainRow.RemoveAll();
    selectionRow.RemoveAll();
    menu.RemoveAll();
    modeButton = nullptr;
    if (timeline) {
        timeline->Release();
    }
    timeline = nullptr;
    draggedNode = nullptr;
    tools.Clear();
}

Class* WobbleEd::StaticClass() {
    ClassOrder::Ensure();
    static Class record("WobbleEd", sizeof(WobbleEd), Editor::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        new PropertyInfo("EditPlane", T::kVector, 0, MemberOffset(&WobbleEd::EditPlane), &record);
        new PropertyInfo("SnapSize", T::kVector, 0, MemberOffset(&WobbleEd::SnapSize), &record);
        new PropertyInfo("SnapAngle", T::kReal, 0, MemberOffset(&WobbleEd::SnapAngle), &record);
        new PropertyInfo("Map", T::kString, 0, MemberOffset(&WobbleEd::mapName), &record);
    }
    return &record;
}

// Writes to the "Selected" list go to the selection; other properties go to the base class. With
// two nodes selected, a node written at index 1 replaces the second, one written at index 5 is
// appended as the third, and null at index 1 removes the second. An object that is not a node
// changes nothing.
void WobbleEd::SetProperty(const Property& handle, const void* value) {
    int32_t index = 0;
    if (!handle.ListIndex(SelectedInfo(), index)) {
        Editor::SetProperty(handle, value);
        return;
    }
    // A negative index stands for the list as a whole, which cannot be assigned.
    if (index < 0) {
        return;
    }
    Object* object = value ? *static_cast<Object* const*>(value) : nullptr;
    Node* node = ObjectCast<Node>(object);
    if (node) {
        if (index < selection.Count()) {
            selection[index] = node;
        } else {
            selection.Append(node);
        }
    } else if (!object && index < selection.Count()) {
        selection.RemoveAt(index);
    }
}

intptr_t WobbleEd::GetProperty(const Property& handle, intptr_t* word) {
    int32_t index = 0;
    if (!handle.ListIndex(SelectedInfo(), index)) {
        return Editor::GetProperty(handle, word);
    }
    // Asked for the list as a whole, the answer is its length; an index past the end gives 0.
    if (index < 0) {
        return selection.Count();
    }
    // Converted to Object before it becomes a plain word: a base class may lie at another address
    // than the node, and the reader has nothing left to correct it by.
    return index < selection.Count() ? reinterpret_cast<intptr_t>(static_cast<Object*>(selection[index].Get())) : 0;
}

void WobbleEd::Setup() {
    Ref<ScootTool> move = new ScootTool(this);
    Ref<RotateTool> rotate = new RotateTool(this);
    // Two more move tools, each bound to one axis and reached by its own key. The free move tool
    // is the one in hand at the start.
    Ref<ScootTool> alongX = new ScootTool(this);
    alongX->mode = ScootTool::kAlongVector;
    alongX->vector = {1.0f, 0.0f, 0.0f};
    alongX->shortcut = 'x';
    Ref<ScootTool> alongY = new ScootTool(this);
    alongY->mode = ScootTool::kAlongVector;
    alongY->vector = {0.0f, 1.0f, 0.0f};
    alongY->shortcut = 'y';
    tools.Append(move.Get());
    tools.Append(rotate.Get());
    tools.Append(alongX.Get());
    tools.Append(alongY.Get());
    SetTool(move.Get());

    // The back end's class of the name draws the outlines; without one
    // nothing is outlined.
    Object* made = SilouetteShader::StaticClass()->CreateInstance();
    // Holds the new object before the cast is tried, so that one of another class is released at
    // the end of Setup rather than left without an owner.
    const Ref<Object> held = made;
    highlight = ObjectCast<SilouetteShader>(made);

    Font* font = game ? game->Interface().smallFont.Get() : nullptr;
    timeline = new AnimationTimeline(timelineOwner, font);
}

void WobbleEd::SetTool(Tool* tool) {
    if (tool != CurrentTool()) {
        SwitchTool(tool);
    }
}

void WobbleEd::SetMode(int32_t newMode) {
    if (newMode == mode) {
        return;
    }
    // Leaving the animation mode with an animation chosen releases the timeline and empties the
    // request, so that coming back starts without a choice.
    if (newMode != kAnimating && keyRequest.id.index != 0) {
        if (timeline) {
            timeline->Release();
        }
        keyRequest.id = Signal();
    }
    mode = newMode;
    // Each mode builds its set of widgets from nothing, so a widget of the old mode cannot stay
    // behind. The widgets themselves live on in the editor's handles and members.
    WidgetContainer::RemoveAll();
    switch (mode) {
        case kEditing:
            AddWidget(modeButton);
            // The plain row goes in whatever is selected; Refresh exchanges it for the selection's
            // row when there is a selection.
            AddWidget(&plainRow);
            AddWidget(undoButton);
            AddWidget(redoButton);
            for (PlayAreaManip& handles : zones) {
                AddWidget(&handles);
            }
            break;
        case kAnimating:
            RefillTimeline();
            AddWidget(modeButton);
            AddWidget(timeline);
            AddWidget(undoButton);
            AddWidget(redoButton);
            break;
        case kMenu:
            AddWidget(modeButton);
            AddWidget(&menu);
            menu.Open(false);
            // A notice given in another mode has waited for the menu to open.
            if (noticeBox && !notice.IsEmpty()) {
                AddWidget(noticeBox);
            }
            break;
        default:
            break;
    }
}

void WobbleEd::ShowNotice(const String& sentence) {
    notice = sentence;
    // Taken out before anything else, so that an empty sentence leaves no box on the screen and a
    // new one does not add the box twice.
    if (noticeBox) {
        RemoveWidget(noticeBox.Get());
    }
    if (notice.IsEmpty()) {
        return;
    }
    if (!noticeBox) {
        noticeBox = new NoticeBox();
    }
    noticeBox->Say(notice, game ? game->Interface().captionFont.Get() : nullptr, 0);
    noticeBox->CentreOn(ScreenSize.width / 2, ScreenSize.height / kNoticeRise);
    // In the other modes the box is only prepared; SetMode adds it when the menu opens.
    if (mode == kMenu) {
        AddWidget(noticeBox);
    }
}

void WobbleEd::RefillTimeline() {
    if (!timeline) {
        return;
    }
    timeline->Release();
    Array<Component*> found;
    // Goes from the last selected node to the first, so the animators of the newest choice come
    // first in the timeline. The list is emptied for each node, or the earlier node's animators
    // would be appended again.
    for (int32_t i = selection.Count() - 1; i >= 0; --i) {
        found.Clear();
        selection[i]->FindComponents(Animator::StaticClass(), found);
        for (int32_t j = 0; j < found.Count(); ++j) {
            timeline->animators.Append(static_cast<Animator*>(found[j]));
        }
    }
    timeline->Refresh();
}

void WobbleEd::Refresh() {
    if (mode == kAnimating) {
        RefillTimeline();
        return;
    }
    if (mode != kEditing) {
        return;
    }
    const bool selected = !selection.IsEmpty();
    for (PlayAreaManip& handles : zones) {
        // The zone handles answer only while nothing is selected, so a drag meant for a selected
        // node does not move a zone's edge.
        handles.SetEnabled(!selected, false);
    }
    RowMenu& wanted = selected ? selectionRow : plainRow;
    RowMenu& other = selected ? plainRow : selectionRow;
    // The right row is already in place. Going on would add it a second time and open it anew at
    // each refresh.
    if (IndexOf(&wanted) >= 0) {
        return;
    }
    RemoveWidget(&other);
    AddWidget(&wanted);
    wanted.Open(true);
}

// Follows the connections from the System's "Render" member and returns the first ClearBuffer met.
// The object stacked last is looked into first, so one branch is followed to its end before the
// next. Without a System, the member or such a pass the result is null, and the callers leave the
// clearing as it is.
ClearBuffer* WobbleEd::FindScreenClear() {
    System* system = CurrentSystem().Get();
    if (!system) {
        return nullptr;
    }
    ConnectionWalk walk;
    // The System counts as visited from the start, so a pass wired back to it does not open all
    // its other members to the search.
    walk.visited.Append(system);
    walk.Expand(MemberNamed(system, "Render"));
    while (!walk.stack.IsEmpty()) {
        Object* next = walk.stack.Last();
        walk.stack.SetCount(walk.stack.Count() - 1);
        if (ClearBuffer* clear = ObjectCast<ClearBuffer>(next)) {
            return clear;
        }
        walk.Expand(Property::ForObject(next));
    }
    return nullptr;
}

void WobbleEd::ShowEditor(bool matchCamera) {
    if (ClearBuffer* clear = FindScreenClear()) {
        // Only the colour bit is kept, and it must be read before the next lines set it. The flag
        // beside it tells HideEditor that there is a value to put back, since a saved 0 is a value
        // too.
        savedClearFlag = clear->clearFlags & ClearFlag::kColour;
        clearFlagSaved = true;
        clear->clearFlags |= ClearFlag::kColour;
    }
    WidgetContainer::AttachToAll(kNewLayer);
    // What the menu had to tell was of the hole as it was last shown.
    ShowNotice(String());
    Overlay::Show(this);
    if (game) {
        Overlay::Hide(&game->Interface());
    }
    BindZones();
    SetMode(kEditing);
    editorCamera.SetRoom(game ? game->hole.Get() : nullptr);
    if (::Camera* current = CurrentCamera().Get()) {
        if (matchCamera) {
            // The camera is brought up to date first, because the editor's camera takes its
            // starting view from it.
            current->Update();
            editorCamera.MatchCamera(current);
        }
        current->AddComponent(&editorCamera, true);
    }
    plainRow.Open(true);
    selectionRow.Open(true);
}

void WobbleEd::HideEditor() {
    // The room and the camera are let go before the game's interface returns, so the editor no
    // longer directs the view when play resumes.
    editorCamera.SetRoom(nullptr);
    editorCamera.DetachFromCamera();
    WidgetContainer::DetachFromAll(kRequest);
    Overlay::Hide(this);
    if (game) {
        Overlay::Show(&game->Interface());
        game->SetPaused(false);
    }
    // Only a bit that was read can be put back.
    if (!clearFlagSaved) {
        return;
    }
    clearFlagSaved = false;
    if (ClearBuffer* clear = FindScreenClear()) {
        // Only the colour bit is exchanged; other clearing bits changed while the editor was shown
        // stay as they are.
        clear->clearFlags = (clear->clearFlags & ~ClearFlag::kColour) | savedClearFlag;
    }
}

void WobbleEd::LayoutToolbar() {
    if (!modeButton) {
        return;
    }
    const int32_t W = ScreenSize.width;
    const int32_t H = ScreenSize.height;
    const int32_t modeAt[2] = {0, H - kModeButtonRise};
    modeButton->SetPosition(modeAt);
    if (undoButton) {
        // The position is the button's middle. On a screen 1024 wide, a button of 64 by 40 goes to
        // x 992 and y 24, so its right side meets the screen's edge and its top lies 4 pixels
        // down.
        const int32_t undoAt[2] = {W - undoButton->Width() / 2, undoButton->Height() / 2 + kUndoDrop};
        undoButton->SetPosition(undoAt);
    }
    if (undoButton && redoButton) {
        const int32_t redoAt[2] = {W - redoButton->Width() / 2,
                                   undoButton->Height() + redoButton->Height() / 2 + kRedoGap};
        redoButton->SetPosition(redoAt);
    }
    if (timeline) {
        // The fraction is cut off: a height of 768 gives 696.6 and so row 696.
        const int32_t timelineAt[2] = {0, static_cast<int32_t>(static_cast<float>(H) - kTimelineRise)};
        timeline->SetPosition(timelineAt);
        timeline->width = W;
        timeline->height = kTimelineHeight;
    }
    const int32_t rowAt[2] = {0, H - kRowRise};
    plainRow.SetPosition(rowAt);
    selectionRow.SetPosition(rowAt);
    if (noticeBox) {
        noticeBox->CentreOn(W / 2, H / kNoticeRise);
    }
}

void WobbleEd::MakeFixedControls() {
    // The mode button stands for the whole set: once it exists, a further call makes nothing, and
    // LayoutToolbar waits for it.
    if (modeButton) {
        return;
    }
    Font* font = game ? game->Interface().captionFont.Get() : nullptr;
    const Icon& back = IconAtlas::Get(IconAtlas::kBack);
    undoButton = new TextWidget<Icon>(String::Wrap("Undo"), back, font, Command(this, kUndoCommand));
    // Mirrored on a copy, since the atlas's own image is shared with the undo button and other
    // users.
    Icon mirrored(back);
    Mirror(mirrored);
    redoButton = new TextWidget<Icon>(String::Wrap("Redo"), mirrored, font, Command(this, kRedoCommand));
    modeButton = new Icon(IconAtlas::Get(IconAtlas::kResumeButton));
    modeButton->SetAction(Command(this, kToggleMenu));
}

void WobbleEd::HandleAction(const WidgetAction* action) {
    if (action) {
        RunCommand(*action);
    }
}

Facade* WobbleEd::HoleFacade() const {
    // The game may hold no hole, or a container of another class; both give null, and the callers
    // then skip the facade.
    Hole* hole = game ? ObjectCast<Hole>(game->hole.Get()) : nullptr;
    return hole ? &hole->facade : nullptr;
}

void WobbleEd::InvalidateFacade() const {
    if (Facade* facade = HoleFacade()) {
        facade->OutlineBuilt = false;
    }
}

bool WobbleEd::Undo() {
    const bool undone = ToolContext::Undo();
    // Done even when nothing was undone, which costs no more than building the outline again.
    InvalidateFacade();
    return undone;
}

bool WobbleEd::Redo() {
    const bool redone = ToolContext::Redo();
    InvalidateFacade();
    return redone;
}

void WobbleEd::CastPickRay(int32_t x, int32_t y) {
    ToolContext::CastPickRay(x, y);
    // The sprites are tried after the ray, because they must beat its distance, and before the
    // template test, because a nearer sprite may replace a template node as the one hit.
    PickFacingSprites();
    const Node* hit = CurrentNode();
    if (hit && (hit->flags & Hole::kTemplateNode) != 0) {
        SetCurrentNode(nullptr);
    }
}

void WobbleEd::PickFacingSprites() {
    // Rays never report a sprite, yet a goal's cup and a cannon's base are
    // what the maker sees of them. Only a tile's own parts are sprites here.
    Container* hole = game ? game->hole.Get() : nullptr;
    const Camera* eye = CurrentCamera().Get();
    if (!hole || !eye) {
        return;
    }
    RayQuery& query = PickQuery();
    Node* nearest = nullptr;
    Sprite* touched = nullptr;
    // Starts at the distance the ray has already reached, so a sprite behind a solid part is
    // passed over. With a part hit at 10, a sprite at 8 wins, and another at 9 after it does not.
    float distance = query.distance;
    for (const Ref<Node>& kid : hole->GetKids()) {
        if (!kid || !kid->HasFlags(query.mask) || (kid->flags & Hole::kTemplateNode) != 0) {
            continue;
        }
        for (const Ref<Component>& part : kid->Components()) {
            Sprite* sprite = ObjectCast<Sprite>(part.Get());
            float t = distance;
            if (sprite && sprite->HasFlags(query.mask) &&
                sprite->FacingHit(kid->WorldMatrix(), eye->view, query.origin, query.direction, t) && t < distance) {
                distance = t;
                nearest = kid.Get();
                touched = sprite;
            }
        }
    }
    if (nearest) {
        SetCurrentNode(nearest);
        // The drag starts from the point of the sprite that was touched.
        query.distance = distance;
        query.hitShape = touched;
    }
}

void WobbleEd::PickAt(int32_t x, int32_t y, int32_t pickMode, bool add, bool clearOnMiss) {
    // Set at the end of an edit: the edited nodes stay selected until the next pick, which then
    // starts from an empty selection even when it is asked to add.
    if (clearOnNextPick) {
        ClearSelection();
        clearOnNextPick = 0;
        SetCurrentNode(nullptr);
    }
    ToolContext::PickAt(x, y, pickMode, add, clearOnMiss);
}

void WobbleEd::EditStarted() {
    if (Facade* facade = HoleFacade()) {
        // Hidden while nodes are being moved, as its outline would still show them where they
        // were.
        facade->flags &= ~ComponentFlag::kVisible;
    }
}

void WobbleEd::EditFinished() {
    Facade* facade = HoleFacade();
    // The cleared visible bit is the sign that an edit began. Without it the outline is not marked
    // for building again, so a call with no edit before it costs nothing there.
    if (facade && (facade->flags & ComponentFlag::kVisible) == 0) {
        facade->OutlineBuilt = false;
        facade->flags |= ComponentFlag::kVisible;
    }
    if (!selection.IsEmpty()) {
        clearOnNextPick = 1;
    }
}

void WobbleEd::WorldUnloaded() {
    // A play test plays a copy, so the edited nodes live on, and their undo history and found
    // stars must be there when it ends.
    if (playTest) {
        return;
    }
    // Undo records hold on to parts of the world, such as the zone boxes, so neither list may
    // outlast it.
    ClearUndoList(UndoQueue::List::kUndo);
    ClearUndoList(UndoQueue::List::kRedo);
    // The stars go with the world; a hole read again is tied afresh.
    foundStars.Forget();
    ResetPick();
    RestoreHidden(false);
    if (ManualCamera* own = GetCamera()) {
        Message gone(MessageIds::kWorldGone, static_cast<Editor*>(this), own);
        own->Receive(&gone);
    }
}

void WobbleEd::FrameAll() {
    Log() << "--DBG-- " << Log().IndentText() << "Frame all" << EndLine;
    // The editor's camera steps aside so that the play camera can zoom out. The view that results
    // is then worked out by Update, copied by MatchCamera, and only after that directed by the
    // editor's camera again.
    editorCamera.DetachFromCamera();
    if (game) {
        game->PlayCamera().ZoomOut(false);
    }
    if (::Camera* current = CurrentCamera().Get()) {
        current->Update();
        editorCamera.MatchCamera(current);
        current->AddComponent(&editorCamera, true);
    }
}

void WobbleEd::ToggleView() {
    // An exact comparison serves here, since the top view is set from this same constant. From any
    // other pitch, the first call goes to the top view and the next to the tilted one.
    if (editorCamera.desiredPitch == kTopPitch) {
        editorCamera.desiredPitch = kHalfPitch;
        editorCamera.desiredYaw = kHalfPitchYaw;
    } else {
        editorCamera.desiredPitch = kTopPitch;
        editorCamera.desiredYaw = kTopYaw;
    }
}
