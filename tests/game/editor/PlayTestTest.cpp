#include <filesystem>
#include <string>

#include "../../LogCapture.h"
#include "../HoleTesting.h"
#include "animation/NodeAnimator.h"
#include "EditorOverlayTesting.h"
#include "game/GameKinds.h"
#include "game/HoleInfo.h"
#include "game/WobbleCourse.h"
#include "game/Tumblequince.h"
#include "game/editor/WorldBuffer.h"
#include "game/objects/Barrel.h"
#include "game/objects/Cannon.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleTot.h"
#include "object/Clock.h"
#include "persist/ByteStreamBuffer.h"
#include "persist/StreamTranslator.h"
#include "physics/PhysicsWorld.h"
#include "runtime/Start.h"

namespace {

// A hole with its solver, a crate that falls from (0, 5), a rock and the
// start points of the list (name and x), as a Holes file's text.
std::string EditedHoleText(const std::vector<std::pair<std::string, int>>& starts) {
    std::string kids;
    int id = 4;
    for (const auto& start : starts) {
        kids += "\t\t<Start id=\"" + std::to_string(id++) + "\">\n\t\t\t<Name>" + start.first +
                "</Name>\n\t\t\t<Position>" + std::to_string(start.second) + ",0,0</Position>\n\t\t</Start>\n";
    }
    return "<Hole id=\"0\">\n\t<Components length=\"1\">\n\t\t<WobbleSolver id=\"1\">\n\t\t</WobbleSolver>\n"
           "\t</Components>\n\t<Kids length=\"" +
           std::to_string(2 + starts.size()) +
           "\">\n\t\t<Node id=\"2\">\n\t\t\t<Name>Crate</Name>\n"
           "\t\t\t<Position>0,5,0</Position>\n\t\t\t<Components length=\"1\">\n\t\t\t\t<RigidBody id=\"3\">\n"
           "\t\t\t\t\t<Mass>1</Mass>\n\t\t\t\t</RigidBody>\n\t\t\t</Components>\n\t\t</Node>\n"
           "\t\t<Node id=\"9\">\n\t\t\t<Name>Rock</Name>\n\t\t</Node>\n" +
           kids + "\t</Kids>\n</Hole>\n";
}

// An edit that renames a node, a step of its own.
class RenameEdit : public Undoable {
public:
    RenameEdit(Node* node_, const char* to_) : node(node_), from(node_->OwnName()), to(String::Copy(to_)) {
        flags = kAlone;
    }
    void Do() override { node->SetName(to); }
    void Undo() override { node->SetName(from); }

    Ref<Node> node;
    String from;
    String to;
};

// Notes the ids of the actions fired at it.
class ExitProbe : public Receiver {
public:
    void HandleAction(const WidgetAction* action) override { ids.push_back(action->id); }
    std::vector<int32_t> ids;
};

std::vector<Node*> AllOf(Container* hole, Class* kind) {
    Array<Node*> found;
    if (hole) {
        hole->FindAll(kind, found);
    }
    return std::vector<Node*>(found.begin(), found.end());
}

}  // namespace

// The game with its characters and tee, the editor open on a hole read from
// the root module's "Holes" file "Edit" (the Tee moved to (7, 3)), as the
// hole commands open it.
class PlayTestTest : public EditorOverlayTest {
protected:
    void SetUp() override {
        EditorOverlayTest::SetUp();
        GameKinds::RegisterAll();
        std::filesystem::create_directories(folder + kRootHoles);
        WriteCharacters({});
        game->FindCharacters();
        record = new HoleInfo();
        record->map = String::Wrap("Edit");
        exit.target = &exitProbe;
        exit.id = 30;
    }
    void TearDown() override {
        ed->playTest = 0;
        ed->savedWorld = nullptr;
        game->Unload();
        game->holeRecord = nullptr;
        game->playMode = Tumblequince::kNormalPlay;
        PhysicsWorld::ReleaseCurrent();
        EditorOverlayTest::TearDown();
    }

    void OpenOn(const std::vector<std::pair<std::string, int>>& starts) {
        Write(std::string(kRootHoles) + "Edit.cog", EditedHoleText(starts));
        // Opened as the editor opens it: paused, the Tee empty and the
        // character out; then the Tee dragged to where the Start must go.
        ed->EditHole(record.Get(), exit, false);
        ASSERT_TRUE(game->hole);
        game->GetTee()->PlaceLocal(nullptr, {7.0f, 3.0f, 0.0f});
        edited = game->hole;
    }

    Node* Named(Container* hole, const char* name) { return hole->Find(String::Wrap(name), nullptr); }

    static constexpr const char* kRootHoles = "app/native/Resources/Holes/";

    Ref<HoleInfo> record;
    ExitProbe exitProbe;
    WidgetAction exit;
    Ref<Container> edited;
};

