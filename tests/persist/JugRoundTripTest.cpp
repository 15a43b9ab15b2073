#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "JugTesting.h"
#include "LogCapture.h"
#include "ScratchFolder.h"
#include "XMLTesting.h"
#include "object/Connection.h"
#include "persist/ObjectGraph.h"
#include "scene/Node.h"

namespace {

Part* MakePart(const char* name, int32_t value, Node* holder) {
    Part* part = new Part();
    part->name = String::Wrap(name);
    part->value = value;
    holder->AddComponent(part, true);
    return part;
}

Node* MakeNode(const char* name, float x, Node* parent) {
    Node* node = new Node();
    node->SetName(String::Wrap(name));
    At(node, "Position").SetVector(Vector{x, -2.0f, 1234567.0f});
    const Quaternion turn = {0.0f, 0.0f, 0.70710677f, 0.70710677f};
    At(node, "Rotation").Store(&turn, static_cast<int32_t>(sizeof(turn)));
    if (parent) {
        parent->AddKid(node, ParentMode::kKeepLocal, nullptr, true);
    }
    return node;
}

// Two nodes with parts held by an item, a second reference to the kid,
// another item, connections and property texts.
Ref<Object> Scene() {
    Ref<Item> root = new Item();
    root->name = String::Wrap("Scene");
    root->angle = 16384;
    root->labels.Append(String::Wrap("a"));
    root->labels.Append(String());
    root->labels.Append(String::Wrap("c"));
    Node* top = MakeNode("Top", 1.5f, nullptr);
    Part* first = MakePart("First", 7, top);
    Node* kid = MakeNode("Kid", 0.25f, top);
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
    root->links.Append(At(root, "Kids"));
    Connect(At(first, "Value"), At(other, "Count"));
    Connect(At(root, "Out"), At(other, "In"));
    return root.Get();
}

// Every kind of value, and the item referring to itself.
Ref<Object> Values() {
    Ref<Item> item = new Item();
    item->name = String::Wrap("Values");
    item->count = -42;
    item->real = 1e-7f;
    item->angle = 16384;
    item->position = Vector{1.0f, 0.0f, -3.5f};
    item->range = Vector2{0.0f, 2.0f};
    item->rotation = Quaternion{0.0f, 0.0f, 0.70710677f, 0.70710677f};
    item->packed = 0xFF00FF80;
    item->cell[1] = 9;
    item->box[0] = -1;
    item->box[2] = 65536;
    for (int32_t i = 0; i < 5; ++i) {
        item->numbers.Append(i * 1000 - 2);
        item->reals.Append(static_cast<float>(i) / 3.0f);
        item->points.Append(Vector{static_cast<float>(i), 0.5f, -1.0f});
    }
    item->labels.Append(String::Wrap("only"));
    item->tokens.SetSize(20);
    item->tokens.ClearAll();
    for (int32_t i : {0, 3, 15, 19}) {
        item->tokens.Set(i);
    }
    item->next = item.Get();
    Item* inner = new Item();
    inner->count = 2;
    item->inner = inner;
    item->kids.Append(Ref<Object>(inner));
    item->kids.Append(Ref<Object>());
    return item.Get();
}

// Nodes three deep, some hidden.
Ref<Object> Tree() {
    Ref<Node> root = MakeNode("Root", 0.0f, nullptr);
    for (int32_t i = 0; i < 3; ++i) {
        Node* branch = MakeNode("Branch", static_cast<float>(i), root);
        Node* leaf = MakeNode("Leaf", 0.5f, branch);
        At(leaf, "Invisible").SetInt(i % 2);
        MakePart("Tag", i, leaf);
    }
    return root.Get();
}

Ref<Object> Held() {
    Ref<Holder> holder = new Holder();
    holder->value = 12;
    static_cast<Item*>(holder->part.Get())->count = 5;
    return holder.Get();
}

Ref<Object> ReadCog(const std::string& text) {
    return ReadingStream(text)->ReadObject(Property::Empty());
}

Ref<Object> ReadJug(const std::string& bytes) {
    Ref<BinaryObjectStream> stream = JugReader(bytes);
    Ref<Object> object = stream->ReadObject(Property::Empty());
    EXPECT_EQ(stream->ReadObject(Property::Empty()).Get(), nullptr);
    EXPECT_TRUE(stream->AtEnd());
    return object;
}

}  // namespace

