#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector.h"
#include "game/EditTrouble.h"
#include "game/interface/JogControl.h"
#include "game/interface/MeasuredText.h"
#include "game/interface/NoticeBox.h"
#include "game/interface/PulseButton.h"
#include "game/interface/UIShape.h"
#include "game/interface/WobbleDataEditor.h"
#include "game/interface/SecretCodeEditor.h"
#include "render/Font.h"
#include "render/Overlay.h"
#include "render/Texture.h"
#include "ui/OrbitalMenu.h"
#include "ui/RowMenu.h"
#include "ui/SwitchWidget.h"
#include "ui/TextWidget.h"
#include "ui/WidgetContainer.h"

class HoleInfo;
class Icon;
struct Resource;
class Tumblequince;
class Viewport;
class WobbleCourse;
class WobbleData;
class WobbleIcon;

// The cosine of an angle given in turns, from the engine's table.
float TurnCosine(float turns);

// The game's interface: an overlay drawn over the scene, the root of every
// menu and pop-up on screen, and the receiver of their commands. Its mode
// decides what is drawn each frame, which widgets are on screen, whether the
// game is paused and how the play camera frames the hole. It lives inside
// the game object, which holds one extra reference to its widget part for
// good.
//
// Two clocks drive it: the clock's raw running total (input blocking, the
// widgets' own animations) and the frame step (fades, the drop-in, the
// result-line cycle). Both go on while the game is paused: the frame step
// keeps the value of the last frame before the pause.
class WobbleUI : public Overlay, public WidgetContainer, public Receiver {
public:
    // The modes; 3 and 8 are not used.
    static constexpr int32_t kNotStarted = 0;
    static constexpr int32_t kResumeOffer = 1;
    static constexpr int32_t kTitle = 2;
    static constexpr int32_t kDialog = 4;
    static constexpr int32_t kPlaying = 5;
    static constexpr int32_t kPauseMenu = 6;
    static constexpr int32_t kOutOfBounds = 7;
    static constexpr int32_t kTapToContinue = 8;
    static constexpr int32_t kHoleOpening = 9;
    static constexpr int32_t kResults = 10;
    static constexpr int32_t kTargetResults = 11;
    static constexpr int32_t kPlayDialog = 12;

    // The commands of the buttons (a WidgetAction's id; its value P is -1
    // where a command takes none).
    static constexpr int32_t kPlay = 0;              // P the play mode
    static constexpr int32_t kCourseEditor = 1;
    static constexpr int32_t kHelp = 2;              // P the command after the last page
    static constexpr int32_t kOptions = 4;
    static constexpr int32_t kCourseList = 5;
    static constexpr int32_t kCourseListFromHoles = 6;
    static constexpr int32_t kHoleList = 7;          // P the course
    static constexpr int32_t kMenu = 8;
    static constexpr int32_t kPlayHole = 9;          // P the hole
    static constexpr int32_t kRandom = 10;
    static constexpr int32_t kNext = 11;
    static constexpr int32_t kReplay = 12;
    static constexpr int32_t kMainMenu = 14;
    static constexpr int32_t kReset = 15;
    static constexpr int32_t kResume = 17;
    static constexpr int32_t kPause = 18;
    static constexpr int32_t kSkip = 19;
    static constexpr int32_t kScreenshot = 20;
    static constexpr int32_t kEnterMode = 22;        // P the mode
    static constexpr int32_t kSecretCodes = 23;
    static constexpr int32_t kEditCourse = 24;       // P the course, or the list
    static constexpr int32_t kNewCourse = 25;
    static constexpr int32_t kCopyCourse = 26;       // P the course, or the list
    static constexpr int32_t kEditCourseInfo = 27;   // P the course, or the list
    static constexpr int32_t kDeleteCourse = 28;     // P the course, or the list
    static constexpr int32_t kEditStunt = 30;        // P the hole, or the list
    static constexpr int32_t kNewStunt = 31;
    static constexpr int32_t kCopyStunt = 32;        // P the hole, or the list
    static constexpr int32_t kEditStuntInfo = 33;    // P the hole, or the list
    static constexpr int32_t kDeleteStunt = 34;      // P the hole, or the list
    static constexpr int32_t kEndPlayTest = 37;
    static constexpr int32_t kControls = 38;         // P the scheme
    static constexpr int32_t kSound = 40;            // P the volume in percent
    static constexpr int32_t kSpin = 41;             // P 1 inverted

