// The library's commands as scripts call them: making, copying, asking,
// listing, connecting, keying and messaging objects; waiting and running
// other scripts; the maths; and the commands that reach the layers above
// through the host.
#include "CommandTesting.h"
#include "ScratchFolder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/CosineTable.h"
#include "object/ClassOrder.h"
#include "object/Connection.h"
#include "object/Property.h"
#include "persist/ResourceManager.h"
#include "persist/ResourceServices.h"
#include "scene/Camera.h"
#include "scene/Container.h"
#include "scene/DelayedMessage.h"
#include "scene/Light.h"
#include "scene/ListContainer.h"
#include "scene/Node.h"
#include "scene/Shape.h"
#include "script/FlowCommands.h"
#include "script/ObjectCommands.h"
#include "script/ScriptHost.h"
#include "script/ScriptKeys.h"
#include "script/PropertyAnimatorKeys.h"
#include "animation/PropertyAnimation.h"
#include "animation/PropertyAnimator.h"
#include "animation/PropertyCurve.h"
#include "ui/FrameRate.h"
#include "StringTesting.h"

namespace {

// A host that records what the commands asked of it.
class FakeHost : public ScriptHost {
public:
    void Reset() override { asked.push_back("Reset"); }
    void RequestExit() override { asked.push_back("Exit"); }
    int32_t DisplayModeCount() override { return 3; }
    // An index outside 0 to 2 answers false and leaves width, height and name as they were.
    bool DisplayModeAt(int32_t index, int32_t& width, int32_t& height, String& name) override {
        // Modes 1 and 2 share a width, and modes 0 and 2 a height, so a search by one side alone
        // has to settle for the first match while a search by both sides must look further.
        static const int32_t sizes[3][2] = {{800, 600}, {1024, 768}, {1024, 600}};
        if (index < 0 || index >= 3) {
            return false;
        }
        width = sizes[index][0];
        height = sizes[index][1];
        name = String::Copy((std::to_string(width) + "x" + std::to_string(height)).c_str());
        return true;
    }
    int32_t CurrentDisplayMode() override { return current; }
    void SetDisplayMode(int32_t index) override { asked.push_back("Mode " + std::to_string(index)); }
    // The largest unsigned count. Timer divides it by 1000, and the expected 4294967 comes out
    // only if the value stays unsigned; read as signed it would be -1 and give 0.
    uint32_t Microseconds() override { return 0xFFFFFFFFu; }
    void Edit(Object*) override { asked.push_back("Edit"); }

