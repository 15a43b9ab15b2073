#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ModuleTree.h"
#include "XMLTesting.h"
#include "object/History.h"
#include "persist/ResourceManager.h"
#include "render/RenderCaches.h"
#include "scene/Node.h"

namespace {

using Lines = std::vector<std::string>;

// Libraries of nodes in the root module's objects, and a loaded table
// emptied before and after each test.
class ResourceManagerTest : public ModuleTree {
protected:
    void SetUp() override {
        ModuleTree::SetUp();
        ResourceManager::Clear();
        Write(std::string(kRootObjects) + "Bumpers.cog",
              "<Library id=\"0\">\n\t<Contents length=\"2\">\n"
              "\t\t<Node id=\"1\">\n\t\t\t<Name>Bumper</Name>\n\t\t\t<Position>0,2,0</Position>\n\t\t</Node>\n"
              "\t\t<Item id=\"2\">\n\t\t\t<Name>Spring</Name>\n\t\t\t<Count>3</Count>\n\t\t</Item>\n"
              "\t</Contents>\n</Library>\n");
        Write(std::string(kRootObjects) + "Icons.cog",
              "<Library id=\"0\">\n\t<Contents length=\"2\">\n\t\t<Node id=\"1\">\n\t\t\t<Name>Unknown</Name>\n"
              "\t\t</Node>\n\t\t<Node id=\"2\">\n\t\t\t<Name>Item</Name>\n\t\t</Node>\n\t</Contents>\n</Library>\n");
        Write(std::string(kRootObjects) + "Plain.cog", "<Node id=\"0\">\n\t<Name>Rock</Name>\n</Node>\n");
        LoadRootAndUser();
    }

    void TearDown() override {
        ResourceManager::Clear();
        ResourceManager::ForgetTextures();
        ResourceManager::SetFontMaker(nullptr);
        ModuleTree::TearDown();
    }

