#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/BitField.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector.h"
#include "game/HoleRun.h"
#include "game/HoleSnapshot.h"
#include "game/KeptRecords.h"
#include "game/ProgressHost.h"
#include "game/ResultSheet.h"
#include "game/StuntCam.h"
#include "game/StuntControls.h"
#include "game/WobbleData.h"
#include "game/ZoneBounds.h"
#include "game/editor/WobbleEd.h"
#include "game/interface/WobbleUI.h"
#include "runtime/Game.h"

class Container;
class Goal;
class Hole;
class HoleInfo;
class Juicer;
class Sparkler;
class Tee;
class WobbleCourse;
class WobbleTot;
struct Resource;

// The game: the one object the System makes at start-up, activates, runs and
// ticks every frame until shut-down. Everything a hole is played with is a
// member: the characters and the tee, the current hole and its record, the
// snapshot for retries, the play controls, the interface, the editor, the
// play camera, the run of the current play, the settings and the progress
// totals over every course. Its class record carries the settings that the
// saved game keeps.
class Tumblequince : public Game, public ProgressHost {
public:
    // The control schemes of "Controls".
    static constexpr int32_t kZoomy = 0;
    static constexpr int32_t kBulletproof = 1;
    static constexpr int32_t kPro = 2;
    static constexpr int32_t kAngry = 3;

    // Play modes.
    static constexpr int32_t kNormalPlay = 1;
    static constexpr int32_t kRandomPlay = 2;
    static constexpr int32_t kPlayTest = 3;

    // Shot states.
    static constexpr int32_t kBeforeLaunch = 0;
    static constexpr int32_t kLaunched = 1;
    static constexpr int32_t kHoleFinished = 2;

    // The game's factory.
    static Game* Create();

    // The settings' defaults, nothing loaded, no characters yet.
    Tumblequince();
    Tumblequince(const Tumblequince&) = delete;
    Tumblequince& operator=(const Tumblequince&) = delete;
    // Takes its play camera out of the camera it directs.
    ~Tumblequince() override;

    // "Tumblequince": the settings in the order the saved game writes them.
    // Data cannot make the game.
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // The one-time dialog the retry flow shows.
    static const String& HowToSkip();
    // The current game when it is this game; null otherwise.
    static Tumblequince* Active();

    // Registers the game's kinds of resource (and so never "Maps"), puts the
    // play camera on the game's camera, then activates.
    void Activate(const String& mapName) override;
    // The game's start-up: the loading screen, the module "User", the
    // controls and camera sized for the screen, the characters, the course
    // list and the saved game over it, the volume, the sounds, the particle
    // presets, a random unlocked hole behind the title, the interface; then
    // the System's frame loop until exit. The game always starts on "Zoomy".
    void Run(const ProgramArguments& arguments) override;
    // While playing the shot is followed; the sound listener follows the
    // play camera every tick, paused or not; then the engine's tick.
    void Tick(int32_t elapsed) override;
    // A change of the flag pauses or resumes the bank's listed sounds.
    void SetPaused(bool paused) override;
    // Every widget, then the interface and the editor's toolbar.
    void OnResize(Viewport& viewport) override;
    // Takes the current hole down: its snapshot, its play actors, the hole
    // itself, a waiting tap action, the aim and the bank's sounds, then the
    // engine's unload; the current physics world is let go last.
    void Unload() override;
    // Once the interface has offered to resume (every run that got through
    // start-up), the progress brought up to date and the game written as
    // "Tumblequince" in "Games" of the writable module. A write that fails
    // leaves the previous save as it was.
    void SaveState() override;
    // One element of the saved game: "Courses" merges the saved progress
    // into the course list the scan made (or, while the list is empty,
    // becomes it), "SaveGame" names a play to resume, the rest as any object
    // reads it.
    void Read(const String& elementName, ObjectStream* stream) override;
    // Puts back a name the record editor was typing and no Enter committed,
    // saves, keeps the character, the tee and the hole for good, detaches the
    // controls, then the engine's shut-down.
    void Shutdown() override;
    // The character's impacts sound as its own; other bodies' only when hard
    // and between two heavy enough bodies.
    void OnImpact(Contact* contact, float strength, const ContactPoint* point) override;
    String Webpage() override;
    // Nodes from libraries lose their x offset only.
    void CentreLoadedNode(Matrix& local) override;