    std::vector<std::string> asked;
    // The index that DisplayModes marks as active. SetDisplayMode records its request without
    // changing this, so mode 1 stays the active one through a whole test.
    int32_t current = 1;
};

// An object that notes the messages it receives.
class Listener : public Object {
public:
    // The arguments can be read only from an UberMessage; a message of another kind is noted with
    // -1 for both. A ping with id 30 and arguments 4 and 5 is noted as "30 4 5".
    int32_t Receive(Message* message) override {
        const UberMessage* uber = dynamic_cast<const UberMessage*>(message);
        heard.push_back(std::to_string(message->id) + " " + std::to_string(uber ? uber->args[0] : -1) + " " +
                        std::to_string(uber ? uber->args[1] : -1));
        return 1;
    }
    std::vector<std::string> heard;
};

// Animators are nodes' parts of their own class here; keys are noted.
class FakeAnimator : public Component {};

// Writes each request down as text instead of making real keys, so a test can compare what Key
// chose as channel and time. The prefix "all" marks a request for the whole object, a property's
// name marks a request for that property.
class FakeKeys : public ScriptKeys {
public:
    bool IsAnimator(const Object* object) const override { return dynamic_cast<const FakeAnimator*>(object); }
    Ref<Object> NewAnimator() const override { return new FakeAnimator(); }
    void KeyAnimation(Object*, Signal id, float time) const override {
        keys.push_back("all " + Text(id.Name()) + " " + std::to_string(static_cast<int>(time)));
    }
    void KeyProperty(Object*, Signal id, const Property& p, float time) const override {
        keys.push_back(Text(p.info->name) + " " + Text(id.Name()) + " " + std::to_string(static_cast<int>(time)));
    }
    // A String with no characters may give a null pointer, which std::string must not be built
    // from, so an empty literal takes its place.
    static std::string Text(const String& s) { return std::string(s.Text() ? s.Text() : "", s.Length()); }
    // Mutable because the ScriptKeys methods that add to it are const.
    mutable std::vector<std::string> keys;
};

// A light that can be made and shared as a library item.
class TestLamp : public Light {
public:
    // The record is a static local, so it is built on the first call, after its parent's record,
    // which is evaluated as an argument. Both functions handed over return a fresh lamp; the
    // second ignores the object it is given, which is enough here because a TestLamp adds no
    // fields of its own.
    static Class* StaticClass() {
        ClassOrder::Ensure();
        static Class record("ScriptTestLamp", sizeof(TestLamp), Light::StaticClass(),
                            []() -> Object* { return new TestLamp(); },
                            [](const Object*) -> Object* { return new TestLamp(); });
        record.BeginRegistration();
        return &record;
    }
    Class* GetClass() const override { return StaticClass(); }
};

// An object holding another by a reference property.
class Holder : public Object {
public:
    static Class* StaticClass() {
        ClassOrder::Ensure();
        // Neither of the two making functions is given, so a Holder has to be made in C++ with
        // new, as the Unshare test does.
        static Class record("ScriptTestHolder", sizeof(Holder), Object::StaticClass(), nullptr, nullptr);
        // StaticClass is called again and again, also through GetClass, so the property is added
        // only in the branch that BeginRegistration opens. Without the guard each call would make
        // another "Held".
        if (record.BeginRegistration()) {
            new PropertyInfo("Held", PropertyType::kObject, 0, MemberOffset(&Holder::held), &record,
                             Object::StaticClass());
        }
        return &record;
    }
    Class* GetClass() const override { return StaticClass(); }
    Ref<Object> held;
};

// Grab( Orientation q) and GrabVector( Position v): keep the words given.
float grabbed[4] = {};
// The last word of an argument lies on top of the stack, so the words are popped from the highest
// index down. For a quaternion w comes off first into grabbed[3] and x last into grabbed[0].
int32_t Grab(VirtualMachine* m) {
    for (int32_t i = 3; i >= 0; --i) {
        grabbed[i] = m->PopReal();
    }
    return 0;
}
// Takes three words, as its signature has a Position. A fourth word left in grabbed by an earlier
// Grab stays there, so callers should look at the first three.
int32_t GrabVector(VirtualMachine* m) {
    for (int32_t i = 2; i >= 0; --i) {
        grabbed[i] = m->PopReal();
    }
    return 0;
}

// Serves the "Scripts" the test writes from a folder of its own.
class ScriptFiles : public ResourceServices {
public:
    ScriptFiles() : folder(ScratchFolder() + "scripts/") {
        std::filesystem::create_directories(folder);
        ResourceServices::SetCurrent(this);
    }
    ~ScriptFiles() override { std::filesystem::remove_all(folder); }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a script can ask for it. Binary mode keeps the line breaks as given.
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(folder + name, std::ios::binary) << text;
    }
    void SetModuleFolders(Module*) override {}
    void ResetModule(Module*) override {}
    // The path is filled in even when the file is not there. On an error file_size returns the
    // largest value of its type, so the error is checked before the cast; a missing file and an
    // empty one both end with size 0 and answer false.
    bool ResolveResource(Resource& record, int32_t) override {
        const std::string path = folder + Text(record.name);
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        record.path = String::Copy(path.c_str());
        record.size = error ? 0 : static_cast<int32_t>(size);
        return record.size > 0;
    }
    void ListResources(Resource&, Array<Resource>&, bool) override {}
    bool CopyResource(Resource&, Resource&) override { return false; }
    bool RenameResource(Resource&, const String&) override { return false; }
    bool DeleteResource(Resource&, int32_t) override { return false; }

private:
    // Ends with a slash, so file names are simply appended to it.
    std::string folder;
};

// Gives each test a fresh world and the full set of commands. Text run through Start may stay
// suspended in a Sleep or Execute; Advance then moves game time on and returns what was logged
// meanwhile. The machines are kept in running so that TearDown can end them.
class Library : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        // The order of these Register calls is what the first test compares, so moving one means
        // changing the expected list there too.
        RegisterObjectCommands();
        RegisterFlowCommands(true);
        RegisterMathsCommands();
        RegisterMotionCommands();
        RegisterDisplayCommands(true);
        RegisterLoggingCommands();
        InitCosineTable();
        world = new ListContainer();
        world->SetName(String::Wrap("World"));
        CurrentWorld() = world.Get();
    }
    void TearDown() override {
        // Scripts may still be asleep when a test ends. They are finished first, then their
        // pending messages are cancelled, and the world they may refer to goes after both.
        for (Ref<VirtualMachine>& machine : running) {
            machine->Finish();
        }
        running.clear();
        FlushAll();
        CurrentWorld() = nullptr;
        world = nullptr;
        ResourceManager::Clear();
        // Tests install hosts and keys that are local variables. The pointers are cleared here so
        // that the next test does not reach an object that is gone.
        ScriptHost::Install(nullptr);
        ScriptKeys::Install(nullptr);
        Commands::TearDown();
    }

    // Starts the text and keeps its machine; the log lines of its first
    // slice are returned.
    std::vector<std::string> Start(const char* text) {
        LogCapture log;
        // There is no caller to be told when the script ends, and the first slice runs inside this
        // call, which is why the log is captured before it.
        Ref<VirtualMachine> machine = VirtualMachine::RunText(text, 0, nullptr, 0);
        // Text that cannot be run gives no machine; its errors are still in the lines returned.
        if (machine) {
            running.push_back(machine);
        }
        return log.Lines();
    }
    // The lines of the delayed messages due within the step.
    static std::vector<std::string> Advance(int32_t step) {
        LogCapture log;
        DeliverMessages(step);
        return log.Lines();
    }
    static void FlushAll() {
        // The loop takes the head of the queue afresh each time, since cancelling an entry takes
        // it out and a kept pointer to it would be stale.
        while (DelayedMessage* entry = FirstDelayedMessage()) {
            CancelMessage(entry);
        }
    }

    Ref<ListContainer> world;
    std::vector<Ref<VirtualMachine>> running;
};

