// A course maker's own hole: made with "New Stunt" in a course of the
// player's own, built, saved and played through the interface and the
// course editor, over the content module as the build made it.
#include "NewHoleContent.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "core/BitField.h"
#include "game/GameKinds.h"
#include "game/HoleInfo.h"
#include "game/WobbleCourse.h"
#include "game/editor/WobbleEd.h"
#include "game/interface/IconAtlas.h"
#include "game/interface/WobbleDataEditor.h"
#include "game/interface/WobbleIcon.h"
#include "game/Hole.h"
#include "game/objects/Rope.h"
#include "game/objects/Tee.h"
#include "game/objects/Token.h"
#include "game/objects/WobbleSolver.h"
#include "game/objects/WobbleTot.h"
#include "editor/TransformEdits.h"
#include "object/Clock.h"
#include "persist/Resource.h"
#include "physics/PhysicsWorld.h"
#include "render/RenderTarget.h"
#include "ui/Icon3d.h"
#include "FileTrouble.h"

namespace {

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

TEST_F(NewHoleContent, APlayTestIntoTheGoalShowsInNoListBannerOrSave) {
    // The course's second stunt made each way a course maker makes one.
    for (const bool bySaveAs : {false, true}) {
        SCOPED_TRACE(bySaveAs ? "Save As" : "New Stunt");
        if (bySaveAs) {
            // A course of its own each time, made from the title.
            Command(WobbleUI::kMainMenu, -1);
            Frames(40);
            NewCourseWithStunt();
        }
        Edit();
        ASSERT_TRUE(Place("Goal", UnderTheTee(4.0f)));
        ASSERT_TRUE(editor().Save());
        if (bySaveAs) {
            editor().SaveAs();
        } else {
            editor().ReloadHole();
            Frames(40);
            Command(WobbleUI::kNewStunt, -1);
            Frames(40);
            Command(WobbleUI::kEditStunt, 1);
            Frames(5);
            ASSERT_TRUE(Place("Goal", UnderTheTee(4.0f)));
            ASSERT_TRUE(editor().Save());
        }
        WobbleCourse* course = game->course.Get();
        ASSERT_EQ(course->holes.Count(), 2);
        HoleInfo* second = course->holes[1];
        ASSERT_EQ(editor().holeRecord, second);

        // The second played into its goal in a play test, then the editor
        // left for the title.
        editor().StartPlayTest();
        ExpectShotFliesIntoTheGoal("play test");
        EXPECT_EQ(SheetLineWith("Complete"), "");
        Frames(40);
        Command(WobbleUI::kEndPlayTest, -1);
        Frames(10);
        editor().ReloadHole();
        Frames(40);
        Command(WobbleUI::kMainMenu, -1);
        Frames(40);

        // Play, the course: neither stunt is ticked.
        Command(WobbleUI::kPlay, Tumblequince::kNormalPlay);
        Frames(40);
        Command(WobbleUI::kHoleList, CourseIndex());
        Frames(40);
        EXPECT_FALSE(Ticked(ui->HoleMenu(), course->holes[0]));
        EXPECT_FALSE(Ticked(ui->HoleMenu(), second));

        // The first into its goal: it alone is complete, and so is not the
        // course.
        Command(WobbleUI::kPlayHole, 0);
        Frames(5);
        ExpectShotFliesIntoTheGoal("the Play menu");
        EXPECT_EQ(SheetLineWith("Course Complete!"), "");
        Frames(40);
        Command(WobbleUI::kMenu, -1);
        Frames(40);
        EXPECT_TRUE(Ticked(ui->HoleMenu(), course->holes[0]));
        EXPECT_FALSE(Ticked(ui->HoleMenu(), second));
        Command(WobbleUI::kCourseList, -1);
        Frames(40);
        const WobbleIcon* courseIcon = IconOf(ui->CourseMenu(), course);
        ASSERT_TRUE(courseIcon);
        EXPECT_FALSE(Ticked(ui->CourseMenu(), course));
        EXPECT_EQ(Text(courseIcon->CountText()), "1/2");
        EXPECT_EQ(second->playCount, WobbleData::kNeverPlayed);
        EXPECT_EQ(second->completeCount, 0);
        EXPECT_EQ(second->totalTime, 0);
    }
}

TEST_F(NewHoleContent, AfterSaveAsThePlayTestsCardNumbersTheHoleSavedTo) {
    Edit();
    ASSERT_TRUE(Place("Goal", UnderTheTee(4.0f)));
    ASSERT_TRUE(editor().Save());
    const std::string course = std::to_string(CourseIndex() + 1);
    editor().StartPlayTest();
    EXPECT_EQ(Text(ui->holeLabel), course + "-1");
    editor().StopPlayTest();

    // Saved as a stunt of its own, named on the keyboard.
    editor().SaveAs();
    ASSERT_EQ(game->course->holes.Count(), 2);
    WobbleDataEditor& naming = ui->RecordEditor();
    for (const char key : std::string("Two")) {
        naming.KeyDown(key, 0);
    }
    naming.KeyDown(KeyCode::kEnter, 0);
    EXPECT_EQ(editor().Mode(), WobbleEd::kMenu);
    for (int32_t test = 0; test < 2; ++test) {
        editor().StartPlayTest();
        EXPECT_EQ(Text(ui->holeLabel), course + "-2") << test;
        EXPECT_EQ(Text(ui->holeName), "Two") << test;
        editor().StopPlayTest();
        // And after a plain Save of it.
        ASSERT_TRUE(editor().Save());
    }
}

TEST_F(NewHoleContent, AStarPlacedAndSavedIsKnownAtTheNextStartAndAStarFoundStaysFound) {
    const auto invalidTokenLines = [&] {
        int32_t lines = 0;
        for (const std::string& line : log->Lines()) {
            lines += line.find("Invalid Token data") != std::string::npos ? 1 : 0;
        }
        return lines;
    };
    // The stunt's name taken as New Stunt offered it: its course is written.
    ui->RecordEditor().KeyDown(KeyCode::kEnter, 0);
    const String courseFile = game->course->fileName;
    ASSERT_FALSE(courseFile.IsEmpty());
    const String map = record->map;
    Edit();
    ASSERT_TRUE(Place("Goal", UnderTheTee(4.0f)));
    ASSERT_TRUE(Place("Star", UnderTheTee(1.5f)));
    ASSERT_TRUE(editor().Save());
    EXPECT_EQ(record->tokens.Size(), 1);
    editor().ReloadHole();
    Frames(40);

    // Killed, started again and the course opened in Build, its stunt
    // edited and played from the Play menu: the course file told the
    // record of the star.
    Restart(false);
    Command(WobbleUI::kCourseEditor, -1);
    Frames(40);
    const int32_t place = OpenCourse(courseFile);
    Command(WobbleUI::kEditCourse, place);
    Frames(40);
    ASSERT_EQ(game->course->holes.Count(), 1);
    record = game->course->holes[0];
    EXPECT_EQ(record->map, map);
    EXPECT_EQ(record->tokens.Size(), 1);
    Edit();
    editor().ReloadHole();
    Frames(40);
    Command(WobbleUI::kPlayHole, 0);
    Frames(5);
    EXPECT_EQ(invalidTokenLines(), 0);

    // Completed, which brings its course's stars out; then the star
    // collected on the way down to the goal ...
    ExpectShotFliesIntoTheGoal("the course completed");
    Frames(40);
    Command(WobbleUI::kReplay, -1);
    Frames(5);
    ui->SetMode(WobbleUI::kPlaying);
    Frames(10);
    game->tee->Aim({0.0f, 0.6f});
    Frames(10);
    ASSERT_TRUE(game->tee->Launch());
    for (int32_t frame = 0; frame < 600 && record->tokens.Count() == 0; ++frame) {
        platform->Frame(16);
    }
    EXPECT_EQ(record->tokens.Count(), 1);

    // ... is found after the next start, hidden when the stunt is played.
    Restart(true);
    OpenCourse(courseFile);
    record = game->course->holes[0];
    EXPECT_EQ(record->tokens.Size(), 1);
    EXPECT_EQ(record->tokens.Count(), 1);
    Frames(40);
    Command(WobbleUI::kPlayHole, 0);
    Frames(5);
    const Hole* played = ObjectCast<Hole>(game->hole.Get());
    ASSERT_TRUE(played);
    ASSERT_EQ(played->Tokens().Count(), 1);
    EXPECT_EQ(played->Tokens()[0]->state, Token::kFoundBefore);
    EXPECT_EQ(invalidTokenLines(), 0);
}

// A course maker's own stunt of two stars, A on the shot's way down to the
// goal and B up in the air, its course completed and A found by a shot
// through it; the game then quit and started again, and the stunt opened
// in Build.
class FoundStarsContent : public NewHoleContent {
public:
    // The stars by where they stand: those placed, N (a new star under A,
    // on the way down too), C (top left) and D (where a copy goes).
    std::map<std::string, Vector> at;

