#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/String.h"
#include "object/Object.h"
#include "scene/Camera.h"
#include "scene/Container.h"
#include "ui/Player.h"

class Contact;
struct ContactPoint;
class Node;
class StreamTranslator;
class Portal;
class Viewport;
struct ProgramArguments;

// The engine's base of a game: it owns the loaded world, the players and the
// camera, runs the per-frame tick, pauses, loads and saves maps and objects,
// and places the players' objects into a freshly loaded map. One game is
// current at a time; the System makes it through the game's factory at
// start-up and shuts it down at exit. The game derives from it and calls the
// base operations as it goes; the hooks that do nothing are its extension
// points.
//
// It is never made from data: its class has no factory.
class Game : public Object {
public:
    // Bits of the flags word.
    static constexpr uint32_t kActive = 0x1;
    static constexpr uint32_t kPaused = 0x2;
    // Set only while BindPlayers runs.
    static constexpr uint32_t kBinding = 0x4;

    // Makes the game object of the program; null when none can be made.
    using Factory = Game* (*)();
    static void SetFactory(Factory factory);
    static Game* CreateGame();

    // A null name gives "Bramble" (an empty one stays empty); a null or empty
    // resource path gives "Resources/". The camera starts as the current one.
    explicit Game(const char* name = nullptr, const char* resourcePath = nullptr);
    Game(const Game&) = delete;
    ~Game() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    String GetName() const override { return name; }
    // "World", an element of "Players", "Camera" and "Pause" act (see the .cpp).
    void SetProperty(const Property& handle, const void* value) override;

    // Becomes the current game, taking over the flags (and so the paused
    // state) of the game current before it.
    virtual void Activate(const String& mapName);
    // Enables the players, starts the editor when nothing is loaded, and runs
    // the System's frame loop until the application exits.
    virtual void Run(const ProgramArguments& arguments);
    // Advances the engine clock, then, unless paused, one frame update.
    virtual void Tick(int32_t elapsed);
    // Drops the loaded world; the players keep their objects, out of it.
    virtual void Unload();
    virtual void SetPaused(bool paused);
    virtual void OnResize(Viewport& viewport);
    virtual void SaveState();
    // Stops being the current game; nothing when it is not.
    virtual void Deactivate();
    // Deactivates and lets the loaded resources go.
    virtual void Shutdown();
    // Reads the stream's root object with the loading depth raised, and
    // places it: a node under a container parent, a game activated, a
    // container made the world (binding the players when asked). Without a
    // container parent the world is unloaded first.
    virtual Ref<Object> LoadFromStream(StreamTranslator* stream, bool bind, Node* parent);
    virtual void SetWorld(Container* newWorld, const String& worldName);
    // Writes the object as the named resource: a container as a map, a game
    // as a game, anything else as an object; without full, objects made from
    // library items are written as copies of them.
    virtual void Save(const String& resourceName, Object* object, bool full);
    // Places every player's objects at the first start point of the world,
    // or without one straight into the world; then aims the camera and
    // starts the world.
    virtual void BindPlayers();
    // Aims the camera at the first controlled object, or at the world.
    virtual void FocusCamera();
    // Loads a map, binding the players.
    virtual void Load(const String& mapName);
    virtual void OnControlGained(Node* node, Player* player);
    virtual void OnControlLost(Node* node, Player* player);
    // False keeps the node where it is.
    virtual bool CanPassPortal(Node* node, Portal* portal);
    // A contact whose point approached faster than the solver's impact speed;
    // nothing here.
    virtual void OnImpact(Contact* contact, float strength, const ContactPoint* point);
    virtual String Webpage();
    // Clears the x and z of the translation.
    virtual void CentreLoadedNode(Matrix& local);

    // Enables every player not enabled yet.
    void Init();
    // Makes the game's camera, when it has one, the current one (registered
    // as "Camera" in place of the camera current before).
    void UseCamera();
    // The load of Load for an explicit game, binding and parent.
    static Ref<Object> LoadUnder(Game* game, const String& path, bool bind, Node* parent);

    // Messages 22 and 21 to every receiver of a list, the last first, with the
    // object as subject and destination; the first also lets every cached
    // texture go. A receiver removed from the list during the broadcast, and
    // not reached yet, is passed over.
    static void BroadcastUnload(Array<Ref<Object>>& receivers, Object* object);
    static void BroadcastReload(Array<Ref<Object>>& receivers, Object* object);
    // The last player of the name; null for an empty name.
    Player* FindPlayer(const String& playerName) const;
    void AddPlayer(Player* player) { players.Append(Ref<Player>(player)); }
    const Array<Ref<Player>>& Players() const { return players; }

    bool IsPaused() const { return (flags & kPaused) != 0; }
    bool IsActive() const { return (flags & kActive) != 0; }

    Ref<Container> world;
    Array<Ref<Player>> players;
    uint32_t flags = 0;
    Ref<Camera> camera;
    String name;
    String resourcePath;
};

// The current game; null when none is active.
Game* CurrentGame();
