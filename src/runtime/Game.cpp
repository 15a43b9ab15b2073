/*
 * Keeps the one current game and moves its map, players and camera through their life. Activation
 * takes the flags over from the game before, publishes the world and camera globally, then enables
 * the players. A load runs from a path through LoadUnder to LoadFromStream, which unloads the old
 * world, reads the root object and hands a container to SetWorld and BindPlayers. BindPlayers
 * places the controlled objects, aims the camera and starts the world. The clock sees pausing
 * through a separate flag, so a change of the current game or of its paused bit must be followed
 * by ShowPausedToClock.
 */
#include "runtime/Game.h"

#include "persist/ResourceManager.h"
#include "render/RenderCaches.h"

#include <cstring>

#include "object/Clock.h"
#include "core/Console.h"
#include "editor/Editor.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "persist/Resource.h"
#include "physics/L2dContact.h"
#include "persist/StreamTranslator.h"
#include "persist/ResourceManager.h"
#include "render/RenderCaches.h"
#include "render/Overlay.h"
#include "runtime/SceneServices.h"
#include "runtime/Start.h"
#include "runtime/System.h"
#include "scene/Message.h"
#include "script/ScriptTimer.h"

namespace {

PropertyInfo* playersInfo = nullptr;
PropertyInfo* worldInfo = nullptr;
PropertyInfo* pauseInfo = nullptr;
PropertyInfo* cameraInfo = nullptr;

Game::Factory factory = nullptr;

// The paused bit of the current game, as the engine clock reads it each tick.
bool currentGamePaused = false;

// Never destroyed: a program that exits from inside its loop (its display
// gone, say) leaves the current game to the system, rather than taking it
// down among the statics exit has already destroyed.
Ref<Game>& Current() {
    static Ref<Game>* const game = new Ref<Game>();
    return *game;
}

// The clock watches a plain bool, not the game, so this copies the paused bit afresh. Call it
// after the current game or its flags change; with no current game the bool is false.
void ShowPausedToClock() {
    Clock::WatchPausedFlag(&currentGamePaused);
    currentGamePaused = Current() && Current()->IsPaused();
}

}  // namespace

Game* CurrentGame() {
    return Current();
}

void Game::SetFactory(Factory newFactory) {
    factory = newFactory;
}

Game* Game::CreateGame() {
    return factory ? factory() : nullptr;
}

Game::Game(const char* name_, const char* resourcePath_)
    : camera(CurrentCamera()),
      name(name_ ? String::Copy(name_) : String::Wrap("Bramble")),
      resourcePath(resourcePath_ && *resourcePath_ ? String::Copy(resourcePath_) : String::Wrap("Resources/")) {}

// A game destroyed while still current leaves the slot first, so CurrentGame does not hand out a
// dead object and the clock is not held paused by it.
Game::~Game() {
    if (Current().Get() == this) {
        Current().Detach();
        ShowPausedToClock();
    }
}

Class* Game::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Game", sizeof(Game), Object::StaticClass(), nullptr, nullptr);
    // The properties are made once, on the call that begins registration; later calls just return
    // the record.
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        playersInfo = new PropertyInfo("Players", T::kObjectList, F::kNotify, MemberOffset(&Game::players), &record,
                                       Player::StaticClass());
        worldInfo = new PropertyInfo("World", T::kObject, F::kElsewhere | F::kSetter, MemberOffset(&Game::world),
                                     &record, Container::StaticClass());
        cameraInfo = new PropertyInfo("Camera", T::kObject, F::kReadInto | F::kNotify, MemberOffset(&Game::camera),
                                      &record, Camera::StaticClass());
        // Bit 1 of the flags word is 1 << 1 = 0x2, the value of kPaused, so the two must change
        // together.
        pauseInfo = new PropertyInfo("Pause", T::kBit + 1, F::kTransient | F::kSetter, MemberOffset(&Game::flags),
                                     &record);
    }
    return &record;
}

void Game::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(worldInfo)) {
        Container* container = ObjectCast<Container>(*static_cast<Object* const*>(value));
        // Only the current game's world takes effect at once. Another game just stores it, and
        // Activate makes it CurrentWorld later. An object that is no container counts as null and
        // clears the world.
        if (Current().Get() == this) {
            SetWorld(container, String());
            BindPlayers();
        } else {
            world = container;
        }
    } else if (handle.Is(playersInfo->Element())) {
        if (Current().Get() == this) {
            Init();
        }
    } else if (handle.Is(cameraInfo)) {
        // A camera given to the running game (a module's "init" makes one)
        // becomes the one the scene is seen through, as at activation.
        if (Current().Get() == this) {
            UseCamera();
        }
    } else if (handle.Is(pauseInfo)) {
        int32_t paused = 0;
        // The value arrives as raw bytes, so they are copied out instead of read through a cast
        // pointer. Any non-zero number pauses.
        std::memcpy(&paused, value, sizeof(paused));
        SetPaused(paused != 0);
    } else {
        Object::SetProperty(handle, value);
    }
}

