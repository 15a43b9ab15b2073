#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "XMLTesting.h"
#include "object/Connection.h"
#include "scene/Node.h"

namespace {

using Lines = std::vector<std::string>;

Ref<Object> ReadRoot(const std::string& text) {
    Ref<XMLObjectStream> stream = ReadingStream(text);
    return stream->ReadObject(Property::Empty());
}

Item* AsItem(Object* object) {
    return ObjectCast<Item>(object);
}

}  // namespace

TEST(XMLObjects, ReferencesBeforeAndAfterTheirDefinition) {
    Ref<Object> root = ReadRoot(
        "<Item id=\"0\">\n"
        "\t<Next ref=\"0\"/>\n"
        "\t<Kids length=\"3\">\n"
        "\t\t<Ref id=\"2\"/>\n"
        "\t\t<Item id=\"2\">\n\t\t\t<Name>two</Name>\n\t\t\t<Next ref=\"3\"/>\n\t\t</Item>\n"
        "\t\t<Special id=\"3\">\n\t\t\t<Next ref=\"2\"/>\n\t\t</Special>\n"
        "\t</Kids>\n"
        "</Item>\n");
    Item* item = AsItem(root);
    ASSERT_TRUE(item);
    // Id 0 is bound before the root's elements are read.
    EXPECT_EQ(item->next.Get(), item);
    item->next = nullptr;
    ASSERT_EQ(item->kids.Count(), 3);
    Item* two = AsItem(item->kids[1]);
    ASSERT_TRUE(two);
    EXPECT_EQ(Text(two->name), "two");
    // Settled at the end of the text.
    EXPECT_EQ(item->kids[0].Get(), two);
    EXPECT_EQ(two->next.Get(), item->kids[2].Get());
    EXPECT_TRUE(item->kids[2]->IsA(Special::StaticClass()));
    EXPECT_EQ(AsItem(item->kids[2])->next.Get(), two);
    // The kids refer to each other: break the cycle.
    two->next = nullptr;
}

TEST(XMLObjects, ConnectionsAreMadeOnceEverythingIsRead) {
    Ref<Object> root = ReadRoot(
        "<Item id=\"0\">\n"
        "\t<Connection src=\"0:Count\" dest=\"1:Count\"/>\n"
        "\t<Connection src=\"0:Out\" dest=\"2:In\">\n\t\t<Item id=\"2\">\n\t\t</Item>\n\t</Connection>\n"
        "\t<Next>\n\t\t<Item id=\"1\">\n\t\t\t<Count>5</Count>\n\t\t</Item>\n\t</Next>\n"
        "\t<Links length=\"2\">1:Count,0:Kids[0]</Links>\n"
        "</Item>\n");
    Item* item = AsItem(root);
    ASSERT_TRUE(item);
    Item* next = AsItem(item->next);
    ASSERT_TRUE(next);
    // The connection pushed the source's value at once.
    EXPECT_EQ(next->count, 0);
    At(item, "Count").SetInt(8);
    EXPECT_EQ(next->count, 8);
    ASSERT_EQ(item->links.Count(), 2);
    EXPECT_EQ(item->links[0].object, next);
    EXPECT_EQ(Text(item->links[1].info->owner->name), "Kids");
    At(item, "Out").Invoke(1);
    Disconnect(At(item, "Out"), Property());
}

TEST(XMLObjects, FailuresAreLoggedAndSkipped) {
    LogCapture log;
    Ref<Item> holder = new Item();
    Ref<Item> kept = new Item();
    holder->next = kept.Get();
    holder->inner = new Item();
    Ref<XMLObjectStream> stream = ReadingStream(
        "<Next>\n\t<Nothing id=\"1\">\n\t\t<Count>3</Count>\n\t</Nothing>\n</Next>\n"
        "<Inner>\n\t<Null/>\n</Inner>\n"
        "<Links length=\"1\">9:Count</Links>\n"
        "<Count>2</Count>\n");
    holder->Serialise(stream, nullptr, nullptr);
    EXPECT_EQ(holder->next.Get(), kept.Get());
    EXPECT_FALSE(holder->inner);
    EXPECT_EQ(holder->count, 2);
    ASSERT_EQ(holder->links.Count(), 1);
    EXPECT_TRUE(holder->links[0].IsEmpty());
    EXPECT_EQ(log.Lines(), (Lines{"**ERR** Unable to create an Object of type Nothing",
                                  "**ERR** Unable to resolve (forward?) reference to object 9 in Property 9:Count"}));

    // A list without a property still reads and binds its objects.
    LogCapture second;
    Ref<XMLObjectStream> list =
        ReadingStream("<Kids length=\"2\">\n\t<Item id=\"4\">\n\t</Item>\n\t<Item id=\"5\">\n\t</Item>\n</Kids>\n");
    EXPECT_EQ(Text(list->NextElement()), "Kids");
    EXPECT_FALSE(list->ReadObject(Property::Empty()));
    EXPECT_TRUE(list->TableObject(4));
    EXPECT_TRUE(list->TableObject(5));
    EXPECT_EQ(second.Lines(), (Lines{"**ERR** XMLObjectStream::ReadObject Unable to read list into NULL property"}));
}

