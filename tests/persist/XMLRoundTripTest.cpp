#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ScratchFolder.h"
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
    EXPECT_EQ(top->LocalMatrix().Row(3).z, 1234567.0f);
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

// What reading a damaged text gave: whether its root item was read, the
// count it holds, and where the scanner stopped.
struct Outcome {
    bool root = false;
    int32_t count = 0;
    XMLObjectStream::State state = XMLObjectStream::kElement;
};

// Reads the text's first object and drops everything read, cycles that
// damaged ids close included (a cut "<Ref id=\"" refers to object 0). A
// count hides behind the 0 that ends the text: a scanner that ran on past
// the end would read it into the object it stood in.
Outcome ReadAndDrop(const std::string& text) {
    Ref<XMLObjectStream> stream = ReadingStream(text + std::string(1, '\0') + "<Count>4242</Count>\n</Item>\n");
    Array<Ref<Object>> objects;
    objects.Append(stream->ReadObject(Property::Empty()));
    Outcome outcome;
    if (objects[0] && objects[0]->IsA(Item::StaticClass())) {
        outcome.root = true;
        outcome.count = static_cast<Item*>(objects[0].Get())->count;
    }
    outcome.state = stream->GetState();
    stream->GetObjects(objects);
    UnlinkObjects(objects);
    return outcome;
}

