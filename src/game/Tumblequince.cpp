/*
 * Ties the parts of the game together: construction, activation, the tick, pausing, impacts,
 * settings and shut-down. StaticClass binds setting names to fields, and HowToSkip goes through it
 * because its text is filled in there. Activate puts the play camera on the engine's camera before
 * handing on to the base class; each Tick then follows the shot, moves the sound listener and ends
 * in the engine's tick. Calls to the interface and the editor go through Interface() and
 * CourseEditor(), so a replacement receives them too. SetControls ends in SetUpCamera, which reads
 * the scheme just stored.
 */
#include "game/Tumblequince.h"

#include "audio/Sound.h"
#include "audio/SoundSystem.h"
#include "core/Random.h"
#include "game/GameCategory.h"
#include "game/GameKinds.h"
#include "game/Hole.h"
#include "game/HoleInfo.h"
#include "game/ParticlePresets.h"
#include "game/SoundEffects.h"
#include "game/WobbleCourse.h"
#include "game/objects/Barrel.h"
#include "game/objects/Facade.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleTot.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "object/PropertyInfo.h"
#include "physics/Contact.h"
#include "runtime/System.h"
#include "scene/Camera.h"
#include "scene/Container.h"
#include "scene/Physics.h"
#include "ui/Menu.h"
#include "ui/Widget.h"

namespace {

// Holds an empty string until StaticClass registers the class and assigns the text, so callers
// reach it through HowToSkip, which forces that registration first.
String& HowToSkipName() {
    static String text;
    return text;
}

// Impacts between other bodies sound only when neither is this light.
constexpr float kLightMass = 0.5f;

// A node without a body counts as heavy enough.
bool HeavyEnough(const Node* node) {
    // The comparison is strict: a body of mass exactly 0.5 counts as light. The null tests come
    // first because a contact's end may have no node, and a node no physics.
    return !node || !node->physics || node->physics->mass.mass > kLightMass;
}

// The play camera's framing kinds by control scheme: before and in flight
// for variant 0, then for variant 1.
constexpr int32_t kSchemeKinds[4][4] = {
    {1, 2, 3, 2},  // Zoomy
    {2, 2, 2, 2},  // Bulletproof
    {0, 0, 3, 0},  // Pro
    {0, 2, 0, 2},  // Angry
};

}  // namespace

Game* Tumblequince::Create() {
    return new Tumblequince();
}

// Members receive this while the game is still being built, so their constructors may keep the
// pointer but must not rely on members declared after them. The engine clock must already exist,
// since its time is read here without a null check.
Tumblequince::Tumblequince()
    : Game("Tumblequince"),
      snapshot(this),
      controls(this),
      ui(this),
      editor(this),
      playCamera(this),
      dampingTime(EngineClock()->Time),
      run(this),
      objectExtension(String::Wrap(".cog")),
      shownInterface(&ui),
      shownEditor(&editor) {
    totals.ClearTotals();
    // Members that live inside the game: counting must never delete them.
    totals.AddRef();
    playCamera.AddRef();
    static_cast<WidgetContainer&>(ui).AddRef();
    editor.AddRef();
}

Tumblequince::~Tumblequince() {
    // Done in the body, while the list of characters and everything else they may refer to is
    // still whole; the members are destroyed only after it.
    RetireCharacters();
    if (Camera* directed = playCamera.GetCamera()) {
        // The counted handle keeps the camera alive until the removal has returned, even if taking
        // the component out drops another reference to it.
        const Ref<Camera> held = directed;
        held->RemoveComponent(&playCamera);
    }
}

Class* Tumblequince::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Tumblequince", sizeof(Tumblequince), Object::StaticClass(), nullptr, nullptr);
    // The properties are added only when this call grants the registration, so later calls to
    // StaticClass just return the finished record.
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        using Self = Tumblequince;
        new PropertyInfo("Courses", T::kObjectList, 0, MemberOffset(&Self::courses), &record,
                         WobbleCourse::StaticClass());
        new PropertyInfo("CurrentCourse", T::kInteger, 0, MemberOffset(&Self::currentCourse), &record);
        PropertyInfo* controlsInfo =
            new PropertyInfo("Controls", T::kEnum, F::kWriteZero, MemberOffset(&Self::controlScheme), &record);
        // The enumerators are not listed in numeric order: "Bulletproof" is 1 and "Zoomy" is 0.
        // Each name carries its value explicitly, so the order of these lines does not set the
        // numbers.
        controlsInfo->AddEnumerator("Bulletproof", kBulletproof);
        controlsInfo->AddEnumerator("Zoomy", kZoomy);
        controlsInfo->AddEnumerator("Pro", kPro);
        controlsInfo->AddEnumerator("Angry", kAngry);
        new PropertyInfo("InvertSpin", T::kBit + 0, F::kWriteZero, MemberOffset(&Self::invertSpin), &record);
        new PropertyInfo("Volume", T::kReal, F::kWriteZero, MemberOffset(&Self::volume), &record);
        new PropertyInfo("Tutorials", T::kArray + T::kString, 0, MemberOffset(&Self::tutorials), &record);
        new PropertyInfo("Build", T::kBit + 0, 0, MemberOffset(&Self::build), &record);
        new PropertyInfo("Cheat", T::kBit + 0, 0, MemberOffset(&Self::cheat), &record);
        new PropertyInfo("MaxPower", T::kReal, F::kTransient, MemberOffset(&Self::maxPower), &record);
        new PropertyInfo("FullExtension", T::kReal, F::kTransient, MemberOffset(&Self::fullExtension), &record);
        new PropertyInfo("Sensitivity", T::kReal, F::kTransient, MemberOffset(&Self::sensitivity), &record);
        record.SetPluralName("Tumblequince");
        record.SetCategory(kGameCategory);
        HowToSkipName() = String::Wrap("HowToSkip");
    }
    return &record;
}