using Lines = std::vector<std::string>;

TEST_F(Library, RegistersTheCommandsInTheTableOrder) {
    std::vector<std::string> names;
    // The walk stops at the entry held in kept, so that commands from before this fixture's
    // registrations are left out.
    for (const ScriptNativeFn* fn = ScriptNativeFn::Commands(); fn != kept; fn = fn->Next) {
        // The list runs from the newest command to the oldest, so each name is inserted at the
        // front to restore the order of registration. The name is cut at the bracket: "Random( int
        // Max)" becomes "Random", which is why the two forms of Random show up as the same word
        // twice.
        names.insert(names.begin(), std::string(fn->Name, std::strcspn(fn->Name, "(")));
    }
    EXPECT_EQ(names, (Lines{"New", "Copy", "IsA", "Unshare", "FindComponent", "ls", "ll", "lp", "lc", "Dump",
                            "Connect", "Disconnect", "Key", "Msg", "Library", "Select", "Edit", "Sleep", "Step", "Run",
                            "Execute", "Reset", "Load", "Save", "Exit", "Euler", "Normalise", "Magnitude", "Random",
                            "Random", "Move", "Play", "Res", "DisplayModes", "DisplayMode", "FPS", "Timer", "Print",
                            "Help"}));
}

TEST_F(Library, NewMakesNamedUniqueNodesAroundShapesAndBareShapesWithoutAName) {
    // Both calls ask for "Crate". The first gets the name and the position {1, 2, 3}; the second
    // has to be given another name, because names among the world's children are kept apart.
    Run("New(\"Box\", \"Crate\", {1, 2, 3})\nNew(\"Box\", \"Crate\")");
    const Array<Ref<Node>> kids = world->GetKids();
    ASSERT_EQ(kids.Count(), 2);
    EXPECT_EQ(Text(kids[0]->OwnName()), "Crate");
    EXPECT_NE(Text(kids[1]->OwnName()), "Crate");
    EXPECT_EQ(kids[0]->GetClass(), Node::StaticClass());
    EXPECT_TRUE(kids[0]->GetComponent(Shape::StaticClass()));
    EXPECT_EQ(kids[0]->WorldPosition().x, 1.0f);
    EXPECT_EQ(kids[0]->WorldPosition().z, 3.0f);

    // Without a name the script gets the shape itself, with no node around it, so the world still
    // has two children. The value of a call that stands alone as a statement is logged, hence the
    // "1".
    EXPECT_EQ(Run("Object s = New(\"Box\")\nIsA(s, \"Shape\")"), (Lines{"1"}));
    EXPECT_EQ(world->GetKids().Count(), 2);
}

TEST_F(Library, NewOfAContainerWithoutAWorldMakesItTheWorld) {
    // The fixture's own reference keeps the old container alive, and TearDown lets it go as usual.
    CurrentWorld() = nullptr;
    Run("New(\"Container\", \"Top\")");
    ASSERT_TRUE(CurrentWorld());
    EXPECT_EQ(Text(CurrentWorld()->OwnName()), "Top");
    EXPECT_EQ(CurrentWorld()->GetParent(), nullptr);
}

TEST_F(Library, NewNodesGoUnderTheCamerasRoom) {
    Ref<ListContainer> room = new ListContainer();
    room->SetParent(world, ParentMode::kKeepLocal, nullptr);
    Ref<Camera> camera = new Camera();
    camera->SetRoom(room);
    CurrentCamera() = camera;
    Run("New(\"Node\", \"Lamp\")");
    // Reset before the check, because the camera is a local of this test and should not stay
    // current for the ones after it.
    CurrentCamera() = nullptr;
    EXPECT_EQ(room->GetKids().Count(), 1);
}