    // The stars of the labels made the editor's selection, as taps on them
    // make it.
    void Pick(const std::vector<std::string>& labels) {
        editor().ClearSelection();
        for (const std::string& label : labels) {
            Node* star = StarAt(at[label]);
            ASSERT_TRUE(star) << label;
            editor().Select(star, Editor::kAdd);
        }
    }
    using NewHoleContent::Ed;
    void PlaceStar(const std::string& label) { ASSERT_TRUE(Place("Star", at[label])); }
    // The node selected (a copy just made) dragged to the label's place,
    // as the move tool leaves it.
    void DragCurrentTo(const std::string& label) {
        ASSERT_EQ(editor().Selection().Count(), 1);
        Node* held = editor().Selection()[0].Get();
        Matrix moved = held->LocalMatrix();
        moved.SetRow(3, at[label]);
        (new EditTransform(held, moved))->Commit(editor().Undos(), Undoable::kAlone);
    }
    void Save() { SaveFromTheMenu(); }
    void PlayTest() { PlayTestFromTheMenu(60); }

protected:
    void SetUp() override {
        NewHoleContent::SetUp();
        // The stunt's name taken as New Stunt offered it: its course is
        // written.
        ui->RecordEditor().KeyDown(KeyCode::kEnter, 0);
        courseFile = game->course->fileName;
        Edit();
        const Vector launch = UnderTheTee(0.0f);
        at = {{"A", UnderTheTee(1.5f)},
              {"N", UnderTheTee(2.2f)},
              {"B", {launch.x + 6.0f, launch.y + 4.0f, 0.0f}},
              {"C", {launch.x - 6.0f, launch.y + 4.0f, 0.0f}},
              {"D", {launch.x + 3.0f, launch.y + 6.0f, 0.0f}}};
        ASSERT_TRUE(Place("Goal", UnderTheTee(4.0f)));
        PlaceStar("A");
        PlaceStar("B");
        ASSERT_TRUE(editor().Save());
        PlayFromThePlayMenu();
        ExpectShotFliesIntoTheGoal("the course completed");
        Frames(40);
        Command(WobbleUI::kReplay, -1);
        Frames(5);
        ShootDownForAStar();
        ASSERT_EQ(Labels(record->tokens), "A");
        Restart(true);
        OpenInBuild();
    }

