#pragma once

#include <cstdint>

#include "core/Angle.h"
#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"
#include "editor/AnimationTimeline.h"
#include "editor/Editor.h"
#include "game/editor/EditorCamera.h"
#include "game/editor/KeyRequestOwner.h"
#include "game/editor/PlayAreaManip.h"
#include "render/Materials.h"
#include "render/Overlay.h"
#include "scene/Node.h"
#include "ui/Icon.h"
#include "ui/OrbitalMenu.h"
#include "ui/Popup.h"
#include "ui/RowMenu.h"
#include "ui/TextWidget.h"
#include "ui/WidgetContainer.h"

class ClearBuffer;
class Container;
class Facade;
class HoleInfo;
class Tumblequince;

// The course and stunt editor: the program's current editor (selection,
// picking, tools, undo), an overlay drawn over the hole, the container of
// its toolbar, rows, menu and zone handles, and the receiver of their
// commands. It lives inside the game object, which holds one extra
// reference to it for good; data never makes one. Its widget part carries
// one reference of its own, so no container's release ever deletes it.
//
// Its modes decide what is on screen: editing (the mode button, a row of
// palettes or, while something is selected, of selection commands, undo,
// redo and the zone handles), animating (the timeline over the selection's
// animators) and the menu.
class WobbleEd : public Editor, public Overlay, public WidgetContainer, public Receiver {
public:
    // Modes; the record editor's is opened by the hole commands.
    static constexpr int32_t kNoMode = -1;
    static constexpr int32_t kEditing = 0;
    static constexpr int32_t kAnimating = 1;
    static constexpr int32_t kMenu = 2;
    static constexpr int32_t kRecordEditor = 4;

    // Commands obeyed here (the hole commands bring the rest).
    static constexpr int32_t kSetMode = 0;
    static constexpr int32_t kToggleMenu = 1;
    static constexpr int32_t kUndoCommand = 10;
    static constexpr int32_t kRedoCommand = 11;
    static constexpr int32_t kViewToggle = 28;

    // The two views of the view toggle: from straight above, and at half
    // that pitch.
    static constexpr Angle kTopPitch = 0x4000;
    static constexpr Angle kTopYaw = 0x7FFF;
    static constexpr Angle kHalfPitch = 0x2000;
    static constexpr Angle kHalfPitchYaw = 0x5FFF;

    // The zones' handles, in this order.
    static constexpr int32_t kVolume = 0;
    static constexpr int32_t kThumbnail = 1;
    static constexpr int32_t kAimZone = 2;
    static constexpr int32_t kPlayZone = 3;
    static constexpr int32_t kZoneCount = 4;

    // Colours (0xAARRGGBB): outlines of the selection and of the hovered
    // node, the tint outside the hole's Volume, undo and redo with and
    // without steps to take.
    static constexpr uint32_t kSelectedOutline = 0xFFFFFFFFu;
    static constexpr uint32_t kHoveredOutline = 0xFFFFFF66u;
    static constexpr uint32_t kOutsideVolume = 0x44FF0066u;
    static constexpr uint32_t kStepsLeft = 0xFFFFFFFFu;
    static constexpr uint32_t kNoSteps = 0x88FFFFFFu;

    // Not editing yet; the current editor.
    explicit WobbleEd(Tumblequince* owner);
    WobbleEd(const WobbleEd&) = delete;
    WobbleEd& operator=(const WobbleEd&) = delete;
    ~WobbleEd() override;

    // Handles count the editor part.
    void AddRef() { Editor::AddRef(); }
    void Release() { Editor::Release(); }
    int32_t GetRefCount() const { return Editor::GetRefCount(); }

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // "Selected": element i written with a node replaces the i-th selected
    // node, or appends it past the end; written with null it removes the
    // i-th, the later ones moving down. Read, the count or the i-th node.
    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;

    using Editor::Setup;
    // The four tools (move 'w', rotate 'e', along x 'x', along y 'y'), the
    // first current; the highlight material; the timeline.
    void Setup() override;
    // Ignored while a play test runs; otherwise the undo history, the pick
    // and the hidden nodes (shown again) are dropped and the context's own
    // camera forgets the world.
    void WorldUnloaded() override;
    void SetTool(Tool* tool) override;
    // Nodes the hole's template brought in are never hit.
    void CastPickRay(int32_t x, int32_t y) override;
    // After a drag the next pick starts a new selection.
    void PickAt(int32_t x, int32_t y, int32_t mode, bool add, bool clearOnMiss) override;
    // The rows and handles (editing) or the timeline (animating) follow the
    // selection.
    void Refresh() override;
    // The facade is hidden while nodes move under it, and rebuilt after.
    void EditStarted() override;
    void EditFinished() override;

    using WidgetContainer::Draw;
    // The selection's outlines, the tint outside the Volume, then the
    // widgets (the logo instead of the undo state in the menu).
    void Draw(Renderer& renderer) override;

