// A course maker's own hole: made with "New Stunt" in a course of the
// player's own, built, saved and played through the interface and the
// course editor, over the content module as the build made it.
#include "ContentTesting.h"

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "game/GameKinds.h"
#include "game/HoleInfo.h"
#include "game/WobbleCourse.h"
#include "game/editor/WobbleEd.h"
#include "game/objects/Rope.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleSolver.h"
#include "game/objects/WobbleTot.h"
#include "editor/TransformEdits.h"
#include "object/Clock.h"
#include "persist/Resource.h"
#include "physics/PhysicsWorld.h"
#include "render/RenderTarget.h"
#include "ui/Icon3d.h"

namespace {

// The game started as the program starts it, on a 1024 x 768 window, with
// a new course of the player's own holding one new stunt.
class NewHoleContent : public StartUpContentTest {
protected:
    void SetUp() override {
        StartUpContentTest::SetUp();
        RunOnWindow();
        Command(WobbleUI::kNewCourse, -1);
        // The hole behind the menus plays on in its own world.
        PhysicsWorld* behind = CurrentPhysicsWorld();
        ASSERT_TRUE(behind);
        Command(WobbleUI::kNewStunt, -1);
        EXPECT_EQ(CurrentPhysicsWorld(), behind);
        ASSERT_TRUE(game->course);
        ASSERT_EQ(game->course->holes.Count(), 1);
        record = game->course->holes[0];
        ASSERT_FALSE(record->map.IsEmpty());
    }

    void TearDown() override {
        editor().playTest = 0;
        editor().savedWorld = nullptr;
        StartUpContentTest::TearDown();
    }

    WobbleEd& editor() { return game->CourseEditor(); }

    void Frames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            platform->Frame(16);
        }
    }

    // The course editor opened on the new stunt as its list opens it.
    void Edit() {
        // Past the moment after a menu opens in which only Resume counts.
        Frames(40);
        Command(WobbleUI::kEditStunt, 0);
        ASSERT_TRUE(game->hole);
        Frames(5);
    }

    // The palette's tile of the name pulled into the hole and let go, then
    // set where the test wants it.
    Node* Place(const char* name, const Vector& at) {
        RowMenu& row = editor().PlainRow();
        for (int32_t i = 0; i < row.Count(); ++i) {
            Icon3d* tile = ObjectCast<Icon3d>(row.At(i));
            if (!tile || !tile->GetNode() || Text(tile->GetNode()->GetName()) != name) {
                continue;
            }
            if (!editor().PlaceTile(tile)) {
                return nullptr;
            }
            Node* placed = editor().CurrentNode();
            OneFinger finger;
            editor().TouchUp(&finger.point, 0, &finger);
            if (placed) {
                // As the move tool leaves it: one edit of its placement.
                Matrix moved = placed->LocalMatrix();
                moved.SetRow(3, at);
                (new EditTransform(placed, moved))->Commit(editor().Undos(), Undoable::kAlone);
            }
            return placed;
        }
        return nullptr;
    }

    // The bytes of the stunt's hole file.
    std::string Saved() {
        Resource file(&GameKinds::Holes(), Resource::kRead, record->map);
        file.Resolve();
        std::ifstream in(Text(file.path), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void Rewrite(const std::string& text) {
        Resource file(&GameKinds::Holes(), Resource::kRead, record->map);
        file.Resolve();
        std::ofstream(Text(file.path), std::ios::binary) << text;
    }

    // A launch straight down out of the tee, into the goal placed under it:
    // the character leaves the launcher, then the goal takes it and the
    // results show.
    void ExpectShotFliesIntoTheGoal(const char* how) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(game->tee);
        ASSERT_EQ(game->tee->State(), Tee::kLoaded);
        ui->SetMode(WobbleUI::kPlaying);
        Frames(10);
        WobbleTot* character = game->Character();
        ASSERT_TRUE(character);
        const Vector seated = character->WorldPosition();
        game->tee->Aim({0.0f, 0.6f});
        Frames(10);
        ASSERT_TRUE(game->tee->Launch());
        for (int32_t frame = 0; frame < 60 && game->tee->State() != Tee::kEmpty; ++frame) {
            platform->Frame(16);
        }
        EXPECT_EQ(game->tee->State(), Tee::kEmpty);
        Frames(5);
        EXPECT_LT(character->WorldPosition().y, seated.y - 0.5f);
        for (int32_t frame = 0; frame < 600 && ui->Mode() != WobbleUI::kResults; ++frame) {
            platform->Frame(16);
        }
        EXPECT_EQ(ui->Mode(), WobbleUI::kResults);
    }

    // "Play Test" from the editor's menu, a touch on the hole's opening card
    // (it starts the play, as the play controls' first touch does), the
    // frames, then the pause button, which in a play test goes back to the
    // editor.
    void PlayTestFromTheMenu(int32_t frames, const std::function<void()>& during = nullptr) {
        WidgetAction play;
        play.target = &editor();
        play.id = WobbleEd::kPlayTestCommand;
        editor().HandleAction(&play);
        ASSERT_EQ(game->playMode, Tumblequince::kPlayTest);
        Frames(10);
        ui->SetMode(WobbleUI::kPlaying);
        Frames(frames);
        if (during) {
            during();
        }
        Command(WobbleUI::kPause, -1);
        EXPECT_EQ(game->playMode, Tumblequince::kNormalPlay);
        Frames(5);
    }

    void SaveFromTheMenu() {
        WidgetAction save;
        save.target = &editor();
        save.id = WobbleEd::kSaveCommand;
        editor().HandleAction(&save);
    }

    // Back from the editor to the course's stunt list, then the stunt played
    // from the Play menu.
    void PlayFromThePlayMenu() {
        editor().ReloadHole();
        Command(WobbleUI::kPlayHole, 0);
        ASSERT_TRUE(game->hole);
        Frames(5);
    }

    // Under the launch point of the tee as the editor shows it.
    Vector UnderTheTee(float depth) {
        Vector launch = ZeroVector;
        game->tee->WorldMatrix().Transform(game->tee->pivotRest, launch);
        return {launch.x, launch.y - depth, 0.0f};
    }

    // A kid of the name at the place, unturned, as a tile is placed.
    bool HasKidAt(const std::string& name, const Vector& at) {
        for (const Ref<Node>& kid : game->hole->GetKids()) {
            const Matrix& m = kid->WorldMatrix();
            const bool unturned = std::fabs(m.Row(0).y) < 1e-6f && std::fabs(m.Row(1).x) < 1e-6f && m.Row(0).x > 0.0f;
            if (Text(kid->OwnName()) == name && (kid->WorldPosition() - at).LengthSquared() < 1e-8f && unturned) {
                return true;
            }
        }
        return false;
    }

    // The hole's first kid of the name.
    Node* Kid(const std::string& name) {
        for (const Ref<Node>& kid : game->hole->GetKids()) {
            if (Text(kid->OwnName()) == name) {
                return kid.Get();
            }
        }
        return nullptr;
    }

    HoleInfo* record = nullptr;
};