TEST(XMLRoundTrip, TruncatedAndDamagedTextEndsCleanly) {
    Ref<Item> scene = MakeScene();
    const std::string text = Written(scene);
    LogCapture quiet;
    // Cut anywhere, the text is read to its end and no further.
    for (size_t n = 0; n <= text.size(); ++n) {
        const Outcome cut = ReadAndDrop(text.substr(0, n));
        EXPECT_EQ(cut.state, XMLObjectStream::kEndOfStream) << n;
        EXPECT_NE(cut.count, 4242) << n;
    }
    // Every structural character knocked out in turn: the reading ends
    // early or reads wrong values, but once the root's start tag is whole
    // the root is read, and nothing behind the end is.
    const size_t rootTagEnd = text.find('>');
    for (size_t n = 0; n < text.size(); ++n) {
        if (text[n] == '<' || text[n] == '>' || text[n] == '"' || text[n] == '/' || text[n] == '=') {
            std::string damaged = text;
            damaged[n] = 'x';
            const Outcome outcome = ReadAndDrop(damaged);
            EXPECT_TRUE(outcome.root || n <= rootTagEnd) << n;
            EXPECT_NE(outcome.count, 4242) << n;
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

TEST(XMLRoundTrip, ABufferWithoutRoomForTheEndIsReadFromACopy) {
    const std::string text = "<Item id=\"0\">\n\t<Count>5</Count>\n</Item>\n";
    // A pooled buffer filled to its capacity, blanks after the text.
    Ref<ByteBuffer> full = ByteBuffer::Allocate(static_cast<int32_t>(text.size()), false);
    const std::string filled = text + std::string(static_cast<size_t>(full->Capacity()) - text.size(), ' ');
    std::memcpy(full->Data(), filled.data(), filled.size());
    full->SetLength(full->Capacity());
    // A wrapper of bytes the stream does not own.
    std::string outside = text;
    Ref<ByteBuffer> wrapper = ByteBuffer::Wrap(outside.data(), static_cast<int32_t>(outside.size()));
    const struct {
        const char* what;
        ByteBuffer* buffer;
        std::string bytes;
    } cases[] = {{"full", full, filled}, {"wrapper", wrapper, text}};
    for (const auto& c : cases) {
        Ref<XMLObjectStream> stream = new XMLObjectStream();
        ASSERT_TRUE(stream->OpenBuffer(c.buffer, ObjectStream::kRead)) << c.what;
        Ref<Object> object = stream->ReadObject(Property::Empty());
        ASSERT_TRUE(object && object->IsA(Item::StaticClass())) << c.what;
        EXPECT_EQ(static_cast<Item*>(object.Get())->count, 5) << c.what;
        // The scanner ends its names in place: in a copy, not in these bytes.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.buffer->Data()), c.bytes.size()), c.bytes) << c.what;
    }
}

TEST(XMLRoundTrip, AFileThatIsNotWholeIsRefusedWholeWithALineSayingWhy) {
    const Ref<Item> scene = MakeScene();
    scene->count = 4242;
    const std::string text = Written(scene);
    ASSERT_EQ(text.substr(text.size() - 8), "</Item>\n") << "the text ends with its closing tag and line end";
    const std::string zeroInside = text.substr(0, 40) + std::string(1, '\0') + text.substr(41);
    const struct {
        const char* what;
        std::string bytes;
        const char* why;  // empty: read
    } cases[] = {
        {"whole", text, ""},
        {"as written before, with a closing 0 byte", text + std::string(1, '\0'), ""},
        {"after a header line", "<?xml version=\"1.0\"?>\n" + text, ""},
        // As a text editor may save it.
        {"after a byte order mark", "\xEF\xBB\xBF" + text, ""},
        {"after a byte order mark and a header line", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n" + text, ""},
        // White space before the root, as XML allows and a hand edit or
        // another program leaves: taken for the root's name, it cost the
        // whole root.
        {"after a line end", "\n" + text, ""},
        {"after spaces and a tab", "  \t" + text, ""},
        {"after a carriage return and line end", "\r\n" + text, ""},
        {"after a header line and a blank line", "<?xml version=\"1.0\"?>\r\n\r\n" + text, ""},
        // The reader passes the whole first line, whatever a hand left on it
        // after the header: the root is the element after that line.
        {"after a header line ending with another element",
         "<?xml version=\"1.0\"?><Note><Count>1</Count></Note>\n" + text, ""},
        {"after a byte order mark and a header line ending with another element",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?><Note><Count>1</Count></Note>\r\n" + text, ""},
        {"after a byte order mark and a line end", "\xEF\xBB\xBF\n" + text, ""},
        // A name may begin outside ASCII, as a hand edit's may: taken for
        // text, its end tag was one too many.
        {"with an element named outside ASCII",
         text.substr(0, text.size() - 8) + "\t<\xC3\x89t\xC3\xA9>1</\xC3\x89t\xC3\xA9>\n</Item>\n", ""},
        {"cut in half, in a tag", text.substr(0, text.find('<', text.size() / 2) + 2), "it stops inside a tag"},
        {"cut after a tag", text.substr(0, text.find("</Name>") + 7), "it stops before its root element closes"},
        {"a 0 byte inside", zeroInside, "it holds a 0 byte at offset 40"},
        {"random bytes", "\x93\x1f\xc4zq!\x02", "it holds no element"},
        {"white space alone", " \n\t", "it holds no element"},
        {"an end tag too many", text + "</Item>\n", "it closes an element it never opened"},
        // A comment or CDATA section that never ends is none: the tags
        // after its opening count, as before.
        {"a comment that never ends, a tag in it", text + "<!-- <Item id=\"9\">\n",
         "it stops before its root element closes"},
        {"a CDATA section that never ends, an end tag in it",
         text.substr(0, text.size() - 8) + "<![CDATA[</x>\n</Item>\n", "it closes an element it never opened"},
    };
    const std::string path = ScratchPath("Damaged.cog");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        }
        const LogCapture log;
        const Ref<StreamTranslator> stream =
            StreamTranslator::CreateNamed(String::Copy(path.c_str()), ObjectStream::kRead, true);
        if (*c.why == 0) {
            ASSERT_NE(stream, nullptr);
            EXPECT_EQ(Text(stream->RootName()), "Item");
            Array<Ref<Object>> objects;
            objects.Append(stream->ReadObject(Property::Empty()));
            ASSERT_NE(objects[0], nullptr);
            EXPECT_EQ(static_cast<Item*>(objects[0].Get())->count, 4242);
            stream->GetObjects(objects);
            UnlinkObjects(objects);
            EXPECT_EQ(log.Count("**ERR** "), 0);
            continue;
        }
        EXPECT_EQ(stream, nullptr);
        EXPECT_EQ(log.Count("**ERR** "), 1);
        EXPECT_EQ(log.Count("**ERR** ObjectStream::Open: Refusing " + path + ": " + c.why), 1);
    }
    std::remove(path.c_str());
}

// A text the plain form cannot hold (a "<", white space at its start, be it
// a blank, a tab, a line end or a carriage return, only white space) goes
// into a CDATA section, split where it holds the section's end: each reads
// back as written, with no line. Every other text is written as it is.
TEST(XMLRoundTrip, TextsThePlainFormCannotHoldReadBackAsWritten) {
    for (const char* text : {"a <b", "<x/>", "  padded", "\tx", "\nx", "\rx", "\r\nx", " ", "a]]>b <", "<![CDATA[x]]>",
                             "<!-- x -->", "plain ]]> words", "trailing  "}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(text)));
        Ref<Item> item = new Item();
        item->name = String::Copy(text);
        item->count = 5;
        const std::string written = Written(item.Get());
        const bool plain = std::strchr(" \t\r\n", text[0]) == nullptr && std::strchr(text, '<') == nullptr;
        EXPECT_EQ(written.find("<Name>" + std::string(text) + "</Name>") != std::string::npos, plain) << written;
        const LogCapture log;
        const Ref<Object> back = ReadBack(written);
        const Item* read = ObjectCast<Item>(back.Get());
        ASSERT_TRUE(read);
        EXPECT_EQ(Text(read->name), text);
        EXPECT_EQ(read->count, 5);
        EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
    }
}

// An item of a text list read back ends at a "," or a "<" and loses the
// white space at its start, and a list of one empty item has an empty body:
// such an item goes into a CDATA section, which the reader takes whole as
// the item's text. Written again, the list is the same to the byte; plain
// items are written as they are, as earlier versions wrote every item.
TEST(XMLRoundTrip, TextListItemsReadBackAsWritten) {
    const std::vector<std::string> awkward = {
        "Hi,There", "<b>Hi", "a & b &amp;", "a]]>b", " lead", "trail ", "", "\tTab", "\nline", ",",
        "<![CDATA[x]]>", "<!-- x -->", "]]>,<", ">2", "=x", "/>", "plain"};
    std::vector<std::vector<std::string>> lists = {awkward, {"", ""}, {"", "x"}};
    for (const std::string& item : awkward) {
        lists.push_back({item});
    }
    for (const std::vector<std::string>& list : lists) {
        SCOPED_TRACE(::testing::PrintToString(list));
        Ref<Item> item = new Item();
        for (const std::string& text : list) {
            item->labels.Append(String::Copy(text.data(), static_cast<int32_t>(text.size())));
        }
        item->count = 5;
        const std::string written = Written(item.Get());
        const LogCapture log;
        const Ref<Object> back = ReadBack(written);
        const Item* read = ObjectCast<Item>(back.Get());
        ASSERT_TRUE(read);
        ASSERT_EQ(read->labels.Count(), static_cast<int32_t>(list.size())) << written;
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(Text(read->labels[static_cast<int32_t>(i)]), list[i]) << written;
        }
        EXPECT_EQ(read->count, 5);
        EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
        EXPECT_EQ(Written(back.Get()), written);
    }
    // Plain items stay plain.
    Ref<Item> plain = new Item();
    plain->labels.Append(String::Wrap("trail "));
    plain->labels.Append(String());
    plain->labels.Append(String::Wrap("a & b"));
    EXPECT_NE(Written(plain.Get()).find("<Labels length=\"3\">trail ,,a & b</Labels>"), std::string::npos)
        << Written(plain.Get());
}