TEST_F(PlayTestTest, StartingPlaysACopyWithTheStartWhereTheTeeStood) {
    OpenOn({});
    ed->StartPlayTest();
    EXPECT_EQ(ed->playTest, 1);
    EXPECT_FALSE(Overlay::IsShown(ed.Get()));
    EXPECT_TRUE(Overlay::IsShown(overlay.Get()));
    EXPECT_EQ(game->playMode, Tumblequince::kPlayTest);
    EXPECT_EQ(ed->savedWorld.Get(), edited.Get());
    ASSERT_TRUE(game->hole);
    EXPECT_NE(game->hole.Get(), edited.Get());
    EXPECT_EQ(game->world.Get(), game->hole.Get());
    EXPECT_TRUE(ObjectCast<Hole>(game->hole.Get()));
    // A new play that counts no first play.
    EXPECT_EQ(record->playCount, WobbleData::kNeverPlayed);
    EXPECT_EQ(game->CurrentRun().shot, 1);

    // The copy and the edited hole each gained the Start; the copy holds
    // only the game's own Tee, put at the Start.
    for (Container* hole : {game->hole.Get(), edited.Get()}) {
        const std::vector<Node*> starts = AllOf(hole, Start::StaticClass());
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0]->WorldPosition().x, 7.0f);
        EXPECT_EQ(starts[0]->WorldPosition().y, 3.0f);
    }
    const std::vector<Node*> tees = AllOf(game->hole.Get(), Tee::StaticClass());
    ASSERT_EQ(tees.size(), 1u);
    EXPECT_EQ(tees[0], game->GetTee());
    EXPECT_EQ(game->GetTee()->WorldPosition().x, 7.0f);
    EXPECT_TRUE(AllOf(edited.Get(), Tee::StaticClass()).empty());
}

TEST_F(PlayTestTest, TheFirstOfTwoStartsTakesTheTeesPlaceAndTheFileHasNoTee) {
    OpenOn({{"First", 1}, {"Second", 2}});
    // The first found is the one the game puts the Tee at.
    const std::vector<Node*> starts = AllOf(edited.Get(), Start::StaticClass());
    ASSERT_EQ(starts.size(), 2u);
    const float otherX = starts[1]->WorldPosition().x;
    ed->StoreStartPoint();
    EXPECT_EQ(AllOf(edited.Get(), Start::StaticClass()), starts);
    EXPECT_EQ(starts[0]->WorldPosition().x, 7.0f);
    EXPECT_EQ(starts[0]->WorldPosition().y, 3.0f);
    EXPECT_EQ(starts[1]->WorldPosition().x, otherX);
    EXPECT_EQ(game->GetTee()->GetParent(), nullptr);
    ByteStreamBuffer bytes;
    ASSERT_TRUE(WriteObjectToBuffer(bytes, edited.Get()));
    const std::string text(reinterpret_cast<const char*>(bytes.Data()->Data()), bytes.Length());
    EXPECT_NE(text.find("<Start"), std::string::npos);
    EXPECT_EQ(text.find("<Tee"), std::string::npos);
}

TEST_F(PlayTestTest, StoppingPutsBackTheEditedWorldWithItsHistory) {
    OpenOn({});
    Node* rock = Named(edited.Get(), "Rock");
    RenameEdit* rename = new RenameEdit(rock, "Boulder");
    rename->Do();
    ed->Undos().Add(rename);
    ed->StartPlayTest();
    ASSERT_NE(game->hole.Get(), edited.Get());
    // The copy's crate falls; unloading the copy keeps the history.
    Node* copiedCrate = Named(game->hole.Get(), "Crate");
    ASSERT_TRUE(copiedCrate);
    for (int i = 0; i < 10; ++i) {
        EngineClock()->Tick(16);
        game->hole->Update();
    }
    EXPECT_LT(copiedCrate->WorldPosition().y, 5.0f);
    game->Unload();
    EXPECT_NE(ed->Undos().UndoHead(), nullptr);

    overlay->SetMode(WobbleUI::kPlaying);
    ed->StopPlayTest();
    EXPECT_EQ(ed->playTest, 0);
    EXPECT_EQ(ed->savedWorld.Get(), nullptr);
    EXPECT_EQ(game->hole.Get(), edited.Get());
    EXPECT_EQ(game->world.Get(), edited.Get());
    EXPECT_EQ(game->playMode, Tumblequince::kNormalPlay);
    EXPECT_EQ(overlay->Mode(), WobbleUI::kTitle);
    EXPECT_TRUE(Overlay::IsShown(ed.Get()));
    EXPECT_FALSE(Overlay::IsShown(overlay.Get()));
    EXPECT_EQ(ed->Mode(), WobbleEd::kMenu);
    EXPECT_TRUE(game->IsPaused());
    EXPECT_EQ(game->GetTee()->State(), Tee::kEmpty);
    EXPECT_EQ(game->Character()->GetParent(), nullptr);
    EXPECT_EQ(Named(edited.Get(), "Crate")->WorldPosition().y, 5.0f);
    ASSERT_TRUE(ed->Undo());
    EXPECT_EQ(Text(rock->OwnName()), "Rock");
    // Nothing more to stop.
    ed->StopPlayTest();
    EXPECT_EQ(game->hole.Get(), edited.Get());
}