    // Build, the course, the stunt in the editor.
    void OpenInBuild() {
        Command(WobbleUI::kCourseEditor, -1);
        Frames(40);
        Command(WobbleUI::kEditCourse, OpenCourse(courseFile));
        Frames(40);
        ASSERT_EQ(game->course->holes.Count(), 1);
        record = game->course->holes[0];
        Edit();
    }

    // A launch straight down through whatever star stands under the tee,
    // until a star is found or the shot is long over.
    void ShootDownForAStar() {
        const int32_t before = record->tokens.Count();
        ui->SetMode(WobbleUI::kPlaying);
        Frames(10);
        game->tee->Aim({0.0f, 0.6f});
        Frames(10);
        ASSERT_TRUE(game->tee->Launch());
        for (int32_t frame = 0; frame < 600 && record->tokens.Count() == before; ++frame) {
            platform->Frame(16);
        }
    }

    // The label of the place nearest the point, within a tenth.
    std::string LabelOf(const Vector& point) const {
        for (const auto& [label, place] : at) {
            if ((place - point).LengthSquared() < 0.01f) {
                return label;
            }
        }
        return "?";
    }
    // The hole's star standing at the place.
    Node* StarAt(const Vector& place) {
        for (const Ref<Node>& kid : game->hole->GetKids()) {
            if (ObjectCast<Token>(kid.Get()) && (kid->WorldPosition() - place).LengthSquared() < 0.01f) {
                return kid.Get();
            }
        }
        return nullptr;
    }
    // The stars of the stunt's file by their labels, in the order it lists
    // them (that of the found bits).
    std::vector<std::string> StarsInFile() {
        const std::string text = Saved();
        std::vector<std::string> labels;
        const std::regex star("<(?:Copy doc=\"World#Star\"|Token) id=\"[0-9]+\">\n\t*<Position>([^<]*)</Position>");
        for (std::sregex_iterator it(text.begin(), text.end(), star), end; it != end; ++it) {
            Vector place = ZeroVector;
            std::sscanf((*it)[1].str().c_str(), "%f,%f,%f", &place.x, &place.y, &place.z);
            labels.push_back(LabelOf(place));
        }
        return labels;
    }
    // The stunt's file with the text put in before the element of the
    // label's star, or that star's class mistyped ("Tokn"), as a hand may
    // leave it: read in part, that star lost.
    void HandEditStar(const std::string& label, const char* before) {
        std::string text = Saved();
        const std::vector<std::string> listed = StarsInFile();
        size_t place = std::string::npos;
        for (size_t k = 0, from = 0; k < listed.size(); ++k, ++from) {
            from = text.find("<Copy doc=\"World#Star\"", from);
            place = listed[k] == label ? from : place;
        }
        ASSERT_NE(place, std::string::npos) << label;
        if (before) {
            text.insert(place, before);
        } else {
            text.replace(text.find("</Copy>", place), 7, "</Tokn>");
            text.replace(place, std::string("<Copy doc=\"World#Star\"").size(), "<Tokn");
        }
        Rewrite(text);
    }
    // The labels of the stars the bits mark found, sorted.
    std::string Labels(const BitField& bits) {
        const std::vector<std::string> listed = StarsInFile();
        if (static_cast<int32_t>(listed.size()) != bits.Size()) {
            return "bits for " + std::to_string(bits.Size()) + " of " + std::to_string(listed.size()) + " stars";
        }
        std::vector<std::string> found;
        for (size_t k = 0; k < listed.size(); ++k) {
            if (bits.Get(static_cast<int32_t>(k))) {
                found.push_back(listed[k]);
            }
        }
        return Joined(found);
    }
    static std::string Joined(std::vector<std::string> labels) {
        std::sort(labels.begin(), labels.end());
        std::string joined;
        for (const std::string& label : labels) {
            joined += (joined.empty() ? "" : " ") + label;
        }
        return joined;
    }
    // The stunt's found stars as the saved game holds them.
    std::string SavedTokens() {
        const std::string save = Read("data/User/Games/Tumblequince.cog");
        const size_t map = save.find("<Map>" + Text(record->map) + "</Map>");
        const size_t end = save.find("</HoleInfo>", map);
        const std::regex tokens("<Tokens length=\"[0-9]+\">[01]*</Tokens>");
        std::smatch found;
        const std::string element = map == std::string::npos ? "" : save.substr(map, end - map);
        return std::regex_search(element, found, tokens) ? found.str() : "none in " + element;
    }
    // A Tokens element with a bit per star of the file, set for the labels.
    std::string TokensFor(const std::string& labels) {
        const std::vector<std::string> listed = StarsInFile();
        std::string bits;
        for (const std::string& label : listed) {
            bits += (" " + labels + " ").find(" " + label + " ") != std::string::npos ? "1" : "0";
        }
        return "<Tokens length=\"" + std::to_string(listed.size()) + "\">" + bits + "</Tokens>";
    }
    // The labels of the stars drawn in the hole being played.
    std::string Drawn() {
        std::vector<std::string> drawn;
        for (const Ref<Token>& star : ObjectCast<Hole>(game->hole.Get())->Tokens()) {
            if (star->flags & ComponentFlag::kVisible) {
                drawn.push_back(LabelOf(star->WorldPosition()));
            }
        }
        return Joined(drawn);
    }