TEST(JugRoundTrip, ObjectTreesReadTheSameFromBothForms) {
    const std::vector<std::pair<const char*, std::function<Ref<Object>()>>> trees = {
        {"scene", &Scene}, {"values", &Values}, {"tree", &Tree}, {"held", &Held}};
    Array<Ref<Object>> everything;
    for (const auto& [what, make] : trees) {
        Ref<Object> tree = make();
        const std::string text = Written(tree);
        const std::string bytes = JugBytes({tree});
        LogCapture log;
        Ref<Object> fromCog = ReadCog(text);
        Ref<Object> fromJug = ReadJug(bytes);
        EXPECT_TRUE(log.Empty()) << what << ": " << log.Lines()[0];
        ASSERT_TRUE(fromCog && fromJug) << what;
        EXPECT_EQ(fromJug->GetClass(), tree->GetClass()) << what;
        // Either form read back writes the same text; the binary one, whose
        // reals are exact, the same bytes again.
        EXPECT_EQ(Written(fromJug), text) << what;
        EXPECT_EQ(Written(fromCog), text) << what;
        EXPECT_EQ(Hex(JugBytes({fromJug})), Hex(bytes)) << what;
        // The binary form is the smaller.
        EXPECT_LT(bytes.size(), text.size()) << what;
        everything.Append(tree);
        everything.Append(fromCog);
        everything.Append(fromJug);
    }
    UnlinkObjects(everything);
}

TEST(JugRoundTrip, FilesByNameThroughTheRegistry) {
    const std::string path = ScratchPath("Course1.JUG");
    const char* name = path.c_str();
    Ref<Object> tree = Tree();
    {
        Ref<StreamTranslator> out = StreamTranslator::CreateNamed(String::Copy(name), ObjectStream::kWrite, true);
        ASSERT_TRUE(dynamic_cast<BinaryObjectStream*>(out.Get()));
        out->WriteObject(tree);
        out->Close();
        EXPECT_FALSE(out->WriteFailed());
    }
    Ref<StreamTranslator> in = StreamTranslator::CreateNamed(String::Copy(name), ObjectStream::kRead, true);
    ASSERT_TRUE(dynamic_cast<BinaryObjectStream*>(in.Get()));
    Ref<Object> back = in->ReadObject(Property::Empty());
    ASSERT_TRUE(back);
    EXPECT_EQ(Written(back), Written(tree));

    // A text file's tree copied into a binary file.
    const std::string copiedPath = ScratchPath("Copied.jug");
    const char* copied = copiedPath.c_str();
    {
        Ref<StreamTranslator> out = StreamTranslator::CreateNamed(String::Copy(copied), ObjectStream::kWrite, true);
        ASSERT_TRUE(out);
        EXPECT_TRUE(out->CopyFrom(ReadingStream(Written(tree))));
    }
    Ref<StreamTranslator> again = StreamTranslator::CreateNamed(String::Copy(copied), ObjectStream::kRead, true);
    ASSERT_TRUE(again);
    EXPECT_EQ(Written(again->ReadObject(Property::Empty())), Written(tree));
    std::remove(copied);

    // A damaged file opens with no stream.
    std::ofstream(name, std::ios::binary | std::ios::app) << "x";
    LogCapture log;
    EXPECT_FALSE(StreamTranslator::CreateNamed(String::Copy(name), ObjectStream::kRead, true));
    EXPECT_EQ(log.Count("**ERR** BinaryObjectStream::OpenBuffer Damaged block at offset "), 1);
    EXPECT_EQ(log.Count("**ERR** ObjectStream::Create: Unable to read file "), 1);
    std::remove(name);
}