    // Recomputes, while progress is dirty, every course's and hole's totals,
    // stars and locks and the game's own totals, in list order; the lines
    // the recomputation has to tell go to the sheet when one is given.
    void UpdateProgress(ResultSheet* sheet);
    // Ends the current play, completed or not: unless nothing was launched
    // yet, it is recorded in the hole record with the stars it found, the
    // progress is recomputed and the result sheet filled. A play that
    // completed the hole or found a star is saved at once, outside a play
    // test.
    void FinishHole(int32_t completed);
    // An empty sheet with the current course's statistics.
    void ResetResults();
    // Forgets every found star; play counts and times stay.
    void ClearStars();
    // Settings and progress back to the start: the settings' defaults stored
    // (not applied), every one-time dialog to show again, "Build", "Cheat",
    // screenshot mode and the trajectory off, the course list scanned
    // afresh, a random unlocked hole behind the title and a new run. Nothing
    // is saved here.
    void ResetProgress();

    // Builds the course list (empty when called) from the course files of
    // every loaded module, sorted, and an "Archive" course of the hole files
    // in the modules' "Archive/Holes" folders unless a course of that name
    // exists; the progress is then marked dirty.
    void ScanArchive();
    // The course that a file of the stand-in's name in a module searched
    // after the one of its file gives (a shipped course the player's file
    // stands in for), read but not listed, with the progress played on the
    // stand-in and the progress the saved game keeps under its own name
    // added to its own (WobbleCourse::TakeProgressOf); path is where it was
    // read. Null when no such file gives a course. Nothing else changes, so
    // a delete that cannot go through drops it and loses nothing.
    Ref<WobbleCourse> ReadCourseBehind(const WobbleCourse& standIn, const Resource& file, String& path);
    // Once the stand-in's file is gone: the course ReadCourseBehind gave
    // goes into the list in its order, logged under the operation.
    void BringBackCourseBehind(const Ref<WobbleCourse>& course, const String& path, const char* operation);
    // Draws a hole from the shuffle bag, so that every hole comes once in a
    // cycle; only unlocked holes unless anyHole. 1 with the course's index
    // in the list and the hole's in the course; 0 when none can be drawn.
    int32_t PickRandomHole(bool anyHole, int32_t* courseIndex, int32_t* holeIndexOut);
    // The drawn hole's record, or the empty hole record.
    HoleInfo* RandomHole(bool anyHole);
    HoleInfo* RandomUnlockedHole() { return RandomHole(false); }
    // Sensitivity and the play camera's zoom limits for a screen of the
    // pixel size and density (dots per inch), between 3 and 8 inches; the
    // default zooms then become the camera's current ones.
    void SizeForScreen(int32_t width, int32_t height, float dpi);

    // The course being played; the interface's refreshes after commits.
    WobbleCourse* CurrentCourse() override { return course.Get(); }
    void CourseCommitted() override;
    void HoleCommitted() override;
    // A listed course's Name, or one the saved game's kept records hold.
    bool CourseNameHeld(const String& name, const WobbleCourse* except) const override;
    // The saved game written now, as at a play's results; false when it
    // could not be written, or before the run got far enough to save.
    bool SaveProgress() override;

    // Stores the volume and hands it to the sound system.
    void SetVolume(float newVolume);
    // On a change: 0 lets the character blink, anything else stops it; the
    // options menu is emptied to be built again.
    void SetScreenshotMode(int32_t newMode);
    // On a change the main menu is emptied to be built again.
    void SetBuild(int32_t on);
    // On a change of scheme the controls follow it ("Pro" and "Angry" steer
    // the camera with a second finger, "Angry" aims only from the
    // character) and the camera is set up again.
    void SetControls(int32_t scheme);
    // The play camera for the current hole: the hole record's zoom, else the
    // hole's, else the default one (else the camera's hole zoom stays), the
    // framing kinds of the control scheme, automatic framing; with snap the
    // view jumps there at once.
    void SetUpCamera(bool snap);
    // The dialog of the name the first time only: 1 when it opened (to the
    // sound of "MenuOpen"), 0 when it had been shown.
    int32_t ShowDialogOnce(const String& dialogName, int32_t action, int32_t dialogMode);

