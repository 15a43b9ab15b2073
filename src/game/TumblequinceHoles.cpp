#include <limits>

#include "animation/Animator.h"
#include "core/Console.h"
#include "game/GameKinds.h"
#include "game/Hole.h"
#include "game/HoleInfo.h"
#include "game/ParticlePresets.h"
#include "game/SoundEffects.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "game/objects/Barrel.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleSolver.h"
#include "game/objects/WobbleTot.h"
#include "persist/Module.h"
#include "persist/Resource.h"
#include "persist/StreamTranslator.h"
#include "physics/PhysicsWorld.h"
#include "runtime/Start.h"
#include "scene/Camera.h"
#include "scene/Message.h"

namespace {

// What the hole flow tells a hole's objects.
constexpr int32_t kHoleStarted = MessageIds::kStart;
constexpr int32_t kActorsOut = 2;
constexpr int32_t kTeeLoaded = 23;

// Height above the hole's origin where the particle presets wait.
constexpr float kPresetHeight = 1.1f;

void Tell(Object* receiver, int32_t id) {
    if (receiver) {
        Message message(id, receiver, receiver);
        receiver->Receive(&message);
    }
}

// A hole file's path is opened directly only where a module keeps its
// files: the part below a loaded module's folder must be a sound name.
bool LiesInModule(const String& path) {
    for (const Ref<Module>& module : Module::Loaded()) {
        const String& base = module ? module->BasePath() : String();
        if (!base.IsEmpty() && path.Length() > base.Length() && path.StartsWith(base) &&
            Resource::CheckName(path.SubString(base.Length(), path.Length()), "Tumblequince::LoadHole")) {
            return true;
        }
    }
    return false;
}

// Reads the stream's object, which becomes the hole and the current world
// when it is a hole; otherwise the game is left with neither.
void TakeHole(Tumblequince& game, StreamTranslator* stream) {
    Ref<Object> read;
    if (stream) {
        ++LoadingDepth;
        read = stream->ReadObject(Property::Empty());
        --LoadingDepth;
    }
    Hole* scene = ObjectCast<Hole>(read.Get());
    if (scene && stream->ErrorLinesRead() > 0) {
        scene->partlyRead = stream->GetPath();
    }
    game.hole = scene;
    CurrentWorld() = scene;
}

// Puts the node under the current world at the world matrix, its other
// matrices following.
void PlaceInWorld(Node* node, const Matrix& placed, int32_t changeKind) {
    node->SetParent(CurrentWorld().Get(), ParentMode::kKeepLocal, nullptr);
    node->world.matrix = placed;
    node->local.m[15] = 0.0f;
    node->world.inverse.m[15] = 0.0f;
    node->TransformChanged(node, changeKind);
}

void CollectGoals(Tumblequince& game) {
    Array<Component*> found;
    game.hole->FindComponents(Goal::StaticClass(), found);
    for (Component* part : found) {
        if (Goal* goal = ObjectCast<Goal>(part)) {
            game.goals.Append(goal);
        }
    }
}

// The zones of the hole, then the camera's limit and zooms for it.
void FrameHole(Tumblequince& game, const Hole& scene) {
    game.volumeZone.Set(scene.Volume.Get());
    game.thumbnailZone.Set(scene.Thumbnail.Get());
    game.aimZone.Set(scene.AimZone.Get());
    game.playZone.Set(scene.PlayZone.Get());
    StuntCam& cam = game.playCamera;
    Camera* current = CurrentCamera().Get();
    if (current) {
        current->SetTarget(game.character.Get(), false);
    }
    cam.volumeLimit = current ? game.volumeZone.FitDistance(*current) : std::numeric_limits<float>::infinity();
    // The distance already taken obeys the new limit before the view snaps.
    cam.SetDistance(cam.currentDistance, true);
    if (current) {
        current->Snap();
    }
    cam.SetDistance(scene.Zoom != 0.0f ? scene.Zoom : game.defaultZoom, false);
    cam.FrameZoom = scene.FrameZoom != 0.0f ? scene.FrameZoom : game.defaultFrameZoom;
}

// What a begun hole shows the player, for a new play and a resumed one.
void OpenForPlayer(Tumblequince& game) {
    game.Interface().ShowHoleStart(game.holeRecord);
    game.controls.blocked = 0;
    if (!game.hole) {
        return;
    }
    HoleInfo* record = game.holeRecord;
    if (record && record->playCount == WobbleData::kNeverPlayed && game.playMode != Tumblequince::kPlayTest) {
        record->playCount = 0;
        game.progressDirty = 1;
    }
    if (game.thumbnailZone.valid) {
        game.playCamera.FrameZone(game.thumbnailZone);
    } else {
        game.playCamera.ZoomOut(false);
    }
}

}  // namespace

