/*
 * Checks the text the XML stream writes, mostly by comparing it whole, tabs and line ends
 * included. A test either drives the typed writes through Lines, which collects them in a string,
 * or builds a small object graph and passes it to Written. The expected ids start at 0 for each
 * output and follow the order in which objects are first met, so changing the order of writing
 * changes the ids in the later references too.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "XMLTesting.h"
#include "object/Connection.h"
#include "object/History.h"
#include "scene/Node.h"

namespace {

// What the typed writes of one call produce, on an open stream.
template <class Write>
std::string Lines(Write write, uint32_t mode = ObjectStream::kWrite) {
    std::ostringstream out;
    Ref<XMLObjectStream> stream = new XMLObjectStream();
    stream->SetOutput(&out, mode);
    write(*stream);
    // The text is taken only after the stream has let go of its output, so anything written on
    // detaching would show up in the result.
    stream->SetOutput(nullptr, 0);
    return out.str();
}

// At namespace scope, so that a lambda without captures can use it too.
const String N = String::Wrap("N");

}  // namespace

TEST(XMLWrite, OneObjectEndingWithItsClosingTagAndLineEnd) {
    Ref<NamedC> c = new NamedC();
    c->name = String::Wrap("A");
    EXPECT_EQ(Written(c), std::string("<C id=\"0\">\n\t<Name>A</Name>\n</C>\n"));
    // An object with nothing to write: its start and end tags alone.
    Ref<NamedC> plain = new NamedC();
    EXPECT_EQ(Written(plain), std::string("<C id=\"0\">\n</C>\n"));
}

// Both calls must go to one stream, because the second can only become a reference if the stream
// remembers the id it gave on the first.
TEST(XMLWrite, TheSameObjectTwiceIsAReference) {
    Ref<NamedC> c = new NamedC();
    EXPECT_EQ(Lines([&](XMLObjectStream& s) {
                  s.WriteObject(c);
                  s.WriteObject(c);
              }),
              "<C id=\"0\">\n</C>\n<Ref id=\"0\"/>\n");
}

TEST(XMLWrite, ValueForms) {
    EXPECT_EQ(Lines([](XMLObjectStream& s) {
                  // The last argument decides whether a zero is written: of these first two calls
                  // only the one with true leaves a line. Any other value is written even with
                  // false, as -7 shows.
                  s.WriteInteger(N, 0, false);
                  s.WriteInteger(N, 0, true);
                  s.WriteInteger(N, -7, false);
                  s.WriteReal(N, 0.1f, false);
                  // Six digits where they name the Real; seven where six
                  // name another (1234570).
                  s.WriteReal(N, 1234570.0f, false);
                  s.WriteReal(N, 1234567.0f, false);
                  s.WriteReal(N, -0.5f, false);
                  // Negative zero counts as zero and leaves no line.
                  s.WriteReal(N, -0.0f, false);
                  s.WriteReal(N, 1e-07f, false);
                  // Colours are written in hexadecimal without leading zeros, so 0x000000FF gives
                  // 0xFF, and a colour of 0 is left out.
                  s.WriteColour(N, 0xFF00FF00);
                  s.WriteColour(N, 0x000000FF);
                  s.WriteColour(N, 0);
                  // One part that isn't zero is enough for the whole triple to be written, zeros
                  // included. The pair below has none and leaves no line.
                  s.WriteIntegerTriple(N, 0, 0, 5);
                  s.WriteIntegerPair(N, 0, 0);
                  s.WriteVector(N, Vector{0.0f, 0.0f, 0.0f});
                  s.WriteVector(N, Vector{1.5f, 0.0f, -2.0f});
                  // No offset and a rotation of 0,0,0,1 is the identity and is left out. Once the
                  // offset differs, all seven numbers are written, the unchanged rotation among
                  // them.
                  s.WriteTransform(N, Vector{0.0f, 0.0f, 0.0f}, Quaternion{0.0f, 0.0f, 0.0f, 1.0f});
                  s.WriteTransform(N, Vector{1.0f, 0.0f, 0.0f}, Quaternion{0.0f, 0.0f, 0.0f, 1.0f});
                  s.WriteString(N, String());
                  s.WriteString(N, String::Wrap("a <b"));
              }),
              "<N>0</N>\n<N>-7</N>\n<N>0.1</N>\n<N>1.23457e+06</N>\n<N>1234567</N>\n<N>-0.5</N>\n<N>1e-07</N>\n"
              "<N>0xFF00FF00</N>\n<N>0xFF</N>\n<N>0,0,5</N>\n<N>1.5,0,-2</N>\n<N>1,0,0,0,0,0,1</N>\n"
              // Written as it is, a text holding a "<" reads back as what comes
              // before it: in a CDATA section it reads back whole.
              "<N><![CDATA[a <b]]></N>\n");
}

TEST(XMLWrite, ListsBitsAndGroups) {
    const String texts[3] = {String::Wrap("a"), String(), String::Wrap("c")};
    const int32_t numbers[2] = {-1, 255};
    const uint16_t words[2] = {65535, 2};
    const float reals[2] = {0.5f, 2.0f};
    BitField bits(4);
    bits.ClearAll();
    bits.Set(2);
    EXPECT_EQ(Lines([&](XMLObjectStream& s) {
                  // The last argument is the distance in bytes from one entry to the next. An
                  // empty text keeps its place between the commas, whereas WriteString leaves it
                  // out altogether.
                  s.WriteStrings(N, texts, 3, static_cast<int32_t>(sizeof(String)));
                  s.WriteIntegers(N, numbers, 2, 4);
                  s.WriteHexIntegers(N, numbers, 2, 4);
                  s.WriteWords(N, words, 2, 2);
                  s.WriteIntegerPairs(N, numbers, reals, 2, 4, 4);
                  // One entry of 8 bytes holding 2 reals: the length counts the reals, 1 x 2 = 2,
                  // not the entries.
                  s.WriteReals(N, reals, 1, 8, 2);
                  // A count of 0 writes no element at all.
                  s.WriteIntegers(N, numbers, 0, 4);
                  // Bit 0 comes first, so bit 2 of 4 reads 0010.
                  s.WriteBitField(N, bits);
                  // The group takes its length up front rather than counting the writes that
                  // follow, so the 2 must match them.
                  ObjectStream::GroupState group(s, String::Wrap("G"), 2);
                  s.WriteInteger(N, 1, false);
                  s.WriteInteger(N, 2, false);
                  s.EndGroup(group);
              }),
              "<N length=\"3\">a,,c</N>\n<N length=\"2\">-1,255</N>\n<N length=\"2\">0xFFFFFFFF,0xFF</N>\n"
              "<N length=\"2\">65535,2</N>\n<N length=\"2\">-1,0.5,255,2</N>\n<N length=\"2\">0.5,2</N>\n"
              "<N length=\"4\">0010</N>\n<G length=\"2\">\n\t<N>1</N>\n\t<N>2</N>\n</G>\n");
}

TEST(XMLWrite, ObjectListsReferencesAndInlineMembers) {
    Ref<Item> root = new Item();
    Ref<Item> kid = new Item();
    kid->count = 4;
    root->kids.Append(Ref<Object>(kid));
    root->kids.Append(Ref<Object>());
    root->kids.Append(Ref<Object>(kid));
    // Next is written ahead of Kids, so the kid appears in full there as id 1 and the list holds
    // only references to it. The empty entry becomes a Null, which keeps the positions and the
    // length of 3.
    root->next = kid.Get();
    EXPECT_EQ(Written(root),
              "<Item id=\"0\">\n\t<Next>\n\t\t<Item id=\"1\">\n\t\t\t<Count>4</Count>\n\t\t</Item>\n\t</Next>\n"
              "\t<Kids length=\"3\">\n\t\t<Ref id=\"1\"/>\n\t\t<Null/>\n\t\t<Ref id=\"1\"/>\n\t</Kids>\n</Item>\n");
}

TEST(XMLWrite, CopiesOfLibraryItems) {
    Ref<Item> item = new Item();
    item->name = String::Wrap("Bumper");
    item->count = 2;
    Ref<Item> copy = static_cast<Item*>(item->Clone(CopyFlag::kReal));
    copy->count = 3;
    // Items hold no history of their own: a subclass keeps it.
    struct Kept : Item {
        Ref<History> history;
        History* GetHistory() const override { return history ? history.Get() : Object::EmptyHistory(); }
    };
    Ref<Kept> kept = new Kept();
    kept->name = String::Wrap("Bumper");
    kept->count = 3;
    // The history names the item copied from and its document, which give "Bumpers#Bumper". Only
    // what differs from that item is written: the count, 3 against 2, but not the equal name.
    kept->history = new History(item, String::Wrap("Bumpers"));
    EXPECT_EQ(Written(kept, ObjectStream::kLibraryCopies),
              "<Copy doc=\"Bumpers#Bumper\" id=\"0\">\n\t<Count>3</Count>\n</Copy>\n");
    // A document name equal to the item's name but for case is dropped, leaving the item's name in
    // its own spelling.
    kept->history = new History(item, String::Wrap("bumper"));
    EXPECT_EQ(Written(kept, ObjectStream::kLibraryCopies),
              "<Copy doc=\"Bumper\" id=\"0\">\n\t<Count>3</Count>\n</Copy>\n");
    // Without the mode the object is written in full.
    EXPECT_EQ(Written(kept).substr(0, 16), "<Item id=\"0\">\n\t<");
}

TEST(XMLWrite, ConnectionsCarryTargetsTheTreeDoesNotHold) {
    Ref<Item> source = new Item();
    Ref<Item> loose = new Item();
    Ref<Node> node = new Node();
    node->SetName(String::Wrap("Spot"));
    Connect(At(source, "Out"), At(loose, "In"));
    // The ids show that Count's target is numbered before Out's, although Out was connected first:
    // the node gets 1 and the loose item 2. The loose item is written inside its connection.
    Connect(At(source, "Count"), At(node, "Invisible"));
    const std::string text = Written(source);
    EXPECT_NE(text.find("\t<Connection src=\"0:Count\" dest=\"1:Invisible\"/>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t<Connection src=\"0:Out\" dest=\"2:In\">\n\t\t<Item id=\"2\">\n\t\t</Item>\n"
                        "\t</Connection>\n"),
              std::string::npos)
        << text;
}