    String courseFile;
};

// An edit of the stunt's stars in the editor, then Exit Editor.
struct StarEdit {
    const char* name;
    std::function<void(FoundStarsContent&)> edit;
    // The stars of the stunt after, and of them those found, those drawn at
    // its start and the count its course shows.
    const char* stars;
    const char* found;
    const char* drawn;
    const char* shown;
    // A star on the shot's way down, collected by it.
    const char* collected;
};

const StarEdit kStarEdits[] = {
    {"TheFoundStarDeleted",
     [](FoundStarsContent& t) {
         t.Pick({"A"});
         t.Ed(WobbleEd::kDeleteCommand);
         t.Ed(WobbleEd::kUndoCommand);
         t.Ed(WobbleEd::kRedoCommand);
         t.Save();
     },
     "B", "", "B", "0/1", nullptr},
    {"AnotherStarDeleted",
     [](FoundStarsContent& t) {
         t.Pick({"B"});
         t.Ed(WobbleEd::kDeleteCommand);
         t.Save();
     },
     "A", "A", "", "1/1", nullptr},
    {"ANewStarPlaced",
     [](FoundStarsContent& t) {
         t.PlaceStar("C");
         t.Save();
     },
     "A B C", "A", "B C", "1/3", nullptr},
    // The new star stands on the way down, where A stood, and is played
    // in a play test before the Save.
    {"TheFoundStarReplaced",
     [](FoundStarsContent& t) {
         t.Pick({"A"});
         t.Ed(WobbleEd::kDeleteCommand);
         t.PlaceStar("N");
         t.PlayTest();
         t.Save();
     },
     "B N", "", "B N", "0/2", "N"},
    {"TwoStarsDeletedAndOneAdded",
     [](FoundStarsContent& t) {
         t.Pick({"A", "B"});
         t.Ed(WobbleEd::kDeleteCommand);
         t.PlaceStar("C");
         t.Save();
     },
     "C", "", "C", "0/1", nullptr},
    // Saved without it, the found star's mark waits for it: the undone
    // delete brings it back found.
    {"ADeleteSavedThenUndone",
     [](FoundStarsContent& t) {
         t.Pick({"A"});
         t.Ed(WobbleEd::kDeleteCommand);
         t.Save();
         t.Ed(WobbleEd::kUndoCommand);
         t.Save();
     },
     "A B", "A", "B", "1/2", nullptr},
    {"ADeleteUndoneBeforeTheSave",
     [](FoundStarsContent& t) {
         t.Pick({"A"});
         t.Ed(WobbleEd::kDeleteCommand);
         t.Ed(WobbleEd::kUndoCommand);
         t.Save();
     },
     "A B", "A", "B", "1/2", nullptr},
    {"TheFoundStarCopied",
     [](FoundStarsContent& t) {
         t.Pick({"A"});
         t.Ed(WobbleEd::kCopyCommand);
         t.DragCurrentTo("D");
         t.Save();
     },
     "A B D", "A", "B D", "1/3", nullptr},
    {"TheFoundStarDeletedAndNotSaved",
     [](FoundStarsContent& t) {
         t.Pick({"A"});
         t.Ed(WobbleEd::kDeleteCommand);
     },
     "A B", "A", "B", "1/2", nullptr},
};

void PrintTo(const StarEdit& edit, std::ostream* out) {
    *out << edit.name;
}

// The game killed after the edit, then started again: the saved tokens,
// the found stars and the count the course shows, the stars drawn at the
// stunt's start, and the star on the way down collected.
class StarEditContent : public FoundStarsContent, public ::testing::WithParamInterface<StarEdit> {
protected:
    void ExpectAfterAKill(const StarEdit& row, const std::string& tokens) {
        // Watched from the kill on, where the stunt played fits its stars to
        // their marks: the log's ring keeps its last 16,000 bytes, fewer
        // than the stunt's making, its edit and this log together, and a
        // watch begun with the test saw only what came after it came round.
        const LogCapture afterTheKill;
        Restart(false);
        Command(WobbleUI::kPlay, Tumblequince::kNormalPlay);
        Frames(40);
        const int32_t place = OpenCourse(courseFile);
        record = game->course->holes[0];
        EXPECT_EQ(SavedTokens(), tokens);
        EXPECT_EQ(Labels(record->tokens), row.found);
        const WobbleIcon* shown = IconOf(ui->CourseMenu(), game->course.Get());
        ASSERT_TRUE(shown);
        EXPECT_EQ(Text(shown->CountText()), row.shown);
        Command(WobbleUI::kHoleList, place);
        Frames(40);
        Command(WobbleUI::kPlayHole, 0);
        Frames(5);
        EXPECT_EQ(Drawn(), row.drawn);
        if (row.collected) {
            ShootDownForAStar();
            EXPECT_EQ(Labels(record->tokens), row.found + std::string(row.found[0] ? " " : "") + row.collected);
        }
        for (const std::string& line : afterTheKill.Lines()) {
            EXPECT_EQ(line.find("Invalid Token data"), std::string::npos) << line;
        }
    }
};

TEST_P(StarEditContent, KeepsEveryFoundStarFoundAndEveryNewStarToCollectAfterTheSaveAndTheNextStart) {
    const StarEdit& row = GetParam();
    row.edit(*this);
    editor().ReloadHole();
    Frames(40);
    EXPECT_EQ(Joined(StarsInFile()), row.stars);
    EXPECT_EQ(Labels(record->tokens), row.found);
    // The saved game is written with the Save, before any way out.
    const std::string tokens = TokensFor(row.found);
    EXPECT_EQ(SavedTokens(), tokens);

    ExpectAfterAKill(row, tokens);
}

INSTANTIATE_TEST_SUITE_P(, StarEditContent, ::testing::ValuesIn(kStarEdits),
                         [](const ::testing::TestParamInfo<StarEdit>& info) { return std::string(info.param.name); });

// Save As makes a new stunt of the stars as they stand, none found, and a
// Save of it after keeps them so; the first stunt keeps its found star.
TEST_F(FoundStarsContent, SaveAsMakesAStuntOfItsStarsNoneFoundAndTheFirstKeepsItsOwn) {
    HoleInfo* const first = record;
    const std::string firstTokens = TokensFor("A");
    Pick({"B"});
    Ed(WobbleEd::kDeleteCommand);
    Ed(WobbleEd::kSaveAsCommand);
    ui->RecordEditor().KeyDown(KeyCode::kEnter, 0);
    ASSERT_EQ(game->course->holes.Count(), 2);
    record = game->course->holes[1];
    ASSERT_EQ(editor().holeRecord, record);
    Save();
    EXPECT_EQ(Labels(record->tokens), "");
    EXPECT_EQ(record->tokens.Size(), 1);
    EXPECT_EQ(SavedTokens(), TokensFor(""));
    record = first;
    EXPECT_EQ(SavedTokens(), firstTokens);
    EXPECT_EQ(Labels(record->tokens), "A");
}

// An edit of the stunt's stars saved while the saved game cannot be written
// (a Games folder the game may not write): the Save is taken back whole, the
// stunt's file and its course file as they were and the found star still
// found, so no mark lands on another star (a new star in the found one's
// place, hidden for good). The edit stays in the editor; once the game can
// be saved, a Save keeps the marks on their stars, after a kill too.
class UnsavedStarEditContent : public StarEditContent {};

const StarEdit kUnsavedStarEdits[] = {
    // Another count of stars: the course file is rewritten too.
    {"AnotherStarDeleted",
     [](FoundStarsContent& t) {
         t.Pick({"B"});
         t.Ed(WobbleEd::kDeleteCommand);
     },
     "A", "A", "", "1/1", nullptr},
    {"TheFoundStarReplaced",
     [](FoundStarsContent& t) {
         t.Pick({"A"});
         t.Ed(WobbleEd::kDeleteCommand);
         t.PlaceStar("N");
     },
     "B N", "", "B N", "0/2", "N"},
};

TEST_P(UnsavedStarEditContent, IsTakenBackWholeAndSavedOnceTheGameCanBe) {
    const StarEdit& row = GetParam();
    const std::string course = std::string("data/User/Courses/") + Text(courseFile) + ".cog";
    const std::string courseText = Read(course);
    const std::string stunt = Saved();
    const std::string tokens = SavedTokens();
    row.edit(*this);
    const std::string games = folder + "data/User/Games";
    {
        chmod(games.c_str(), 0555);
        const WithoutOverride lowered;
        Save();
        chmod(games.c_str(), 0755);
    }
    // Another count of stars than the two saved wrote the course file too,
    // and put it back.
    const std::string stars = row.stars;
    const bool recounted = std::count(stars.begin(), stars.end(), ' ') != 1;
    EXPECT_EQ(log->Count("**ERR** WobbleEd::Save takes back the save of " + Text(record->map) +
                         ": the found stars could not be saved with it (the game's folder cannot be written), and "
                         "would mark other stars; " +
                         (recounted ? "the hole file, the course file" : "the hole file") +
                         " and the saved game are as they were"),
              1);
    EXPECT_EQ(Saved(), stunt);
    EXPECT_EQ(Read(course), courseText);
    EXPECT_EQ(Labels(record->tokens), "A");
    EXPECT_EQ(SavedTokens(), tokens);

    Save();
    editor().ReloadHole();
    Frames(40);
    EXPECT_EQ(Joined(StarsInFile()), row.stars);
    EXPECT_EQ(Labels(record->tokens), row.found);
    EXPECT_EQ(SavedTokens(), TokensFor(row.found));

    ExpectAfterAKill(row, TokensFor(row.found));
}

INSTANTIATE_TEST_SUITE_P(, UnsavedStarEditContent, ::testing::ValuesIn(kUnsavedStarEdits),
                         [](const ::testing::TestParamInfo<StarEdit>& info) { return std::string(info.param.name); });

// A stray "<" a hand left before a star: the file is read in part, every
// star of it read, and the marks follow the stars as in a whole read.
TEST_F(FoundStarsContent, AStuntReadInPartWithEveryStarKeepsEachMarkOnItsStar) {
    editor().ReloadHole();
    Frames(40);
    HandEditStar("B", "<1\n");
    OpenInBuild();
    ASSERT_FALSE(ObjectCast<Hole>(game->hole.Get())->partlyRead.IsEmpty());
    Pick({"B"});
    Ed(WobbleEd::kDeleteCommand);
    Save();
    EXPECT_EQ(Labels(record->tokens), "A");
    EXPECT_EQ(SavedTokens(), TokensFor("A"));
}

// A star's element mistyped by a hand, the found one (A) or the other (B):
// the stunt is read in part without it. Neither playing it nor the
// editor's Save clears a found star or marks another, and the course file
// keeps the count of the stars the player found them among.
class PartlyReadStarsContent : public FoundStarsContent, public ::testing::WithParamInterface<const char*> {};

TEST_P(PartlyReadStarsContent, StayAsFoundInPlayAndThroughTheEditorsSave) {
    const std::string lost = GetParam();
    const std::string read = lost == "A" ? "B" : "A";
    editor().ReloadHole();
    Frames(40);
    const std::string tokens = TokensFor("A");
    ASSERT_EQ(SavedTokens(), tokens);
    const BitField bits = record->tokens;
    const std::string courseFile = "data/User/Courses/" + Text(game->course->fileName) + ".cog";
    ASSERT_NE(Read(courseFile).find("<Tokens length=\"2\">"), std::string::npos);
    HandEditStar(lost, nullptr);
    const auto linesWith = [&](const std::string& text) {
        int32_t lines = 0;
        for (const std::string& line : log->Lines()) {
            lines += line.find(text) != std::string::npos ? 1 : 0;
        }
        return lines;
    };

    // The star read is out to collect, as in a hole that does not fit its
    // record. Shot straight down: into the goal past B, or through A.
    Command(WobbleUI::kPlayHole, 0);
    Frames(5);
    EXPECT_EQ(Drawn(), read);
    EXPECT_EQ(linesWith("Hole::RestoreTokens keeps the found stars of "), 1);
    if (read == "A") {
        ShootDownForAStar();
        const Hole* played = ObjectCast<Hole>(game->hole.Get());
        ASSERT_EQ(played->Tokens().Count(), 1);
        EXPECT_EQ(played->Tokens()[0]->state, Token::kCollected);
    } else {
        ExpectShotFliesIntoTheGoal("read in part");
    }
    EXPECT_TRUE(record->tokens == bits);
    EXPECT_EQ(SavedTokens(), tokens);

    // Saved in the editor without a star changed: the record, the saved
    // game and the course file's count stay as they were.
    Frames(40);
    Command(WobbleUI::kMainMenu, -1);
    Frames(40);
    OpenInBuild();
    Save();
    EXPECT_EQ(linesWith("WobbleEd::Save keeps the found stars of "), 1);
    EXPECT_TRUE(record->tokens == bits);
    EXPECT_EQ(SavedTokens(), tokens);
    EXPECT_NE(Read(courseFile).find("<Tokens length=\"2\">"), std::string::npos);
    EXPECT_EQ(linesWith("Invalid Token data"), 0);

    // The file is whole now, without the star it lost; opened after a
    // restart and saved again without a star changed, the marks still stay.
    editor().ReloadHole();
    Restart(true);
    OpenInBuild();
    const LogCapture again;
    Save();
    EXPECT_EQ(again.Count("WobbleEd::Save keeps the found stars of "), 1);
    EXPECT_TRUE(record->tokens == bits);
    EXPECT_EQ(SavedTokens(), tokens);
    EXPECT_NE(Read(courseFile).find("<Tokens length=\"2\">"), std::string::npos);
}

// The only star read deleted from a stunt read in part, and saved: the
// stars are no longer those the marks were kept for, so the course file
// counts the stars left and the saved game keeps no mark of a star gone.
TEST_P(PartlyReadStarsContent, TheOnlyStarReadDeletedAndSavedLeavesNoMarkOfAStarGone) {
    const std::string lost = GetParam();
    editor().ReloadHole();
    Frames(40);
    const std::string courseFile = "data/User/Courses/" + Text(game->course->fileName) + ".cog";
    HandEditStar(lost, nullptr);
    OpenInBuild();
    ASSERT_FALSE(ObjectCast<Hole>(game->hole.Get())->partlyRead.IsEmpty());
    Pick({lost == "A" ? "B" : "A"});
    Ed(WobbleEd::kDeleteCommand);
    Save();
    // No stars: the bits of none are written as no element at all.
    EXPECT_EQ(StarsInFile(), std::vector<std::string>{});
    EXPECT_EQ(record->tokens.Size(), 0);
    EXPECT_EQ(SavedTokens().find("<Tokens"), std::string::npos) << SavedTokens();
    EXPECT_EQ(Read(courseFile).find("<Tokens"), std::string::npos) << Read(courseFile);
}

INSTANTIATE_TEST_SUITE_P(, PartlyReadStarsContent, ::testing::Values("A", "B"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "A" ? "TheFoundStarLost" : "TheOtherStarLost";
                         });

// The found star listed first in the stunt's file and lost to a hand edit:
// the star then read first, which nobody found, takes no mark of the lost
// one's place, so it is out to collect and the shot down collects it.
TEST_F(FoundStarsContent, TheFoundStarListedFirstAndLostLeavesTheOtherToCollect) {
    // N, placed on the way down under A, is found by the shot down past A,
    // found already and out of the way.
    PlaceStar("N");
    Save();
    PlayFromThePlayMenu();
    ShootDownForAStar();
    ASSERT_EQ(Labels(record->tokens), "A N");
    // A and B go, and a new star, listed after N, stands where A stood.
    Frames(40);
    Command(WobbleUI::kMainMenu, -1);
    Frames(40);
    OpenInBuild();
    Pick({"A", "B"});
    Ed(WobbleEd::kDeleteCommand);
    PlaceStar("A");
    Save();
    ASSERT_EQ(StarsInFile(), (std::vector<std::string>{"N", "A"}));
    ASSERT_EQ(Labels(record->tokens), "N");
    editor().ReloadHole();
    Frames(40);
    HandEditStar("N", nullptr);

    // Watched from the play on: the log's ring keeps its last 16,000 bytes,
    // and making the stunt above logs about as much, so a watch begun with
    // the test sees only what was written after the ring came round (one
    // less line, in a run that had read the icons' library before, kept it
    // short of that).
    const LogCapture playing;
    Command(WobbleUI::kPlayHole, 0);
    Frames(5);
    EXPECT_EQ(playing.Count("Hole::RestoreTokens keeps the found stars of "), 1);
    EXPECT_EQ(Drawn(), "A");
    ShootDownForAStar();
    const Hole* played = ObjectCast<Hole>(game->hole.Get());
    ASSERT_EQ(played->Tokens().Count(), 1);
    EXPECT_EQ(played->Tokens()[0]->state, Token::kCollected);
}

}  // namespace
