/*
 * Checks that readers and writers of both the text and the binary form accept trees nested exactly
 * to the limit and refuse those one level deeper. Input for the readers is put together as raw
 * text or bytes, so it can be deeper than a writer would produce, while the writers get real
 * chains of nodes. Refusals are checked by result, by failure flag and by the exact count of log
 * lines. The helpers use loops and not recursion, so their own stack use does not grow with the
 * depth asked for.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "JugTesting.h"
#include "LogCapture.h"
#include "ScratchFolder.h"
#include "XMLTesting.h"
#include "persist/BinaryObjectStream.h"
#include "scene/Node.h"

namespace {

// The expected log lines spell out 1024, so a change of the limit means changing those texts too.
const int32_t kLimit = ObjectStream::kMaxDepth;

// A node that counts how often a writer serialises it.
class WriteCountingNode : public Node {
public:
    static Class* StaticClass() {
        return ClassRecordOf<WriteCountingNode>("WriteCountingNode", Node::StaticClass(),
                                                &CreateInstanceOf<WriteCountingNode>,
                                                &CopyInstanceOf<WriteCountingNode>);
    }
    Class* GetClass() const override { return StaticClass(); }
    // Only calls with a writing stream are counted, so reading does not disturb the number. The
    // base class then does the real work.
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override {
        if (stream && stream->IsWriting()) {
            ++writes;
        }
        Node::Serialise(stream, prototype, description);
    }

    int32_t writes = 0;
};

// "<Node><Components length="1">" nested, levels nodes in all.
std::string DeepCogText(int32_t levels) {
    std::string text;
    // Starting at 1 leaves one level for the innermost node: for 3 levels, two wrappers go around
    // it.
    for (int32_t i = 1; i < levels; ++i) {
        text += "<Node><Components length=\"1\">";
    }
    text += "<Node></Node>";
    for (int32_t i = 1; i < levels; ++i) {
        text += "</Components></Node>";
    }
    return text;
}

void Put16(std::string& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A block with a 14-byte head around the contents.
std::string Block(uint16_t tag, uint32_t first, uint32_t second, const std::string& contents) {
    // The head is a 2-byte tag, a 4-byte length and two 4-byte words, 14 bytes together.
    std::string block(14, '\0');
    Put16(block, 0, tag);
    Put32(block, 2, static_cast<uint32_t>(14 + contents.size()));
    Put32(block, 6, first);
    Put32(block, 10, second);
    return block + contents;
}

// The same chain in the binary form: each node a new-object block whose
// "Components" list holds the next.
std::string DeepJugBytes(int32_t levels) {
    std::string bytes;
    for (int32_t i = 0; i < levels - 1; ++i) {
        // Each outer level adds 28 bytes, a node head and a list head, and the innermost node adds
        // 14. This is the length of the level's list block, its own head included. With 3 levels
        // the file has 70 bytes of nodes: at i = 0 the list is 56 long and the node around it 70;
        // at i = 1 they are 28 and 42.
        const uint32_t below = static_cast<uint32_t>(28 * (levels - 1 - i));
        bytes += Block(BinaryObjectStream::kNewObject, 1, static_cast<uint32_t>(i), "");
        // The length field starts 2 bytes into the 14-byte head just appended, so 12 bytes from
        // the end. Block was given no contents and wrote 14 there. Patching it lets the heads
        // follow one another in a single pass, since nested blocks all end at the same byte and
        // need no closing mark.
        Put32(bytes, bytes.size() - 12, below + 14);
        bytes += Block(BinaryObjectStream::kObjectList, 2, 1, "");
        Put32(bytes, bytes.size() - 12, below);
    }
    bytes += Block(BinaryObjectStream::kNewObject, 1, static_cast<uint32_t>(levels - 1), "");
    // The order fixes the indexes used above: 1 is "Node" and 2 is "Components". The 0 bytes are
    // added as characters, because inside a literal they would end the text early.
    const std::string names = std::string("Node") + '\0' + "Components" + '\0';
    std::string table(10, '\0');
    Put16(table, 0, BinaryObjectStream::kStringTable);
    Put32(table, 2, static_cast<uint32_t>(10 + names.size()));
    // The table's head is 10 bytes, tag, length and the number of strings. The two names take 5 +
    // 11 bytes, so the whole block is 26 long.
    Put32(table, 6, 2);
    return bytes + table + names;
}

// A chain of nodes, each the only kid of the one before, built from the top
// so that every attach moves a single node.
Ref<Node> Chain(int32_t levels) {
    Ref<Node> top = new Node();
    Node* last = top;
    for (int32_t i = 1; i < levels; ++i) {
        Node* kid = new Node();
        last->AddKid(kid, ParentMode::kKeepLocal, nullptr, true);
        last = kid;
    }
    return top;
}

// Follows the first component of each node, which must itself be a node, as the cast is not
// checked. A null object gives 0, so a failed read shows up as a wrong length and not as a crash.
int32_t ChainLength(const Object* object) {
    int32_t levels = 0;
    for (const Node* node = static_cast<const Node*>(object); node;
         node = node->ComponentCount() > 0 ? static_cast<const Node*>(node->GetComponentAt(0)) : nullptr) {
        ++levels;
    }
    return levels;
}

void WriteFile(const std::string& path, const std::string& contents) {
    // The temporary stream is closed at the end of the statement, so the file is complete when
    // this returns.
    std::ofstream(path, std::ios::binary) << contents;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(NestingLimit, DeepCogFilesAreRefusedWithTheirLineAndNothingRead) {
    // One past the limit is the smallest depth that must fail. At 30000 a reader that went all the
    // way down before refusing would need stack for every level.
    for (const int32_t levels : {kLimit + 1, 4000, 30000}) {
        SCOPED_TRACE(levels);
        const std::string path = ScratchPath("Deep.cog");
        WriteFile(path, DeepCogText(levels));
        Ref<StreamTranslator> in = StreamTranslator::CreateNamed(String::Copy(path.c_str()), ObjectStream::kRead, true);
        // The text form opens without complaint; the depth is only found out while the object is
        // read.
        ASSERT_TRUE(dynamic_cast<XMLObjectStream*>(in.Get()));
        LogCapture log;
        EXPECT_FALSE(in->ReadObject(Property::Empty()));
        EXPECT_TRUE(in->ReadTooDeep());
        EXPECT_EQ(log.Count("**ERR** XMLObjectStream::ReadObject Objects nested deeper than 1024 levels in " + path),
                  1);
        // That line names the file: no other line follows to say so.
        EXPECT_EQ(log.Count("**ERR** "), 1);
    }
}

TEST(NestingLimit, DeepJugFilesAreRefusedWhenOpened) {
    for (const int32_t levels : {kLimit + 1, 4000, 30000}) {
        SCOPED_TRACE(levels);
        // The capture has to begin before the reader is made, because the binary form checks the
        // depth as it takes the buffer and logs then.
        LogCapture log;
        Ref<BinaryObjectStream> in = JugReader(DeepJugBytes(levels));
        EXPECT_FALSE(in->ReadObject(Property::Empty()));
        EXPECT_TRUE(in->ReadTooDeep());
        EXPECT_EQ(log.Count("**ERR** BinaryObjectStream::OpenBuffer Objects nested deeper than 1024 levels"), 1);
    }
}

TEST(NestingLimit, BothFormsReadTheLimitAndTheirWritersWriteIt) {
    // Hand-made input comes first, so a fault in a reader is not mistaken for one in a writer. The
    // limit counts nodes, the top one included.
    EXPECT_EQ(ChainLength(ReadingStream(DeepCogText(kLimit))->ReadObject(Property::Empty())), kLimit);
    EXPECT_EQ(ChainLength(JugReader(DeepJugBytes(kLimit))->ReadObject(Property::Empty())), kLimit);

    const Ref<Node> chain = Chain(kLimit);
    EXPECT_EQ(ChainLength(ReadingStream(Written(chain))->ReadObject(Property::Empty())), kLimit);
    EXPECT_EQ(ChainLength(JugReader(JugBytes({chain}))->ReadObject(Property::Empty())), kLimit);
}

TEST(NestingLimit, WritersSerialiseEachObjectOnce) {
    Array<Ref<WriteCountingNode>> nodes;
    for (int32_t i = 0; i < 6; ++i) {
        nodes.Append(Ref<WriteCountingNode>(new WriteCountingNode()));
    }
    // A chain of three with a fork under its middle.
    nodes[0]->AddKid(nodes[1], ParentMode::kKeepLocal, nullptr, true);
    nodes[1]->AddKid(nodes[2], ParentMode::kKeepLocal, nullptr, true);
    nodes[1]->AddKid(nodes[3], ParentMode::kKeepLocal, nullptr, true);
    nodes[3]->AddKid(nodes[4], ParentMode::kKeepLocal, nullptr, true);
    nodes[4]->AddKid(nodes[5], ParentMode::kKeepLocal, nullptr, true);
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "jug" : "cog");
        for (const Ref<WriteCountingNode>& node : nodes) {
            // The same nodes are written in both forms, so the counts start again for each.
            node->writes = 0;
        }
        const std::string bytes = binary ? JugBytes({nodes[0]}) : Written(nodes[0]);
        EXPECT_FALSE(bytes.empty());
        for (const Ref<WriteCountingNode>& node : nodes) {
            // A writer that measured the depth by a trial run of Serialise would give 2 here, and
            // one that did so at every level would give more the deeper the node.
            EXPECT_EQ(node->writes, 1);
        }
    }
}

TEST(NestingLimit, WritersRefuseATreeTooDeepAndLeaveTheOldFileWhole) {
    const Ref<Node> chain = Chain(kLimit + 1);
    for (const char* form : {"Saved.cog", "Saved.jug"}) {
        SCOPED_TRACE(form);
        const std::string path = ScratchPath(form);
        // Known contents to compare with afterwards: a writer that emptied the file on opening and
        // refused later would lose them.
        WriteFile(path, "the old file");
        LogCapture log;
        {
            Ref<StreamTranslator> out = StreamTranslator::CreateNamed(String::Copy(path.c_str()), ObjectStream::kWrite, true);
            ASSERT_TRUE(out);
            out->WriteObject(chain);
            out->Close();
            // The failure must still be reported after Close, when a caller would ask.
            EXPECT_TRUE(out->WriteFailed());
        }
        const std::string translator = std::string(form).find(".cog") != std::string::npos ? "XMLObjectStream"
                                                                                           : "BinaryObjectStream";
        EXPECT_EQ(log.Count("**ERR** " + translator +
                            "::WriteObject Objects nested deeper than 1024 levels: nothing written to " + path),
                  1);
        EXPECT_EQ(FileText(path), "the old file");
    }
    // A stream lent by its owner gets nothing either, in either form.
    for (const bool binary : {false, true}) {
        std::ostringstream lent;
        // The casts give both branches one type; the two stream classes do not convert to each
        // other.
        Ref<StreamTranslator> out = binary ? static_cast<StreamTranslator*>(new BinaryObjectStream())
                                           : static_cast<StreamTranslator*>(new XMLObjectStream());
        out->SetOutput(&lent, ObjectStream::kWrite);
        LogCapture log;
        out->WriteObject(chain);
        EXPECT_TRUE(lent.str().empty());
        EXPECT_TRUE(out->WriteFailed());
        EXPECT_EQ(log.Count("Objects nested deeper than 1024 levels"), 1);
        // The lent stream is local to this pass of the loop, so the translator is made to let go
        // of it first.
        out->SetOutput(nullptr, 0);
    }
}

}  // namespace
