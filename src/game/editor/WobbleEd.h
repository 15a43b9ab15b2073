#pragma once

#include <cstdint>

#include "core/Angle.h"
#include "core/Array.h"
#include "core/BitField.h"
#include "core/Ref.h"
#include "core/String.h"
#include "editor/AnimationTimeline.h"
#include "persist/Resource.h"
#include "editor/Editor.h"
#include "game/EditTrouble.h"
#include "game/FileBefore.h"
#include "game/editor/EditorCamera.h"
#include "game/editor/FoundStars.h"
#include "game/editor/KeyRequestOwner.h"
#include "game/editor/PlayAreaManip.h"
#include "game/interface/NoticeBox.h"
#include "render/Materials.h"
#include "render/Overlay.h"
#include "scene/Node.h"
#include "scene/Physics.h"
#include "ui/Icon.h"
#include "ui/OrbitalMenu.h"
#include "ui/Popup.h"
#include "ui/RowMenu.h"
#include "ui/TextWidget.h"
#include "ui/WidgetContainer.h"

class ClearBuffer;
class Container;
class Class;
class Facade;
class Hole;
class HoleInfo;
class Tumblequince;
class WobbleCourse;
struct ZoneBounds;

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
    // Ignored while a play test runs; otherwise the undo history, the ties
    // of found marks to stars, the pick and the hidden nodes (shown again)
    // are dropped and the context's own camera forgets the world.
    void WorldUnloaded() override;
    void SetTool(Tool* tool) override;
    // A tile is hit where it is drawn, its sprites included; nodes the
    // hole's template brought in are never hit.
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
    // The widgets, the current tool and the camera drop what they held; a
    // tile pulled out of the palette goes again with its drag, as if never
    // pulled (no step to undo or redo).
    void CancelHeld(InputDevice* device) override;
    // Backspace, 'f', the camera key, undo, redo and the tools' shortcuts
    // are taken; the rest go to the engine's hot keys.
    int32_t KeyDown(int32_t key, int32_t value) override;
    void HandleAction(const WidgetAction* action) override;

    // Places the fixed widgets for the screen; nothing before the mode
    // button exists.
    virtual void LayoutToolbar();
    // Fills the container for the mode; nothing when it is the mode already.
    // The menu shows the notice above its buttons; the other modes keep it
    // out of sight.
    virtual void SetMode(int32_t newMode);
    // What the last command could not do, told in the menu above its
    // buttons (closed and opened again too) until the next command or the
    // editor is shown afresh; empty: nothing to tell (the command worked),
    // and a notice shown goes.
    void ShowNotice(const String& sentence);
    // The sentence shown, or empty.
    const String& Notice() const { return notice; }
    // Over the current hole: the screen cleared each frame, the editor's
    // input, overlay and camera in place of the game's.
    virtual void ShowEditor(bool matchCamera);
    // Gives the screen, the input and the camera back to the game.
    virtual void HideEditor();
    // Opens the editor on the record's hole, loaded and started for editing
    // (without a record, on the current hole as it stands): the tools and
    // the controls on first use, the history and selection dropped, laid
    // out and shown.
    virtual void EditHole(HoleInfo* record, const WidgetAction& exit, bool matchCamera);
    // Takes the selection out of the hole as one step.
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

    // ---- Hole editing: opening and saving a hole, the editing commands
    // and the palettes.
    static constexpr int32_t kPlayTestCommand = 2;
    static constexpr int32_t kMoveCommand = 3;
    static constexpr int32_t kAlongXCommand = 4;
    static constexpr int32_t kAlongYCommand = 5;
    static constexpr int32_t kRotateCommand = 6;
    static constexpr int32_t kCopyCommand = 7;
    static constexpr int32_t kDeleteCommand = 8;
    static constexpr int32_t kDynamicCommand = 9;
    static constexpr int32_t kSaveCommand = 12;
    static constexpr int32_t kSaveAsCommand = 13;
    static constexpr int32_t kRecordEditorClosed = 14;
    static constexpr int32_t kRevertCommand = 15;
    static constexpr int32_t kExitCommand = 16;
    static constexpr int32_t kPlaceTile = 17;
    static constexpr int32_t kCharacterCommand = 18;
    static constexpr int32_t kThemeCommand = 19;
    static constexpr int32_t kGoalCommand = 20;
    static constexpr int32_t kDepthUp = 21;
    static constexpr int32_t kDepthDown = 22;
    static constexpr int32_t kAnimateCommand = 23;
    static constexpr int32_t kDeanimateCommand = 24;
    static constexpr int32_t kThumbnailCommand = 25;
    static constexpr int32_t kAimZoneCommand = 26;
    static constexpr int32_t kPlayZoneCommand = 27;
    // How far one press of "Depth" moves the selection along z.
    static constexpr float kDepthStep = 0.05f;

    // Carries out one command; 1, or 0 for a dragged item that is no tile.
    int32_t RunCommand(const WidgetAction& action);
    // Each selected node copied onto itself into the hole, the copies
    // selected in its place: one step.
    void CopySelection();
    // A body taken from each selected node that has one and given to each
    // that has none: one step.
    void ToggleDynamic();
    // The selection moved along z by the amount: one step.
    void MoveDepth(float dz);
    // The tools key into the signal's animation; the timeline is shown.
    void Animate(int32_t signal);
    // Every animator of the selection forgets the signal's animation.
    void Deanimate(int32_t signal);
    // The hole, named after its file as the shipped holes are, written
    // under the record's Map and restarted for editing; false (logged, and
    // told in the menu) when nothing was written or the Save was taken back.
    // The record's found marks follow the stars as written (see FoundStars);
    // a new count of stars writes the course file, whose commit saves the
    // game, other marks the saved game.
    bool Save();
    // The hole, named after its new file, written as a new record of the
    // course with the hole's count of stars, none found; the record becomes
    // the edited one and the game's current hole, and its record editor is
    // opened. A file that cannot be written adds no record; the menu tells
    // it. A record whose naming its course file cannot take stays for a
    // later Save to list (see TakeBackUnlisted).
    void SaveAs();
    // The stunts Save As made that their course files do not list (their
    // naming could not be written, and no Save wrote the course since) go
    // again, with their hole files: Exit Editor asks nothing and drops what
    // was not saved, so that the lists are what the course files hold. The
    // edited record, and the game's, become the one Save As was made from.
    void TakeBackUnlisted();
    // The plain row: a tile per "World" library node of the class, then the
    // "Character", "Theme" and "Goal" popups.
    void BuildPalettes(const Class* nodeClass);
    // A copy of the tile's node put into the hole under the finger and
    // picked up by the move tool: one step. Later in the same drag the tile
    // placed is brought under the finger instead. 0 when the item is no tile.
    int32_t PlaceTile(Widget* item);
    // The game's character of the name made current and named by the hole
    // (the first character by the empty text).
    void SetHoleCharacter(const String& characterName);
    // The hole's "Template" set to template record i: one step.
    void ChooseTemplate(int32_t index);
    // The current record's "Type", the course saved at once.
    void SetGameType(int32_t type);
    // Opens the record editor on the record inside the editor's container,
    // firing the action when it closes; without a game or a record the
    // action fires at once.
    virtual void OpenRecordEditor(HoleInfo* record, const WidgetAction& closed);
    // A new body of the class registered as "RigidBody", or null.
    virtual Ref<Physics> MakeBody();

    // The template records listed by the "Theme" popup.
    Array<Resource> templates;
    Popup* CharacterPopup() const { return characterPopup.Get(); }
    Popup* ThemePopup() const { return themePopup.Get(); }
    Popup* GoalPopup() const { return goalPopup.Get(); }
    Popup* AnimatePopup() const { return animatePopup.Get(); }
    Popup* DeanimatePopup() const { return deanimatePopup.Get(); }

