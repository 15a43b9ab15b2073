// Runtime objects read from and saved into a module tree's files.
#include <algorithm>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ModuleTree.h"
#include "runtime/HeadlessPlatform.h"
#include "NodeTesting.h"
#include "runtime/Game.h"
#include "scene/Message.h"
#include "persist/ResourceManager.h"
#include "runtime/EventHandler.h"

namespace {

// A module tree served by a headless System, with a game made current.
class ModuleFilesTest : public ModuleTree {
protected:
    // The resource table is process-wide, so it is emptied before the platform starts, lest
    // entries of an earlier test answer for this one's files.
    void SetUp() override {
        ModuleTree::SetUp();
        ResourceManager::Clear();
        system = new HeadlessPlatform(String::Copy(folder.c_str()));
    }
    // Once the files are written.
    void Begin() {
        // Kept out of SetUp because modules are loaded here: a test that needs a file in the tree
        // writes it first, then calls this.
        LoadRootAndUser();
        game = new Game("Test");
        game->Activate(String());
    }
    // Takes things down in the reverse of their making. The game is deactivated while its system
    // still stands, and the resource table is emptied before the modules are unloaded. A test that
    // ended before Begin has no game, hence the check. The current system is reset by hand after
    // the reference is dropped.
    void TearDown() override {
        if (game) {
            game->Deactivate();
        }
        game = nullptr;
        ResourceManager::Clear();
        UnloadAll();
        system = nullptr;
        CurrentSystem() = nullptr;
        ModuleTree::TearDown();
    }

    Ref<HeadlessPlatform> system;
    Ref<Game> game;
};

}  // namespace

TEST_F(ModuleFilesTest, ALibrarysEventHandlersAreFoundByTheirEvent) {
    Write(std::string(kRootObjects) + "Reactions.cog",
          "<Library id=\"0\">\n\t<Contents length=\"2\">\n"
          "\t\t<EventHandler id=\"1\">\n\t\t\t<Event>touching</Event>\n"
          "\t\t\t<MaxInvocations>2</MaxInvocations>\n\t\t</EventHandler>\n"
          "\t\t<EventHandler id=\"2\">\n\t\t\t<Event>Action</Event>\n\t\t</EventHandler>\n"
          "\t</Contents>\n</Library>\n");
    Begin();
    LogCapture log;
    // The handlers in the file have ids but no names, so the part after "#" is matched against
    // their events. The file says "touching" and the lookup "Touching", so the match does not
    // depend on case.
    Ref<Object> touching = ResourceManager::CreateNode(String::Wrap("Reactions#Touching"), 0, false, false);
    Ref<Object> action = ResourceManager::CreateNode(String::Wrap("Reactions#Action"), 0, false, false);
    ASSERT_TRUE(touching && touching->IsA(EventHandler::StaticClass()));
    ASSERT_TRUE(action && action->IsA(EventHandler::StaticClass()));
    EXPECT_EQ(static_cast<EventHandler*>(touching.Get())->Event(), MessageIds::kTouching);
    // The limit of 2 is written for the first handler alone, so it also confirms that the lookup
    // picked the right one of the two.
    EXPECT_EQ(static_cast<EventHandler*>(touching.Get())->MaxInvocations, 2);
    EXPECT_EQ(static_cast<EventHandler*>(action.Get())->Event(), MessageIds::kAction);
    // A handler could be found after a failed first attempt; the zero counts rule out such a
    // detour, as it would have been logged.
    EXPECT_EQ(log.Count("**ERR** "), 0);
    EXPECT_EQ(log.Count("Unable to find/load"), 0);
}

TEST_F(ModuleFilesTest, SavingNamesTheFileTheObjectGoesTo) {
    Begin();
    Ref<Node> rock = MakeNode("Rock");
    // Capturing starts after Begin and MakeNode, so the lines of loading the modules stay out of
    // it.
    LogCapture log;
    game->Save(String::Wrap("Slot.cog"), rock, true);
    // The writable module takes the save, in the folder of its kind.
    const std::string path = folder + kUserObjects + "Slot.cog";
    const std::vector<std::string> lines = log.Lines();
    // The bare "Slot.cog" handed to Save must appear in the log as the full path, on exactly one
    // line.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "++LOG++ Saving Rock as " + path), 1);
    // Reading the file back shows that the save reached the disk, not just the log.
    EXPECT_NE(Read(std::string(kUserObjects) + "Slot.cog").find("<Name>Rock</Name>"), std::string::npos);
}
