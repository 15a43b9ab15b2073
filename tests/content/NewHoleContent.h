#pragma once

// The fixture of a course maker's own hole, made with "New Stunt" in a course
// of the player's own over the content module as the build made it, and
// driven through the interface and the course editor.
#include "ContentTesting.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "editor/TransformEdits.h"
#include "game/GameKinds.h"
#include "game/HoleInfo.h"
#include "game/WobbleCourse.h"
#include "game/editor/WobbleEd.h"
#include "game/interface/IconAtlas.h"
#include "game/interface/WobbleIcon.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleTot.h"
#include "persist/Resource.h"
#include "physics/PhysicsWorld.h"
#include "ui/Icon3d.h"

// The game started as the program starts it, on a 1024 x 768 window, with
// a new course of the player's own holding one new stunt.
class NewHoleContent : public StartUpContentTest {
protected:
    void SetUp() override {
        StartUpContentTest::SetUp();
        RunOnWindow();
        NewCourseWithStunt();
    }

    // A new course of the player's own holding one new stunt, the record.
    void NewCourseWithStunt() {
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

    // The editor's command of the id, as its button fires it.
    void Ed(int32_t id) {
        WidgetAction action;
        action.target = &editor();
        action.id = id;
        action.value = -1;
        editor().HandleAction(&action);
    }

    void SaveFromTheMenu() { Ed(WobbleEd::kSaveCommand); }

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

    // The course of the file name in the list, made current; its place.
    int32_t OpenCourse(const String& file) {
        for (int32_t i = 0; i < game->courses.Count(); ++i) {
            if (game->courses[i]->fileName.Equals(file)) {
                game->course = game->courses[i];
                return i;
            }
        }
        ADD_FAILURE() << "no course " << Text(file);
        return -1;
    }

    // The icon of the record in the menu, or null.
    static WobbleIcon* IconOf(RowMenu& menu, const WobbleData* shown) {
        for (int32_t i = 0; i < menu.ItemCount(); ++i) {
            WobbleIcon* icon = ObjectCast<WobbleIcon>(menu.At(i));
            if (icon && icon->Record() == shown) {
                return icon;
            }
        }
        return nullptr;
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

    // Whether the record's icon in the menu carries the tick of a record
    // completed.
    static bool Ticked(RowMenu& menu, const WobbleData* shown) {
        const WobbleIcon* icon = IconOf(menu, shown);
        if (!icon) {
            ADD_FAILURE() << "no icon of " << Text(shown->GetName());
            return false;
        }
        float at[4];
        float ticked[4];
        icon->GetSource(at);
        IconAtlas::Get(IconAtlas::kCompletedRecord).GetSource(ticked);
        return at[0] == ticked[0] && at[1] == ticked[1];
    }

    // The first line of the result sheet (label and value) that holds the
    // text; empty when none does.
    std::string SheetLineWith(const char* text) const {
        for (int32_t i = 0; i < game->results.lines.Count(); ++i) {
            const std::string line = Text(game->results.lines[i].key) + Text(game->results.lines[i].value);
            if (line.find(text) != std::string::npos) {
                return line;
            }
        }
        return std::string();
    }

    // The place of the current course in the list.
    int32_t CourseIndex() const {
        for (int32_t i = 0; i < game->courses.Count(); ++i) {
            if (game->courses[i].Get() == game->course.Get()) {
                return i;
            }
        }
        return -1;
    }

    HoleInfo* record = nullptr;
};