TEST_F(NewHoleContent, ANewStuntsShotFliesInPlayTestAndFromThePlayMenuAndItsGoalShowsTheResults) {
    // Written with the game's solver, as every shipped hole is.
    EXPECT_NE(Saved().find("<WobbleSolver"), std::string::npos);
    Edit();
    ASSERT_TRUE(Place("Goal", UnderTheTee(4.0f)));
    ASSERT_TRUE(editor().Save());

    editor().StartPlayTest();
    ExpectShotFliesIntoTheGoal("play test");
    editor().StopPlayTest();

    PlayFromThePlayMenu();
    ExpectShotFliesIntoTheGoal("the Play menu");
}

TEST_F(NewHoleContent, AHoleFileWithoutASolverIsGivenTheGamesOnePlayedAndPlayTested) {
    Edit();
    ASSERT_TRUE(Place("Goal", UnderTheTee(4.0f)));
    ASSERT_TRUE(editor().Save());
    // As New Stunt wrote it before, or a hand: no solver among its parts.
    const std::string text = Saved();
    const std::regex solver("\t<Components length=\"1\">\n\t\t<WobbleSolver id=\"[0-9]+\">\n(\t\t\t[^\n]*\n)*\t\t</WobbleSolver>\n\t</Components>\n");
    const std::string bare = std::regex_replace(text, solver, "");
    ASSERT_NE(bare, text);
    Rewrite(bare);

    PlayFromThePlayMenu();
    EXPECT_TRUE(ObjectCast<WobbleSolver>(CurrentPhysicsWorld()));
    ExpectShotFliesIntoTheGoal("the Play menu");

    Edit();
    editor().StartPlayTest();
    ExpectShotFliesIntoTheGoal("play test");
    editor().StopPlayTest();
}