// An infinite Real was written "inf", which no number holds; it is written
// as a number past the largest Real, which reads back told: a lone Real as
// the largest, which reads back and writes again as it is.
TEST(XMLRoundTrip, AnInfiniteRealIsWrittenAsANumberPastTheLargest) {
    for (const float value : {INFINITY, -INFINITY}) {
        Ref<Item> item = new Item();
        item->real = value;
        const std::string written = Written(item.Get());
        EXPECT_NE(written.find(value > 0.0f ? "<Real>1e+39</Real>" : "<Real>-1e+39</Real>"), std::string::npos);
        Ref<Object> back;
        {
            const LogCapture log;
            back = ReadBack(written);
            EXPECT_EQ(log.Count("is past the largest Real"), 1);
        }
        const Item* read = ObjectCast<Item>(back.Get());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->real, std::copysign(FLT_MAX, value));
        const std::string again = Written(back.Get());
        const LogCapture log;
        const Ref<Object> third = ReadBack(again);
        EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
        EXPECT_EQ(Written(third.Get()), again);
    }
}

// Every Real the writer writes reads back as the same Real, and writes again
// as the same bytes: read digit by digit in single precision, a Real drifted
// in its sixth digit at every start ("7.00001e-36", then "7.00002e-36").
// The six digits the writer always wrote stay wherever they name the Real.
TEST(XMLRoundTrip, EveryRealReadsBackAsTheSameRealAndWritesTheSameBytes) {
    std::vector<float> values = {0.1f,   0.5f,     -3.0f,  12.25f,     1e-07f,  7.00001e-36f, 1.40129846e-45f,
                                 FLT_MIN, FLT_MAX, -FLT_MAX, 1234567.0f, 16777216.0f, 3.0f / 7.0f, -0.0f};
    // Every 4099th bit pattern of a Real: tiny, huge and subnormal ones.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4099 * 257) {
        float value = 0.0f;
        const uint32_t pattern = static_cast<uint32_t>(bits);
        std::memcpy(&value, &pattern, sizeof(value));
        if (std::isfinite(value)) {
            values.push_back(value);
        }
    }
    Ref<Item> item = new Item();
    for (const float value : values) {
        item->reals.Append(value);
    }
    const std::string written = Written(item.Get());
    const LogCapture log;
    const Ref<Object> back = ReadBack(written);
    const Item* read = ObjectCast<Item>(back.Get());
    ASSERT_TRUE(read);
    EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
    ASSERT_EQ(read->reals.Count(), static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(std::memcmp(&read->reals[static_cast<int32_t>(i)], &values[i], sizeof(float)), 0)
            << values[i] << " read as " << read->reals[static_cast<int32_t>(i)];
    }
    EXPECT_EQ(Written(back.Get()), written);
    // Six digits where they name the Real, as many more as it takes where
    // they do not.
    EXPECT_EQ(written.find("<Reals length=\"" + std::to_string(values.size()) +
                           "\">0.1,0.5,-3,12.25,1e-07,7.00001e-36,1.4013e-45,1.1754944e-38,3.4028235e+38,"
                           "-3.4028235e+38,1234567,16777216,0.42857143,-0,"),
              written.find("<Reals"))
        << written.substr(0, 300);
}