// The world is published before the camera, and Init comes last, so players are enabled with the
// game, its camera and the System's resources already set up. No players are bound here, and the
// world gets no start message.
void Game::Activate(const String& mapName) {
    // Deactivating the game current before may drop the last other holder of
    // this one (when it is this one).
    KeepAlive held(this);
    if (Game* previous = Current()) {
        // Taken before Deactivate clears kActive. A paused active game with flags 0x3 hands on 0x3
        // and is left with 0x2; the paused bit this game had itself is overwritten.
        flags = previous->flags;
        previous->Deactivate();
    }
    Current() = this;
    flags |= kActive;
    RegisterGlobal(this, String::Wrap("Game"));
    ShowPausedToClock();
    CurrentWorld() = world;
    UseCamera();
    if (Editor* editor = CurrentEditor()) {
        editor->WorldChanged(this, mapName);
    }
    // Nodes loaded from libraries are centred the current game's way.
    ResourceManager::SetCentring([](Matrix& local) {
        if (Game* game = CurrentGame()) {
            game->CentreLoadedNode(local);
        }
    });
    // The solver's impacts reach whichever game is current.
    L2dContact::SetImpactHook([](Contact* contact, float speed, const ContactPoint* point) {
        if (Game* game = CurrentGame()) {
            game->OnImpact(contact, speed, point);
        }
    });
    if (System* system = CurrentSystem()) {
        system->InitResources();
    }
    Init();
}

// Without a camera of its own the game leaves the former one in use. A former camera that differs
// gives up the global name first, so that "Camera" stands for one object at a time.
void Game::UseCamera() {
    if (!camera) {
        return;
    }
    if (Camera* former = CurrentCamera(); former && former != camera.Get()) {
        UnregisterGlobal(former, String::Wrap("Camera"));
    }
    camera->Activate();
    RegisterGlobal(camera, String::Wrap("Camera"));
    CurrentCamera() = camera;
    camera->Snap();
}

void Game::Deactivate() {
    if (Current().Get() != this) {
        return;
    }
    // Disabling a player or clearing Current may drop the last reference while this method still
    // runs.
    KeepAlive held(this);
    for (int32_t i = 0; i < players.Count(); ++i) {
        if (Ref<Player> player = players[i]) {
            player->Disable();
        }
    }
    UnregisterGlobal(this, String::Wrap("Game"));
    UnregisterGlobal(this, String::Wrap("Camera"));
    if (CurrentCamera().Get() == camera.Get()) {
        CurrentCamera() = nullptr;
    }
    flags &= ~kActive;
    Current() = nullptr;
    ShowPausedToClock();
}

// Players already enabled are skipped, so Activate, Run and SetProperty can call it again without
// enabling anyone twice.
void Game::Init() {
    // Enabling may change the list: it is read afresh after each player.
    for (int32_t i = 0; i < players.Count(); ++i) {
        Ref<Player> player = players[i];
        if (player && !player->IsEnabled()) {
            Log() << "--DBG-- " << Log().IndentText() << "Init is enabling player "
                  << static_cast<const void*>(player.Get()) << EndLine;
            player->Enable();
        }
    }
}

void Game::Run(const ProgramArguments&) {
    Init();
    if (Editor* editor = CurrentEditor()) {
        if (!CurrentWorld()) {
            editor->StartEditing(0, 0);
        }
    }
    if (System* system = CurrentSystem()) {
        system->MainLoop();
    }
}

void Game::Tick(int32_t elapsed) {
    // The clock is ticked even while paused, since it looks at the watched flag itself.
    EngineClock()->Tick(elapsed);
    if (!IsPaused()) {
        UpdateFrame();
    }
}

// Objects are walked from the back with the bounds tested again, because taking one out of the
// scene may shorten either list. The camera is told while the world member still holds its
// container, so it can react before that container may be destroyed.
void Game::Unload() {
    ScriptTimer::CancelAll();
    ReleaseUpdateContexts();
    Overlay::WorldUnloadedAll();
    ResetPhysicsWorld();
    if (Editor* editor = CurrentEditor()) {
        editor->WorldUnloaded();
    }
    // The players keep their objects; only their place in the scene goes.
    for (int32_t p = players.Count() - 1; p >= 0; --p) {
        if (p >= players.Count() || !players[p]) {
            continue;
        }
        const Array<Ref<Node>>& objects = players[p]->ControlledObjects();
        for (int32_t i = objects.Count() - 1; i >= 0; --i) {
            if (i < objects.Count() && objects[i]) {
                Ref<Node> object = objects[i];
                object->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
            }
        }
    }
    CurrentWorld() = nullptr;
    if (Camera* current = CurrentCamera()) {
        Message forget(MessageIds::kWorldGone, this, current);
        current->Receive(&forget);
    }
    world = nullptr;
}