    // The play camera's framing state on the title screen.
    static constexpr int32_t kTitleFraming = 3;
    // Milliseconds of raw time after a pop-up, the pause menu or the results
    // menu opens in which only kResume is obeyed.
    static constexpr int32_t kInputBlock = 500;
    // Milliseconds each result line is shown, and of its fade in and out.
    static constexpr int32_t kLineTime = 4000;
    static constexpr int32_t kLineFade = 500;
    // Milliseconds between two demo holes on the title screen.
    static constexpr int32_t kDemoTime = 10000;

    // No mode yet, empty menus, scale 1 unless the screen's DPI asks for 1.5
    // (at least 190) or 2 (at least 250); the logo is scaled at once, since
    // the splash shows it before Init. This becomes the current interface.
    explicit WobbleUI(Tumblequince* owner);
    WobbleUI(const WobbleUI&) = delete;
    WobbleUI& operator=(const WobbleUI&) = delete;
    ~WobbleUI() override;

    // The interface made last and still alive; null when none is.
    static WobbleUI* Current();
    // The interface's scale for a screen of the DPI: 2 from 250, 1.5 from
    // 190, else 1.
    static float ScaleForDpi(float dpi);

    using WidgetContainer::Draw;
    // One frame: what lies outside the hole's Volume blacked out, then what
    // the mode shows, with its fades.
    void Draw(Renderer& renderer) override;

    // Enters the mode, after unpausing the game, emptying the screen and
    // centring the play camera's view. Answers non-zero only when mode 1
    // resumed a saved play (the mode is then what the resumed hole's
    // opening set); 0 otherwise.
    virtual int32_t SetMode(int32_t newMode);
    // The loading screen: two frames presented, the second with the logo;
    // the "UI" texture loaded once and made the default UI texture.
    virtual void ShowSplash();
    // Fonts and UI scheme once, the atlas images scaled for the screen, the
    // play control's buttons bound; ends on the main menu.
    virtual void Init();
    // Places the menus and the paused-screen icon for the screen.
    virtual void LayoutScreen(Viewport* viewport);
    // Shows "Dialogs#" and the name as a modal pop-up whose button runs
    // the command with the value. A name the library lacks, or whose object
    // is no widget, shows nothing and changes no mode.
    virtual void OpenDialog(const String& name, int32_t command, int32_t value);
    // The dialog alone on screen, centred in the top 96.25 %, its pulsing
    // button under it; the mode 12 from play, else 4; the game paused and
    // input blocked for a moment. Nothing without a dialog.
    void ShowPopup(Widget* dialog, int32_t command, int32_t value);
    // The course menu is rebuilt and the progress recomputed.
    virtual void RefreshCourseList();
    // The hole menu is rebuilt and the progress marked for recomputing.
    virtual void RefreshHoleList();
    // Starts the title camera's flight along the hole's fly-through curve.
    virtual void StartFlyThrough();
    // The hole's tutorial the first time, else (and when the tutorial
    // cannot be shown) its opening pop-up.
    virtual void ShowHoleStart(HoleInfo* record);
    // Carries out the button's command: see RunCommand.
    void HandleAction(const WidgetAction* action) override;
    // While input is blocked only kResume is obeyed (false for any other);
    // else the command runs and counts as handled, an unknown one doing
    // nothing. A command whose value names no course or hole of its list,
    // or that needs a current course when there is none, logs and does
    // nothing.
    bool RunCommand(int32_t command, int32_t value);
    // Moves play to another hole: with wrap from one course's ends into the
    // next or previous course; 0 restarts the hole. In random play a random
    // unlocked hole; in a play test the editor's next hole.
    virtual void StepHole(int32_t step, bool wrap);
    // A user's course: its file, then its maps that no other course names,
    // the current course and a played record it held cleared. A file that
    // stands in for a shipped course of its name gives that course back with
    // the progress played on both, and the saved game is written with it
    // before the file goes. Read-only courses and files outside "User" are
    // refused; so is the whole when a file that goes was read in part and
    // its bytes cannot be kept, when the course file cannot be deleted, or,
    // for a stand-in, when the saved game cannot be written: the course, its
    // file and the list stay as they were. Why it was refused; kNone when the
    // course went, or when it had no file to delete (it stays).
    virtual EditTrouble DeleteCourse(WobbleCourse& course);
    // A user's hole of the current course: the record goes, the course is
    // written again, and only then its map goes (unless another record
    // names it). A failed write puts the record back and deletes nothing;
    // a map that reads in part and whose bytes cannot be kept keeps all.
    // Why it was refused, as DeleteCourse tells it.
    virtual EditTrouble DeleteStunt(HoleInfo& hole);
    // The sentence as a dialog, its button running the command with -1 (the
    // list the refused command was chosen from).
    void ShowNotice(const String& sentence, int32_t command);
    // The box of the last notice shown, or null.
    NoticeBox* Notice() const { return notice.Get(); }