// What earlier versions wrote reads as it did: a list of one empty item
// ended its element at once, and the element after it is read.
TEST(XMLRoundTrip, TextListsOfEarlierVersionsReadAsBefore) {
    for (const char* list : {"<Labels length=\"1\"></Labels>", "<Labels length=\"2\">,</Labels>",
                             "<Labels length=\"2\">red, green</Labels>"}) {
        SCOPED_TRACE(list);
        const LogCapture log;
        const Ref<Object> back =
            ReadBack("<Item id=\"0\">\n\t<Kids length=\"1\">\n\t\t<Item id=\"1\">\n\t\t\t" + std::string(list) +
                     "\n\t\t</Item>\n\t</Kids>\n\t<Count>9</Count>\n</Item>\n");
        const Item* read = ObjectCast<Item>(back.Get());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->count, 9);
        ASSERT_EQ(read->kids.Count(), 1);
        const Item* kid = ObjectCast<Item>(read->kids[0].Get());
        ASSERT_TRUE(kid);
        const int32_t count = std::strchr(list, ',') ? 2 : 1;
        ASSERT_EQ(kid->labels.Count(), count);
        EXPECT_EQ(Text(kid->labels[0]), count == 2 && std::strstr(list, "red") ? "red" : "");
        EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
    }
}