HoleInfo* Tumblequince::EmptyHoleRecord() {
    // Kept until exit: the game and the run may point at it at any time.
    static HoleInfo* const empty = [] {
        HoleInfo* record = new HoleInfo();
        record->AddRef();
        return record;
    }();
    return empty;
}

void Tumblequince::Unload() {
    snapshot.Clear(true);
    ClearHole();
    hole = nullptr;
    controls.pending.Clear();
    controls.ClearAim(true);
    SoundEffects::Get().StopSounds();
    Game::Unload();
    // The hole's solver goes with it. Left current, it would adopt the next
    // hole as it is read, and a world never lets go of a node it adopted, so
    // the solver the next hole's file makes could not bind to its hole and
    // nothing would step it.
    PhysicsWorld::ReleaseCurrent();
}

void Tumblequince::LoadHole(HoleInfo* record) {
    Unload();
    holeRecord = record;
    const String map = record ? record->map : String();
    if (map.IsEmpty()) {
        Log() << "**ERR** " << "Tumblequince::LoadHole has no hole file to load: "
              << (!record                 ? String::Wrap("no hole record")
                  : record->name.IsEmpty() ? String::Wrap("a hole record with neither Name nor Map")
                                           : "the hole record " + record->name + " names no Map")
              << EndLine;
        return;
    }
    Resource named(&GameKinds::Holes(), Resource::kRead, map);
    Ref<StreamTranslator> stream = StreamTranslator::Create(named);
    if (!stream && named.IsFound()) {
        // The hole's file is there but refused: the refusal named it.
        return;
    }
    if (!stream) {
        // An archived hole's Map is the path of its file; course files and
        // saves are the player's, so no other path is opened.
        if (map.Find("/") < 0) {
            Log() << "**ERR** " << "Tumblequince::LoadHole finds no hole file " << map << EndLine;
            return;
        }
        if (!LiesInModule(map)) {
            Log() << "**ERR** " << "Tumblequince::LoadHole refusing the path " << map << EndLine;
            return;
        }
        stream = StreamTranslator::CreateNamed(map, ObjectStream::kRead, true);
    }
    TakeHole(*this, stream.Get());
}

void Tumblequince::StartHole(bool restoreTokens) {
    Hole* scene = PlaceHoleActors(restoreTokens, true);
    if (!scene) {
        return;
    }
    // One frame of no time, so that everything takes its starting state.
    SetPaused(false);
    Tick(0);
    FrameHole(*this, *scene);
}

void Tumblequince::StartHoleForEditing() {
    Hole* scene = PlaceHoleActors(false, false);
    if (!scene) {
        return;
    }
    // Every animator takes the present as its start, also those of nodes
    // that keep the start to themselves (barrels, goals, cannons): game time
    // that passed while the hole was set aside (a play test) would otherwise
    // play on them at the next draw.
    Array<Component*> animators;
    scene->FindComponents(Animator::StaticClass(), animators);
    for (Component* animator : animators) {
        Tell(animator, kHoleStarted);
    }
    SetPaused(true);
    FrameHole(*this, *scene);
}

Hole* Tumblequince::PlaceHoleActors(bool restoreTokens, bool rewind) {
    goals.Clear();
    snapshot.Clear(true);
    Hole* scene = ObjectCast<Hole>(hole.Get());
    if (!scene) {
        return nullptr;
    }
    if (restoreTokens && holeRecord) {
        scene->RestoreTokens(*holeRecord);
    }
    SetCharacter(scene->Character);
    WobbleSolver::ProvideFor(scene);
    if (WobbleSolver* solver = ObjectCast<WobbleSolver>(CurrentPhysicsWorld())) {
        solver->CollectPhysics();
    }
    world = hole;

    if (tee) {
        Array<Node*> starts;
        hole->FindAll(Start::StaticClass(), starts);
        PlaceInWorld(tee.Get(), starts.IsEmpty() ? IdentityMatrix : starts[0]->WorldMatrix(), 0);
    }
    for (ParticleSystem* preset : {static_cast<ParticleSystem*>(sparkler.Get()), static_cast<ParticleSystem*>(juicer.Get())}) {
        if (preset) {
            preset->KillAll();
            Matrix placed = preset->world.matrix;
            placed.m[12] = 0.0f;
            placed.m[13] = kPresetHeight;
            placed.m[14] = 0.0f;
            PlaceInWorld(preset, placed, 1);
        }
    }

    CollectGoals(*this);
    if (rewind) {
        for (int32_t i = goals.Count() - 1; i >= 0; --i) {
            goals[i]->Rewind();
        }
        snapshot.Collect(hole.Get());
        snapshot.Capture();
    }

    Tell(hole.Get(), kHoleStarted);
    Tell(character.Get(), kHoleStarted);
    if (tee) {
        tee->Load(character.Get());
    }
    Tell(hole.Get(), kTeeLoaded);
    return scene;
}

