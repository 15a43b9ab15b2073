#include "RuntimeTesting.h"

#include "../object/RecordingStream.cpp"
#include "core/Clock.h"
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
    static Class record("RenderTarget", sizeof(TestRenderTarget), RenderTarget::StaticClass(),
                        &CreateInstanceOf<TestRenderTarget>, nullptr);
    record.BeginRegistration();
    return &record;
}

void TestWorld::Accept(Visitor& visitor) {
    if (!visitor.VisitContainer(this)) {
        return;
    }
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (i < components.Count() && components[i]->HasFlags(ComponentFlag::kNode)) {
            components[i]->Accept(visitor);
        }
    }
}

std::vector<OpenedStream>& Opened() {
    static std::vector<OpenedStream> opened;
    return opened;
}

void OfferRoot(Object* root, const char* path) {
    NextOffer().root = root;
    NextOffer().path = path ? path : "";
    NextOffer().given = root != nullptr;
}

Ref<ObjectStream> TestOpener(const String& kind, const String& name, uint32_t mode, bool nameIsPath) {
    OpenedStream opened{Text(kind), Text(name), mode, nameIsPath, nullptr};
    Offer& offer = NextOffer();
    if (mode == ObjectStream::kRead && !offer.given) {
        Opened().push_back(opened);
        return nullptr;
    }
    opened.stream = new TestStream(mode);
    if (mode == ObjectStream::kRead) {
        opened.stream->Offer("Root", {}).object = offer.root;
        opened.stream->NextElement();
        opened.stream->SetPath(String::Copy(offer.path.c_str()));
        OfferRoot(nullptr, nullptr);
    }
    Opened().push_back(opened);
    return opened.stream.Get();
}

void RuntimeTest::SetUp() {
    Events().clear();
    system = new HeadlessSystem();
    ObjectStream::SetOpener(&TestOpener);
}

void RuntimeTest::TearDown() {
    if (Game* game = CurrentGame()) {
        game->Deactivate();
    }
    CurrentWorld() = nullptr;
    CurrentCamera() = nullptr;
    CurrentEditor() = nullptr;
    ObjectStream::SetOpener(nullptr);
    Game::SetFactory(nullptr);
    OfferRoot(nullptr, nullptr);
    Opened().clear();
    held.clear();
    system = nullptr;
    CurrentSystem() = nullptr;
    EngineClock()->MaxStep = 100;
    ScreenSize = {0, 0};
    Events().clear();
}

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
    Player* player = new Player();
    if (controlled) {
        player->AddControlledObject(controlled);
    }
    game->AddPlayer(player);
    return player;
}