// Pausing a game that is not current leaves the clock alone, and the bit is lost when that game is
// activated over another.
void Game::SetPaused(bool paused) {
    if (paused) {
        flags |= kPaused;
    } else {
        flags &= ~kPaused;
    }
    ShowPausedToClock();
}

void Game::OnResize(Viewport&) {}

void Game::SaveState() {}

void Game::Shutdown() {
    Deactivate();
    ClearResourceCaches();
}

// A parent that is no container counts as none. The old world goes before reading starts, so a
// failed read returns null with no world loaded.
Ref<Object> Game::LoadFromStream(StreamTranslator* stream, bool bind, Node* parent) {
    if (!stream) {
        return nullptr;
    }
    Ref<Container> into = ObjectCast<Container>(parent);
    if (!into) {
        Unload();
    }
    ++LoadingDepth;
    Ref<Object> object = stream->ReadObject(Property::Empty());
    --LoadingDepth;
    if (!object) {
        return nullptr;
    }
    // Tested before the other kinds: a loaded container that is a node joins the given parent
    // instead of replacing the world.
    if (into && object->IsA(Node::StaticClass())) {
        static_cast<Node*>(object.Get())->SetParent(into, ParentMode::kKeepLocal, nullptr);
        return object;
    }
    if (object->IsA(Game::StaticClass())) {
        // The new game deactivates the current one, which may be this one and may lose its last
        // holder; after this only the loaded object is used.
        static_cast<Game*>(object.Get())->Activate(stream->GetPath());
        return object;
    }
    if (Container* container = ObjectCast<Container>(object)) {
        SetWorld(container, stream->GetPath());
        if (bind) {
            BindPlayers();
        }
    }
    return object;
}

void Game::SetWorld(Container* newWorld, const String& worldName) {
    world = newWorld;
    CurrentWorld() = newWorld;
    if (Editor* editor = CurrentEditor()) {
        editor->WorldChanged(newWorld, worldName);
    }
}

void Game::Save(const String& resourceName, Object* object, bool full) {
    if (!object) {
        Log() << "**ERR** " << "Game::Save has no object to save as " << resourceName << EndLine;
        return;
    }
    ResourceKind* kind = &ResourceKind::Objects;
    if (object->IsA(Container::StaticClass())) {
        kind = &ResourceKind::Maps;
    } else if (object->IsA(Game::StaticClass())) {
        kind = &ResourceKind::Games;
    }
    const uint32_t mode = full ? ObjectStream::kWrite : ObjectStream::kWrite | ObjectStream::kLibraryCopies;
    Resource record(kind, mode, resourceName);
    // Held over the write: a hook may make another editor current.
    const Ref<Editor> editor = CurrentEditor();
    if (editor) {
        editor->BeforeSave(resourceName, object);
    }
    record.Resolve();
    Log() << "++LOG++ " << "Saving " << object->GetName() << " as " << record.path << EndLine;
    Ref<StreamTranslator> stream = StreamTranslator::CreateResource(record);
    if (!stream) {
        return;
    }
    stream->WriteObject(object);
    stream->Close();
    if (editor) {
        editor->AfterSave(resourceName, object);
    }
}

void Game::BindPlayers() {
    // The previous bit is put back at the end, so a nested call does not end the outer one: in the
    // inner call wasBinding is 0x4 and the bit stays set; in the outer it is 0 and the bit is
    // cleared.
    const uint32_t wasBinding = flags & kBinding;
    flags |= kBinding;
    Array<Node*> found;
    if (world) {
        FindAllOfClass(world, Start::StaticClass(), found);
    }
    // Held: what a spawn fires may load another map and drop this one.
    Ref<Start> start;
    if (!found.IsEmpty()) {
        // An entry that is no start point holds one.
        Node* first = found[0];
        start = static_cast<Start*>(first->IsA(Start::StaticClass()) ? first
                                                                      : first->GetComponent(Start::StaticClass()));
    }
    if (!start) {
        Log() << "**ERR** " << "No start points found on map - binding to origin" << EndLine;
    }
    for (int32_t p = 0; p < players.Count(); ++p) {
        if (!players[p]) {
            continue;
        }
        const Array<Ref<Node>>& objects = players[p]->ControlledObjects();
        for (int32_t i = 0; i < objects.Count(); ++i) {
            Ref<Node> object = objects[i];
            if (!object) {
                continue;
            }
            if (start) {
                start->Spawn(object);
            } else {
                Container* room = world ? StartRoomOf(world) : CurrentWorld().Get();
                object->SetParent(room, ParentMode::kKeepLocal, nullptr);
            }
        }
    }
    FocusCamera();
    if (world) {
        // Held, because a receiver may load another map and replace the world during the message.
        Ref<Container> started = world;
        Message message(MessageIds::kStart, started, started);
        started->Receive(&message);
    }
    flags = (flags & ~kBinding) | wasBinding;
}

