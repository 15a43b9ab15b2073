#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "XMLTesting.h"
#include "object/Connection.h"
#include "persist/ObjectGraph.h"
#include "scene/Node.h"

namespace {

// The closing 0 byte ends the text for the reader as well.
Ref<Object> ReadBack(const std::string& written) {
    Ref<XMLObjectStream> stream = ReadingStream(written);
    Ref<Object> object = stream->ReadObject(Property::Empty());
    EXPECT_EQ(stream->GetState(), XMLObjectStream::kEndOfStream);
    return object;
}

Part* MakePart(const char* name, int32_t value, Node* holder) {
    Part* part = new Part();
    part->name = String::Wrap(name);
    part->value = value;
    holder->AddComponent(part, true);
    return part;
}

// A tree of two nodes with parts, held by an item together with a second
// reference to the kid, another item and connections between them.
Ref<Item> MakeScene() {
    Ref<Item> root = new Item();
    root->name = String::Wrap("Scene");
    root->angle = 16384;
    root->labels.Append(String::Wrap("a"));
    root->labels.Append(String());
    root->labels.Append(String::Wrap("c"));
    root->tokens.SetSize(3);
    root->tokens.ClearAll();
    root->tokens.Set(2);
    Node* top = new Node();
    top->SetName(String::Wrap("Top"));
    At(top, "Position").SetVector(Vector{1.5f, -2.0f, 1234567.0f});
    Part* first = MakePart("First", 7, top);
    Node* kid = new Node();
    kid->SetName(String::Wrap("Kid"));
    top->AddKid(kid, ParentMode::kKeepLocal, nullptr, true);
    MakePart("Second", -1, kid);
    root->kids.Append(Ref<Object>(top));
    root->kids.Append(Ref<Object>(kid));
    Item* other = new Item();
    other->count = 3;
    other->reals.Append(0.1f);
    root->next = other;
    // Property texts are resolved as they are read: they name objects read
    // before them.
    root->links.Append(At(root, "Count"));
    Connect(At(first, "Value"), At(other, "Count"));
    Connect(At(root, "Out"), At(other, "In"));
    return root;
}

}  // namespace

TEST(XMLRoundTrip, NodeTreesWithPartsReferencesAndConnections) {
    Ref<Item> scene = MakeScene();
    const std::string text = Written(scene);
    LogCapture log;
    Ref<Object> object = ReadBack(text);
    EXPECT_TRUE(log.Empty()) << log.Lines()[0];
    Item* copy = static_cast<Item*>(object.Get());
    ASSERT_TRUE(copy && copy->IsA(Item::StaticClass()));
    // Written again, the copy gives the same text.
    EXPECT_EQ(Written(copy), text);

    ASSERT_EQ(copy->kids.Count(), 2);
    Node* top = static_cast<Node*>(copy->kids[0].Get());
    ASSERT_TRUE(top->IsA(Node::StaticClass()));
    EXPECT_EQ(Text(top->GetName()), "Top");
    EXPECT_NEAR(top->LocalMatrix().Row(3).z, 1234570.0f, 1.0f);
    ASSERT_EQ(top->ComponentCount(), 2);
    Node* kid = static_cast<Node*>(copy->kids[1].Get());
    EXPECT_EQ(kid->GetParent(), top);
    EXPECT_EQ(top->GetComponentAt(1), kid);
    Part* first = static_cast<Part*>(top->GetComponentAt(0));
    EXPECT_EQ(first->value, 7);
    EXPECT_EQ(copy->angle, 16384);
    EXPECT_EQ(copy->tokens.Size(), 3);
    EXPECT_EQ(copy->links[0].object, copy);

    Item* other = static_cast<Item*>(copy->next.Get());
    EXPECT_EQ(other->count, 7);
    At(first, "Value").SetInt(11);
    EXPECT_EQ(other->count, 11);
    At(copy, "Out").Invoke(1);
    EXPECT_EQ(other->inCalls, 1);
}

// Reads the text's first object and drops everything read, cycles that
// damaged ids close included (a cut "<Ref id=\"" refers to object 0).
void ReadAndDrop(const std::string& text, XMLObjectStream::State expected = XMLObjectStream::kEndOfStream) {
    Ref<XMLObjectStream> stream = ReadingStream(text);
    Array<Ref<Object>> objects;
    objects.Append(stream->ReadObject(Property::Empty()));
    if (expected == XMLObjectStream::kEndOfStream) {
        EXPECT_EQ(stream->GetState(), expected) << text.size();
    }
    stream->GetObjects(objects);
    UnlinkObjects(objects);
}

TEST(XMLRoundTrip, TruncatedAndDamagedTextEndsCleanly) {
    Ref<Item> scene = MakeScene();
    const std::string text = Written(scene);
    LogCapture quiet;
    for (size_t n = 0; n < text.size(); ++n) {
        ReadAndDrop(text.substr(0, n));
    }
    // Every structural character knocked out in turn.
    for (size_t n = 0; n < text.size(); ++n) {
        if (text[n] == '<' || text[n] == '>' || text[n] == '"' || text[n] == '/' || text[n] == '=') {
            std::string damaged = text;
            damaged[n] = 'x';
            ReadAndDrop(damaged, XMLObjectStream::kElement);
        }
    }
}

TEST(XMLRoundTrip, TextAfterTheEndIsNeverRead) {
    // Bytes behind the 0 that ends the text: a scanner that missed the 0
    // would read on into them, and past the buffer.
    const std::vector<std::string> cuts = {"<Item id=\"0\">\n\t<Name>ab", "<Item id=\"0\">\n\t<Numbers length=\"3\">1,",
                                           "<Item id=\"0\">\n\t<Tokens length=\"4\">01", "<Item id=\"0", "<Item i",
                                           "<Item id=\"0\">\n\t<Real>1.5e", "<Item id=\"0\">\n\t<Kids length=\"1\">"};
    for (const std::string& cut : cuts) {
        Ref<XMLObjectStream> stream = ReadingStream(cut + std::string(1, '\0') + "<Count>\"5\"</Count></Item>");
        Ref<Object> object = stream->ReadObject(Property::Empty());
        ASSERT_TRUE(object) << cut;
        EXPECT_EQ(static_cast<Item*>(object.Get())->count, 0) << cut;
        EXPECT_EQ(stream->GetState(), XMLObjectStream::kEndOfStream) << cut;
    }
}
