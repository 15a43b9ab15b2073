/*
 * Checks how objects serialise themselves: which properties are written, how a prototype reduces
 * them, and how names are resolved on reading. Most tests set up objects, run Serialise against a
 * recording stream and compare its lines in full, so an extra, missing or reordered element fails.
 * Reading tests offer entries by hand or reuse those of a writer, then check the object, the
 * skipped names and the log. The last test calls operations of the stream base directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "RecordingStream.h"
#include "TestClasses.h"
#include "object/Connection.h"
#include "PropertyTesting.h"

namespace {

using Lines = std::vector<std::string>;

// Uses a fresh stream per call, so neither entries nor the record of objects already written carry
// over between two comparisons of the same object.
Lines Written(Object* object, Object* prototype = nullptr, uint32_t extraMode = 0) {
    RecordingStream stream(ObjectStream::kWrite | extraMode);
    object->Serialise(&stream, prototype, nullptr);
    return stream.Lines();
}

template <class T>
Ref<T> Named(const char* name) {
    Ref<T> object = new T();
    object->name = String::Wrap(name);
    return object;
}

}  // namespace

TEST(Serialise, WritesEveryTypeAndReadsItBack) {
    Ref<Gadget> g = Named<Gadget>("Bob");
    g->count = -42;
    g->real = 2.5f;
    g->angle = 16384;
    g->position = {1.0f, -0.5f, 2.0f};
    g->range = {1.5f, 2.0f};
    g->rotation = {0.0f, 0.0f, 1.0f, 0.0f};
    g->packed = 0xFF102030;
    g->colour = {1.0f, 0.5f, 0.25f, 1.0f};
    g->mode = 1;
    // A single bit inside the word is exposed as the property Lit and comes out as 1. The
    // read-back compares the whole word, so it also shows that no other bit was set.
    g->bits = 1u << 19;
    g->cell[0] = 3;
    g->cell[1] = -4;
    g->box[0] = 1;
    g->box[1] = 2;
    g->box[2] = 3;
    g->numbers.Append(1);
    g->numbers.Append(2);
    g->numbers.Append(3);
    g->data.Append(9.0f);  // transient
    g->labels.Append(String::Wrap("a"));
    g->labels.Append(String::Wrap("b"));
    g->points.Append(Vector{1.0f, 2.0f, 3.0f});
    g->flags.SetSize(4);
    g->flags.ClearAll();
    g->flags.Set(1);
    g->flags.Set(3);

    LogCapture log;
    RecordingStream writer(ObjectStream::kWrite);
    g->Serialise(&writer, nullptr, nullptr);
    // The mode appears by its enumeration name, the angle in degrees and the packed colour in
    // hexadecimal. The array filled above but marked transient has no line.
    EXPECT_EQ(writer.Lines(), (Lines{"Name=Bob", "Count=-42", "Real=2.5", "Angle=90.0027", "Position=1 -0.5 2",
                                     "Range=1.5 2", "Rotation=0 0 1 0", "Packed=ff102030", "Colour=1 0.5 0.25 1",
                                     "Mode=Slow", "Lit=1", "Cell=3 -4", "Box=1 2 3", "Numbers=1 2 3", "Labels=a,b",
                                     "Points=1 2 3", "Flags=0101"}));
    // Properties of these two types are reported in the log instead of being written, so their
    // absence above is not silent.
    EXPECT_EQ(log.Lines(), (Lines{"--DBG-- Not writing attribute Matrix of type 7",
                                  "--DBG-- Not writing attribute Link of type 14"}));

    RecordingStream reader(ObjectStream::kRead);
    // A second stream is needed because the mode is fixed at construction. The entries carry raw
    // numbers too, so the angle is not rebuilt from its rounded text.
    reader.entries = writer.entries;
    Ref<Gadget> h = new Gadget();
    h->Serialise(&reader, nullptr, nullptr);
    EXPECT_TRUE(h->name.EqualsText("Bob"));
    EXPECT_EQ(h->count, -42);
    EXPECT_EQ(h->real, 2.5f);
    EXPECT_EQ(h->angle, 16384);
    EXPECT_EQ(h->position.y, -0.5f);
    EXPECT_EQ(h->range.x, 1.5f);
    EXPECT_EQ(h->rotation.z, 1.0f);
    EXPECT_EQ(h->rotation.w, 0.0f);
    EXPECT_EQ(h->packed, 0xFF102030u);
    EXPECT_EQ(h->colour.b, 0.25f);
    EXPECT_EQ(h->mode, 1);
    EXPECT_EQ(h->bits, 1u << 19);
    EXPECT_EQ(h->cell[1], -4);
    EXPECT_EQ(h->box[2], 3);
    ASSERT_EQ(h->numbers.Count(), 3);
    EXPECT_EQ(h->numbers[2], 3);
    ASSERT_EQ(h->labels.Count(), 2);
    EXPECT_TRUE(h->labels[1].EqualsText("b"));
    ASSERT_EQ(h->points.Count(), 1);
    EXPECT_EQ(h->points[0].z, 3.0f);
    EXPECT_EQ(h->flags.Size(), 4);
    EXPECT_TRUE(h->flags.Get(3));
    EXPECT_FALSE(h->flags.Get(2));
    // Every entry the writer produced found a property to go to.
    EXPECT_TRUE(reader.skipped.empty());
}

TEST(Serialise, AccessorPropertiesGoThroughTheOwner) {
    Ref<Keeper> k = new Keeper();
    k->level = 3;
    k->heading = {1.0f, 2.0f, 3.0f};
    k->title = String::Wrap("T");
    k->values = {4, 5};
    RecordingStream writer(ObjectStream::kWrite);
    k->Serialise(&writer, nullptr, nullptr);
    EXPECT_EQ(writer.Lines(), (Lines{"Level=3", "Heading=1 2 3", "Title=T", "Values=4 5"}));

    RecordingStream reader(ObjectStream::kRead);
    // Offered in the opposite order to the one written: reading goes by name, not position. Three
    // values where the writer had two show that the length comes from the entry.
    reader.Offer("Values", {7, 8, 9});
    reader.Offer("Level", {6});
    Ref<Keeper> back = new Keeper();
    back->Serialise(&reader, nullptr, nullptr);
    EXPECT_EQ(back->values, (std::vector<int32_t>{7, 8, 9}));
    EXPECT_EQ(back->level, 6);
}

TEST(Serialise, ZerosAreLeftOutUnlessForced) {
    Ref<Listener> l = new Listener();
    // Zero values vanish except for the forced property, whose mark shows that force was passed.
    EXPECT_EQ(Written(l), (Lines{"Always=0!"}));

    // Left out of snapshots only.
    l->secret = 5;
    EXPECT_EQ(Written(l), (Lines{"Secret=5", "Always=0!"}));
    EXPECT_EQ(Written(l, nullptr, ObjectStream::kSnapshot), (Lines{"Always=0!"}));

    // A value that differs from the prototype's is written even when zero,
    // an enumeration's first value included.
    Ref<Listener> prototype = new Listener();
    prototype->count = 5;
    prototype->mode = 2;
    prototype->secret = 5;
    // Count went from 5 to 0 and the mode from 2 to its first value, so both are written. Secret
    // is 5 on both sides and the forced property is equal too, so neither appears.
    EXPECT_EQ(Written(l, prototype), (Lines{"Count=0!", "Mode=Off"}));
}

TEST(Serialise, AnglesAreReadFromDegrees) {
    const struct {
        double degrees;
        // The figures fit 32767 units to 180 degrees. 90 gives 16383.5 and rounds up to 16384; -90
        // gives -16383.5, and rounding up yields -16383, hence the uneven pair. 90.0027, the text
        // form of 16384, leads back to 16384.
        Angle stored;
    } cases[] = {{90.0, 16384}, {-90.0, -16383}, {90.0027, 16384}, {0.0, 0}};
    for (const auto& c : cases) {
        RecordingStream reader(ObjectStream::kRead);
        reader.Offer("Angle", {c.degrees});
        Ref<Gadget> g = new Gadget();
        g->Serialise(&reader, nullptr, nullptr);
        EXPECT_EQ(g->angle, c.stored) << c.degrees;
    }
}

TEST(Serialise, OnlyWhatDiffersFromThePrototypeIsWritten) {
    Ref<Gadget> prototype = new Gadget();
    prototype->real = 1.5f;
    prototype->count = 5;
    Ref<Gadget> g = new Gadget();
    g->real = 1.5f;
    // Within the tolerance of 5e-8.
    g->position = {1e-8f, 0.0f, 0.0f};
    // Real is equal and the position differs by less than the tolerance, which leaves Count, 0
    // against 5. The mark shows that a zero has to be forced to be written at all.
    EXPECT_EQ(Written(g, prototype), (Lines{"Count=0!"}));
    g->position.x = 1e-7f;
    // 1e-7 is above 5e-8, and one differing component brings out the whole vector.
    EXPECT_EQ(Written(g, prototype), (Lines{"Count=0!", "Position=1e-07 0 0"}));

    // Against itself nothing at all; an unrelated prototype is ignored; a
    // prototype of a derived class serves.
    EXPECT_TRUE(Written(g, g).empty());
    Ref<Object> stranger = new Stranger();
    // With the prototype ignored, the plain rule for zeros applies again: Real returns and the
    // zero Count disappears.
    EXPECT_EQ(Written(g, stranger), (Lines{"Real=1.5", "Position=1e-07 0 0"}));
    Ref<Widget> widget = new Widget();
    widget->real = 1.5f;
    // The derived prototype has the same Real, so that is left out and just the position remains.
    EXPECT_EQ(Written(g, widget), (Lines{"Position=1e-07 0 0"}));
    // A prototype of a base class cannot hold this class's properties.
    EXPECT_EQ(Written(widget, g), (Lines{"Real=1.5"}));
}

TEST(Serialise, AListWritesOnlyTheElementsThatChanged) {
    // A library item with two kids, and an object made from it that shares
    // the first and has a changed copy of the second.
    Ref<Gadget> item = new Gadget();
    Ref<Gadget> first = new Gadget();
    Ref<Gadget> second = new Gadget();
    At(item, "Kid").SetObject(first);
    // Setting the unindexed name a second time adds another element instead of replacing the
    // first.
    At(item, "Kid").SetObject(second);
    Ref<Gadget> made = new Gadget();
    Ref<Object> changed = second->Clone(CopyFlag::kReal);
    static_cast<Gadget*>(changed.Get())->count = 7;
    At(made, "Kid").SetObject(first);
    At(made, "Kid").SetObject(changed);
    // The shared first kid is the same object in both lists and is left out. The changed one keeps
    // index 1 and is itself compared with the second kid, so only its count of 7 against 0
    // follows.
    EXPECT_EQ(Written(made, item), (Lines{"Kid[1]=<Gadget>", "Kid[1].Count=7!"}));

    // A transient element is passed over without being counted.
    Ref<Gadget> withGhost = new Gadget();
    Ref<Listener> ghost = new Listener();
    ghost->transient = true;
    At(withGhost, "Kid").SetObject(first);
    At(withGhost, "Kid").SetObject(ghost);
    At(withGhost, "Kid").SetObject(changed);
    // The changed kid is third in the list but is written as element 1, because the ghost before
    // it takes no number. That also pairs it with the item's second kid, so the lines match those
    // above.
    EXPECT_EQ(Written(withGhost, item), (Lines{"Kid[1]=<Gadget>", "Kid[1].Count=7!"}));

    // A list of one empty element writes nothing.
    Ref<Gadget> empty = new Gadget();
    At(empty, "Kid[0]").SetObject(nullptr);
    // Makes sure the path really created a slot; otherwise the next check would pass on a list
    // with no elements.
    ASSERT_EQ(empty->kids.Count(), 1);
    EXPECT_TRUE(Written(empty, item).empty());
}

TEST(Serialise, ConnectionsAreWrittenWithTheirProperty) {
    Ref<Gadget> a = Named<Gadget>("A");
    Ref<Gadget> b = Named<Gadget>("B");
    // A transient value is not written; its connection is.
    Connect(At(a, "Parent"), At(b, "Target"));
    // An element's connection is written by its source only.
    Connect(At(a, "Numbers[1]"), At(b, "Numbers[0]"));
    EXPECT_EQ(Written(a), (Lines{"Name=A", "Numbers=0 0", "Connection=A.Numbers[1] -> B.Numbers[0]",
                                 "Connection=A.Parent -> B.Target"}));
    EXPECT_EQ(Written(b), (Lines{"Name=B", "Numbers=0"}));

    // A connection whose prototype counterpart goes to a method writes the
    // target relative to the prototype's target.
    Ref<Gadget> item = Named<Gadget>("Item");
    Ref<Gadget> receiver = Named<Gadget>("Receiver");
    Connect(At(item, "Out"), At(receiver, "In"));
    Ref<Gadget> made = static_cast<Gadget*>(item->Clone(CopyFlag::kReal));
    Gadget* receiverCopy = static_cast<Gadget*>(At(made, "Out{0}").object);
    // The clone must have its own receiver. If both shared one, the count set next would change
    // the prototype's side too and there would be no difference to write.
    ASSERT_NE(receiverCopy, receiver.Get());
    receiverCopy->count = 3;
    // The target is named by its place on the connection, "Out{0}", and holds only what differs
    // from the prototype's target.
    EXPECT_EQ(Written(made, item), (Lines{"Out{0}=<Gadget>", "Out{0}.Count=3!"}));
    // Without a prototype the connection is written as a plain pair of paths, and the target's
    // changed count is not included.
    EXPECT_EQ(Written(made), (Lines{"Name=Item", "Connection=Item.Out -> Receiver.In"}));
}

TEST(Serialise, ReadingResolvesPathsAndSkipsTheUnknown) {
    Ref<Gadget> g = Named<Gadget>("G");
    Ref<Gadget> held = new Gadget();
    // A second reference stays in the local variable, so the object remains alive and can be
    // examined after the read.
    g->target = held.Get();
    Ref<Gadget> kid = new Gadget();
    RecordingStream reader(ObjectStream::kRead);
    reader.Offer("Count", {5});
    reader.Offer("Position.x", {3});
    reader.Offer("Real", {2.5});
    reader.Offer("Target.Count", {7});
    reader.Offer("Matrix", {1});
    reader.Offer("Connection", {}, "ignored");
    // The object is attached through the returned reference at once, before the next Offer can
    // move the entries.
    reader.Offer("Kid[0]", {}).object = kid.Get();
    // Through the reference, but no such member there: the held object
    // reports the rest of the name.
    reader.Offer("Target.Bogus", {1});
    // A valid element placed after a failed one shows that the failure does not stop the read.
    reader.Offer("Cell", {1, 2});
    reader.Offer("Frob", {1});

    LogCapture log;
    g->Serialise(&reader, nullptr, nullptr);
    EXPECT_EQ(g->count, 5);
    EXPECT_EQ(g->real, 2.5f);
    EXPECT_EQ(held->count, 7);
    EXPECT_EQ(g->cell[1], 2);
    ASSERT_EQ(g->kids.Count(), 1);
    EXPECT_EQ(g->kids[0].Get(), kid.Get());
    // Matrix is a known property whose type cannot be read, while the other three names do not
    // resolve. The connection is missing because the stream passes over it before the object sees
    // it.
    EXPECT_EQ(reader.skipped, (Lines{"Position.x", "Matrix", "Target.Bogus", "Frob"}));
    // The leading dot is what remains of the name once the reference has been followed, so the
    // message comes from the held object.
    EXPECT_EQ(log.Count("Unable to resolve Property .Bogus on Class Gadget"), 1);
    EXPECT_EQ(log.Count("--DBG-- Object::Read Unable to resolve Property Position.x on Class Gadget"), 1);
    EXPECT_EQ(log.Count("--DBG-- Object::Read Unable to resolve Property Frob on Class Gadget"), 1);
    // The object's properties are dumped after its first such line only,
    // the held object's after its own.
    EXPECT_EQ(log.Count("G.Gadget = Gadget {"), 1);
    // The shorter text also occurs in the line counted above, so the two matches are one dump of
    // the outer object and one of the held one.
    EXPECT_EQ(log.Count(".Gadget = Gadget {"), 2);
    EXPECT_EQ(log.Count("--DBG-- Not reading attribute Matrix of type 7"), 1);
}

TEST(Serialise, StreamBaseOperations) {
    Ref<Gadget> g = new Gadget();
    EXPECT_EQ(Text(ObjectStream::PropertyPathText(At(g, "Numbers[2]"))), "Numbers[2]");
    EXPECT_EQ(Text(ObjectStream::PropertyPathText(At(g, "Count"))), "Count");
    // An empty handle gives an empty path.
    EXPECT_EQ(Text(ObjectStream::PropertyPathText(Property())), "");

    // A rotation is left out when it is the identity or all zero.
    RecordingStream writer(ObjectStream::kWrite);
    const String name = String::Wrap("R");
    writer.WriteRotation(name, Quaternion{0.0f, 0.0f, 0.0f, 1.0f});
    writer.WriteRotation(name, Quaternion{0.0f, 0.0f, 0.0f, 0.0f});
    // Negating all four components describes the same rotation as the identity, yet it is written:
    // the check looks at the components, not at the rotation they stand for.
    writer.WriteRotation(name, Quaternion{0.0f, 0.0f, 0.0f, -1.0f});
    EXPECT_EQ(writer.Lines(), (Lines{"R=0 0 0 -1"}));

    // A string list takes its count first; a count no array can hold is
    // refused and leaves the list empty.
    RecordingStream reader(ObjectStream::kRead);
    // The number is the element count that is read first, and the strings are the elements
    // themselves.
    reader.Offer("Labels", {2}).strings = {"x", "y"};
    reader.Offer("Labels", {-3});
    Array<String> labels;
    labels.Append(String::Wrap("old"));
    // Moves to the first entry; the array read takes its count and strings from whichever entry is
    // current.
    reader.NextElement();
    reader.ReadStringArray(labels);
    // Two elements, not three: the old content is replaced rather than added to.
    ASSERT_EQ(labels.Count(), 2);
    EXPECT_TRUE(labels[1].EqualsText("y"));
    // Created after the good read, so the comparison below covers the refused one alone.
    LogCapture log;
    reader.NextElement();
    reader.ReadStringArray(labels);
    // The two labels from the first read are gone, so a refused count does not leave stale content
    // behind.
    EXPECT_EQ(labels.Count(), 0);
    EXPECT_EQ(log.Lines(), (Lines{"**ERR** ObjectStream::ReadStringArray count -3 is out of range"}));
}