TEST(JugRoundTrip, EveryCutOfARichFileEndsCleanly) {
    Ref<Object> scene = Scene();
    const std::string bytes = JugBytes({scene});
    LogCapture quiet;
    for (size_t n = 0; n < bytes.size(); ++n) {
        Ref<BinaryObjectStream> stream = JugReader(bytes.substr(0, n));
        Array<Ref<Object>> objects;
        while (!stream->AtEnd()) {
            objects.Append(stream->ReadObject(Property::Empty()));
        }
        // Only the whole file opens.
        EXPECT_EQ(objects.Count(), 0) << n;
    }
    Array<Ref<Object>> objects;
    objects.Append(scene);
    UnlinkObjects(objects);
}

namespace {

// A root with more kids than a short list holds, names repeating so that
// the string table shares them, each kid with a part.
Ref<Object> Wide() {
    Ref<Node> root = MakeNode("Wide", 0.0f, nullptr);
    for (int32_t i = 0; i < 40; ++i) {
        const std::string name = "Kid " + std::to_string(i % 7);
        Node* kid = MakeNode("", static_cast<float>(i), root);
        kid->SetName(String::Copy(name.c_str()));
        MakePart(i % 2 ? "Odd" : "Even", i, kid);
    }
    return root.Get();
}

// Enough kids, names and ids that every table outgrows the pool's blocks.
Ref<Object> Large() {
    Ref<Node> root = MakeNode("Large", 0.0f, nullptr);
    for (int32_t i = 0; i < 600; ++i) {
        const std::string name = "Node " + std::to_string(i);
        Node* kid = MakeNode("", static_cast<float>(i), root);
        kid->SetName(String::Copy(name.c_str()));
        At(MakeNode("Leaf", 0.5f, kid), "Invisible").SetInt(1);
    }
    return root.Get();
}

// FNV-1a: a short stand-in for the whole of a written file.
uint64_t Digest(const std::string& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    }
    return hash;
}

}  // namespace

// The digests of the files as both writers have always laid them out: the
// look-ups behind ids and the string table must not move a byte. (The text
// form's were taken again when a Real came to be written with as many
// digits as name it: every other byte is as it was.)
TEST(JugRoundTrip, BothFormsWriteTheBytesTheyAlwaysHave) {
    struct Case {
        const char* what;
        std::function<Ref<Object>()> make;
        uint64_t cog;
        uint64_t jug;
    };
    const std::vector<Case> cases = {
        {"scene", &Scene, 0x6d7abe9a5032487bull, 0x67f20405b89aa01cull},
        {"values", &Values, 0x6e59856d4163dc47ull, 0xe764e987b60e2c48ull},
        {"tree", &Tree, 0xbe98e479970a984aull, 0xb5e7c3c48b4ab253ull},
        {"held", &Held, 0x3b4c59f63a810049ull, 0x969d6116c8aff3e4ull},
        {"wide", &Wide, 0x36ab6d9883df47e9ull, 0x9233b38c3da9358cull},
        {"large", &Large, 0x65ce908cea51d403ull, 0x81f5ad97b8907c80ull},
    };
    Array<Ref<Object>> everything;
    for (const Case& c : cases) {
        Ref<Object> tree = c.make();
        const std::string text = Written(tree);
        const std::string bytes = JugBytes({tree});
        // Taken when the text writer still put a 0 byte after the last
        // line; every other byte is as it was.
        EXPECT_EQ(Digest(text + std::string(1, '\0')), c.cog) << c.what;
        EXPECT_EQ(text.back(), '\n') << c.what;
        EXPECT_EQ(Digest(bytes), c.jug) << c.what;
        everything.Append(tree);
    }
    UnlinkObjects(everything);
}