void Game::FocusCamera() {
    if (!camera) {
        return;
    }
    for (int32_t p = 0; p < players.Count(); ++p) {
        if (!players[p]) {
            continue;
        }
        const Array<Ref<Node>>& objects = players[p]->ControlledObjects();
        for (int32_t i = 0; i < objects.Count(); ++i) {
            if (objects[i]) {
                camera->SetTarget(objects[i], true);
                camera->Snap();
                return;
            }
        }
    }
    // With nothing to follow, the camera is placed by the world once and then left without a
    // target, so it does not go on following the world.
    camera->SetTarget(CurrentWorld(), false);
    camera->Snap();
    camera->SetTarget(nullptr, false);
}

void Game::Load(const String& mapName) {
    if (!mapName.IsEmpty()) {
        LoadUnder(this, mapName, true, nullptr);
    }
}

// The stream is opened before anything is unloaded: a path that cannot be opened returns null with
// the present world still loaded.
Ref<Object> Game::LoadUnder(Game* game, const String& path, bool bind, Node* parent) {
    Log() << "++LOG++ " << "Loading " << path << " under ";
    if (parent) {
        Log() << parent->GetName();
    } else {
        Log() << "NULL";
    }
    Log() << EndLine;
    if (!game) {
        Log() << "**ERR** " << "Game::LoadUnder has no game to load " << path << " into" << EndLine;
        return nullptr;
    }
    Ref<StreamTranslator> stream = StreamTranslator::CreateNamed(path, ObjectStream::kRead, false);
    if (!stream) {
        Log() << "**ERR** " << "Unable to open \"" << path << "\"" << EndLine;
        return nullptr;
    }
    return game->LoadFromStream(stream, bind, parent);
}

void Game::OnControlGained(Node*, Player*) {}

void Game::OnControlLost(Node*, Player*) {}

bool Game::CanPassPortal(Node*, Portal*) {
    return true;
}

void Game::OnImpact(Contact*, float, const ContactPoint*) {}

String Game::Webpage() {
    return String::Wrap("http://www.tumblequince.com/");
}

// Elements 12, 13 and 14 are the translation; the height in 13 is kept, so (3, 2, 5) becomes (0,
// 2, 0).
void Game::CentreLoadedNode(Matrix& local) {
    local.m[12] = 0.0f;
    local.m[14] = 0.0f;
}

Player* Game::FindPlayer(const String& playerName) const {
    if (playerName.IsEmpty()) {
        return nullptr;
    }
    // Searched from the back: with the same name at places 0 and 2, the player at 2 is returned.
    for (int32_t i = players.Count() - 1; i >= 0; --i) {
        if (players[i] && players[i]->GetName().Equals(playerName)) {
            return players[i];
        }
    }
    return nullptr;
}

namespace {

// Receivers added during the walk get nothing, and one listed twice gets two messages.
void Broadcast(Array<Ref<Object>>& receivers, Object* object, int32_t id) {
    // The walk holds what it visits: a receiver may change the list, or drop
    // the last reference to another receiver, while it takes the message.
    const Array<Ref<Object>> snapshot = [&receivers] {
        Array<Ref<Object>> copy;
        for (const Ref<Object>& receiver : receivers) {
            copy.Append(receiver);
        }
        return copy;
    }();
    for (int32_t i = snapshot.Count() - 1; i >= 0; --i) {
        Object* receiver = snapshot[i];
        if (receiver && receivers.Find(snapshot[i]) >= 0) {
            // Counted like any message: a receiver may keep it.
            Ref<Message> message = new Message(id, object, object);
            receiver->Receive(message);
        }
    }
}

}  // namespace

// The textures go first, so a receiver that hears of the unload finds them already released.
void Game::BroadcastUnload(Array<Ref<Object>>& receivers, Object* object) {
    ResourceManager::UnloadTextures();
    Broadcast(receivers, object, MessageIds::kUnloaded);
}

void Game::BroadcastReload(Array<Ref<Object>>& receivers, Object* object) {
    Broadcast(receivers, object, MessageIds::kReloaded);
}