// The edited hole stands aside while a play test runs the game time on.
// Nodes that keep "Start" to themselves (barrels, goals, cannons) did not
// pass it to their animators, which played all that time at the first draw
// back in the editor.
TEST_F(PlayTestTest, BackInTheEditorEveryAnimatorStartsFromThePresent) {
    OpenOn({});
    struct Placed {
        const char* what;
        Ref<Node> node;
        Ref<NodeAnimator> animator;
    };
    std::vector<Placed> placed = {{"rock", Named(edited.Get(), "Rock"), nullptr},
                                  {"barrel", Ref<Node>(new Barrel()), nullptr},
                                  {"goal", Ref<Node>(new Goal()), nullptr},
                                  {"cannon", Ref<Node>(new Cannon()), nullptr}};
    for (Placed& p : placed) {
        p.animator = new NodeAnimator();
        NodeAnimation* idle = p.animator->AddAnimation();
        idle->id = Signal("Idle");
        idle->SetChannels(2, NodeAnimation::kPosition, nullptr);
        idle->keys.SetDuration(1, 10000);
        idle->SetPosition(1, {1.0f, 0.0f, 0.0f});
        p.node->AddComponent(p.animator.Get(), true);
        p.node->SetParent(edited.Get(), ParentMode::kKeepLocal, nullptr);
    }
    Renderer renderer;
    edited->Draw(renderer, IdentityMatrix);

    ed->StartPlayTest();
    EngineClock()->Time += 5000;
    game->hole->Draw(renderer, IdentityMatrix);
    ASSERT_TRUE(overlay->RunCommand(WobbleUI::kEndPlayTest, -1));
    ASSERT_EQ(game->hole.Get(), edited.Get());
    edited->Draw(renderer, IdentityMatrix);
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.what);
        ASSERT_TRUE(p.animator->IsPlaying(Signal("Idle")));
        EXPECT_EQ(p.animator->GetTime(Signal("Idle")), 0);
    }
}

TEST_F(PlayTestTest, RestartingAndStartingAgainPlayAFreshCopyOfTheEditedWorld) {
    OpenOn({});
    ed->StartPlayTest();
    const Ref<Container> first = game->hole;
    ed->RestartPlayTest();
    EXPECT_EQ(ed->playTest, 1);
    EXPECT_EQ(ed->savedWorld.Get(), edited.Get());
    EXPECT_NE(game->hole.Get(), first.Get());
    EXPECT_NE(game->hole.Get(), edited.Get());
    // A start during a test stops it first: the edited world stays held.
    ed->StartPlayTest();
    EXPECT_EQ(ed->savedWorld.Get(), edited.Get());
    ed->StopPlayTest();
    EXPECT_EQ(game->hole.Get(), edited.Get());
}

// The results' "Replay" and "Edit", and stepping a hole while the edits
// are not yet saved, as the overlay's commands reach the play test.
TEST_F(PlayTestTest, TheOverlaysCommandsRestartAndStopTheTest) {
    OpenOn({});
    ed->StartPlayTest();
    const Ref<Container> first = game->hole;
    EXPECT_TRUE(overlay->RunCommand(WobbleUI::kReplay, -1));
    EXPECT_EQ(ed->playTest, 1);
    EXPECT_NE(game->hole.Get(), first.Get());
    EXPECT_NE(game->hole.Get(), edited.Get());

    RenameEdit* rename = new RenameEdit(Named(edited.Get(), "Rock"), "Boulder");
    rename->Do();
    ed->Undos().Add(rename);
    const Ref<Container> second = game->hole;
    overlay->StepHole(1, true);
    EXPECT_EQ(ed->playTest, 1);
    EXPECT_NE(game->hole.Get(), second.Get());
    EXPECT_EQ(ed->savedWorld.Get(), edited.Get());

    EXPECT_TRUE(overlay->RunCommand(WobbleUI::kEndPlayTest, -1));
    EXPECT_EQ(ed->playTest, 0);
    EXPECT_EQ(game->hole.Get(), edited.Get());
}