TEST_F(Library, LibraryAddMakesANameThatNewFindsAndLightsJoinTheirRoom) {
    Ref<ListContainer> room = new ListContainer();
    room->SetName(String::Wrap("Hall"));
    room->SetParent(world, ParentMode::kKeepLocal, nullptr);
    Ref<Node> shelf = new Node();
    shelf->SetName(String::Wrap("Shelf"));
    shelf->SetParent(room, ParentMode::kKeepLocal, nullptr);
    Ref<Node> lamp = new Node();
    lamp->SetName(String::Wrap("Lamp"));
    lamp->SetParent(shelf, ParentMode::kKeepLocal, nullptr);
    Ref<Light> light = new TestLamp();
    // A path stops at a node that is no container: the lamp and the light
    // are reached through global names.
    RegisterGlobal(light, String::Wrap("TestLight"));
    RegisterGlobal(lamp, String::Wrap("TestLampNode"));
    // The first New passes NULL as the name and the lamp node as the parent. The light is not hung
    // under that node: it joins the lights of the nearest room above, going from Lamp past Shelf
    // to Hall.
    const Lines made = Run("Library(Add, \"Glow\", \"TestLight\")\nNew(\"Glow\", NULL, {0,0,0}, \"TestLampNode\")\n"
        "Library(Remove, \"Glow\")\nNew(\"Glow\")");
    UnregisterGlobal(light, String());
    UnregisterGlobal(lamp, String());
    // The second New, with no parent, lit the world.
    ASSERT_EQ(room->Lights().lights.Count(), 1) << ::testing::PrintToString(made);
    ASSERT_EQ(world->Lights().lights.Count(), 1);
    // Held by a reference so that the light outlives its removal from the room's list.
    Ref<Light> lit = room->Lights().lights[0];
    EXPECT_TRUE(lit->IsA(TestLamp::StaticClass()));
    room->Lights().Remove(lit);
    world->Lights().Remove(world->Lights().lights[0]);
}

TEST_F(Library, CopyNamesOnlyWhenGivenAName) {
    Ref<Node> crate = new Node();
    crate->SetName(String::Wrap("Crate"));
    crate->SetParent(world, ParentMode::kKeepLocal, nullptr);
    // The name "Crate" turns into the object when it is assigned to an Object variable. The first
    // Copy is given no name and so the copy has none, rather than taking over its source's; the
    // second asks for a name already in use and gets a variation of it.
    Run("Object c = \"Crate\"\nCopy(c)\nCopy(c, \"Crate\", {5, 0, 0})");
    const Array<Ref<Node>> kids = world->GetKids();
    ASSERT_EQ(kids.Count(), 3);
    EXPECT_EQ(Text(kids[1]->OwnName()), "");
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // name begins with "Crate".
    EXPECT_EQ(Text(kids[2]->OwnName()).rfind("Crate", 0), 0u);
    EXPECT_NE(Text(kids[2]->OwnName()), "Crate");
    EXPECT_EQ(kids[2]->WorldPosition().x, 5.0f);
}

TEST_F(Library, IsAFollowsAncestorsInAnyCase) {
    Ref<Node> crate = new Node();
    crate->SetName(String::Wrap("Crate"));
    crate->SetParent(world, ParentMode::kKeepLocal, nullptr);
    // The four questions cover a name in the wrong case, an ancestor of Node, a class that is not
    // an ancestor, and an Object variable that holds nothing, which answers 0 instead of failing.
    EXPECT_EQ(Run("IsA(\"Crate\", \"nODE\")\nIsA(\"Crate\", \"Compound\")\nIsA(\"Crate\", \"Shape\")\n"
                  "Object o\nIsA(o, \"Node\")"),
              (Lines{"1", "1", "0", "0"}));
}