const String& Tumblequince::HowToSkip() {
    // Called for its side effect: the first registration is what fills the name returned below.
    StaticClass();
    return HowToSkipName();
}

Tumblequince* Tumblequince::Active() {
    return ObjectCast<Tumblequince>(CurrentGame());
}

// The pointer is kept raw, so whoever puts a replacement in must pass null before destroying it,
// or the next Interface() call reaches a dead object.
void Tumblequince::ReplaceInterface(WobbleUI* replacement) {
    shownInterface = replacement ? replacement : &ui;
}

void Tumblequince::ReplaceEditor(WobbleEd* replacement) {
    shownEditor = replacement ? replacement : &editor;
}

void Tumblequince::Activate(const String& mapName) {
    // The engine's "Maps" is left out: once any kind is registered the
    // System adds none of its own, so the game never has one.
    for (ResourceKind* kind : {&ResourceKind::Objects, &ResourceKind::Textures, &ResourceKind::Fonts,
                               &ResourceKind::Screenshots, &ResourceKind::Scripts, &ResourceKind::Sounds,
                               &ResourceKind::Shaders, &ResourceKind::Games, &GameKinds::Courses(),
                               &GameKinds::Holes(), &GameKinds::Templates(), &GameKinds::Snapshots()}) {
        ResourceKind::Register(kind);
    }
    // The test keeps a second activation from adding the play camera again to a camera it already
    // directs. Without a camera nothing is attached.
    if (camera && playCamera.GetCamera() != camera.Get()) {
        camera->AddComponent(&playCamera, true);
    }
    ProgressHost::SetCurrent(this);
    Game::Activate(mapName);
}

