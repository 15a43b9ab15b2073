// Level flow read from object files (".cog") in a module's "Maps" folder.
#include "LogCapture.h"
#include "ModuleTree.h"
#include "NodeTesting.h"
#include "XMLTesting.h"
#include "runtime/HeadlessPlatform.h"
#include "object/Property.h"
#include "runtime/Game.h"
#include "scene/Message.h"
#include "ui/Player.h"
#include "runtime/End.h"
#include "runtime/LoadMap.h"

namespace {

const char* const kMaps = "app/native/Resources/Maps/";

// The first level: the player starts at x 1; reaching the goal (an "Action"
// message, once) ends the map. The next map is named as data names it.
std::string FirstLevel(const char* next) {
    return std::string("<Container id=\"0\">\n"
                       "\t<Name>Level1</Name>\n"
                       "\t<Kids length=\"3\">\n"
                       "\t\t<Start id=\"1\">\n"
                       "\t\t\t<Position>1,2,0</Position>\n"
                       "\t\t</Start>\n"
                       "\t\t<Node id=\"2\">\n"
                       "\t\t\t<Name>Goal</Name>\n"
                       "\t\t\t<Components length=\"1\">\n"
                       "\t\t\t\t<EventHandler id=\"3\">\n"
                       "\t\t\t\t\t<Event>action</Event>\n"
                       "\t\t\t\t\t<Connection src=\"3:Out\" dest=\"4:In\"/>\n"
                       "\t\t\t\t\t<MaxInvocations>1</MaxInvocations>\n"
                       "\t\t\t\t</EventHandler>\n"
                       "\t\t\t</Components>\n"
                       "\t\t</Node>\n"
                       "\t\t<End id=\"4\">\n"
                       "\t\t\t<NextMap>") +
           next +
           "</NextMap>\n"
           "\t\t</End>\n"
           "\t</Kids>\n"
           "</Container>\n";
}

// The second level: its start point at x 7 goes on at once to the bonus
// map through a map load.
const char* const kSecondLevel =
    "<Container id=\"0\">\n"
    "\t<Name>Level2</Name>\n"
    "\t<Kids length=\"1\">\n"
    "\t\t<Start id=\"1\">\n"
    "\t\t\t<Position>7,2,0</Position>\n"
    "\t\t\t<Connection src=\"1:Out\" dest=\"2:In\">\n"
    "\t\t\t\t<LoadMap id=\"2\">\n"
    "\t\t\t\t\t<Map>Bonus.cog</Map>\n"
    "\t\t\t\t</LoadMap>\n"
    "\t\t\t</Connection>\n"
    "\t\t</Start>\n"
    "\t</Kids>\n"
    "</Container>\n";

const char* const kBonus =
    "<Container id=\"0\">\n"
    "\t<Name>Bonus</Name>\n"
    "\t<Kids length=\"1\">\n"
    "\t\t<Start id=\"1\">\n"
    "\t\t\t<Position>9,2,0</Position>\n"
    "\t\t</Start>\n"
    "\t</Kids>\n"
    "</Container>\n";

// A module tree served by a headless System, with a game made current and
// no test opener: names go through the modules and the translators.
class CogMapTest : public ModuleTree {
protected:
    void SetUp() override {
        ModuleTree::SetUp();
        system = new HeadlessPlatform(String::Copy(folder.c_str()));
    }
    // Once the files are written: the modules load (finding their folders)
    // and the game, with one player's ball, becomes current.
    void Begin() {
        LoadRootAndUser();
        game = new Game("Test");
        game->Activate(String());
        ball = MakeNode("Ball");
        SingleCharacterPlayer* player = new SingleCharacterPlayer();
        player->SetCharacter(ball);
        game->AddPlayer(player);
    }
    void TearDown() override {
        if (game) {
            game->Unload();
            game->Deactivate();
        }
        game = nullptr;
        ball = nullptr;
        UnloadAll();
        system = nullptr;
        CurrentSystem() = nullptr;
        ModuleTree::TearDown();
    }

    std::string WorldName() const { return game->world ? Text(game->world->GetName()) : "<none>"; }

    Ref<HeadlessPlatform> system;
    Ref<Game> game;
    Ref<Node> ball;
};

}  // namespace

TEST_F(CogMapTest, MapsLoadFromObjectFilesAndNameTheirNextMap) {
    Write(std::string(kMaps) + "Level1.cog", FirstLevel("Level2.cog"));
    Write(std::string(kMaps) + "Level2.cog", kSecondLevel);
    Write(std::string(kMaps) + "Bonus.cog", kBonus);

    Begin();
    game->Load(String::Wrap("Level1.cog"));
    ASSERT_EQ(WorldName(), "Level1");
    EXPECT_EQ(ball->GetParent(), game->world.Get());
    EXPECT_EQ(ball->WorldPosition().x, 1.0f);

    // Reaching the goal ends the map; the second level's start point loads
    // the bonus map as soon as the ball is placed.
    Array<Node*> goals = game->world->FindAll(String::Wrap("Goal"));
    ASSERT_EQ(goals.Count(), 1);
    Message reached(MessageIds::kAction, ball, goals[0]);
    goals[0]->Receive(&reached);
    EXPECT_EQ(WorldName(), "Bonus");
    EXPECT_EQ(ball->GetParent(), game->world.Get());
    EXPECT_EQ(ball->WorldPosition().x, 9.0f);
}

TEST_F(CogMapTest, AMapNamedWithoutItsExtensionDoesNotLoad) {
    Write(std::string(kMaps) + "Level1.cog", FirstLevel("Level2"));
    Write(std::string(kMaps) + "Level2.cog", kBonus);
    Begin();
    game->Load(String::Wrap("Level1.cog"));
    ASSERT_EQ(WorldName(), "Level1");

    // The look-up finds "Level2.cog", but the reader is chosen by the
    // extension of the name as given, and this name has none: the map stays.
    Array<Node*> goals = game->world->FindAll(String::Wrap("Goal"));
    ASSERT_EQ(goals.Count(), 1);
    LogCapture log;
    Message reached(MessageIds::kAction, ball, goals[0]);
    goals[0]->Receive(&reached);
    EXPECT_EQ(log.Count("**ERR** ObjectStream::Create: No registered translator handles file type Level2"), 1);
    EXPECT_EQ(log.Count("**ERR** Unable to open \"Level2\""), 1);
    EXPECT_EQ(WorldName(), "Level1");
    EXPECT_EQ(ball->GetParent(), game->world.Get());

    // A name that finds no file at all fails the same way, one step earlier.
    Ref<LoadMap> action = new LoadMap();
    action->Map = String::Wrap("Level9");
    At(action, "In").Invoke(0);
    EXPECT_EQ(log.Count("**ERR** ObjectStream::Create: Unable to locate resource Level9"), 1);
    EXPECT_EQ(WorldName(), "Level1");
}