TEST_F(Library, ListsNodesClassesPropertiesAndConnections) {
    Ref<ListContainer> room = new ListContainer();
    room->SetName(String::Wrap("Hall"));
    room->SetParent(world, ParentMode::kKeepLocal, nullptr);
    Ref<Node> crate = new Node();
    crate->SetName(String::Wrap("Crate"));
    crate->SetParent(room, ParentMode::kKeepLocal, nullptr);
    // With no path the listing starts with the world itself, with "/" it starts below it, and a
    // path that leads nowhere still logs one line, an empty one.
    EXPECT_EQ(Run("ls()\nls(\"/\")\nls(\"Gone/x\")"), (Lines{"{ World, Hall, Crate, }", "{ Hall, Crate, }", ""}));
    const Lines all = Run("ll()");
    const Lines unknown = Run("ll(\"NoSuchClass\")");
    // A class name that is not known is treated as if none had been given, so the whole list comes
    // back.
    EXPECT_EQ(all, unknown);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_NE(all[0].find("Container"), std::string::npos);
    // The first argument limits the list to classes derived from Shape and the second is a pattern
    // for their names.
    EXPECT_EQ(Run("ll(\"Shape\", \"Bo*\")"), (Lines{"{ Box, }"}));

    Ref<Node> a = new Node();
    Ref<Node> b = new Node();
    a->SetName(String::Wrap("A"));
    b->SetName(String::Wrap("B"));
    a->SetParent(world, ParentMode::kKeepLocal, nullptr);
    b->SetParent(world, ParentMode::kKeepLocal, nullptr);
    // Builds the chain A to Crate to B, so that Crate.Name is the source of one connection and the
    // target of the other.
    Run("Connect(A.Name, Crate.Name)\nConnect(Crate.Name, B.Name)");
    // Connections going out are listed before those coming in, whatever order they were made in.
    EXPECT_EQ(Run("lc(Crate.Name)"), (Lines{"{ Crate.Name -> B.Name, A.Name -> Crate.Name, }"}));
    // With a single property given, connections in both directions are cut: the line that follows
    // is empty.
    Run("Disconnect(Crate.Name)");
    EXPECT_EQ(Run("lc(Crate.Name)"), (Lines{""}));
    const Lines properties = Run("lp(Crate)");
    ASSERT_EQ(properties.size(), 1u);
    EXPECT_NE(properties[0].find("Name"), std::string::npos);
}

TEST_F(Library, UnshareCopiesOnlyWhatOthersHold) {
    Ref<Holder> holder = new Holder();
    holder->held = new Node();
    RegisterGlobal(holder, String::Wrap("TestHolder"));
    // A plain pointer on purpose: a Ref would count as a second holder, and the first Unshare
    // would then make a copy.
    Object* const alone = holder->held.Get();
    Run("Object h = \"TestHolder\"\nUnshare(h.Held)");
    EXPECT_EQ(holder->held.Get(), alone);
    // A second holder: the property gets its own copy, the command answers
    // the one shared before.
    const Ref<Object> second = alone;
    // The object handed back is a Node, and afterwards the property points to a different one of
    // the same class. The old node stays valid because second still holds it.
    EXPECT_EQ(Run("Object h = \"TestHolder\"\nObject o = Unshare(h.Held)\nIsA(o, \"Node\")"), (Lines{"1"}));
    UnregisterGlobal(holder, String());
    EXPECT_NE(holder->held.Get(), alone);
    EXPECT_TRUE(holder->held->IsA(Node::StaticClass()));
}

TEST_F(Library, KeyAddsAnAnimatorOnceAndKeysItsChannel) {
    FakeKeys keys;
    ScriptKeys::Install(&keys);
    Ref<Node> crate = new Node();
    crate->SetName(String::Wrap("Crate"));
    crate->SetParent(world, ParentMode::kKeepLocal, nullptr);
    LogCapture log;
    // The first call names no animation and so goes to "Idle". The second finds the animator that
    // the first one added, which is why the crate has one component after both.
    Run("Key(Crate, Crate.Name, 100)\nKey(Crate, Crate.Name, 200, \"Run\")");
    EXPECT_EQ(keys.keys, (Lines{"Name Idle 100", "Name Run 200"}));
    EXPECT_EQ(crate->ComponentCount(), 1);
    ScriptKeys::Install(nullptr);
    // With no keys installed Key cannot do its work; it logs the message once and the script is
    // not stopped.
    Run("Key(Crate, Crate.Name)");
    EXPECT_EQ(log.Count("Unable to automatically setup a key on this Object"), 1);
}