TEST(XMLObjects, PrototypeCopiesAndBoundMembers) {
    Ref<Item> holder = new Item();
    Ref<Item> prototype = new Item();
    prototype->count = 1;
    holder->next = prototype.Get();
    holder->inner = new Item();
    Ref<XMLObjectStream> stream = ReadingStream(
        "<Item id=\"0\">\n\t<Next>\n\t\t<Copy id=\"1\">\n\t\t\t<Real>2</Real>\n\t\t</Copy>\n\t</Next>\n"
        "\t<Inner id=\"2\"/>\n\t<Inner.Count>6</Inner.Count>\n</Item>\n");
    stream->BindObject(holder, false);
    holder->Serialise(stream, nullptr, nullptr);
    // Items are shared unless a real copy is asked for: the prototype value
    // itself takes the copy's values.
    EXPECT_EQ(holder->next.Get(), prototype.Get());
    EXPECT_EQ(prototype->real, 2.0f);
    EXPECT_EQ(AsItem(holder->inner)->count, 6);
    EXPECT_EQ(stream->TableObject(0), holder.Get());
    EXPECT_EQ(stream->TableObject(2), holder->inner.Get());
}

// A read into a held object (the saved game's) counts every line about
// what it could not take, so that its caller keeps the text aside: a root
// read as no root, or one passed as a child of itself, lost the whole text
// without one. The root's name is that of the root the read takes, which
// its caller checks first.
TEST(XMLObjects, AReadIntoAnObjectTellsOfWhatItCouldNotTake) {
    const std::string root = "<Item id=\"0\">\n\t<Count>4</Count>\n</Item>\n";
    const struct {
        const char* what;
        std::string text;
        Lines lines;
        int32_t count;
    } cases[] = {
        {"white space before the root", "\r\n \t" + root, {}, 4},
        {"a lone < before the root", "<\n" + root,
         {"**ERR** XMLObjectStream::NextElement passing the text \"<\" where an element belongs, at offset 0"}, 4},
        {"text alone", "some words",
         {"**ERR** XMLObjectStream::NextElement passing the text \"some words\" where an element belongs, at offset 0",
          "**ERR** XMLObjectStream::BindObject found no root element"},
         0},
        {"a second root", root + "<Item id=\"1\">\n\t<Count>5</Count>\n</Item>\n",
         {"**ERR** XMLObjectStream::ReadInto passing what follows the root element, at offset 40"}, 4},
        // The second root was read as an element of the empty one, and
        // dropped with everything in it.
        {"an empty root above", "<Item id=\"0\">\n</Item>\n" + root,
         {"**ERR** XMLObjectStream::BindObject passing the empty element Item before the root element, at offset 0"},
         4},
        {"an empty root above, text between", "<Item id=\"0\"/>\nx\n" + root,
         {"**ERR** XMLObjectStream::BindObject passing the empty element Item before the root element, at offset 0",
          "**ERR** XMLObjectStream::NextElement passing the text \"x\" where an element belongs, at offset 15"},
         4},
        {"an empty root alone, text after", "<Item id=\"0\"/>\nx\n",
         {"**ERR** XMLObjectStream::NextElement passing the text \"x\" where an element belongs, at offset 15"}, 0},
        {"an empty root of another name above", "<Note/>\n" + root,
         {"**ERR** XMLObjectStream::BindObject passing the empty element Note before the root element, at offset 0"},
         4},
        // A root that holds only text is no root either: read as one, it
        // cost the whole text below it.
        {"a root of a word among blanks above", "<Item id=\"0\"> x </Item>\n" + root,
         {"**ERR** XMLObjectStream::BindObject passing the element Item holding only text before the root element, "
          "at offset 0"},
         4},
        {"a root of a comment above, of another name", "<Note>\n\t<!-- <1 -->\n</Note>\n" + root,
         {"**ERR** XMLObjectStream::BindObject passing the element Note holding only text before the root element, "
          "at offset 0"},
         4},
        // An element inside a comment is text too.
        {"a root of a comment holding an element above", "<Note>\n\t<!-- <Count>9</Count> -->\n</Note>\n" + root,
         {"**ERR** XMLObjectStream::BindObject passing the element Note holding only text before the root element, "
          "at offset 0"},
         4},
        {"a root of a stray < above, text after it", "<Item id=\"0\"><1</Item> y\n" + root,
         {"**ERR** XMLObjectStream::BindObject passing the element Item holding only text before the root element, "
          "at offset 0",
          "**ERR** XMLObjectStream::NextElement passing the text \"y\" where an element belongs, at offset 23"},
         4},
        // One that holds an element, text beside it or not, is the root.
        {"a root of text and an element above", "<Item id=\"0\">x<Count>5</Count></Item>\n" + root,
         {"**ERR** XMLObjectStream::NextElement passing the text \"x\" where an element belongs, at offset 13",
          "**ERR** XMLObjectStream::ReadInto passing what follows the root element, at offset 38"},
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<Item> item = new Item();
        const LogCapture log;
        const Ref<XMLObjectStream> stream = ReadingStream(c.text);
        EXPECT_EQ(Text(stream->RootName()), std::string(c.what) == "text alone" ? "" : "Item");
        EXPECT_EQ(stream->ReadInto(item), static_cast<int64_t>(c.lines.size()));
        EXPECT_EQ(log.Lines(), c.lines);
        EXPECT_EQ(item->count, c.count);
    }
}

// Readers that read an element's contents into an object of their own
// (bones, animations) bind it to the element's id first: an id that ended
// its element passed that end too, and the element after it was read as
// this one's content.
TEST(XMLObjects, BindingAnElementThatEndsInItsStartTagLeavesTheNextOne) {
    for (const std::string empty : {"<Item id=\"1\"/>", "<Item id=\"1\"></Item>", "<Item id=\"1\">\n\t</Item>"}) {
        SCOPED_TRACE(empty);
        const Ref<XMLObjectStream> stream =
            ReadingStream("<List>\n\t" + empty + "\n\t<Item id=\"2\">\n\t\t<Count>2</Count>\n\t</Item>\n</List>\n");
        const LogCapture log;
        ASSERT_EQ(Text(stream->NextElement()), "List");
        stream->EnterElement();
        std::vector<Ref<Item>> items;
        for (String name = stream->NextElement(); !name.IsEmpty(); name = stream->NextElement()) {
            items.push_back(new Item());
            stream->BindObject(items.back(), true);
            items.back()->Serialise(stream, nullptr, nullptr);
            stream->LeaveElement();
        }
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(stream->TableObject(1), items[0].Get());
        EXPECT_EQ(stream->TableObject(2), items[1].Get());
        EXPECT_EQ(items[1]->count, 2);
        EXPECT_TRUE(log.Empty()) << ::testing::PrintToString(log.Lines());
    }
}

TEST(XMLObjects, SnapshotsRestoreKnownObjects) {
    Ref<XMLObjectStream> stream = ReadingStream(
        "<Item id=\"0\">\n\t<Count>4</Count>\n\t<Real>9</Real>\n</Item>\n"
        "<Item id=\"1\">\n\t<Real>1.5</Real>\n</Item>\n"
        "<Snapshot id=\"0\" src=\"1\">\n\t<Count>2</Count>\n</Snapshot>\n"
        "<Snapshot id=\"1\">\n</Snapshot>\n"
        "<Snapshot id=\"5\">\n\t<Count>2</Count>\n</Snapshot>\n"
        "<Item id=\"2\">\n</Item>\n");
    Ref<Object> first = stream->ReadObject(Property::Empty());
    Ref<Object> second = stream->ReadObject(Property::Empty());
    // From the other object's values, then the element's own.
    EXPECT_EQ(stream->ReadObject(Property::Empty()).Get(), first.Get());
    EXPECT_EQ(AsItem(first)->real, 1.5f);
    EXPECT_EQ(AsItem(first)->count, 2);
    // Without a source the values start from zero.
    EXPECT_EQ(stream->ReadObject(Property::Empty()).Get(), second.Get());
    EXPECT_EQ(AsItem(second)->real, 0.0f);
    LogCapture log;
    EXPECT_FALSE(stream->ReadObject(Property::Empty()));
    EXPECT_EQ(log.Lines(), (Lines{"**ERR** XMLObjectStream::ReadObject Snapshot of an unknown object"}));
    // Reading goes on after the skipped element.
    EXPECT_TRUE(AsItem(stream->ReadObject(Property::Empty())));
    EXPECT_EQ(stream->GetState(), XMLObjectStream::kEndOfStream);
}

// A snapshot of an object inside that object's own read (a hand edit's,
// of the saved game among its records) would reset it under the read: its
// kids were let go while the read still held them.
TEST(XMLObjects, ASnapshotOfAnObjectWhoseReadIsUnderwayIsRefused) {
    const LogCapture log;
    Ref<XMLObjectStream> stream = ReadingStream(
        "<Item id=\"0\">\n\t<Count>4</Count>\n\t<Kids length=\"1\">\n\t\t<Item id=\"1\">\n"
        "\t\t\t<Next>\n\t\t\t\t<Snapshot id=\"0\">\n\t\t\t\t\t<Count>7</Count>\n\t\t\t\t</Snapshot>\n"
        "\t\t\t</Next>\n\t\t\t<Count>2</Count>\n\t\t</Item>\n\t</Kids>\n\t<Real>9</Real>\n</Item>\n");
    Ref<Object> root = stream->ReadObject(Property::Empty());
    ASSERT_TRUE(AsItem(root));
    EXPECT_EQ(AsItem(root)->count, 4);
    EXPECT_EQ(AsItem(root)->real, 9.0f);
    ASSERT_EQ(AsItem(root)->kids.Count(), 1);
    const Item* kid = AsItem(AsItem(root)->kids[0]);
    ASSERT_TRUE(kid);
    EXPECT_EQ(kid->count, 2);
    EXPECT_EQ(kid->next, nullptr);
    EXPECT_EQ(log.Lines(),
              (Lines{"**ERR** XMLObjectStream::ReadObject Snapshot of an object whose read is underway"}));
    EXPECT_EQ(stream->GetState(), XMLObjectStream::kEndOfStream);
}

TEST(XMLObjects, IdsPastTheTextAreRefused) {
    LogCapture log;
    Ref<Object> root = ReadRoot("<Item id=\"2000000000\">\n\t<Next ref=\"2000000000\"/>\n\t<Count>1</Count>\n</Item>\n");
    ASSERT_TRUE(AsItem(root));
    EXPECT_EQ(AsItem(root)->count, 1);
    EXPECT_FALSE(AsItem(root)->next);
    EXPECT_EQ(log.Lines(), (Lines{"**ERR** XMLObjectStream::Bind Refusing object id 2000000000"}));
    LogCapture negative;
    ReadRoot("<Item id=\"-3\">\n\t<Next ref=\"-3\"/>\n</Item>\n");
    EXPECT_EQ(negative.Count("Refusing object id -3"), 1);
}

// A property text's id reads as every integer does: characters no number
// holds before its ":", and an id past what 32 bits hold, are told.
TEST(XMLObjects, APropertyTextsIdReadsAsEveryInteger) {
    const struct {
        const char* text;
        bool resolves;
        Lines lines;
    } cases[] = {
        {"0y:Count", true, {"**ERR** XMLObjectStream::ReadNumber passing the text \"y\" in a number"}},
        {"99999999999:Count",
         false,
         {"**ERR** XMLObjectStream::ReadNumber the number \"99999999999\" is past what 32 bits hold; read as 2147483647",
          "**ERR** Unable to resolve (forward?) reference to object 2147483647 in Property 99999999999:Count"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        Ref<Object> root =
            ReadRoot("<Item id=\"0\">\n\t<Links length=\"1\">" + std::string(c.text) + "</Links>\n</Item>\n");
        Item* item = AsItem(root);
        ASSERT_TRUE(item);
        ASSERT_EQ(item->links.Count(), 1);
        EXPECT_EQ(item->links[0].object, c.resolves ? item : nullptr);
        EXPECT_EQ(log.Lines(), c.lines);
    }
}