void Tumblequince::BeginHole(bool newPlay) {
    if (newPlay) {
        run.shot = 1;
        run.holeTimer = 0;
        run.recorded = false;
        run.holeRecord = holeRecord;
    }
    OpenForPlayer(*this);
}

void Tumblequince::PlayHole(HoleInfo* record, bool newPlay) {
    LoadHole(record);
    StartHoleKeepingTokens();
    BeginHole(newPlay);
}

void Tumblequince::RestartHole(bool resume) {
    FinishHole(0);
    HoleInfo* record = course ? course->holes.At(holeIndex) : nullptr;
    if (!record) {
        Log() << "**ERR** " << "Tumblequince::RestartHole has no current hole" << EndLine;
        return;
    }
    LoadHole(record);
    StartHoleKeepingTokens();
    BeginHole(true);
    if (resume) {
        Interface().SetMode(WobbleUI::kPlaying);
        SetUpCamera(false);
    }
}

int32_t Tumblequince::ResumeSavedGame() {
    if (resume.courseFile.IsEmpty() || resume.map.IsEmpty() || resume.playMode == 0) {
        return 0;
    }
    Ref<WobbleCourse> found;
    for (int32_t i = courses.Count() - 1; i >= 0 && !found; --i) {
        if (courses[i] && courses[i]->fileName.EqualsNoCase(resume.courseFile)) {
            found = courses[i];
        }
    }
    if (!found) {
        return 0;
    }
    int32_t matched = 0;
    for (int32_t i = 0; i < found->holes.Count(); ++i) {
        HoleInfo* record = found->holes.At(i);
        if (!record || !record->map.EqualsNoCase(resume.map)) {
            continue;
        }
        playMode = resume.playMode;
        course = found;
        holeIndex = i;
        LoadHole(record);
        StartHoleKeepingTokens();
        // The run keeps what the saved game held; loading the tee counted a
        // shot that the saved Shot already holds.
        OpenForPlayer(*this);
        --run.shot;
        run.recorded = false;
        UpdateProgress(nullptr);
        matched = 1;
    }
    return matched;
}

void Tumblequince::ClearHole() {
    Tell(hole.Get(), kActorsOut);
    shotState = kLaunched;
    if (tee) {
        tee->Unload();
    }
    for (Node* actor : {static_cast<Node*>(tee.Get()), static_cast<Node*>(character.Get()),
                        static_cast<Node*>(sparkler.Get()), static_cast<Node*>(juicer.Get())}) {
        if (actor) {
            actor->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
        }
    }
}

String Tumblequince::ObjectFileName(const String& path) const {
    if (objectExtension.IsEmpty()) {
        return path;
    }
    const String extension = Resource::Extension(path);
    return path.SubString(0, path.Length() - extension.Length()) + objectExtension;
}

bool Tumblequince::SaveObject(String& path, Object* object) {
    // A file of the same name with another extension would be found before
    // the new one; it goes, but only once the new file is safely written.
    Resource older(&GameKinds::Holes(), Resource::kDelete, String());
    bool replacesOlder = false;
    if (!objectExtension.IsEmpty()) {
        const String newPath = ObjectFileName(path);
        if (!newPath.EqualsNoCase(path)) {
            older.name = path;
            older.Resolve();
            replacesOlder = (older.IsFound() || !older.path.IsEmpty()) && !older.path.EndsWithNoCase(newPath);
            path = newPath;
        }
    }
    Resource target(&GameKinds::Holes(), Resource::kWrite | Resource::kLibraryCopies, path);
    const Ref<StreamTranslator> stream = StreamTranslator::CreateResource(target);
    if (!stream) {
        return false;
    }
    stream->WriteObject(object);
    stream->Close();
    if (stream->WriteFailed()) {
        return false;
    }
    if (replacesOlder && older.module && older.module->IsWritable()) {
        older.Delete();
    }
    return true;
}

void Tumblequince::LoadSnapshot(const String& snapshotName) {
    Unload();
    holeRecord = nullptr;
    Resource named(&GameKinds::Snapshots(), Resource::kRead, snapshotName);
    const Ref<StreamTranslator> stream = StreamTranslator::Create(named);
    TakeHole(*this, stream.Get());
    Hole* scene = ObjectCast<Hole>(hole.Get());
    if (!scene) {
        return;
    }
    character = ObjectCast<WobbleTot>(hole->Find(String::Wrap("Quince"), nullptr));
    goals.Clear();
    CollectGoals(*this);
    Tell(hole.Get(), kTeeLoaded);
    SetPaused(false);
    Tick(0);
    FrameHole(*this, *scene);
    SetUpCamera(false);
    playCamera.ResetFraming();
    playCamera.blendProgress = 0.0f;
}