TEST_F(Library, KeyOnTheProgramsAnimatorStoresPresentValues) {
    ScriptKeys::Install(&PropertyAnimatorKeys::Shared());
    Ref<Node> crate = new Node();
    crate->SetName(String::Wrap("Crate"));
    crate->SetParent(world, ParentMode::kKeepLocal, nullptr);
    LogCapture log;
    // A key takes the value the property has at the moment of the call. Position changes between
    // the two calls, so the key at 200 must hold {1, 2, 3}.
    Run("Key(Crate, Crate.Position, 100)\nCrate.Position = {1, 2, 3}\nKey(Crate, Crate.Position, 200)");
    ASSERT_EQ(crate->ComponentCount(), 1) << ::testing::PrintToString(log.Lines());
    PropertyAnimator* animator = ObjectCast<PropertyAnimator>(crate->GetComponentAt(0));
    ASSERT_NE(animator, nullptr);
    ASSERT_EQ(animator->AnimationCount(), 1);
    PropertyAnimation* idle = animator->GetPropertyAnimation(0);
    EXPECT_EQ(idle->id, Signal(String::Wrap("Idle")));
    // The second key reuses the channel the first made.
    ASSERT_EQ(idle->CurveCount(), 1);
    const PropertyCurve* curve = idle->GetPropertyCurve(0);
    ASSERT_EQ(curve->KeyCount(), 2);
    Vector last;
    // The position starts at offset 4 within the key. It is copied out with memcpy, so the key's
    // storage need not be aligned for a Vector.
    std::memcpy(&last, curve->Key(1) + 4, sizeof(last));
    EXPECT_EQ(last.x, 1.0f);
    EXPECT_EQ(last.z, 3.0f);
    ScriptKeys::Install(nullptr);
}

TEST_F(Library, MsgRegistersItsNameAndDeliversAtOnce) {
    Ref<Listener> listener = new Listener();
    RegisterGlobal(listener, String::Wrap("TestListener"));
    // The second message has no receiver, so nothing must reach the listener from it. No Advance
    // is called, which shows that Msg does not go through the queue of delayed messages.
    Run("Msg(\"TestListener\", \"ScriptLibraryTestPing\", NULL, 4, 5)\nMsg(NULL, \"ScriptLibraryTestPong\")");
    UnregisterGlobal(listener, String());
    // Msg has already registered the name, so asking again gives the same id. The fixed id of a
    // completed operation is 25, and names that scripts add must lie above it.
    const int32_t id = MessageId(String::Wrap("ScriptLibraryTestPing"));
    EXPECT_GE(id, 26);
    EXPECT_EQ(listener->heard, (Lines{std::to_string(id) + " 4 5"}));
}

TEST_F(Library, EditorCommandsAndTheSystemGoThroughTheHost) {
    // With no host installed the editor commands and Reset do nothing and Timer answers 0, so
    // scripts run the same outside the full program.
    EXPECT_EQ(Run("Edit(World)\nSelect(World)\nReset()\nTimer()"), (Lines{"0"}));
    FakeHost host;
    ScriptHost::Install(&host);
    EXPECT_EQ(Run("Edit(World)\nReset()\nTimer()\nExit()"),
              (Lines{std::to_string(0xFFFFFFFFu / 1000u), "++LOG++ Exit command ... shutting down ..."}));
    EXPECT_EQ(host.asked, (Lines{"Edit", "Reset", "Exit"}));
}

TEST_F(Library, DisplayModesAreFoundBySizeAndListedWithTheActiveOne) {
    FakeHost host;
    ScriptHost::Install(&host);
    EXPECT_EQ(Run("DisplayModes()"), (Lines{"0) 800x600", "1) 1024x768 (*Active)", "2) 1024x600"}));
    // Three calls get an answer by size: Res(1024) takes mode 1, the first of that width, Res(0,
    // 600) takes mode 0, with 0 standing for any width, and Res(1024, 600) takes mode 2. Res(0, 0)
    // and 640x480 ask for nothing. DisplayMode(1) is already active, 3 and -1 are out of range, so
    // DisplayMode(2) makes the fourth request.
    Run("Res(0, 0)\nRes(1024)\nRes(0, 600)\nRes(1024, 600)\nRes(640, 480)\nDisplayMode(1)\nDisplayMode(2)\n"
        "DisplayMode(3)\nDisplayMode(-1)");
    EXPECT_EQ(host.asked, (Lines{"Mode 1", "Mode 0", "Mode 2", "Mode 2"}));
}

TEST_F(Library, MathsCommands) {
    RegisterCommand(&GrabVector, "GrabVector( Position v)", false);
    // A vector of no length becomes straight up instead of a division by zero. The values for {3,
    // 0, 4} are a little under 0.6 and 0.8, and the tolerance of 1e-6 is tight enough to tell them
    // apart from the exact quotients.
    const std::vector<std::pair<const char*, std::vector<float>>> vectors = {
        {"GrabVector(Normalise({0, 0, 0}))", {0.0f, 1.0f, 0.0f}},
        {"GrabVector(Normalise({3, 0, 4}))", {0.59997f, 0.0f, 0.79996f}},
        {"GrabVector(Normalise({1, 0, 0}))", {1.0f, 0.0f, 0.0f}},
    };
    for (const auto& row : vectors) {
        Run(row.first);
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(grabbed[i], row.second[i], 1e-6f) << row.first;
        }
    }
    EXPECT_EQ(Run("Magnitude({3, 0, 4})"), (Lines{"5.000"}));
    // The maximum is excluded, so with 1 the sole possible result is 0, which makes a random
    // command testable.
    EXPECT_EQ(Run("Random(1)\nRandom(1)\nRandom(1)"), (Lines{"0", "0", "0"}));
    // A maximum of 0 leaves no number to draw; the command reports it and still pushes a 0, so the
    // script goes on.
    EXPECT_EQ(Run("Random(0)"), (Lines{"**ERR** Random( int Max) called with Max 0", "0"}));
    for (int32_t i = 0; i < 20; ++i) {
        const Lines drawn = Run("Random()");
        ASSERT_EQ(drawn.size(), 1u);
        const float r = std::stof(drawn[0]);
        // The value is read back from logged text, which has three decimals as in "5.000" above. A
        // draw just under one can print as 1.000, so the upper bound is included.
        EXPECT_TRUE(r >= 0.0f && r <= 1.0f) << r;
    }
}