TEST_F(NewHoleContent, EveryTileSavesTheSameThroughReopensAndPlayTestsAndReopensAndPlaysAsPlaced) {
    Edit();
    // Every tile of the palette, each in a place of its own; the cannonball
    // too, though fired ones wait in its pool when it is read back.
    std::vector<std::pair<std::string, Vector>> placed;
    RowMenu& row = editor().PlainRow();
    std::vector<std::string> names;
    for (int32_t i = 0; i < row.Count(); ++i) {
        Icon3d* tile = ObjectCast<Icon3d>(row.At(i));
        if (tile && tile->GetNode()) {
            names.push_back(Text(tile->GetNode()->GetName()));
        }
    }
    ASSERT_GT(names.size(), 10u);
    for (size_t i = 0; i < names.size(); ++i) {
        const Vector at = {-12.0f + 4.0f * static_cast<float>(i % 7), 2.0f + 5.0f * static_cast<float>(i / 7), 0.0f};
        Node* tile = Place(names[i].c_str(), at);
        ASSERT_TRUE(tile) << names[i];
        placed.emplace_back(names[i], at);
    }
    Frames(10);

    ASSERT_TRUE(editor().Save());
    const std::string first = Saved();
    Frames(30);
    ASSERT_TRUE(editor().Save());
    EXPECT_EQ(Saved(), first);
    // Nothing the start or the frames gave the tiles.
    EXPECT_EQ(first.find("<Velocity>"), std::string::npos);
    EXPECT_EQ(first.find("<Spin>"), std::string::npos);
    EXPECT_EQ(first.find("Play length"), std::string::npos);
    // The ramp, whose item is turned, is placed unturned, and says so.
    EXPECT_NE(first.find("<Rotation>0,0,0,1</Rotation>"), std::string::npos);
    // The rope grips as its item does: nothing of it differs.
    EXPECT_EQ(first.find("<Friction>"), std::string::npos);
    for (const auto& [name, at] : placed) {
        EXPECT_TRUE(HasKidAt(name, at)) << name;
    }

    // Closed and opened again: as placed, and saved the same, twice.
    editor().ReloadHole();
    Frames(10);
    Edit();
    for (const auto& [name, at] : placed) {
        EXPECT_TRUE(HasKidAt(name, at)) << name;
    }
    const Rope* rope = ObjectCast<Rope>(Kid("Rope"));
    ASSERT_TRUE(rope);
    EXPECT_EQ(rope->friction, ObjectCast<Rope>(Shared("World#Rope"))->friction);
    for (int32_t save = 0; save < 2; ++save) {
        ASSERT_TRUE(editor().Save());
        EXPECT_EQ(Saved(), first) << save;
        Frames(30);
    }

    // A play test in between, its projectiles and crates falling for five
    // seconds, changes nothing of the edited hole. The ramp plays level.
    PlayTestFromTheMenu(300, [this] { EXPECT_NEAR(RampRise(Kid("Ramp")), 0.0f, 1e-5f); });
    for (const auto& [name, at] : placed) {
        EXPECT_TRUE(HasKidAt(name, at)) << name;
    }
    SaveFromTheMenu();
    EXPECT_EQ(Saved(), first);

    // A rope saved before copies kept their item's friction holds the
    // friction its file says, and keeps it through a save.
    const std::regex ropeHead("(<Copy doc=\"World#Rope\" id=\"[0-9]+\">\n\t\t\t<Position>[^<]*</Position>\n)");
    const std::string frictionless = std::regex_replace(first, ropeHead, "$1\t\t\t<Friction>0</Friction>\n");
    ASSERT_NE(frictionless, first);
    Rewrite(frictionless);
    editor().ReloadHole();
    Frames(10);
    Edit();
    ASSERT_TRUE(Kid("Rope"));
    EXPECT_EQ(ObjectCast<Rope>(Kid("Rope"))->friction, 0.0f);
    SaveFromTheMenu();
    EXPECT_EQ(Saved(), frictionless);
}

TEST_F(NewHoleContent, ACannonballPlacedInTheAirStaysWherePlacedThroughPlayTestsWhateverTheShotsBefore) {
    Edit();
    // A ball that comes to rest on a plank in a play test: it goes to the
    // pool touching the plank.
    ASSERT_TRUE(Place("Plank", {-4.0f, 6.0f, 0.0f}));
    ASSERT_TRUE(Place("Cannonball", {-4.0f, 8.0f, 0.0f}));
    SaveFromTheMenu();
    PlayTestFromTheMenu(180);

    // The next cannonball placed comes out of the pool.
    const Vector inTheAir = {4.0f, 9.0f, 0.0f};
    const Node* placed = Place("Cannonball", inTheAir);
    ASSERT_TRUE(placed);
    SaveFromTheMenu();
    const std::string first = Saved();
    for (int32_t test = 0; test < 2; ++test) {
        SCOPED_TRACE(test);
        // The played copy is a copy: no node of it is the placed ball.
        PlayTestFromTheMenu(300, [&] {
            for (const Ref<Node>& kid : game->hole->GetKids()) {
                EXPECT_NE(kid.Get(), placed);
            }
        });
        EXPECT_EQ(placed->GetParent(), game->hole.Get());
        EXPECT_TRUE(HasKidAt("Cannonball", inTheAir));
        SaveFromTheMenu();
        EXPECT_EQ(Saved(), first);
    }
}

}  // namespace
