/*
 * Gives the runtime tests their fixture, their test doubles and a stream opener that serves
 * objects from memory instead of files. The event list, the pending offer, the shelf and the
 * record of opened streams are function statics, shared by the fixture, the doubles and the tests.
 * SetUp installs the opener; a test then offers or shelves roots, lets the runtime open streams,
 * and compares Events() and Opened() with what it expects. TearDown empties these lists again, so
 * no test sees another's leftovers.
 */
#include "RuntimeTesting.h"

#include <cstdio>

#include "../object/RecordingStream.cpp"
#include "object/Clock.h"
#include "core/ScreenSize.h"
#include "object/ClassOrder.h"
#include "scene/Visitor.h"

namespace {

struct Offer {
    Ref<Object> root;
    std::string path;
    bool given = false;
};

Offer& NextOffer() {
    static Offer offer;
    return offer;
}

std::vector<std::pair<std::string, Offer>>& Shelf() {
    static std::vector<std::pair<std::string, Offer>> shelf;
    return shelf;
}

// The first entry of a name wins, so shelving a name twice leaves the second unread. The pointer
// leads into the vector and holds only until the shelf changes; TestOpener copies the offer at
// once.
const Offer* Shelved(const std::string& name) {
    for (const auto& entry : Shelf()) {
        if (entry.first == name) {
            return &entry.second;
        }
    }
    return nullptr;
}

const ClassGetter kClasses[] = {
    &TestRenderTarget::StaticClass,
};

const ClassList kList(ClassGroup::kTests, kClasses);

}  // namespace

std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

void Note(const std::string& event) {
    Events().push_back(event);
}

Class* TestRenderTarget::StaticClass() {
    ClassOrder::Ensure();
    // The record is built once, on the first call. The result of BeginRegistration is not needed,
    // as no properties are added here; Probe::StaticClass uses it to declare its own only once.
    static Class record("RenderTarget", sizeof(TestRenderTarget), RenderTarget::StaticClass(),
                        &CreateInstanceOf<TestRenderTarget>, nullptr);
    record.BeginRegistration();
    return &record;
}

void TestRenderTarget::Clear(const Colour& colour, int32_t clearFlags) {
    char text[128];
    // With %g whole numbers print without decimals, so flags 5 and colour (0.25, 0.5, 0.75, 1) on
    // Screen give "Target:Clear Screen 5 0.25 0.5 0.75 1". Longer texts are cut to the buffer.
    std::snprintf(text, sizeof(text), "Target:Clear %s %d %g %g %g %g", GetName().Text(), clearFlags, colour.r,
                  colour.g, colour.b, colour.a);
    Note(text);
}

void TestWorld::Accept(Visitor& visitor) {
    if (!visitor.VisitContainer(this)) {
        return;
    }
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        // A kid's visit may remove kids, so the index is checked against the count again. With
        // three kids, if visiting index 2 removes two of them, index 1 is skipped and index 0 is
        // still visited.
        if (i < components.Count() && components[i]->HasFlags(ComponentFlag::kNode)) {
            components[i]->Accept(visitor);
        }
    }
}

std::vector<OpenedStream>& Opened() {
    static std::vector<OpenedStream> opened;
    return opened;
}

// A null root withdraws the pending offer. There is room for one only, so a second call replaces
// the first.
void OfferRoot(Object* root, const char* path) {
    NextOffer().root = root;
    NextOffer().path = path ? path : "";
    NextOffer().given = root != nullptr;
}

void ShelveRoot(const char* name, Object* root, const char* path) {
    // Marked as given even when the root is null, so a shelved null opens a stream with an empty
    // root, whereas OfferRoot with null makes the open fail.
    Shelf().push_back({name, Offer{root, path ? path : "", true}});
}