    using WidgetContainer::TouchDown;
    using WidgetContainer::TouchMove;
    using WidgetContainer::TouchUp;
    // The widgets, the current tool, then the camera.
    bool TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    // As TouchDown, the widgets left out while a tile is dragged.
    bool TouchMove(const TouchPoint* old, const int32_t point[2], int32_t index, InputDevice* device) override;
    bool TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    // Backspace, 'f', the camera key, undo, redo and the tools' shortcuts
    // are taken; the rest go to the engine's hot keys.
    int32_t KeyDown(int32_t key, int32_t value) override;
    void HandleAction(const WidgetAction* action) override;

    // Places the fixed widgets for the screen; nothing before the mode
    // button exists.
    virtual void LayoutToolbar();
    // Fills the container for the mode; nothing when it is the mode already.
    virtual void SetMode(int32_t newMode);
    // Over the current hole: the screen cleared each frame, the editor's
    // input, overlay and camera in place of the game's.
    virtual void ShowEditor(bool matchCamera);
    // Gives the screen, the input and the camera back to the game.
    virtual void HideEditor();
    // Opens the editor on the current hole for the record: the tools and
    // the fixed controls on first use, the history dropped, laid out and
    // shown.
    virtual void EditHole(HoleInfo* record, const WidgetAction& exit, bool matchCamera);
    // Removes the selection; the hole commands fill it in.
    virtual void DeleteSelection();
    // The view of the game's overview of the whole hole, taken over.
    virtual void FrameAll();
    // Alternates between the top view and a view at half the pitch.
    void ToggleView();
    // A step of the history back or forth; the facade is rebuilt.
    bool Undo();
    bool Redo();

    // The first clear pass fed by the System's "Render" signal, or null.
    static ClearBuffer* FindScreenClear();

    int32_t Mode() const { return mode; }
    const Array<Ref<Tool>>& Tools() const { return tools; }
    EditorCamera& EditCamera() { return editorCamera; }
    PlayAreaManip& ZoneHandles(int32_t zone) { return zones[zone]; }
    RowMenu& PlainRow() { return plainRow; }
    RowMenu& SelectionRow() { return selectionRow; }
    OrbitalMenu& EditMenu() { return menu; }
    AnimationTimeline* GetTimeline() const { return timeline.Get(); }
    Icon* ModeButton() const { return modeButton.Get(); }
    TextWidget<Icon>* UndoButton() const { return undoButton.Get(); }
    TextWidget<Icon>* RedoButton() const { return redoButton.Get(); }
    bool ClearsOnNextPick() const { return clearOnNextPick != 0; }

    // The interface's ways into the play test; they do nothing yet.
    virtual void StartPlayTest();
    virtual void StopPlayTest();
    // Stops the play test, then starts it again.
    virtual void RestartPlayTest();
    // Drops the edits by loading the hole as it was last saved.
    virtual void ReloadHole();

    // Not counted: the editor lives inside the game.
    Tumblequince* game = nullptr;
    // Not counted: the course's list holds it.
    HoleInfo* holeRecord = nullptr;
    // Non-zero while a play test runs.
    int32_t playTest = 0;
    // The world kept while a play test runs.
    Ref<Container> savedWorld;
    // Fired when the editor is left.
    WidgetAction exitAction;
    // The node just dragged out of a palette: touches bypass the widgets.
    Ref<Node> draggedNode;
    // The material the selection is outlined with; none: no outlines.
    Ref<SilouetteShader> highlight;
    // "Map": held, read by nothing.
    String mapName;

protected:
    // The facade of the current hole, or null.
    Facade* HoleFacade() const;
    // Marks the facade's outline for rebuilding.
    void InvalidateFacade() const;
    // The timeline over the animators of the selection, last first.
    void RefillTimeline();
    // Undo, redo and the mode button, once.
    void MakeFixedControls();

    int32_t mode = kNoMode;

private:
    // The outlines of the selection, the hovered node last.
    void DrawSelection(Renderer& renderer);
    // Undo and redo in their colours; redo on screen only with steps.
    void ShowHistoryState();

    EditorCamera editorCamera;
    // Move, rotate, along x, along y.
    Array<Ref<Tool>> tools;
    PlayAreaManip zones[kZoneCount];
    KeyRequestOwner timelineOwner;
    Ref<AnimationTimeline> timeline;
    Ref<Icon> modeButton;
    RowMenu plainRow;
    RowMenu selectionRow;
    OrbitalMenu menu;
    Ref<TextWidget<Icon>> undoButton;
    Ref<TextWidget<Icon>> redoButton;
    int32_t clearOnNextPick = 0;
    // The screen clear pass's colour bit before the editor was shown, and
    // whether one was found to take it from.
    int32_t savedClearFlag = 0;
    bool clearFlagSaved = false;
};