    // One frame of the shot under way: the run's clocks, rest (a goal
    // holding something, or a slow character touching something, and on a
    // demolition hole nothing else moving), the ground damping, the contact
    // countdown, the speed cap and the Volume's sides and bottom. The tick
    // runs it while playing.
    void FollowShot(int32_t ms);
    // Slows a character that has stayed near one point of frictionless,
    // nearly flat ground for more than a second.
    void DampOnGround(float ms);
    // The shot is over: on a "Default" hole without a goal holding anything
    // the next attempt; otherwise the hole is finished and rated.
    void EndShot();
    // The next attempt: the hole back as it was captured, the character in
    // the tee. An attempt not yet taken is not counted again; the fifth one
    // offers "HowToSkip", once.
    void Retry();
    // Moves the node out of the play area and asks the player to tap.
    void SendAway(Node* node);

    // Builds the characters from the loaded "Quince" resources (or one
    // default character), makes the first current and makes the tee.
    void FindCharacters();
    // Makes the character of the name current (the first when the name is
    // empty or matches no other), where the current one stands; its index.
    // -1, changing nothing, while there are no characters.
    int32_t SetCharacter(const String& characterName);

    // The hole record of no hole (an empty Map), made on first use and kept
    // until exit: what the game and the run point at when their record goes.
    static HoleInfo* EmptyHoleRecord();
    // Unloads the current hole and makes the record's the current hole and
    // world. The Map names a "Holes" resource, or else the path of a hole
    // file that lies in a loaded module's folders (an archived hole); any
    // other path is refused. Without a readable hole file, or when its
    // object is no hole, the game is left without hole and world.
    void LoadHole(HoleInfo* record);
    // Puts the loaded hole into its starting state: the tee at the first
    // start point with the character in it, the particle presets emptied,
    // the goals collected and rewound, the snapshot for retries taken, one
    // frame of no time, the zones and the camera's limits set. With
    // restoreTokens the stars the record holds stay found.
    void StartHole(bool restoreTokens);
    void StartHoleKeepingTokens() { StartHole(true); }
    // The start the course editor shows a hole in: the actors placed and
    // the hole told so, but nothing of it run (no goal rewound, no frame,
    // no snapshot) and the game paused, so that the hole stays as its maker
    // placed it and a file written from it holds no speed, turn or play
    // that the start gave it.
    void StartHoleForEditing();
    // Opens the started hole to the player: its tutorial or opening popup,
    // the controls unblocked, the first-play mark (not in a play test) and
    // the camera on the Thumbnail zone, or zoomed out. A new play starts the
    // run afresh on the record.
    void BeginHole(bool newPlay);
    // Load, start keeping the tokens, begin.
    void PlayHole(HoleInfo* record, bool newPlay);
    // The title screen's demo: a random hole (any, or only unlocked ones),
    // started with its stars, flown through, on a new run.
    void PlayDemoHole(bool anyHole);
    // A random unlocked hole behind the title screen.
    void ReturnToTitle();
    // Records the abandoned play and plays the current course's hole at the
    // hole index again as a new one; with resume straight into play.
    void RestartHole(bool resume);
    // Plays the hole the resume record names with the saved run: 1 when a
    // record matched (the last such stays current), 0 when there is nothing
    // to resume or it matches nothing.
    int32_t ResumeSavedGame();
    // Takes the play actors out of the hole: the tee emptied without a
    // launch, then the tee, the character and the particle presets out of
    // the scene.
    void ClearHole();
    // Writes the object as the "Holes" resource at the path, which takes the
    // game's object extension (the path is changed to it). A file of the
    // same name with another extension is deleted only once the new file is
    // written, and only in a writable module. False when nothing was
    // written.
    bool SaveObject(String& path, Object* object);
    // The name SaveObject writes the path under: with the game's object
    // extension in place of its own.
    String ObjectFileName(const String& path) const;
    // Loads a hole from the "Snapshots" resource of the name, as it was
    // saved, with no record.
    void LoadSnapshot(const String& snapshotName);