// Reads look on the shelf first and then take the pending offer; other modes need neither and get
// a fresh stream. Each request is recorded, a failed read with a null stream, so tests can check
// what was asked for as well as what was served.
Ref<StreamTranslator> TestOpener(const String& kind, const String& name, uint32_t mode, bool nameIsPath) {
    OpenedStream opened{Text(kind), Text(name), mode, nameIsPath, nullptr};
    const Offer* shelved = mode == ObjectStream::kRead ? Shelved(opened.name) : nullptr;
    const Offer offer = shelved ? *shelved : NextOffer();
    if (mode == ObjectStream::kRead && !offer.given) {
        Opened().push_back(opened);
        return nullptr;
    }
    opened.stream = new TestStream(mode);
    if (mode == ObjectStream::kRead) {
        opened.stream->Offer("Root", {}).object = offer.root;
        opened.stream->NextElement();
        opened.stream->SetPath(String::Copy(offer.path.c_str()));
        // The pending offer is spent by one read, so a second read without a new offer fails.
        // Shelved roots stay for further reads.
        if (!shelved) {
            OfferRoot(nullptr, nullptr);
        }
    }
    // The record shares ownership of the stream, so a test can still look at closed and
    // depthWhileRead once the runtime has let it go.
    Opened().push_back(opened);
    return opened.stream.Get();
}

void RuntimeTest::SetUp() {
    Events().clear();
    system = new HeadlessSystem();
    StreamTranslator::SetOpener(&TestOpener);
}

void RuntimeTest::TearDown() {
    // The game goes first, while the system, the camera and the opener it may use are still in
    // place. The references in held are dropped only after that.
    if (Game* game = CurrentGame()) {
        game->Deactivate();
    }
    CurrentWorld() = nullptr;
    CurrentCamera() = nullptr;
    Editor::SetCurrent(nullptr);
    StreamTranslator::SetOpener(nullptr);
    Game::SetFactory(nullptr);
    OfferRoot(nullptr, nullptr);
    Shelf().clear();
    Opened().clear();
    held.clear();
    system = nullptr;
    CurrentSystem() = nullptr;
    EngineClock()->MaxStep = 100;
    ScreenSize = {0, 0};
    // Emptied a second time, at the end, because the steps above can note events themselves.
    Events().clear();
}

// The returned pointer is borrowed: held owns the game until TearDown. The camera is set before
// Activate so that activation already finds it.
TestGame* RuntimeTest::ActivateGame(const char* name, bool withCamera) {
    TestGame* game = new TestGame(name);
    held.push_back(game);
    if (withCamera) {
        game->camera = new TestCamera();
    }
    game->Activate(String());
    return game;
}

Player* RuntimeTest::AddPlayer(Game* game, Node* controlled) {
    SingleCharacterPlayer* player = new SingleCharacterPlayer();
    if (controlled) {
        player->SetCharacter(controlled);
    }
    game->AddPlayer(player);
    return player;
}

Property Named(Object* object, const char* name) {
    return Property::ForObject(object).Find(String::Wrap(name));
}

Start* MakeStart(const char* name, Node* parent, float x) {
    Start* start = MakeNode<Start>(name, parent);
    Matrix local = IdentityMatrix;
    local.SetRow(3, Vector{x, 2.0f, 0.0f});
    start->local = local;
    // Local is written directly, so the world matrix has to be brought up to date by hand.
    start->RecomputeWorld();
    return start;
}

Class* Probe::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Probe", sizeof(Probe), Object::StaticClass(), nullptr, nullptr);
    // True only when the properties are still to be declared; without the check, later calls would
    // declare them again.
    if (record.BeginRegistration()) {
        new PropertyInfo("Seen", PropertyType::kObject, 0, MemberOffset(&Probe::seen), &record,
                         Object::StaticClass());
        new PropertyInfo("Where", PropertyType::kVector, 0, MemberOffset(&Probe::where), &record);
        PropertyInfo::DeclareMethod(
            "Fired", PropertyFlag::kMethod,
            [](const Property& handle, intptr_t argument) {
                auto* probe = static_cast<Probe*>(handle.object);
                probe->arguments.push_back(argument);
                // Pushed together with the argument, so the same index in both lists belongs to
                // one firing. These are plain pointers and do not keep the objects alive.
                probe->seenWhenFired.push_back(probe->seen.Get());
                return int32_t{1};
            },
            &record);
    }
    return &record;
}