void Tumblequince::Tick(int32_t elapsed) {
    // Runs before the engine's tick, so the shot is judged on the state the previous tick left.
    if (Interface().Mode() == WobbleUI::kPlaying) {
        FollowShot(elapsed);
    }
    if (SoundSystem* sound = SoundSystem::Current()) {
        const Vector& target = playCamera.currentTarget;
        // The listener sits 5 units above the camera's target, not at the camera, so zooming out
        // does not by itself move it. Both direction vectors are constant, so it never turns with
        // the view.
        sound->SetListener({target.x, target.y + 5.0f, target.z}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    }
    Game::Tick(elapsed);
}

void Tumblequince::SetPaused(bool paused) {
    // An unchanged flag stops here, so repeated calls do not pause or resume the sounds twice.
    if (paused == IsPaused()) {
        return;
    }
    Game::SetPaused(paused);
    if (paused) {
        SoundEffects::Get().PauseSounds();
    } else {
        SoundEffects::Get().ResumeSounds();
    }
}

void Tumblequince::OnResize(Viewport& viewport) {
    Widget::ResizeAll(&viewport);
    Interface().LayoutScreen(&viewport);
    CourseEditor().LayoutToolbar();
}

void Tumblequince::Shutdown() {
    // A name half typed is no course's: the save must name each course as
    // its file does.
    Interface().RecordEditor().Cancel();
    // Leaving the game leaves the editor as Exit Editor does: a stunt Save
    // As made that its course file does not list goes with its hole file,
    // which the next start would list under no course.
    CourseEditor().TakeBackUnlisted();
    // Must follow the two clean-ups above, so that the save sees the course names and lists they
    // leave, and precede the engine's shut-down.
    SaveState();
    KeepForGood(character.Get());
    KeepForGood(tee.Get());
    KeepForGood(hole.Get());
    controls.DetachFromAll(kRequest);
    Facade::ReleaseMaterial();
    Game::Shutdown();
}

void Tumblequince::OnImpact(Contact* contact, float strength, const ContactPoint* point) {
    if (!contact) {
        return;
    }
    const Node* a = contact->GetEnd(0);
    const Node* b = contact->GetEnd(1);
    if (character && (a == character.Get() || b == character.Get())) {
        // The run hears of the impact whatever its strength. The return below keeps a character
        // impact from sounding a second time under the rule for other bodies.
        run.OnImpact(character, contact, strength, point);
        // However soft the other body: the bank leaves out the weakest.
        SoundEffects::Get().PlayImpact(strength, 0.0f);
        return;
    }
    // Strength must exceed 1: at 1.0 two heavy bodies stay silent, at 1.2 they sound, and at 1.2
    // with one of mass 0.3 they are silent again.
    if (strength > 1.0f && HeavyEnough(a) && HeavyEnough(b)) {
        SoundEffects::Get().PlayImpact(strength, 1.0f);
    }
}

String Tumblequince::Webpage() {
    return String::Wrap("https://www.tumblequince.com/");
}

void Tumblequince::CentreLoadedNode(Matrix& local) {
    local.m[12] = 0.0f;
}

void Tumblequince::CourseCommitted() {
    Interface().RefreshCourseList();
}

void Tumblequince::HoleCommitted() {
    Interface().RefreshHoleList();
}

// The exception applies to the listed courses alone: a name among the unmatched saved records
// counts as held even when the excepted course bears it too. Null list entries are skipped.
bool Tumblequince::CourseNameHeld(const String& name, const WobbleCourse* except) const {
    for (const Ref<WobbleCourse>& listed : courses) {
        if (listed && listed.Get() != except && listed->name.Equals(name)) {
            return true;
        }
    }
    return unmatchedCourses.Find(name) != nullptr;
}

void Tumblequince::SetVolume(float newVolume) {
    // Stored even when there is no sound system, so the setting is not lost.
    volume = newVolume;
    if (SoundSystem* sound = SoundSystem::Current()) {
        sound->SetMasterGain(volume);
    }
}

void Tumblequince::SetScreenshotMode(int32_t newMode) {
    if (newMode == screenshotMode) {
        return;
    }
    screenshotMode = newMode;
    if (character) {
        character->Blink(screenshotMode == 0 ? 1 : 0);
    }
    Interface().OptionsMenu().RemoveAll();
}

void Tumblequince::SetBuild(int32_t on) {
    if (on == build) {
        return;
    }
    build = on;
    Interface().MainMenu().RemoveAll();
}

int32_t Tumblequince::ShowDialogOnce(const String& dialogName, int32_t action, int32_t dialogMode) {
    for (const String& shown : tutorials) {
        if (shown.Equals(dialogName)) {
            return 0;
        }
    }
    // Recorded before the dialog opens, so a nested request for the same name finds it already
    // shown. The list is the "Tutorials" property, which carries the names into the saved game.
    tutorials.Append(dialogName);
    Interface().OpenDialog(dialogName, action, dialogMode);
    SoundEffects::PlayPitched(SoundEffects::Get().MenuOpen(), 0.8f, 0.2f);
    return 1;
}

void Tumblequince::SetControls(int32_t scheme) {
    if (scheme == controlScheme) {
        return;
    }
    controlScheme = scheme;
    if (scheme == kPro || scheme == kAngry) {
        controls.scheme = scheme;
        controls.secondFingerSteers = 1;
    } else {
        // "Zoomy" and "Bulletproof" aim like "Pro", with scheme 2; what sets them apart from it is
        // the second finger, which does not steer, and the framing kinds chosen in SetUpCamera.
        controls.scheme = kPro;
        controls.secondFingerSteers = 0;
    }
    SetUpCamera(false);
}

void Tumblequince::SetUpCamera(bool snap) {
    const Hole* scene = ObjectCast<Hole>(hole.Get());
    // A zoom of 0 means unset and falls through to the next source. With 0 in the record, 30 in
    // the hole and 45 as the default, the hole's 30 wins.
    if (holeRecord && holeRecord->zoom != 0.0f) {
        playCamera.holeZoom = holeRecord->zoom;
    } else if (scene && scene->Zoom != 0.0f) {
        playCamera.holeZoom = scene->Zoom;
    } else if (defaultZoom != 0.0f) {
        playCamera.holeZoom = defaultZoom;
    }
    playCamera.SetDistance(playCamera.holeZoom, false);
    playCamera.ResetFraming();
    // A scheme the game does not know (a saved game's) frames as "Zoomy".
    const int32_t* kinds = kSchemeKinds[controlScheme >= kZoomy && controlScheme <= kAngry ? controlScheme : kZoomy];
    const bool demolition = holeRecord && holeRecord->type == HoleType::kDemolition;
    const int32_t moving = StuntCam::kEverythingMoving;
    // A demolition hole replaces just the in-flight kinds, the second and fourth. "Pro", with 0, 2
    // or 3 style kinds per row, keeps its first and third, 0 and 3, while both flights follow
    // everything moving.
    playCamera.SetFramingKinds(kinds[0], demolition ? moving : kinds[1], kinds[2],
                               demolition ? moving : kinds[3], true);
    if (snap) {
        playCamera.Snap();
    }
}