    // Empties the screen and puts the root back at (0, 0), where the drop-in
    // moved it.
    void RemoveAll() override;

    // The title camera's flight, one frame.
    void StepFlyThrough();
    // The logo placed at the point and drawn with the UI texture.
    void DrawLogo(int32_t x, int32_t y);
    // Puts the widget on screen, the screen emptied first when asked, and
    // opens it. Nothing calls it; the screens take the same steps.
    void ShowWidget(Widget* widget, bool clearFirst, bool silent);

    // The main menu, in the title mode: its items for the Build setting and
    // the completion caption; a play in progress is recorded unfinished.
    virtual void ShowMainMenu();
    // The pause menu, its last item the camera in screenshot mode.
    virtual void ShowInGameMenu();
    // The settings, the back icon running the action.
    virtual void ShowOptions(const WidgetAction& back);
    // The lists of courses and of the current course's holes, under the
    // title, their icons running the item command with their index.
    virtual void ShowCourseMenu(const String& title, int32_t itemCommand, int32_t backCommand);
    virtual void ShowHoleMenu(const String& title, int32_t itemCommand, int32_t backCommand);
    // The editor lists with their buttons; the stunt list in the title mode.
    void ShowCourseEditor();
    void ShowStuntEditor();
    // The next help page, or the command after the last one.
    void ShowNextHelpPage(int32_t after);
    // The switches, made on first use with the item of the setting.
    SwitchWidget& BuildSoundSwitch();
    SwitchWidget& BuildControlsSwitch();
    SwitchWidget& BuildSpinSwitch();
    // A captioned icon: the image copied, the caption centred on it.
    TextWidget<Icon>* MakeButton(const String& caption, const Icon& image, Font* font, const WidgetAction& binding);
    // The bottom line of play: shot, distance, power and aim, the hole's
    // name or the out-of-bounds notice.
    virtual void DrawHUD();
    // How far the character has to go, or has gone, with "m".
    String DistanceText() const;
    // The aim's elevation in degrees, from -90 to 90, through the engine's
    // 16-bit angle.
    static float AimElevation(float x, float y);
    // A hole's best score as the opening pop-up shows it.
    static String BestScoreText(const HoleInfo& hole);
    // A result title; no screen shows one.
    static String ResultTitle(float rating, int32_t shots, bool exclaim);

    // The pop-ups of a hole (their texts are prepared by the modes' entry
    // steps).
    void DrawHoleStartPopup();
    void DrawResultsPopup(Icon& banner);
    // One step of the result-line cycle and the drawing of the current line.
    void DrawResultLine(int32_t x, int32_t y, bool leftAligned);
    // One result line: the value in the caption font after the label in the
    // small font, centred on x unless left-aligned; the colour 0xRRGGBBAA.
    void DrawLabelValue(const RefPair<String, String>& line, int32_t x, int32_t y, bool leftAligned, uint32_t rgba);

    int32_t Mode() const { return mode; }
    Menu& MainMenu() { return mainMenu; }
    Menu& OptionsMenu() { return optionsMenu; }
    OrbitalMenu& InGameMenu() { return inGameMenu; }
    OrbitalMenu& ResultsMenu() { return resultsMenu; }
    RowMenu& CourseMenu() { return courseMenu; }
    RowMenu& HoleMenu() { return holeMenu; }
    JogControl& PlayControl() { return playControl; }
    UIShape& Shape() { return shape; }

    // Not counted: the interface lives inside the game.
    Tumblequince* game = nullptr;
    float UIScale = 1.0f;
    Ref<Texture> uiTexture;
    // "Arial20", "Gilligan24", "Gilligan32" and "Score".
    Ref<Font> smallFont;
    Ref<Font> captionFont;
    Ref<Font> largeFont;
    Ref<Font> scoreFont;
    int32_t LogoShown = 0;
    int32_t InputBlockedUntil = 0;
    String shotText;
    String holeLabel;
    String distanceText;
    String holeName;
    int32_t LineIndex = 0;
    int32_t LineTimer = kLineTime;
    float Fade = 0.0f;
    float FlyPosition = 0.0f;
    float FlySpeed = 0.0f;
    int32_t FlyForward = 1;
    int32_t DemoTimer = kDemoTime;

protected:
    // The entry steps of the hole-opening and results pop-ups.
    virtual void EnterHoleOpening();
    virtual void EnterResults();
    virtual void EnterTargetResults();
    // The game's next attempt on the hole, when the out-of-bounds notice
    // ends, and the title's demo hole.
    virtual void RetryHole();
    virtual void PlayDemoHole();

