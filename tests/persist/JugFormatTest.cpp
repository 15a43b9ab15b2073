/*
 * Checks the binary object stream in both directions: what it writes is compared with bytes and
 * offsets worked out by hand, and blocks assembled with JugBuilder are read back. A block is a
 * 16-bit type, a 32-bit length that counts the whole block, and its contents, little-endian;
 * strings are ids into a table that ends the file. Reading follows one order: NextElement moves to
 * a block and gives its name, a typed read takes its value, and EnterElement and LeaveElement
 * bracket the blocks inside it. The last tests damage one sound file in many ways and expect it to
 * be refused when opened. LogCapture holds the messages the tests compare.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "JugTesting.h"
#include "LogCapture.h"
#include "XMLTesting.h"
#include "persist/ObjectGraph.h"
#include "scene/Node.h"

namespace {

using B = BinaryObjectStream;
using Lines = std::vector<std::string>;

// One name for most writes, so it is usually string 1 of the table and adds the same four bytes to
// each block.
const String N = String::Wrap("N");

// What the writes of one call produce on an open stream, closed.
std::string Written(const std::function<void(BinaryObjectStream&)>& write) {
    std::ostringstream out;
    Ref<BinaryObjectStream> stream = new BinaryObjectStream();
    stream->SetOutput(&out, ObjectStream::kWrite);
    write(*stream);
    // The string table appears only on closing, so the bytes are complete only after this.
    stream->Close();
    stream->SetOutput(nullptr, 0);
    return out.str();
}

// Takes the bytes as numbers because zeros among them would cut a plain C string short.
std::string JugBytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// A stream standing inside a group that holds the blocks the builder made.
Ref<BinaryObjectStream> InGroup(const std::function<void(JugBuilder&)>& blocks) {
    JugBuilder file;
    // S gives the table id of a string, which is what blocks store in place of the text.
    file.Begin(B::kGroup, {file.S("G"), 0});
    blocks(file);
    file.End();
    Ref<BinaryObjectStream> stream = JugReader(file.Finish());
    // The group must be the current element before it can be entered. Afterwards the stream stands
    // before the first inner block, so callers begin with NextElement.
    EXPECT_EQ(Text(stream->NextElement()), "G");
    stream->EnterElement();
    return stream;
}

}  // namespace

TEST(JugFormat, TheWorkedExample) {
    Ref<Node> node = new Node();
    node->SetName(String::Wrap("A"));
    // The object block has type 1 and length 28: its own 14 bytes, with class name 1 and object id
    // 0, and the 14 of the string block nested in it. That one has type 0x1008, name 2 and value
    // 3.
    const std::string head = JugBytes({0x01, 0x00, 0x1C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0x08, 0x10, 0x0E, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00});
    // Type 0x8001, length 22, three strings. The 12 is passed because the text contains zeros; it
    // covers each string with its terminator.
    const std::string table = JugBytes({0x01, 0x80, 0x16, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}) +
                              std::string("Node\0Name\0A\0", 12);
    const std::string bytes = JugBytes({node});
    EXPECT_EQ(bytes.size(), 50u);
    EXPECT_EQ(Hex(bytes), Hex(head + table));

    LogCapture log;
    Ref<BinaryObjectStream> stream = JugReader(bytes);
    Ref<Object> object = stream->ReadObject(Property::Empty());
    ASSERT_TRUE(object && object->IsA(Node::StaticClass()));
    EXPECT_EQ(Text(object->GetName()), "A");
    // The object can be found under the id its block carries.
    EXPECT_EQ(stream->TableObject(0), object.Get());
    EXPECT_FALSE(stream->AtEnd());
    // The string table is all that follows the root.
    EXPECT_FALSE(stream->ReadObject(Property::Empty()));
    EXPECT_TRUE(stream->AtEnd());
    EXPECT_TRUE(log.Empty()) << log.Lines()[0];

    // Written twice, the second time as a reference to id 0.
    const std::string reference = JugBytes({0x03, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    // The second mention costs a block of 10 bytes, type 3 with the id, and adds no strings, so
    // the table stays as it was.
    EXPECT_EQ(Hex(JugBytes({node, node})), Hex(head + reference + table));
}

TEST(JugFormat, BitSetsTakeWholeBytesAndMayLeaveTheNextBlockOdd) {
    BitField bits(20);
    bits.ClearAll();
    for (int i : {0, 15, 16, 17, 18, 19}) {
        bits.Set(i);
    }
    // Storage past the set's size is not part of it.
    bits.Set(22);
    const std::string bytes = Written([&](BinaryObjectStream& s) {
        s.WriteBitField(N, bits);
        s.WriteInteger(N, 5, false);
    });
    // Length 17 is 6 bytes of type and length, 4 of name, 4 of count and 3 of bits. Bit i is in
    // byte i / 8, lowest first: 0 gives 0x01, 15 gives 0x80, and 16 to 19 give 0x0F. Had the stray
    // bit 22 been written, the last byte would be 0x4F.
    EXPECT_EQ(Hex(bytes.substr(0, 17)), Hex(JugBytes({0x14, 0x10, 0x11, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x14,
                                                   0x00, 0x00, 0x00, 0x01, 0x80, 0x0F})));
    // The integer block begins at the odd offset 17.
    EXPECT_EQ(static_cast<unsigned char>(bytes[17]), 0x0A);

    Ref<BinaryObjectStream> stream = JugReader(bytes);
    EXPECT_EQ(Text(stream->NextElement()), "N");
    // Starts with another size and with bit 1 set, to show that reading both resizes the set and
    // clears what it held.
    BitField read(3);
    read.ClearAll();
    read.Set(1);
    stream->Read(read);
    ASSERT_EQ(read.Size(), 20);
    std::vector<int> set;
    for (int i = 0; i < 20; ++i) {
        if (read.Get(i)) {
            set.push_back(i);
        }
    }
    EXPECT_EQ(set, (std::vector<int>{0, 15, 16, 17, 18, 19}));
    EXPECT_EQ(Text(stream->NextElement()), "N");
    EXPECT_EQ(stream->ReadInteger(), 5);

    // Sizes: 9 bits in 2 bytes, 1 in 1, 33 in 5, none written for 0.
    for (const auto& [count, length] : std::vector<std::pair<int, uint32_t>>{{9, 16}, {1, 15}, {33, 19}, {40, 19}}) {
        // The length is 14 plus the bits rounded up to bytes: 33 bits need 5 and give 19, and 40
        // fill the same 5 exactly.
        BitField sized(count);
        sized.ClearAll();
        const std::string one = Written([&](BinaryObjectStream& s) { s.WriteBitField(N, sized); });
        EXPECT_EQ(JugWord(one, 2), length) << count;
    }
    EXPECT_EQ(Written([](BinaryObjectStream& s) { s.WriteBitField(N, BitField()); }), "");
}

// A value equal to its default is left out, unless the last argument of WriteInteger or WriteReal
// asks for it. Negative zero compares equal to zero, so it is left out as well. A quaternion's
// default is four zeros but a rotation's is 0, 0, 0, 1; with w at -1 it turns nothing either, yet
// differs from the default and is written. One nonzero part, as in the triple 0, 0, 5, brings the
// whole value.
TEST(JugFormat, ValuesWrittenOnlyWhenTheyHoldSomething) {
    // Each write alone: its block's length, or 0 when nothing is written.
    const std::vector<std::pair<std::function<void(BinaryObjectStream&)>, uint32_t>> cases = {
        {[](BinaryObjectStream& s) { s.WriteInteger(N, 0, false); }, 0},
        {[](BinaryObjectStream& s) { s.WriteInteger(N, 0, true); }, 14},
        {[](BinaryObjectStream& s) { s.WriteReal(N, -0.0f, false); }, 0},
        {[](BinaryObjectStream& s) { s.WriteReal(N, 0.0f, true); }, 14},
        {[](BinaryObjectStream& s) { s.WriteColour(N, 0); }, 0},
        {[](BinaryObjectStream& s) { s.WriteString(N, String()); }, 0},
        {[](BinaryObjectStream& s) { s.WriteVector(N, Vector{0, 0, 0}); }, 0},
        {[](BinaryObjectStream& s) { s.WriteVector(N, Vector{0, 0, 1}); }, 22},
        {[](BinaryObjectStream& s) { s.WriteVector2(N, Vector2{0, 0}); }, 0},
        {[](BinaryObjectStream& s) { s.WriteQuaternion(N, Quaternion{0, 0, 0, 0}); }, 0},
        {[](BinaryObjectStream& s) { s.WriteRotation(N, Quaternion{0, 0, 0, 1}); }, 0},
        {[](BinaryObjectStream& s) { s.WriteRotation(N, Quaternion{0, 0, 0, -1}); }, 26},
        {[](BinaryObjectStream& s) { s.WriteTransform(N, Vector{0, 0, 0}, Quaternion{0, 0, 0, 1}); }, 0},
        {[](BinaryObjectStream& s) { s.WriteTransform(N, Vector{0, 0, 0}, Quaternion{0, 0, 0, -1}); }, 38},
        {[](BinaryObjectStream& s) { s.WriteIntegerPair(N, 0, 0); }, 0},
        {[](BinaryObjectStream& s) { s.WriteIntegerTriple(N, 0, 0, 5); }, 22},
        {[](BinaryObjectStream& s) { s.WriteIntegers(N, nullptr, 3, 4); }, 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string bytes = Written(cases[i].first);
        // Lengths are 10 bytes for type, length and name plus 4 for each number: 14 for one, 22
        // for three, 26 for a rotation and 38 for a transform of seven.
        const uint32_t expected = cases[i].second;
        if (expected == 0) {
            // No block, and no string used: no table either.
            EXPECT_EQ(bytes, "") << i;
        } else {
            // The length occupies bytes 2 to 5, so a shorter result must stop the test before it
            // is read.
            ASSERT_GE(bytes.size(), 6u) << i;
            EXPECT_EQ(JugWord(bytes, 2), expected) << i;
        }
    }
}

TEST(JugFormat, StringsAreStoredOnceInTheOrderOfFirstUse) {
    const std::string bytes = Written([](BinaryObjectStream& s) {
        s.WriteString(String::Wrap("Id"), String::Wrap("Idle"));
        s.WriteString(String::Wrap("Id"), String::Wrap("Idle"));
        // Asking for a string already stored returns its id and adds nothing, so these calls leave
        // the table below unchanged. The empty string is id 0 and takes no place in the table.
        EXPECT_EQ(s.Intern(String::Wrap("Id")), 1u);
        EXPECT_EQ(s.Intern(String::Wrap("Idle")), 2u);
        EXPECT_EQ(s.Intern(String()), 0u);
    });
    // Two string blocks of 14 bytes come first. The table then has length 18: 10 bytes of head and
    // count, 3 for "Id" and 5 for "Idle", although each was written twice.
    EXPECT_EQ(Hex(bytes.substr(28)),
              Hex(JugBytes({0x01, 0x80, 0x12, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}) + std::string("Id\0Idle\0", 8)));
    EXPECT_EQ(JugWord(bytes, 10), 2u);
}

TEST(JugFormat, GroupsAndNestedBlocksGetTheirLengths) {
    const std::string bytes = Written([](BinaryObjectStream& s) {
        // The state opens the group and EndGroup closes it. The inner group has to end first,
        // since its bytes are part of the outer one's length.
        ObjectStream::GroupState outer(s, String::Wrap("Outer"), 7);
        ObjectStream::GroupState empty(s, String::Wrap("Empty"), 3);
        s.EndGroup(empty);
        s.WriteInteger(N, 1, false);
        s.EndGroup(outer);
    });
    // The outer head of 14 bytes, the empty group's 14 and the integer's 14 make 42. The empty
    // group starts right after the outer head, at 14, and its number is at 14 + 10.
    EXPECT_EQ(JugWord(bytes, 2), 42u);
    EXPECT_EQ(JugWord(bytes, 10), 7u);
    EXPECT_EQ(JugWord(bytes, 14 + 2), 14u);
    EXPECT_EQ(JugWord(bytes, 14 + 10), 3u);

    Ref<BinaryObjectStream> stream = JugReader(bytes);
    EXPECT_EQ(Text(stream->NextElement()), "Outer");
    // A group's own number is read while the group is the current element, before it is entered.
    EXPECT_EQ(stream->ReadInteger(), 7);
    stream->EnterElement();
    EXPECT_EQ(Text(stream->NextElement()), "Empty");
    stream->EnterElement();
    // At the end of a group NextElement gives an empty name, and goes on doing so without straying
    // into the blocks after the group.
    EXPECT_TRUE(stream->NextElement().IsEmpty());
    EXPECT_TRUE(stream->NextElement().IsEmpty());
    stream->LeaveElement();
    EXPECT_EQ(Text(stream->NextElement()), "N");
    EXPECT_EQ(stream->ReadInteger(), 1);
    EXPECT_TRUE(stream->NextElement().IsEmpty());
    stream->LeaveElement();
    // Nothing saved: the stream reads to the file's end again.
    stream->LeaveElement();
    LogCapture log;
    // Only the string table is left at this level. It is no element, so it is logged by its type
    // and passed over.
    EXPECT_TRUE(stream->NextElement().IsEmpty());
    EXPECT_EQ(log.Lines(), (Lines{"**ERR** Unhandled element of type 0x8001"}));
}

// A typed read that meets another type gives zero or an empty string, or leaves its target alone,
// and logs the type it found. It must not lose its place, or one odd block would spoil the rest of
// the group.
TEST(JugFormat, TypedReadsOfTheWrongBlockAreLoggedAndPassed) {
    Ref<BinaryObjectStream> stream = InGroup([](JugBuilder& f) {
        f.Leaf(B::kInteger, {f.S("I"), 7});
        f.Leaf(B::kReal, {f.S("R"), JugBuilder::R(1.5f)});
        f.Leaf(B::kString, {f.S("S"), f.S("text")});
        f.Leaf(B::kIntegerPair, {f.S("P"), 1, 2});
        f.Leaf(B::kInteger, {f.S("I"), 9});
    });
    LogCapture log;
    // Values that differ from the default, so that a vector cleared by the failed read would show.
    Vector vector = {1, 2, 3};
    EXPECT_EQ(Text(stream->NextElement()), "I");
    EXPECT_EQ(stream->ReadReal(), 0.0f);
    EXPECT_EQ(Text(stream->NextElement()), "R");
    EXPECT_TRUE(stream->ReadString().IsEmpty());
    EXPECT_EQ(Text(stream->NextElement()), "S");
    stream->Read(vector);
    EXPECT_EQ(Text(stream->NextElement()), "P");
    EXPECT_EQ(stream->ReadInteger(), 0);
    // Reading goes on with the next element.
    EXPECT_EQ(Text(stream->NextElement()), "I");
    EXPECT_EQ(stream->ReadInteger(), 9);
    EXPECT_EQ(vector.x, 1.0f);
    // One line for each mismatch, in reading order; the two integers read correctly or by another
    // type add no others.
    EXPECT_EQ(log.Lines(), (Lines{"**ERR** BinaryObjectStream::ReadReal() unable to read type 0x100A",
                                  "**ERR** BinaryObjectStream::ReadString() unable to read type 0x100B",
                                  "**ERR** BinaryObjectStream::Read( Vector&) unable to read type 0x1008",
                                  "**ERR** BinaryObjectStream::ReadInteger() unable to read type 0x1012"}));
}

TEST(JugFormat, ListsReadWholeOrIntoMemory) {
    Ref<BinaryObjectStream> stream = InGroup([](JugBuilder& f) {
        // Seven reals make two vectors of three; the one left over is dropped, and the second
        // vector ends with 6.
        f.Leaf(B::kRealList, {f.S("V"), 7, JugBuilder::R(1), JugBuilder::R(2), JugBuilder::R(3), JugBuilder::R(4),
                              JugBuilder::R(5), JugBuilder::R(6), JugBuilder::R(7)});
        f.Leaf(B::kIntegerList, {f.S("L"), 2, 70000, static_cast<uint32_t>(-1)});
        f.Leaf(B::kIntegerList, {f.S("L"), 2, 70000, static_cast<uint32_t>(-1)});
        // The list's count is a 32-bit number but its values are 16 bits each, so they are given
        // as raw bytes: 1, 65535 and 7.
        f.Begin(B::kWordList, {f.S("W"), 3}).Raw(JugBytes({0x01, 0x00, 0xFF, 0xFF, 0x07, 0x00})).End();
        f.Leaf(B::kStringList, {f.S("T"), 3, f.S("a"), 0, f.S("c")});
        f.Leaf(B::kIntegerPairList, {f.S("Q"), 1, 4, JugBuilder::R(0.5f)});
    });
    Array<Vector> vectors;
    EXPECT_EQ(Text(stream->NextElement()), "V");
    stream->ReadVectorArray(vectors);
    ASSERT_EQ(vectors.Count(), 2);
    EXPECT_EQ(vectors[1].z, 6.0f);

    // The count, leaving the list for the read that follows.
    EXPECT_EQ(Text(stream->NextElement()), "L");
    EXPECT_EQ(stream->ReadInteger(), 2);
    Array<int32_t> integers;
    stream->Read(integers);
    ASSERT_EQ(integers.Count(), 2);
    EXPECT_EQ(integers[1], -1);
    // 16-bit values from an integer list: each modulo 65536; a caller asking
    // for more than the list holds gets what it holds.
    EXPECT_EQ(Text(stream->NextElement()), "L");
    uint16_t words[3] = {9, 9, 9};
    // The arguments after the target are how many values are wanted and the bytes from one to the
    // next. 70000 becomes 4464 and -1 becomes 65535; the third word keeps its 9.
    stream->Read(words, 3, 2);
    EXPECT_EQ(words[0], 70000 - 65536);
    EXPECT_EQ(words[1], 65535);
    EXPECT_EQ(words[2], 9);
    // Integers from a 16-bit list, without sign.
    EXPECT_EQ(Text(stream->NextElement()), "W");
    int32_t wide[3] = {0, 0, 0};
    stream->Read(wide, 3, 4);
    EXPECT_EQ(wide[0], 1);
    EXPECT_EQ(wide[1], 65535);
    EXPECT_EQ(wide[2], 7);

    EXPECT_EQ(Text(stream->NextElement()), "T");
    Array<String> texts;
    // More texts than the list holds, so the read has to shorten the array, and to replace "old"
    // by an empty text where the stored id is 0.
    for (int i = 0; i < 5; ++i) {
        texts.Append(String::Wrap("old"));
    }
    stream->ReadStringArray(texts);
    ASSERT_EQ(texts.Count(), 3);
    EXPECT_EQ(Text(texts[0]), "a");
    EXPECT_TRUE(texts[1].IsEmpty());
    EXPECT_EQ(Text(texts[2]), "c");

    EXPECT_EQ(Text(stream->NextElement()), "Q");
    int32_t key = 0;
    float value = 0.0f;
    // Keys and values go to separate arrays, each with its own step in bytes; the 1 is the number
    // of pairs.
    stream->ReadIntegerPairs(&key, &value, 1, 4, 4);
    EXPECT_EQ(key, 4);
    EXPECT_EQ(value, 0.5f);
    EXPECT_TRUE(stream->NextElement().IsEmpty());
}

// A text list is as long as its own block says: an integer block in its
// place (damage) once made that many empty texts.
TEST(JugFormat, ATextListTakesItsLengthFromItsOwnBlock) {
    LogCapture log;
    Ref<BinaryObjectStream> stream = InGroup([](JugBuilder& f) {
        // The number stands where a list block would have its count, and must not be taken for
        // one.
        f.Leaf(B::kInteger, {f.S("T"), 30384653});
        f.Leaf(B::kStringList, {f.S("U"), 2, f.S("a"), f.S("b")});
    });
    Array<String> texts;
    texts.Append(String::Wrap("old"));
    EXPECT_EQ(Text(stream->NextElement()), "T");
    stream->ReadStringArray(texts);
    // The mismatch empties the array instead of leaving the old text in it, and the list after it
    // still reads normally.
    EXPECT_EQ(texts.Count(), 0);
    EXPECT_EQ(Text(stream->NextElement()), "U");
    stream->ReadStringArray(texts);
    ASSERT_EQ(texts.Count(), 2);
    EXPECT_EQ(Text(texts[1]), "b");
    EXPECT_EQ(log.Lines(), (Lines{"**ERR** BinaryObjectStream::Read( String*, int, int) unable to read type 0x100A"}));
}

TEST(JugFormat, EveryTypedWriteReadsBack) {
    const int32_t numbers[3] = {-1, 0, 255};
    const uint16_t words[2] = {65535, 2};
    const float reals[4] = {0.5f, -2.0f, 3.0f, 1e-7f};
    const String texts[3] = {String::Wrap("a"), String(), String::Wrap("c")};
    const std::string bytes = Written([&](BinaryObjectStream& s) {
        // The group gives the reads an end of their own: the last NextElement finds nothing more
        // and does not reach the string table.
        ObjectStream::GroupState group(s, String::Wrap("G"), 0);
        s.WriteInteger(N, -7, false);
        s.WriteColour(N, 0xFF00FF00);
        s.WriteReal(N, 1234567.0f, false);
        s.WriteString(N, String::Wrap("a <b"));
        s.WriteVector(N, Vector{1.5f, 0.0f, -2.0f});
        s.WriteVector2(N, Vector2{0.0f, 3.0f});
        s.WriteQuaternion(N, Quaternion{1, 2, 3, 4});
        s.WriteTransform(N, Vector{1, 2, 3}, Quaternion{0, 0, 0.5f, 1});
        s.WriteIntegerPair(N, 0, -3);
        s.WriteIntegerTriple(N, 1, 2, 3);
        s.WriteIntegers(N, numbers, 3, 4);
        // A step of 8 bytes over 32-bit numbers takes every second one, so -1 and 255 are written
        // and the 0 between them is skipped.
        s.WriteHexIntegers(N, numbers, 2, 8);
        s.WriteWords(N, words, 2, 2);
        // Two records of two reals, 8 bytes apart, are stored as one flat list of four.
        s.WriteReals(N, reals, 2, 8, 2);
        s.WriteIntegerPairs(N, numbers, reals, 2, 4, 4);
        s.WriteStrings(N, texts, 3, static_cast<int32_t>(sizeof(String)));
        s.EndGroup(group);
    });
    Ref<BinaryObjectStream> stream = JugReader(bytes);
    LogCapture log;
    ASSERT_EQ(Text(stream->NextElement()), "G");
    stream->EnterElement();
    // Every block has the same name, so only the order tells them apart: the reads below must
    // follow the writes above one for one.
    auto next = [&]() { EXPECT_EQ(Text(stream->NextElement()), "N"); };
    next();
    EXPECT_EQ(stream->ReadInteger(), -7);
    next();
    EXPECT_EQ(stream->ReadColour(), 0xFF00FF00u);
    next();
    EXPECT_EQ(stream->ReadReal(), 1234567.0f);
    next();
    EXPECT_EQ(Text(stream->ReadString()), "a <b");
    Vector v;
    next();
    stream->Read(v);
    EXPECT_EQ(v.z, -2.0f);
    Vector2 v2;
    next();
    stream->ReadVector2(v2);
    EXPECT_EQ(v2.y, 3.0f);
    Quaternion q;
    next();
    stream->Read(q);
    EXPECT_EQ(q.w, 4.0f);
    next();
    stream->Read(v, q);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(q.z, 0.5f);
    // Three places, because the triple is read into the same array after the pair.
    int32_t pair[3] = {9, 9, 9};
    next();
    stream->ReadIntegerPair(pair);
    EXPECT_EQ(pair[1], -3);
    next();
    stream->ReadIntegerTriple(pair);
    EXPECT_EQ(pair[2], 3);
    Array<int32_t> integers;
    next();
    stream->Read(integers);
    ASSERT_EQ(integers.Count(), 3);
    EXPECT_EQ(integers[2], 255);
    next();
    // The list written with a step of 8: it replaces the three integers read before it, leaving
    // two.
    stream->Read(integers);
    ASSERT_EQ(integers.Count(), 2);
    EXPECT_EQ(integers[1], 255);
    uint16_t w[2] = {0, 0};
    next();
    stream->Read(w, 2, 2);
    EXPECT_EQ(w[0], 65535);
    float r[4] = {0, 0, 0, 0};
    next();
    // The count is of single reals, 4, not of the two records written; asking for it leaves the
    // list to be read.
    EXPECT_EQ(stream->ReadInteger(), 4);
    // Now one real per record, still 8 bytes apart in memory: the first two stored values land in
    // r[0] and r[2].
    stream->Read(r, 2, 8, 1);
    EXPECT_EQ(r[0], 0.5f);
    EXPECT_EQ(r[2], -2.0f);
    int32_t keys[2] = {0, 0};
    float values[2] = {0, 0};
    next();
    stream->ReadIntegerPairs(keys, values, 2, 4, 4);
    EXPECT_EQ(keys[0], -1);
    EXPECT_EQ(values[1], -2.0f);
    Array<String> strings;
    next();
    stream->ReadStringArray(strings);
    ASSERT_EQ(strings.Count(), 3);
    EXPECT_EQ(Text(strings[2]), "c");
    EXPECT_TRUE(stream->NextElement().IsEmpty());
    EXPECT_TRUE(log.Empty()) << log.Lines()[0];
}

// A small file of every kind of container, for the damage below.
std::string SoundFile() {
    JugBuilder f;
    // The root has id 0 and the item inside "Next" id 1. The "Kids" list then refers back to id 1
    // and has a null as its second entry, so its count of 2 covers blocks of two different types.
    // The nine bits of "Tokens" take two bytes.
    f.Begin(B::kNewObject, {f.S("Item"), 0});
    f.Leaf(B::kInteger, {f.S("Count"), 3});
    f.Begin(B::kObjectProperty, {f.S("Next")});
    f.Begin(B::kNewObject, {f.S("Item"), 1});
    f.Leaf(B::kString, {f.S("Name"), f.S("inner")});
    f.End();
    f.End();
    f.Begin(B::kObjectList, {f.S("Kids"), 2});
    f.Leaf(B::kBackReference, {1});
    f.Leaf(B::kNullObject, {});
    f.End();
    f.Begin(B::kBitSet, {f.S("Tokens"), 9}).Raw(JugBytes({0x01, 0x01})).End();
    f.Leaf(B::kStringList, {f.S("Labels"), 1, f.S("x")});
    f.End();
    return f.Finish();
}

TEST(JugFormat, DamagedFilesAreRefusedWhole) {
    const std::string sound = SoundFile();
    {
        // The undamaged file must read without a message first, or the refusals below would prove
        // nothing.
        LogCapture log;
        Ref<BinaryObjectStream> stream = JugReader(sound);
        Ref<Object> root = stream->ReadObject(Property::Empty());
        ASSERT_TRUE(root);
        EXPECT_EQ(static_cast<Item*>(root.Get())->kids.Count(), 2);
        EXPECT_TRUE(log.Empty()) << log.Lines()[0];
    }
    // Offsets: the root's head at 0, "Count" at 14, the object property at
    // 28 holding the inner item at 38, the list at 66, the bit set at 96.
    auto with32 = [&](size_t at, uint32_t value) {
        // Changes one little-endian word in a copy. Within a block, +2 is the length, +6 the first
        // word, mostly a name, and +10 the second, such as a count or an id.
        std::string bytes = sound;
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        return bytes;
    };
    // The root starts at offset 0, so its length is also where the string table begins; the two
    // checks after it confirm the table's type there.
    const size_t table = JugWord(sound, 2);
    ASSERT_EQ(static_cast<unsigned char>(sound[table]), 0x01);
    ASSERT_EQ(static_cast<unsigned char>(sound[table + 1]), 0x80);
    // Each entry breaks one rule and leaves the rest of the file as it was. An integer block is 14
    // bytes long, not 15; a length of 10 leaves the object property no room for an object; 17 bits
    // would need three bytes where two are stored.
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"root shorter than a head", with32(2, 5)},
        {"root past the file", with32(2, static_cast<uint32_t>(table + 1))},
        {"root far past the file", with32(2, 0xFFFFFFF0u)},
        {"leaf of the wrong length", with32(14 + 2, 15)},
        {"name past the table", with32(14 + 6, 99)},
        {"class name past the table", with32(6, 0x80000000u)},
        {"object property holding no block", with32(28 + 2, 10)},
        {"list count unlike its blocks", with32(66 + 10, 3)},
        {"list count far too large", with32(66 + 10, 0xFFFFFFFFu)},
        {"bit count unlike its bytes", with32(96 + 10, 17)},
        {"bit count far too large", with32(96 + 10, 0x7FFFFFFFu)},
        {"more strings than the table holds", with32(table + 6, 12)},
        {"string table shorter than its count", with32(table + 2, 9)},
        {"cut short", sound.substr(0, sound.size() - 1)},
        {"a byte too many", sound + std::string(1, '\0')},
    };
    for (const auto& [what, bytes] : damaged) {
        LogCapture log;
        Ref<BinaryObjectStream> stream = JugReader(bytes);
        // Refusal comes at opening, so there is no partial result: no object, no strings, the
        // stream already at its end, and a single message however the file is broken.
        EXPECT_FALSE(stream->ReadObject(Property::Empty())) << what;
        EXPECT_TRUE(stream->AtEnd()) << what;
        EXPECT_EQ(stream->StringCount(), 0) << what;
        EXPECT_EQ(log.Count("**ERR** BinaryObjectStream::OpenBuffer Damaged block at offset "), 1) << what;
    }

    // Nesting deeper than readers recurse.
    JugBuilder deep;
    // Counting from 0 up to and including the limit opens one group more than it allows. The
    // blocks are well formed, so depth alone is the cause, and it has a message of its own.
    for (int i = 0; i <= B::kMaxBlockDepth; ++i) {
        deep.Begin(B::kGroup, {deep.S("G"), 0});
    }
    for (int i = 0; i <= B::kMaxBlockDepth; ++i) {
        deep.End();
    }
    LogCapture log;
    EXPECT_FALSE(JugReader(deep.Finish())->ReadObject(Property::Empty()));
    EXPECT_EQ(log.Count("**ERR** BinaryObjectStream::OpenBuffer Objects nested deeper than 1024 levels"), 1);
}

TEST(JugFormat, NoDamageLeadsOutsideTheBuffer) {
    const std::string sound = SoundFile();
    {
        LogCapture log;
        Ref<BinaryObjectStream> stream = JugReader(sound);
        int read = 0;
        // The loop ends because the string table is passed by a read that returns nothing, which
        // is why the count of objects stays at 1.
        while (!stream->AtEnd()) {
            read += stream->ReadObject(Property::Empty()) ? 1 : 0;
        }
        EXPECT_EQ(read, 1);
        EXPECT_TRUE(log.Empty());
    }
    // Every cut and every byte changed in turn: each file either opens and
    // reads, or is refused whole with one line; the sanitizers see every
    // byte read.
    std::vector<std::string> files;
    // Five files for each byte: one cut just before it, starting with the empty file, and four
    // with the byte replaced. Where the byte already had that value the copy is still sound.
    for (size_t n = 0; n < sound.size(); ++n) {
        files.push_back(sound.substr(0, n));
        for (int value : {0x00, 0x01, 0x7F, 0xFF}) {
            std::string changed = sound;
            changed[n] = static_cast<char>(value);
            files.push_back(changed);
        }
    }
    int refused = 0;
    for (const std::string& bytes : files) {
        LogCapture log;
        bool opened = false;
        Ref<BinaryObjectStream> stream = JugReader(bytes, ObjectStream::kRead, &opened);
        const int damagedLines = log.Count("**ERR** BinaryObjectStream::OpenBuffer Damaged block at offset ");
        // An empty file does not open either, but has no block to report, so it is the one refusal
        // without a message.
        EXPECT_EQ(damagedLines, opened || bytes.empty() ? 0 : 1) << Hex(bytes);
        refused += opened ? 0 : 1;
        Array<Ref<Object>> objects;
        // A refused stream is at its end at once, so the loop body runs only for files that
        // opened; that is what the next check relies on.
        while (!stream->AtEnd()) {
            objects.Append(stream->ReadObject(Property::Empty()));
        }
        EXPECT_TRUE(opened || objects.IsEmpty()) << Hex(bytes);
        // A changed id may close a cycle.
        stream->GetObjects(objects);
        // Objects that refer to each other in a ring would keep one another alive once this array
        // is gone, so their links are cut first.
        UnlinkObjects(objects);
    }
    // Every cut but the whole file is refused, at the least.
    EXPECT_GE(refused, static_cast<int>(sound.size()));
}
