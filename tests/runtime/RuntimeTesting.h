#pragma once

// The runtime opens its test streams through the translators' registry.
#define RECORDING_STREAM_TRANSLATOR

#include <gtest/gtest.h>

#include "NodeTesting.h"

#include <string>
#include <vector>

#include "../object/RecordingStream.h"
#include "editor/Editor.h"
#include "persist/StreamTranslator.h"
#include "scene/Camera.h"
#include "render/Overlay.h"
#include "render/RenderTarget.h"
#include "runtime/Game.h"
#include "runtime/HeadlessSystem.h"
#include "runtime/Start.h"
#include "scene/Container.h"
#include "scene/Message.h"
#include "ui/InputDevice.h"
#include "ui/Player.h"

// What the test doubles were asked, in order, as "Who:What" texts.
std::vector<std::string>& Events();
void Note(const std::string& event);

// The render target the tests' platform makes for the System's Screen; its
// clears are noted as "Target:Clear <name> <flags> <r> <g> <b> <a>".
class TestRenderTarget : public RenderTarget {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    void Clear(const Colour& colour, int32_t clearFlags) override;
};

// A container whose walks offer its kids, last to first.
class TestWorld : public Container {
public:
    bool AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool put) override {
        return Node::AddKid(kid, mode, transfer, put);
    }
    void RemoveKid(Node* kid) override { Node::RemoveKid(kid); }
    void Accept(Visitor& visitor) override;
    int32_t Receive(Message* message) override {
        received.push_back(message->id);
        return 1;
    }

    std::vector<int32_t> received;
};

class TestCamera : public Camera {
public:
    void Activate() override { Note("Camera:Activate"); }
    void Snap() override { Note("Camera:Snap"); }
    void SetTarget(Node* node, bool all) override {
        targets.push_back(node);
        everyDirector.push_back(all);
    }
    int32_t Receive(Message* message) override {
        received.push_back(message->id);
        subjects.push_back(message->subject);
        return 1;
    }

    std::vector<Node*> targets;
    std::vector<bool> everyDirector;
    std::vector<int32_t> received;
    std::vector<Object*> subjects;
};

class TestGame : public Game {
public:
    explicit TestGame(const char* name_ = "Test") : Game(name_) {}

    void Activate(const String& mapName) override {
        Note(std::string("Game:Activate ") + Text(mapName));
        Game::Activate(mapName);
    }
    void Run(const ProgramArguments& arguments) override {
        Note("Game:Run");
        Game::Run(arguments);
    }
    void Tick(int32_t elapsed) override {
        Note("Game:Tick " + std::to_string(elapsed));
        Game::Tick(elapsed);
    }
    void Unload() override {
        Note("Game:Unload");
        Game::Unload();
    }
    void Shutdown() override {
        Note("Game:Shutdown");
        Game::Shutdown();
    }
    void OnResize(Viewport& viewport) override { resized = &viewport; }

    Viewport* resized = nullptr;
};

class TestEditor : public Editor {
public:
    void Setup() override {}
    void WorldChanged(Object* world, const String& name) override {
        Note("Editor:WorldChanged " + Text(name));
        changedTo = world;
    }
    void WorldUnloaded() override { Note("Editor:WorldUnloaded"); }
    void BeforeSave(const String& name, Object*) override { Note("Editor:BeforeSave " + Text(name)); }
    void AfterSave(const String& name, Object*) override { Note("Editor:AfterSave " + Text(name)); }
    void StartEditing(int32_t key, int32_t value) override {
        Note("Editor:StartEditing " + std::to_string(key) + " " + std::to_string(value));
    }

    Object* changedTo = nullptr;
};

class TestOverlay : public Overlay {
public:
    explicit TestOverlay(int16_t priority_ = 0) : Overlay(priority_) {}
    void Draw(Renderer&) override {}
    void Layout() override { ++layouts; }
    void WorldUnloaded() override { ++unloads; }

    int layouts = 0;
    int unloads = 0;
};

class TestDevice : public InputDevice {
public:
    explicit TestDevice(const char* name_) : name(name_) {}
    void Poll() override { Note(std::string("Device:Poll ") + name); }

    const char* name;
};

// A recording stream that notes the loading depth it is read at and counts
// its closing.
class TestStream : public RecordingStream {
public:
    explicit TestStream(uint32_t streamMode) : RecordingStream(streamMode) {}
    Ref<Object> ReadObject(const Property& handle) override {
        depthWhileRead = LoadingDepth;
        return RecordingStream::ReadObject(handle);
    }
    void Close() override { ++closed; }

    int32_t depthWhileRead = -1;
    int closed = 0;
};

// The streams the tests' opener hands out and what it was asked.
struct OpenedStream {
    std::string kind;
    std::string name;
    uint32_t mode;
    bool nameIsPath;
    Ref<TestStream> stream;
};
std::vector<OpenedStream>& Opened();
// Offers this object as the root of the next stream opened for reading,
// from the given path; with none, the next open fails.
void OfferRoot(Object* root, const char* path);
// Keeps a root to be read every time a stream of that exact name is opened
// for reading, from the given path; names not shelved fall to OfferRoot's
// offer. Emptied after each test.
void ShelveRoot(const char* name, Object* root, const char* path);
Ref<StreamTranslator> TestOpener(const String& kind, const String& name, uint32_t mode, bool nameIsPath);

// A headless System made current for each test; afterwards the process-wide
// state the runtime touches is put back.
class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A game made current (its camera a test camera unless told otherwise).
    TestGame* ActivateGame(const char* name = "Test", bool withCamera = true);
    // A player controlling the node.
    Player* AddPlayer(Game* game, Node* controlled);

    Ref<HeadlessSystem> system;
    std::vector<Ref<Object>> held;
};

// The property of the name, searched from the whole object.
Property Named(Object* object, const char* name);

// A start point at (x, 2, 0) of its parent.
Start* MakeStart(const char* name, Node* parent, float x);

// What data wires to outputs and values: "Fired" records each firing's
// argument and what "Seen" held then; "Seen" and "Where" take values.
class Probe : public Object {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    Ref<Object> seen;
    Vector where = ZeroVector;
    std::vector<intptr_t> arguments;
    std::vector<Object*> seenWhenFired;
};

// Counts the messages it is offered; takes none.
class Counter : public Component {
public:
    int32_t Receive(Message*) override {
        ++seen;
        return 0;
    }
    int seen = 0;
};