    // Draws the root's widgets, when it has any, through the one renderer.
    void DrawWidgets();
    // Puts the menu alone on screen, opened, and blocks input for a moment.
    void ShowMenu(Menu& menu);

    int32_t mode = kNotStarted;
    OrbitalMenu mainMenu;
    RowMenu courseMenu;
    RowMenu holeMenu;
    OrbitalMenu resultsMenu;
    OrbitalMenu inGameMenu;
    OrbitalMenu optionsMenu;
    JogControl playControl;
    UIShape shape;

    // Made on first use and kept.
    Ref<TextWidget<Icon>> randomButton;
    Ref<TextWidget<Icon>> skipButton;
    Ref<TextWidget<Icon>> courseButtons[4];
    Ref<TextWidget<Icon>> stuntButtons[4];
    Ref<TextWidget<Icon>> menuButton;
    Ref<TextWidget<Icon>> replayButton;
    Ref<TextWidget<Icon>> editButton;
    Ref<PulseButton> nextButton;
    Ref<PulseButton> pagerButton;
    Ref<NoticeBox> notice;
    Ref<SwitchWidget> soundSwitch;
    Ref<SwitchWidget> controlsSwitch;
    Ref<SwitchWidget> spinSwitch;
    // The back icons of the course and hole lists, their command rewritten
    // on every showing.
    Ref<Icon> courseBack;
    Ref<Icon> holeBack;
    // Set by every dialog shown.
    int32_t popupShown = 0;

    // What the distance text shows: metres with one decimal, or whole
    // metres when the hole has neither a distance to beat nor goals.
    struct Distance {
        bool whole = false;
        float metres = 0.0f;
        int32_t wholeMetres = 0;
        // The same text: the same kind and the same number, bit for bit.
        bool Same(const Distance& other) const;
    };
    Distance MeasureDistance() const;
    static String DistanceWords(const Distance& distance);

    // What is drawn every frame, made again only when the number it shows
    // changes and measured again only when it or its font changes: the
    // heads-up display's shot (in shotText), distance, power and aim, and
    // caption line, and the result line's label and value.
    int32_t shownShot = 0;
    Distance shownDistance;
    MeasuredText distanceLine;
    Vector2 shownAim = {0.0f, 0.0f};
    MeasuredText aimLine;
    MeasuredText captionLine;
    const String outOfBounds = String::Wrap("Out of Bounds");
    MeasuredText resultLabel;
    MeasuredText resultValue;

private:
    // The clock's raw running total, which goes on while paused.
    static int32_t RawNow();
    // An action at this interface.
    WidgetAction Bind(int32_t command, int32_t value);
    // A command ignored for its value, logged.
    bool Ignore(int32_t command, int32_t value);
    // Carries out the command, blocked or not; the editor lists' commands
    // apart (true when the command was one of them).
    void Perform(int32_t command, int32_t value);
    bool PerformEditorCommand(int32_t command, int32_t value);
    // The course list of play, "Random" after the courses.
    void ShowPlayCourses();
    // A switch of the captions, each firing the command with its value,
    // showing the item of the value given (else the first).
    Ref<SwitchWidget> MakeSwitch(const char* const captions[], const int32_t values[], int32_t count,
                                 int32_t command, int32_t shownValue);
    // A list's common first steps: the progress current, its editor buttons
    // out, the title, the back icon with the command.
    void PrepareList(RowMenu& menu, Ref<TextWidget<Icon>> (&buttons)[4], Ref<Icon>& back, const String& title,
                     int32_t backCommand);
    // An editor list's four buttons (commands from the first on), then the
    // list shown.
    void AddListButtons(RowMenu& menu, Ref<TextWidget<Icon>> (&buttons)[4], const char* const captions[4],
                        int32_t firstCommand, bool copyable);
    // The editor lists' look on every record icon of the menu.
    void ApplyEditorLooks(RowMenu& menu, int32_t command, bool courses);
    // The hole index moved by the step, with the course wrap; the index
    // and the course changed in the game.
    int32_t MoveHoleIndex(int32_t step, bool wrap);
    // The first course with holes from the list's index on, stepping in the
    // direction (1 or -1) round the list; null when none has any.
    WobbleCourse* CourseWithHoles(int32_t from, int32_t direction) const;
    // Played records that are about to go become the empty record.
    void ForgetPlayedRecord(const HoleInfo* gone);
    // The list of the command, or first the sentence, when there is one, as
    // a notice whose button shows the list.
    void ShowListOrNotice(const String& sentence, int32_t command);
    // What the notices say was not done.
    static constexpr const char* kNotDeleted = "Not deleted";
    static constexpr const char* kNotRenamed = "Not renamed";
    static constexpr const char* kNotCopied = "Not copied";
    static constexpr const char* kNotMade = "Not made";
    // Whether a record of the course list other than the skipped one (or
    // of a course other than the skipped course) names the map.
    bool MapNamedElsewhere(const String& map, const WobbleCourse* skippedCourse, const HoleInfo* skippedHole) const;
    // Whether deleting the course takes the hole's file, the record of its
    // Map resolved: no other course names the Map and its file lies in
    // "User".
    bool HoleFileGoesWith(const WobbleCourse& course, const HoleInfo& hole, Resource& map) const;
    // Keeps the bytes of every hole file that deleting the course takes and
    // that reads only in part; false, logged, when one cannot be kept, and
    // nothing may go then.
    bool KeepHoleFilesReadInPart(const WobbleCourse& course) const;
    // The saved game written with the course behind a stand-in (read, its
    // progress added) in the stand-in's place in the list; the list as it
    // was afterwards. Whether it was written.
    bool SaveInPlaceOf(WobbleCourse& standIn, const Ref<WobbleCourse>& behind);
    // The common steps of the two results modes.
    void PrepareResultButtons();
    // The play camera stops where it is, under manual framing.
    void HoldPlayCamera();
    void DrawTitle(float dt, int32_t ms);

