/*
 * Checks how objects are found, shared, copied and listed when they are asked for by document, or
 * by document and item joined with "#". The first request for a document reads its file and enters
 * its objects in a table that later requests are served from; a document that could not be found
 * is remembered too. The table is reached through static calls and outlives a test, so the fixture
 * clears it on both sides. Many tests compare the whole list of reported log lines, so an extra
 * line fails them as surely as a missing one, and the order of requests within a test matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "JugTesting.h"
#include "LogCapture.h"
#include "ModuleTree.h"
#include "NodeTesting.h"
#include "XMLTesting.h"
#include "object/History.h"
#include "persist/ResourceManager.h"
#include "render/RenderCaches.h"
#include "scene/ListContainer.h"
#include "scene/Node.h"

namespace {

using Lines = std::vector<std::string>;

// Libraries of nodes in the root module's objects, and a loaded table
// emptied before and after each test.
class ResourceManagerTest : public ModuleTree {
protected:
    // The base class goes first, as the files are written into the folder it sets up. Tests may
    // still add files after the modules are loaded, because a document is looked for when it is
    // asked for.
    void SetUp() override {
        ModuleTree::SetUp();
        ResourceManager::Clear();
        // One Node and one Item in the same library, so that a listing by class can be seen to
        // pick one and leave out the other.
        Write(std::string(kRootObjects) + "Bumpers.cog",
              "<Library id=\"0\">\n\t<Contents length=\"2\">\n"
              "\t\t<Node id=\"1\">\n\t\t\t<Name>Bumper</Name>\n\t\t\t<Position>0,2,0</Position>\n\t\t</Node>\n"
              "\t\t<Item id=\"2\">\n\t\t\t<Name>Spring</Name>\n\t\t\t<Count>3</Count>\n\t\t</Item>\n"
              "\t</Contents>\n</Library>\n");
        // The node "Unknown" is the placeholder answered for missing items, and "Item" is the icon
        // for the class of that name. Without this file neither could be answered.
        Write(std::string(kRootObjects) + "Icons.cog",
              "<Library id=\"0\">\n\t<Contents length=\"2\">\n\t\t<Node id=\"1\">\n\t\t\t<Name>Unknown</Name>\n"
              "\t\t</Node>\n\t\t<Node id=\"2\">\n\t\t\t<Name>Item</Name>\n\t\t</Node>\n\t</Contents>\n</Library>\n");
        // A root object that is no library: the document name alone is enough to ask for it.
        Write(std::string(kRootObjects) + "Plain.cog", "<Node id=\"0\">\n\t<Name>Rock</Name>\n</Node>\n");
        LoadRootAndUser();
    }

    // The base class goes last, after the manager has dropped what it holds from the module's
    // files. Textures and the font maker are reset here and not in SetUp, so a test that sets them
    // relies on this.
    void TearDown() override {
        ResourceManager::Clear();
        ResourceManager::ForgetTextures();
        ResourceManager::SetFontMaker(nullptr);
        ModuleTree::TearDown();
    }

    // An empty result becomes "none", so a failed request shows up as a wrong name and not as a
    // null access.
    static std::string NameOf(Object* object) { return object ? Text(object->GetName()) : "none"; }
};

}  // namespace

TEST_F(ResourceManagerTest, AMissingItemIsLoggedThenAnsweredWithThePlaceholder) {
    LogCapture log;
    // This request is the one that reads Bumpers. It finds no Flipper in it and answers with
    // nothing.
    EXPECT_FALSE(ResourceManager::CreateNode(String::Wrap("Bumpers#Flipper"), 0, false, false));
    EXPECT_EQ(log.Reported(),
              (Lines{"++LOG++ ResourceManager::CreateNode() Unable to find/load resource: Bumpers#Flipper"}));
    LogCapture second;
    // The same request, but Bumpers is now loaded, so the item is known to be missing and the
    // placeholder is given in its place.
    Ref<Object> placeholder = ResourceManager::CreateNode(String::Wrap("Bumpers#Flipper"), 0, false, false);
    EXPECT_EQ(NameOf(placeholder), "Unknown");
    EXPECT_EQ(second.Reported(), (Lines{"**ERR** Missing Resource: Flipper"}));
    // Quiet requests say nothing.
    LogCapture quiet;
    // A quiet request gets no placeholder either, although Bumpers is loaded: the caller receives
    // an empty result.
    EXPECT_FALSE(ResourceManager::CreateNode(String::Wrap("Bumpers#Flipper"), 0, true, false));
    EXPECT_FALSE(ResourceManager::CreateNode(String::Wrap("Nowhere#Thing"), 0, true, false));
    // Quiet covers the missing item, not the missing document: the search for Nowhere still logs
    // its one line.
    EXPECT_EQ(quiet.Reported(), (Lines{"**ERR** ResourceManager:: Unable to find resource Nowhere"}));
}

TEST_F(ResourceManagerTest, SharedObjectsAndCopies) {
    Ref<Object> a = ResourceManager::CreateNode(String::Wrap("Bumpers#Bumper"), ResourceManager::kShared, false,
                                                false);
    Ref<Object> b = ResourceManager::CreateNode(String::Wrap("Bumpers#Bumper"), ResourceManager::kShared, false,
                                                false);
    ASSERT_TRUE(a && a->IsA(Node::StaticClass()));
    // Shared requests answer with the table's own object, so a change through one is seen through
    // the other.
    EXPECT_EQ(a.Get(), b.Get());
    Ref<Object> c = ResourceManager::CreateNode(String::Wrap("Bumpers#Bumper"), 0, false, false);
    Ref<Object> d = ResourceManager::CreateNode(String::Wrap("Bumpers#Bumper"), 0, false, false);
    // Without the shared flag a node is copied anew for each request, and neither copy is the
    // table's object.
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
    // "Plain#Rock" and "Plain" lead to the same entry.
    EXPECT_EQ(ResourceManager::CreateNode(String::Wrap("Plain"), ResourceManager::kShared, false, false).Get(),
              rock.Get());
    // With the class flag a class of the name gives a new instance.
    Ref<Object> item = ResourceManager::CreateNode(String::Wrap("Item"), 0, false, true);
    // No document is named Item, so the name is taken as a class.
    EXPECT_TRUE(item && item->IsA(Item::StaticClass()));
    Ref<Object> icon;
    EXPECT_TRUE(ResourceManager::CreateIcon(Special::StaticClass(), icon));
    // Icons has no node named Special, so the icon of the class it derives from, Item, is used.
    EXPECT_EQ(NameOf(icon), "Item");
}

TEST_F(ResourceManagerTest, CopiesOfLibraryItemsReadAndWriteBack) {
    const std::string text =
        "<Item id=\"0\">\n\t<Next>\n\t\t<Copy doc=\"Bumpers#Spring\" id=\"1\">\n\t\t\t<Count>5</Count>\n"
        "\t\t</Copy>\n\t</Next>\n\t<Kids length=\"1\">\n\t\t<Copy doc=\"Bumpers#Bumper\" id=\"2\">\n"
        "\t\t\t<Position>1,0,0</Position>\n\t\t</Copy>\n\t</Kids>\n</Item>\n";
    // Each Copy element names a library item and then lists the properties to change on it;
    // reading the first one loads Bumpers.
    Ref<Object> root = ReadingStream(text)->ReadObject(Property::Empty());
    Item* item = static_cast<Item*>(root.Get());
    ASSERT_TRUE(item);
    ASSERT_EQ(item->kids.Count(), 1);
    Node* bumper = static_cast<Node*>(item->kids[0].Get());
    EXPECT_EQ(NameOf(bumper), "Bumper");
    // Row 3 holds the translation. The x of 1 comes from the Copy element, where the library's own
    // position is 0,2,0.
    EXPECT_EQ(bumper->LocalMatrix().Row(3).x, 1.0f);
    // Items are shared unless copied for real: the spring is the library's.
    EXPECT_EQ(static_cast<Item*>(item->next.Get())->count, 5);

    // The node copy is written as a copy of its item again, holding only
    // what differs from it.
    std::ostringstream out;
    Ref<XMLObjectStream> stream = new XMLObjectStream();
    // The library copies flag is what makes the node come out as a Copy element that refers to its
    // item.
    stream->SetOutput(&out, ObjectStream::kWrite | ObjectStream::kLibraryCopies);
    stream->WriteObject(bumper);
    stream->Close();
    stream->SetOutput(nullptr, 0);
    // The name equals the library's and is left out; the position differs and is written. The id
    // is 0 because the node is now the root of the output, where it was 2 in the text read.
    EXPECT_EQ(out.str(), "<Copy doc=\"Bumpers#Bumper\" id=\"0\">\n\t<Position>1,0,0</Position>\n</Copy>\n");

    // An item the library lacks: the placeholder stands in.
    LogCapture log;
    Ref<Object> missing =
        ReadingStream("<Copy doc=\"Bumpers#Nothing\" id=\"0\">\n</Copy>\n")->ReadObject(Property::Empty());
    EXPECT_EQ(NameOf(missing), "Unknown");
    // The placeholder comes at the first request here, since the text read above has already
    // loaded Bumpers.
    EXPECT_EQ(log.Reported(), (Lines{"**ERR** Missing Resource: Nothing"}));
    // A library no module has: the element is skipped.
    LogCapture absent;
    EXPECT_FALSE(ReadingStream("<Copy doc=\"Absent#Thing\" id=\"0\">\n\t<Count>1</Count>\n</Copy>\n")
                     ->ReadObject(Property::Empty()));
    // The failure is reported at three levels in turn: the document is not found, the item cannot
    // be made, and the stream has no object for the element. Reading goes on to give an empty
    // result.
    EXPECT_EQ(absent.Reported(), (Lines{"**ERR** ResourceManager:: Unable to find resource Absent",
                                        "++LOG++ ResourceManager::CreateNode() Unable to find/load resource: Absent#Thing",
                                        "**ERR** Unable to create an Object of type Copy"}));
}

TEST_F(ResourceManagerTest, EachFileReadWithRefusalsIsNamedOnceWithItsOwnCount) {
    // The library refuses one element of the item the file copies; the file
    // refuses one before the copy and one after it.
    Write(std::string(kRootObjects) + "Springs.cog",
          "<Library id=\"0\">\n\t<Contents length=\"1\">\n\t\t<Item id=\"1\">\n\t\t\t<Name>Spring</Name>\n"
          "\t\t\t<Tokens length=\"-7\">1</Tokens>\n\t\t\t<Count>3</Count>\n\t\t</Item>\n\t</Contents>\n"
          "</Library>\n");
    // Reading this file reaches the Copy element halfway and reads Springs.cog from start to end
    // before it goes on.
    Write(std::string(kRootObjects) + "Yard.cog",
          "<Item id=\"0\">\n\t<Tokens length=\"-5\">1</Tokens>\n\t<Next>\n"
          "\t\t<Copy doc=\"Springs#Spring\" id=\"1\">\n\t\t\t<Count>5</Count>\n"
          "\t\t\t<Tokens length=\"-9\">1</Tokens>\n\t\t</Copy>\n\t</Next>\n</Item>\n");
    LogCapture log;
    Ref<Object> yard = ResourceManager::CreateNode(String::Wrap("Yard"), ResourceManager::kShared, false, false);
    ASSERT_TRUE(yard && yard->IsA(Item::StaticClass()));
    const Item* spring = static_cast<Item*>(static_cast<Item*>(yard.Get())->next.Get());
    ASSERT_NE(spring, nullptr);
    // A refused element does not stop the reading: the elements after it still arrive, here the
    // copy and its count.
    EXPECT_EQ(spring->count, 5);
    const std::string objects = folder + kRootObjects;
    // The lines follow the nesting: Yard's first refusal, the whole of Springs with its own
    // summary, then the rest of Yard. Yard counts 2 and not 3, because the refusal in Springs
    // belongs to that file. An offset points at the value's first character, counted from 0: the
    // 13 characters of the Item tag, a line end, a tab and the 16 up to the quote put "-5" at 31.
    EXPECT_EQ(log.Reported(),
              (Lines{"**ERR** XMLObjectStream::Read bit set length \"-5\" is out of range, at offset 31 of " + objects +
                         "Yard.cog",
                     "**ERR** XMLObjectStream::Read bit set length \"-7\" is out of range, at offset 98 of " + objects +
                         "Springs.cog",
                     "**ERR** ObjectStream::ReadObject read " + objects +
                         "Springs.cog only in part (1 error line while reading it)",
                     "**ERR** XMLObjectStream::Read bit set length \"-9\" is out of range, at offset 130 of " + objects +
                         "Yard.cog",
                     "**ERR** ObjectStream::ReadObject read " + objects +
                         "Yard.cog only in part (2 error lines while reading it)"}));
}

TEST_F(ResourceManagerTest, ClearForgetsTriedDocuments) {
    LogCapture log;
    EXPECT_FALSE(ResourceManager::CreateNode(String::Wrap("Later"), 0, true, false));
    Write(std::string(kRootObjects) + "Later.cog", "<Node id=\"0\">\n\t<Name>Late</Name>\n</Node>\n");
    // The file exists by now, but the failed try is remembered and the folder is not searched
    // again until the table is cleared.
    EXPECT_FALSE(ResourceManager::CreateNode(String::Wrap("Later"), 0, true, false));
    ResourceManager::Clear();
    EXPECT_EQ(NameOf(ResourceManager::CreateNode(String::Wrap("Later"), 0, true, false)), "Late");
    Array<Ref<Object>> nodes;
    ResourceManager::FindLoaded(nodes, Node::StaticClass());
    // The one node is the table's "Late". The copy just answered is not entered, and the fixture's
    // other files have not been read.
    EXPECT_EQ(nodes.Count(), 1);
}

namespace {

// Keeps the order of the array, so callers can check the order of entry as well as the names.
std::vector<std::string> Names(const Array<Ref<Object>>& objects) {
    std::vector<std::string> names;
    for (const Ref<Object>& object : objects) {
        names.push_back(object ? Text(object->GetName()) : "none");
    }
    return names;
}

// A container named "Library" in some letter case, holding a crate placed
// off the origin and a barrel.
Ref<ListContainer> CratesLibrary(const char* name) {
    Ref<ListContainer> library = MakeNode<ListContainer>(name);
    Node* crate = MakeNode("Crate", library);
    // The matrix is written directly, so the world matrix must be recomputed from it before the
    // crate is saved or compared.
    crate->local.SetRow(3, {3.0f, 2.0f, 1.0f});
    crate->RecomputeWorld();
    MakeNode("Barrel", library);
    return library;
}

}  // namespace

TEST_F(ResourceManagerTest, AContainerNamedLibraryIsALibraryOfItsKids) {
    // The name is in small letters here and in capitals in the other file: letter case does not
    // matter to what counts as a library.
    Write(std::string(kRootObjects) + "Props.cog",
          "<Container id=\"0\">\n\t<Name>library</Name>\n\t<Kids length=\"2\">\n"
          "\t\t<Node id=\"1\">\n\t\t\t<Name>Crate</Name>\n\t\t\t<Position>3,2,1</Position>\n\t\t</Node>\n"
          "\t\t<Node id=\"2\">\n\t\t\t<Name>Barrel</Name>\n\t\t</Node>\n\t</Kids>\n</Container>\n");
    // The same two kids in the binary format, so both readers are held to the same results.
    Write(std::string(kRootObjects) + "Stock.jug", JugBytes({CratesLibrary("LIBRARY")}));
    for (const char* document : {"Props", "Stock"}) {
        SCOPED_TRACE(document);
        const std::string prefix = std::string(document) + "#";
        LogCapture log;
        // The name is built in a temporary string that ends with the statement, so it is copied
        // and not wrapped as the literals are.
        Ref<Object> crate = ResourceManager::CreateNode(String::Copy((prefix + "Crate").c_str()),
                                                        ResourceManager::kShared, false, false);
        ASSERT_TRUE(crate && crate->IsA(Node::StaticClass()));
        Node* node = static_cast<Node*>(crate.Get());
        EXPECT_EQ(NameOf(node), "Crate");
        // The kid is entered on its own, no longer below the container, and keeps its place of
        // 3,2,1.
        EXPECT_EQ(node->GetParent(), nullptr);
        EXPECT_EQ(node->WorldPosition().x, 3.0f);
        EXPECT_EQ(node->WorldPosition().y, 2.0f);
        // The table's own object is its own origin, where a copy would point back to it.
        EXPECT_EQ(crate->GetHistory()->object, crate.Get());
        EXPECT_EQ(Text(crate->GetHistory()->document), document);
        // Every kid was entered by the one read; the container was not.
        Ref<Object> barrel = ResourceManager::CreateNode(String::Copy((prefix + "Barrel").c_str()), 0, false, false);
        EXPECT_EQ(NameOf(barrel), "Barrel");
        EXPECT_EQ(log.Reported(), Lines{});
        Array<Ref<Object>> loaded;
        ResourceManager::FindLoaded(loaded, nullptr);
        // A null class lists objects of any class. The kids stand in the order of the file,
        // without the container.
        EXPECT_EQ(Names(loaded), (Lines{"Crate", "Barrel"}));
        // The file's name alone names no kid.
        EXPECT_FALSE(ResourceManager::CreateNode(String::Wrap(document), 0, true, false));
        // Empties the table so that the second document's listing does not also hold the first
        // one's kids.
        ResourceManager::Clear();
    }
}

TEST_F(ResourceManagerTest, ObjectsOfAClassAreListedByTheirDocument) {
    Write(std::string(kRootObjects) + "Bump.cog", "<Item id=\"0\">\n\t<Name>Dent</Name>\n</Item>\n");
    Resource bumpers(&ResourceKind::Objects, Resource::kRead, String::Wrap("Bumpers"));
    Array<Ref<Object>> nodes;
    // The document is loaded on the way, and its shared objects are listed.
    ResourceManager::CreateNodeOfClass(nodes, Node::StaticClass(), bumpers);
    // Spring was entered by the same read but is no Node, so it is left out.
    ASSERT_EQ(Names(nodes), Lines{"Bumper"});
    EXPECT_EQ(nodes[0].Get(), ResourceManager::CreateNode(String::Wrap("Bumpers#Bumper"), ResourceManager::kShared,
                                                          false, false)
                                  .Get());
    // Names are matched from their start; another document beginning alike
    // ("Bump") is listed with it once loaded.
    Resource bump(&ResourceKind::Objects, Resource::kRead, String::Wrap("Bump"));
    Array<Ref<Object>> items;
    ResourceManager::CreateNodeOfClass(items, Item::StaticClass(), bump);
    // "Bump" is also the start of "Bumpers", which was loaded above, so its Spring is listed too,
    // ahead of the Dent entered later.
    EXPECT_EQ(Names(items), (Lines{"Spring", "Dent"}));
    // A library read before is listed again as it stands, not reported
    // missing because the library itself is in no entry.
    LogCapture again;
    Array<Ref<Object>> all;
    ResourceManager::CreateNodeOfClass(all, nullptr, bumpers);
    EXPECT_EQ(Names(all), (Lines{"Bumper", "Spring"}));
    EXPECT_EQ(again.Reported(), Lines{});

    // A document no module has: logged once, and nothing is listed.
    LogCapture log;
    Resource nowhere(&ResourceKind::Objects, Resource::kRead, String::Wrap("Nowhere"));
    // The second pass finds the document already marked as tried, so it adds no line to the log.
    for (int pass = 0; pass < 2; ++pass) {
        Array<Ref<Object>> none;
        ResourceManager::CreateNodeOfClass(none, nullptr, nowhere);
        EXPECT_EQ(none.Count(), 0);
    }
    EXPECT_EQ(log.Reported(), (Lines{"**ERR** ResourceManager:: Unable to find resource Nowhere",
                                     "++LOG++ ResourceManager::CreateNode() Unable to find/load resource: Nowhere"}));
}

TEST_F(ResourceManagerTest, NamesListTheClassesByPatternThenTheLoadedObjectsOfTheClass) {
    // Reading the library enters the node Bumper along with the spring asked for, which gives the
    // class filter something to leave out.
    ResourceManager::CreateNode(String::Wrap("Bumpers#Spring"), ResourceManager::kShared, false, false);
    Array<String> names;
    // The pattern picks classes only; the loaded node is of another class.
    ResourceManager::ListNames(names, Item::StaticClass(), "Spec*");
    Lines texts;
    for (const String& name : names) {
        texts.push_back(Text(name));
    }
    EXPECT_EQ(texts, (Lines{"Special", "Bumpers#Spring"}));
}

TEST_F(ResourceManagerTest, LoadAllLoadsEachObjectFileNotLoadedYetOncePerRun) {
    Write(std::string(kRootObjects) + "Bump.cog", "<Item id=\"0\">\n\t<Name>Dent</Name>\n</Item>\n");
    ResourceManager::CreateNode(String::Wrap("Bumpers#Bumper"), ResourceManager::kShared, false, false);
    // The first call of the run does the work; no other test calls it.
    static bool loadedBefore = false;
    // The flag lasts as long as the process, as LoadAll's own limit does, so running the test
    // again in one process skips the part that would find nothing loaded.
    if (!loadedBefore) {
        loadedBefore = true;
        LogCapture log;
        ResourceManager::LoadAll();
        // "Bumpers" is not read again (that would report its name as a
        // missing item); "Bump" only begins like it and is read.
        EXPECT_EQ(log.Reported(), Lines{});
        Array<Ref<Object>> loaded;
        ResourceManager::FindLoaded(loaded, nullptr);
        Lines names = Names(loaded);
        std::sort(names.begin(), names.end());
        // Bumper and Spring come from Bumpers, Dent from Bump, Item and Unknown from Icons, and
        // Rock from Plain. The names are sorted first, so the order in which the files are read
        // does not matter.
        EXPECT_EQ(names, (Lines{"Bumper", "Dent", "Item", "Rock", "Spring", "Unknown"}));
    }
    // Clear empties the table but does not make LoadAll run again: the second call loads nothing
    // and the count stays 0.
    ResourceManager::Clear();
    ResourceManager::LoadAll();
    Array<Ref<Object>> loaded;
    ResourceManager::FindLoaded(loaded, nullptr);
    EXPECT_EQ(loaded.Count(), 0);
}