private:
    // What a Save changes besides the hole file, as it stood before: taken
    // back when the found marks cannot be saved with the hole.
    struct SaveSteps {
        FileBefore hole;
        BitField tokens;
        FoundStars::Kept stars;
        // Whether the Save commits the course file too: for a new count of
        // stars, which it tells, or where its last commit left it behind.
        bool commitsCourse = false;
        // Whether the saved game's found marks change with it.
        bool marksChanged = false;
        // The course whose file the Save rewrote, or none.
        WobbleCourse* course = nullptr;
        Resource courseFile;
        FileBefore courseBytes;
    };
    // The edited record's found marks made those of the saved hole's
    // stars, and what changed kept where the next start reads it (the
    // course file for a new count, and the saved game); why it could not
    // be, when the Save must be taken back.
    EditTrouble RecordFoundStars(const Hole& scene, SaveSteps& before);
    // The hole file put back as it was (or deleted where there was none),
    // the course file too when it was rewritten, and the record's marks and
    // their ties as before; logged with why and what the files hold.
    void TakeBackSave(const Resource& holeFile, const SaveSteps& before, EditTrouble why);
    // What the menu's notice says the Save did not do.
    static constexpr const char* kNotSaved = "Not saved";
    // A stunt Save As made that its course file does not list yet: its
    // course, and the record it was made from.
    struct Unlisted {
        Ref<WobbleCourse> course;
        Ref<HoleInfo> hole;
        Ref<HoleInfo> from;
    };
    // The course's file was written: it lists every stunt it holds.
    void CourseWritten(const WobbleCourse* course);
    // Whether the course holds a stunt its file does not list.
    bool HoldsUnlisted(const WobbleCourse* course) const;
    // A binding of this editor's command with the value.
    WidgetAction EditorAction(int32_t id, int32_t value);
    // A message of the kind sent to the object about itself.
    static void Tell(Object* receiver, int32_t id);
    // The hole started again as for editing: no stars restored, paused,
    // told the actors are out, the Tee empty and the character out.
    void RestartForEditing();
    // The controls of the rows and the menu, once.
    void MakeEditingControls();
    // One of the "Animate" and "Deanimate" popups.
    Ref<Popup> MakeSignalPopup(const char* header, int32_t command);
    // The menu titled with the edited record's name.
    void TitleMenu();
    // The node on the edit plane under the finger's newest point, its
    // rotation dropped, and the pick record as if the finger had touched it.
    void PutUnderFinger(Node* node);
    // A popup with the header and the popups' background.
    Ref<Popup> MakePopup(const char* header, int32_t command);

    Ref<Popup> characterPopup;
    Ref<Popup> themePopup;
    Ref<Popup> goalPopup;
    Ref<Popup> animatePopup;
    Ref<Popup> deanimatePopup;
    Ref<TextWidget<Icon>> moveButton;
    Ref<TextWidget<Icon>> rotateButton;
    // The player's found marks of the edited hole's stars.
    FoundStars foundStars;
    // In the order Save As made them.
    Array<Unlisted> unlisted;