TEST_F(PlayTestTest, SteppingWithoutEditsPlaysTheNextHoleAndNothingPastTheLast) {
    Write(std::string(kRootHoles) + "Next.cog", EditedHoleText({}));
    const Ref<WobbleCourse> course = new WobbleCourse();
    const Ref<HoleInfo> next = new HoleInfo();
    next->map = String::Wrap("Next");
    course->holes.Append(record.Get());
    course->holes.Append(next.Get());
    game->course = course;
    game->holeIndex = 0;
    OpenOn({});
    ed->StartPlayTest();
    overlay->StepHole(1, false);
    EXPECT_EQ(ed->playTest, 1);
    EXPECT_EQ(ed->holeRecord, next.Get());
    EXPECT_EQ(game->holeIndex, 1);
    EXPECT_EQ(course->focus, 1);
    const Ref<Container> playing = game->hole;
    overlay->StepHole(1, false);
    EXPECT_EQ(game->hole.Get(), playing.Get());
    EXPECT_EQ(ed->holeRecord, next.Get());
    EXPECT_EQ(ed->playTest, 1);
    game->course = nullptr;
}

TEST_F(PlayTestTest, PausingAPlayTestStopsItAndStillPauses) {
    OpenOn({});
    ed->StartPlayTest();
    overlay->SetMode(WobbleUI::kPauseMenu);
    EXPECT_EQ(ed->playTest, 0);
    EXPECT_EQ(game->hole.Get(), edited.Get());
    EXPECT_EQ(overlay->Mode(), WobbleUI::kPauseMenu);
    EXPECT_TRUE(game->IsPaused());
    EXPECT_EQ(ed->Mode(), WobbleEd::kMenu);
}

TEST_F(PlayTestTest, AHoleThatCannotBeCopiedIsNotPlayed) {
    OpenOn({});
    // Nested past what an object file holds: nothing is written.
    Ref<Node> deepest = Named(edited.Get(), "Rock");
    for (int i = 0; i < ObjectStream::kMaxDepth + 8; ++i) {
        deepest = NamedNode("Nest", {0.0f, 0.0f, 0.0f}, deepest.Get());
    }
    ed->SetMode(WobbleEd::kMenu);
    LogCapture log;
    ed->StartPlayTest();
    EXPECT_EQ(log.Count("**ERR** WobbleEd::StartPlayTest unable to copy the hole"), 1);
    EXPECT_EQ(ed->playTest, 0);
    EXPECT_EQ(ed->savedWorld.Get(), nullptr);
    EXPECT_EQ(game->hole.Get(), edited.Get());
    EXPECT_EQ(game->world.Get(), edited.Get());
    EXPECT_EQ(game->playMode, Tumblequince::kNormalPlay);
    EXPECT_TRUE(Overlay::IsShown(ed.Get()));
    EXPECT_TRUE(game->IsPaused());
}

TEST_F(PlayTestTest, ExitShowsTheHoleAsSavedAndFiresTheExitAction) {
    OpenOn({});
    NamedNode("Unsaved", {0.0f, 0.0f, 0.0f}, edited.Get());
    ed->Undos().Add(new RenameEdit(Named(edited.Get(), "Rock"), "Boulder"));
    // What the editing left in the run is no play of the hole shown after.
    game->holeRecord = record.Get();
    game->CurrentRun().shot = 4;
    game->CurrentRun().holeTimer = 5000;
    ed->ReloadHole();
    game->FinishHole(0);
    EXPECT_EQ(record->playCount, WobbleData::kNeverPlayed);
    EXPECT_EQ(record->totalTime, 0);
    ASSERT_TRUE(game->hole);
    EXPECT_NE(game->hole.Get(), edited.Get());
    EXPECT_TRUE(Named(game->hole.Get(), "Rock"));
    EXPECT_FALSE(Named(game->hole.Get(), "Unsaved"));
    EXPECT_EQ(ed->Undos().UndoHead(), nullptr);
    EXPECT_FALSE(Overlay::IsShown(ed.Get()));
    EXPECT_EQ(exitProbe.ids, std::vector<int32_t>{30});
    // Without a target the exit does nothing.
    ed->exitAction = WidgetAction();
    ed->ReloadHole();
    EXPECT_EQ(exitProbe.ids.size(), 1u);
}

TEST_F(PlayTestTest, AnEmptyBufferLoadsNothing) {
    OpenOn({});
    game->Activate(String());
    ByteStreamBuffer empty;
    EXPECT_FALSE(LoadWorldFromBuffer(empty, 1));
    EXPECT_EQ(game->world.Get(), edited.Get());
    // The world written and read back becomes the current game's world.
    ByteStreamBuffer bytes;
    ASSERT_TRUE(SaveWorldToBuffer(bytes, false));
    ASSERT_TRUE(LoadWorldFromBuffer(bytes, 1));
    EXPECT_NE(game->world.Get(), edited.Get());
    EXPECT_TRUE(Named(game->world.Get(), "Rock"));
}