TEST_F(Library, EulerOf360IsTwoUnitsShortOfAFullTurn) {
    RegisterCommand(&Grab, "Grab( Orientation q)", false);
    Run("Grab(Euler(0))");
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(grabbed[i], i == 3 ? 1.0f : 0.0f, 1e-7f);
    }
    Run("Grab(Euler(360))");
    // Copied because grabbed is shared by the tests and the next Grab overwrites it.
    const std::vector<float> full(grabbed, grabbed + 4);
    Matrix m = IdentityMatrix;
    // The expected value takes the route from angles through a matrix to a quaternion, so that the
    // floats can be compared for exact equality, without a tolerance.
    EulerAngles{0, -2, 0}.ToMatrix(m);
    Quaternion q;
    Quaternion::FromMatrix(q, m);
    EXPECT_EQ(full, (std::vector<float>{q.x, q.y, q.z, q.w}));
    EXPECT_NE(full, (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
}

TEST_F(Library, SleepWaitsForGameTimeCutTo16Bits) {
    // Even a sleep of 0 gives up the slice: nothing is printed at the start, and the script goes
    // on at the next delivery.
    EXPECT_EQ(Start("Sleep(0)\nPrint \"zero\""), Lines{});
    EXPECT_EQ(Advance(1), (Lines{"zero"}));
    Start("Sleep(1000)\nPrint \"second\"");
    EXPECT_EQ(Advance(999), Lines{});
    EXPECT_EQ(Advance(1), (Lines{"second"}));
    // 65536 keeps none of its low 16 bits and becomes 0, and 40000 read as a signed 16-bit number
    // is 40000 - 65536 = -25536. Both are therefore due at the next delivery.
    Start("Sleep(65536)\nPrint \"wrapped\"");
    Start("Sleep(40000)\nPrint \"negative\"");
    Lines both = Advance(1);
    // Sorted so that the test does not depend on which of the two scripts wakes first.
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (Lines{"negative", "wrapped"}));
}

TEST_F(Library, TheReplyToACallNotWaitedForIsDroppedSilently) {
    // The & starts the sleep without waiting for it. Its reply falls due at 100, while the script
    // is waiting on the Sleep(200), and must neither wake it early nor be logged; 2 appears at 50
    // + 50 + 100 = 200.
    EXPECT_EQ(Start("Sleep(100) &\nPrint 1\nSleep(200)\nPrint 2"), (Lines{"1"}));
    EXPECT_EQ(Start("Execute(\"Sleep(50)\nPrint 3\") &\nPrint 4"), (Lines{"4"}));
    EXPECT_EQ(Advance(50), (Lines{"3"}));
    EXPECT_EQ(Advance(50), Lines{});
    EXPECT_EQ(Advance(100), (Lines{"2"}));
    // A stranger's reply is still reported.
    LogCapture log;
    Ref<Object> stranger = new Object();
    // The first script has ended by now and this sender is not one it ever called, so the reply is
    // refused with a message.
    Reply(running[0], MessageIds::kOperationComplete, stranger, 4);
    EXPECT_EQ(log.Lines(), (Lines{"**ERR** VirtualMachine::Receive ignoring reply 25"}));
}

TEST_F(Library, ExecuteWaitsForTheScriptItStartedAndStepDoesNothingThere) {
    EXPECT_EQ(Start("Execute(\"Step()\nPrint 1\")\nPrint 2"), (Lines{"1", "2"}));
    // The outer script waits for the whole inner one, sleep included, so nothing is logged at
    // first. At 10 the inner script prints 3, ends and wakes the outer within the same delivery.
    EXPECT_EQ(Start("Execute(\"Sleep(10)\nPrint 3\")\nPrint 4"), Lines{});
    EXPECT_EQ(Advance(10), (Lines{"3", "4"}));
}