    // The interface and the editor the game talks to: its own, unless
    // replaced (a tool or a test puts one of its own in; null gives the
    // game's own back). The replacement is not counted.
    WobbleUI& Interface() { return *shownInterface; }
    WobbleEd& CourseEditor() { return *shownEditor; }
    void ReplaceInterface(WobbleUI* replacement);
    void ReplaceEditor(WobbleEd* replacement);

    StuntCam& PlayCamera() { return playCamera; }
    StuntControls& Controls() { return controls; }
    HoleRun& CurrentRun() { return run; }
    WobbleData& Totals() { return totals; }
    WobbleTot* Character() const { return character.Get(); }
    const Array<Ref<WobbleTot>>& Characters() const { return characters; }
    Tee* GetTee() const { return tee.Get(); }

    // The resume record of a saved "SaveGame" element.
    struct ResumeRecord {
        String courseFile;
        String map;
        int32_t playMode = 0;
    };

    // The progress totals over every course: held by value with one extra
    // reference, so no release of a handle to it deletes it.
    WobbleData totals;

    Ref<WobbleTot> character;
    Array<Ref<WobbleTot>> characters;
    Ref<Tee> tee;
    // The current hole's goals; not counted.
    Array<Goal*> goals;
    Ref<Container> hole;
    // Not counted: the course's list holds it.
    HoleInfo* holeRecord = nullptr;
    int32_t holeIndex = 0;
    Ref<WobbleCourse> course;
    HoleSnapshot snapshot;
    ResumeRecord resume;
    StuntControls controls;
    WobbleUI ui;
    WobbleEd editor;
    Ref<Juicer> juicer;
    Ref<Sparkler> sparkler;
    ZoneBounds volumeZone;
    ZoneBounds thumbnailZone;
    ZoneBounds aimZone;
    ZoneBounds playZone;
    StuntCam playCamera;
    float defaultZoom = 0.0f;
    float defaultFrameZoom = 0.0f;
    // Milliseconds the character has rested.
    int32_t restTime = 0;
    Vector dampingPoint = {0.0f, 0.0f, 0.0f};
    // Clock milliseconds when the damping point was taken.
    int32_t dampingTime = 0;
    float fullExtension = 2.7f;
    float maxPower = 2.0f;
    float sensitivity = 1.0f;
    int32_t shotState = kBeforeLaunch;
    HoleRun run;
    int32_t saveNeeded = 0;
    int32_t playMode = kNormalPlay;
    // Milliseconds: 600 while the character touches something, down to 0 in
    // the air.
    int32_t groundContact = 0;
    int32_t progressDirty = 1;
    BitField holeBag;
    int32_t holeBagCount = 0;
    ResultSheet results;

    // The settings.
    Array<String> tutorials;
    int32_t controlScheme = kZoomy;
    float volume = 0.75f;
    int32_t invertSpin = 0;
    int32_t trajectory = 0;
    int32_t build = 0;
    int32_t screenshotMode = 0;
    int32_t courseEditor = 0;
    int32_t cheat = 0;

    // Forced onto the hole files the game saves.
    String objectExtension;
    Array<Ref<WobbleCourse>> courses;
    // Saved course records that hold progress and whose course was not found
    // (its file missing or refused), by Name: written back with every save
    // after the course list, so the progress returns with the file.
    KeptRecords unmatchedCourses;
    int32_t currentCourse = 0;

private:
    // The steps both starts share: the goals and the snapshot emptied, the
    // stars restored when asked, the character chosen, a solver given to a
    // hole without one and its bodies collected, the tee and presets placed,
    // the goals collected (with rewind: rewound, and the snapshot taken),
    // the hole and character told. Null when no hole is loaded.
    Hole* PlaceHoleActors(bool restoreTokens, bool rewind);

    // Retires every character (their own requests would keep them alive)
    // and empties the list.
    void RetireCharacters();
    // The progress brought up to date and the game written with the kept
    // records; true when the file holds it.
    bool WriteSave();

    // Not counted; the game's own members unless replaced.
    WobbleUI* shownInterface;
    WobbleEd* shownEditor;
};