public:
    // ---- End of hole editing.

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
    // The undo list's head before the dragged node was placed: its placing
    // and the drag that follows are one step.
    const Undoable* placeMark = nullptr;
    // Where the first finger's latest move went: the touch device takes its
    // new place only after its handlers, and a tile pulled out lands there.
    int32_t fingerAt[2] = {0, 0};
    bool fingerMoved = false;
    // The material the selection is outlined with; none: no outlines.
    Ref<SilouetteShader> highlight;
    // "Map": held, read by nothing.
    String mapName;

    // ---- Hole zones and the play test (PlayAreaManip.cpp, WobbleEdZones.cpp,
    // WobbleEdPlayTest.cpp) ----
    // The current hole's box of the zone (kVolume to kPlayZone); null when
    // the zone is missing or is no Box.
    Box* ZoneBox(int32_t zone) const;
    // The game's bounds of the zone; null without a game.
    ZoneBounds* GameZoneBounds(int32_t zone) const;
    // Each zone's handles on the hole's box of that zone, with the game's
    // bounds of it; a zone that is no Box leaves its handles empty.
    void BindZones();
    // Commands 25 to 27: the zone is removed when the hole has it, else
    // added at half the Volume's size on the Volume's centre. Neither is an
    // undoable edit; a hole without a Volume box gets no zone.
    void ToggleThumbnailZone();
    void ToggleAimZone();
    void TogglePlayZone();
    // The first Start of the hole (a new one when there is none) takes the
    // Tee's place, and the Tee leaves the scene.
    virtual void StoreStartPoint();
    // Command 2: the hole plays as a player would, on a copy read back from
    // memory, the edited world held aside with its history. A play test
    // under way is stopped first. A copy that cannot be made starts nothing.
    virtual void StartPlayTest();
    // The copy is dropped and the edited world comes back, paused with the
    // Tee out, the editor's menu shown. Nothing while no play test runs.
    virtual void StopPlayTest();
    // Stops, then starts again.
    virtual void RestartPlayTest();
    // Command 16 ("Exit Editor"): the hole as last saved is played, and the
    // exit action fired.
    virtual void ReloadHole();

private:
    friend class PlayAreaManip;
    // Adds or removes a zone for the named command.
    void ToggleZone(int32_t zone, const char* command);
    // Makes the held world the game's again, started for editing: paused,
    // the Tee unloaded and out, the character out.
    void ReturnToEditedWorld();

public:
    // ---- end of hole zones and the play test ----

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
    // The hole's own tile whose sprite the pick ray meets nearer than what
    // the cast hit, made the pick.
    void PickFacingSprites();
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
    // The notice of the last command and the box that shows it.
    String notice;
    Ref<NoticeBox> noticeBox;
    // The screen clear pass's colour bit before the editor was shown, and
    // whether one was found to take it from.
    int32_t savedClearFlag = 0;
    bool clearFlagSaved = false;
};