TEST_F(Library, RunAndExecuteOfNothingRunnableGoOnAtOnce) {
    // A missing script is reported twice, by the lookup and by the command, and the caller does
    // not wait for something that never started.
    EXPECT_EQ(Start("Run(\"missing.cs\")\nPrint 1"),
              (Lines{"**ERR** Unable to resolve script missing.cs", "**ERR** Can't find a script called missing.cs",
                     "1"}));
    const Lines bad = Start("Execute(\"Int = = 3\")\nPrint 2");
    // The line before the last is read below, so there must be at least two. Further errors from
    // compiling may come first, which is why the lines are counted from the end.
    ASSERT_GE(bad.size(), 2u);
    EXPECT_EQ(bad.back(), "2");
    EXPECT_EQ(bad[bad.size() - 2], "**ERR** Unable to execute Int = = 3");
    EXPECT_EQ(Start("Execute(\"\")\nPrint 3").back(), "3");
    EXPECT_EQ(Start("Run(\"a/../../b.cs\")\nPrint 4").back(), "4");
}

TEST_F(Library, ScriptsThatRunThemselvesStop32Deep) {
    ScriptFiles files;
    files.Write("again.cs", "Int n = 1\nRun(\"again.cs\")");
    files.Write("ping.cs", "Run(\"pong.cs\")\nPrint \"ping\"");
    files.Write("pong.cs", "Run(\"ping.cs\")");
    for (const char* name : {"again.cs", "ping.cs"}) {
        const Lines lines = Start((std::string("Run(\"") + name + "\")\nPrint \"on\"").c_str());
        ASSERT_FALSE(lines.empty()) << name;
        // The refusal is the first line because each level waits for the one below it: prints come
        // only as the levels unwind.
        EXPECT_EQ(lines[0].rfind("**ERR** Script nesting deeper than 32 levels: ", 0), 0u) << lines[0];
        EXPECT_EQ(std::count(lines.begin(), lines.end(), lines[0]), 1) << name;
        EXPECT_EQ(lines.back(), "on") << name;
        // Every level went on after the refused one.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "ping"), std::string(name) == "ping.cs" ? 16 : 0);
        // ping.cs and pong.cs take turns, so half of the 32 levels, 16, print "ping". With the
        // refusal and the final "on" that is 1 + 16 + 1 = 18 lines; again.cs prints nothing itself
        // and leaves 2.
        EXPECT_EQ(lines.size(), std::string(name) == "ping.cs" ? 18u : 2u) << name;
    }
    // Text run by Execute is bounded alike, and the engine goes on.
    const Lines deep = Start("Execute(\"Run('again.cs')\")\nPrint \"after\"");
    ASSERT_FALSE(deep.empty());
    EXPECT_EQ(deep[0], "**ERR** Script nesting deeper than 32 levels: again.cs");
    EXPECT_EQ(deep.back(), "after");
    // The depth must have been counted down again as the scripts ended, or later scripts would be
    // refused too.
    EXPECT_TRUE(VirtualMachine::CanNest());
}

TEST_F(Library, MoveCoversItsVelocityEachSecond) {
    Ref<Node> crate = new Node();
    crate->SetName(String::Wrap("Crate"));
    crate->SetParent(world, ParentMode::kKeepLocal, nullptr);
    // Move scales the velocity by this step. Advance delivers messages but does not set the clock,
    // so the test sets it to match steps of 100 milliseconds.
    EngineClock()->stepSeconds = 0.1f;
    // The first Move already acts in the starting slice, so nine frames follow for ten steps: 10 x
    // 0.1 s at 1 unit per second gives 1.
    Start("while 1 {\nMove(Crate, {1, 0, 0}, 0)\n}");
    for (int32_t frame = 0; frame < 9; ++frame) {
        Advance(100);
    }
    EXPECT_NEAR(crate->WorldPosition().x, 1.0f, 1e-5f);
    // Without a node the script goes on at once.
    EXPECT_EQ(Start("Object o\nMove(o, {1, 0, 0}, 0)\nPrint 1"), (Lines{"1"}));
}

TEST_F(Library, FpsTogglesTheFrameRateOverlay) {
    Run("FPS()");
    ASSERT_TRUE(FrameRate::Instance());
    // The overlay may have been shown or hidden before, so the test compares with the state after
    // the first call instead of expecting a fixed one.
    const bool shown = Overlay::IsShown(FrameRate::Instance());
    Run("FPS()");
    EXPECT_NE(Overlay::IsShown(FrameRate::Instance()), shown);
    // The overlay outlives the test, so it is left hidden.
    if (Overlay::IsShown(FrameRate::Instance())) {
        FrameRate::Toggle();
    }
}

}  // namespace