    static std::string NameOf(Object* object) { return object ? Text(object->GetName()) : "none"; }
    // The lines of the log but the file services' traces.
    static Lines Reported(const LogCapture& log) {
        Lines lines;
        for (const std::string& line : log.Lines()) {
            if (line.rfind("--DBG-- ", 0) != 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

}  // namespace

TEST_F(ResourceManagerTest, AMissingItemIsLoggedThenAnsweredWithThePlaceholder) {
    LogCapture log;
    EXPECT_FALSE(ResourceManager::CreateNode(String::Wrap("Bumpers#Flipper"), 0, false, false));
    EXPECT_EQ(Reported(log),
              (Lines{"++LOG++ ResourceManager::CreateNode() Unable to find/load resource: Bumpers#Flipper"}));
    LogCapture second;
    Ref<Object> placeholder = ResourceManager::CreateNode(String::Wrap("Bumpers#Flipper"), 0, false, false);
    EXPECT_EQ(NameOf(placeholder), "Unknown");
    EXPECT_EQ(Reported(second), (Lines{"**ERR** Missing Resource: Flipper"}));
    // Quiet requests say nothing.
    LogCapture quiet;
    EXPECT_FALSE(ResourceManager::CreateNode(String::Wrap("Bumpers#Flipper"), 0, true, false));
    EXPECT_FALSE(ResourceManager::CreateNode(String::Wrap("Nowhere#Thing"), 0, true, false));
    EXPECT_EQ(Reported(quiet), (Lines{"**ERR** ResourceManager:: Unable to find resource Nowhere"}));
}

TEST_F(ResourceManagerTest, SharedObjectsAndCopies) {
    Ref<Object> a = ResourceManager::CreateNode(String::Wrap("Bumpers#Bumper"), ResourceManager::kShared, false,
                                                false);
    Ref<Object> b = ResourceManager::CreateNode(String::Wrap("Bumpers#Bumper"), ResourceManager::kShared, false,
                                                false);
    ASSERT_TRUE(a && a->IsA(Node::StaticClass()));
    EXPECT_EQ(a.Get(), b.Get());
    Ref<Object> c = ResourceManager::CreateNode(String::Wrap("Bumpers#Bumper"), 0, false, false);
    Ref<Object> d = ResourceManager::CreateNode(String::Wrap("Bumpers#Bumper"), 0, false, false);
    EXPECT_NE(c.Get(), d.Get());
    EXPECT_NE(c.Get(), a.Get());
    EXPECT_EQ(NameOf(c), "Bumper");
    // The copies know the item they come from.
    EXPECT_EQ(c->GetHistory()->object, a.Get());
    EXPECT_EQ(Text(c->GetHistory()->document), "Bumpers");
    // A plain root object is entered under its file's name alone.
    Ref<Object> rock = ResourceManager::CreateNode(String::Wrap("Plain#Rock"), ResourceManager::kShared, false,
                                                   false);
    EXPECT_EQ(NameOf(rock), "Rock");
    EXPECT_EQ(ResourceManager::CreateNode(String::Wrap("Plain"), ResourceManager::kShared, false, false).Get(),
              rock.Get());
    // With the class flag a class of the name gives a new instance.
    Ref<Object> item = ResourceManager::CreateNode(String::Wrap("Item"), 0, false, true);
    EXPECT_TRUE(item && item->IsA(Item::StaticClass()));
    Ref<Object> icon;
    EXPECT_TRUE(ResourceManager::CreateIcon(Special::StaticClass(), icon));
    EXPECT_EQ(NameOf(icon), "Item");
}

TEST_F(ResourceManagerTest, CopiesOfLibraryItemsReadAndWriteBack) {
    const std::string text =
        "<Item id=\"0\">\n\t<Next>\n\t\t<Copy doc=\"Bumpers#Spring\" id=\"1\">\n\t\t\t<Count>5</Count>\n"
        "\t\t</Copy>\n\t</Next>\n\t<Kids length=\"1\">\n\t\t<Copy doc=\"Bumpers#Bumper\" id=\"2\">\n"
        "\t\t\t<Position>1,0,0</Position>\n\t\t</Copy>\n\t</Kids>\n</Item>\n";
    Ref<Object> root = ReadingStream(text)->ReadObject(Property::Empty());
    Item* item = static_cast<Item*>(root.Get());
    ASSERT_TRUE(item);
    ASSERT_EQ(item->kids.Count(), 1);
    Node* bumper = static_cast<Node*>(item->kids[0].Get());
    EXPECT_EQ(NameOf(bumper), "Bumper");
    EXPECT_EQ(bumper->LocalMatrix().Row(3).x, 1.0f);
    // Items are shared unless copied for real: the spring is the library's.
    EXPECT_EQ(static_cast<Item*>(item->next.Get())->count, 5);

    // The node copy is written as a copy of its item again, holding only
    // what differs from it.
    std::ostringstream out;
    Ref<XMLObjectStream> stream = new XMLObjectStream();
    stream->SetOutput(&out, ObjectStream::kWrite | ObjectStream::kLibraryCopies);
    stream->WriteObject(bumper);
    stream->Close();
    stream->SetOutput(nullptr, 0);
    EXPECT_EQ(out.str(), "<Copy doc=\"Bumpers#Bumper\" id=\"0\">\n\t<Position>1,0,0</Position>\n</Copy>\n" +
                             std::string(1, '\0'));

    // An item the library lacks: the placeholder stands in.
    LogCapture log;
    Ref<Object> missing =
        ReadingStream("<Copy doc=\"Bumpers#Nothing\" id=\"0\">\n</Copy>\n")->ReadObject(Property::Empty());
    EXPECT_EQ(NameOf(missing), "Unknown");
    EXPECT_EQ(Reported(log), (Lines{"**ERR** Missing Resource: Nothing"}));
    // A library no module has: the element is skipped.
    LogCapture absent;
    EXPECT_FALSE(ReadingStream("<Copy doc=\"Absent#Thing\" id=\"0\">\n\t<Count>1</Count>\n</Copy>\n")
                     ->ReadObject(Property::Empty()));
    EXPECT_EQ(Reported(absent), (Lines{"**ERR** ResourceManager:: Unable to find resource Absent",
                                       "++LOG++ ResourceManager::CreateNode() Unable to find/load resource: Absent#Thing",
                                       "**ERR** Unable to create an Object of type Copy"}));
}

TEST_F(ResourceManagerTest, ClearForgetsTriedDocuments) {
    LogCapture log;
    EXPECT_FALSE(ResourceManager::CreateNode(String::Wrap("Later"), 0, true, false));
    Write(std::string(kRootObjects) + "Later.cog", "<Node id=\"0\">\n\t<Name>Late</Name>\n</Node>\n");
    EXPECT_FALSE(ResourceManager::CreateNode(String::Wrap("Later"), 0, true, false));
    ResourceManager::Clear();
    EXPECT_EQ(NameOf(ResourceManager::CreateNode(String::Wrap("Later"), 0, true, false)), "Late");
    Array<Ref<Object>> nodes;
    ResourceManager::FindLoaded(nodes, Node::StaticClass());
    EXPECT_EQ(nodes.Count(), 1);
}