    // The record editor, new and copied courses and stunts, and the
    // secret-code screen. Each leaves the editor alone on screen with the
    // logo hidden; its Enter commits the record and runs the command.
public:
    // A new course at the end of the list, current, "Unnamed Course", named
    // then command 24.
    //
    // Each of the four (new and copied courses and stunts) is taken back
    // whole when the Enter that names it cannot commit it: the record and
    // every file its command made go again, and the list tells "Not made"
    // or "Not copied" and why. Left without Enter, it stays.
    virtual void NewCourse();
    // A deep copy of the course (every map copied to a file of its own),
    // writable, current, " Copy" appended unless its name ends so, with no
    // file until committed; named then command 24. A copy of a course that
    // opens by the level rule has Level 0, as a new course has: it stands
    // in no order of unlocking. A copy that fails adds nothing and tells it
    // in a notice whose button runs command 24 with -1.
    virtual void CopyCourse(WobbleCourse* source);
    // A new hole of the current course, "Unnamed Stunt", whose map is a
    // 30 x 20 play area under "Clouds" saved at once under a unique name
    // made from "UnnamedStunt"; named then command 30. A map that cannot
    // be saved takes the record out again, logs and tells it in a notice
    // whose button runs command 24 with -1.
    virtual void NewStunt();
    // A copy of the hole record at the end of the current course with a copy
    // of its map under a unique name; named then command 30. A map that
    // cannot be copied takes the record out again, logs and tells it in a
    // notice whose button runs command 24 with -1.
    virtual void CopyStunt(HoleInfo* source);
    // The record editor on the record over the emptied screen, firing the
    // action when done.
    virtual void EditRecord(WobbleData* record, const WidgetAction& binding);
    // The same, running the command with -1 when done.
    void EditRecordForCommand(WobbleData* record, int32_t command);
    // The secret-code line at (0.35, 0.3) of the screen in "Arial20",
    // running the command with -1 when done.
    virtual void EnterCode(int32_t command);

    WobbleDataEditor& RecordEditor() { return *recordEditor; }
    SecretCodeEditor& CodeEditor() { return *codeEditor; }

private:
    // What a new or copy command made, from the command until the Enter
    // that names it: a course (hole null), or a hole of the course. What
    // was current before it, and what the sentence says was not done
    // (kNotMade, kNotCopied).
    struct MadeRecord {
        Ref<WobbleCourse> course;
        Ref<HoleInfo> hole;
        Ref<WobbleCourse> formerCourse;
        int32_t formerFocus = 0;
        const char* notDone = nullptr;
    };
    // Remembers what the command made, before the record editor opens on it,
    // with the course's focus before it (for a hole).
    void RememberMade(WobbleCourse* course, HoleInfo* hole, int32_t formerFocus, const char* notDone);
    // The made record whose naming was refused goes again, with every file
    // its command made: the list, the files and the current course as
    // before the command. The sentence the screen shows.
    String TakeBackMade();

    Ref<WobbleDataEditor> recordEditor = new WobbleDataEditor();
    Ref<SecretCodeEditor> codeEditor = new SecretCodeEditor();
    MadeRecord made;
};
