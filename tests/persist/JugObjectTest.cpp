/*
 * Checks how objects go through the binary stream: ids and back references, connections, lists,
 * copies of library items, and snapshots that restore live objects. Input is either assembled
 * block by block with JugBuilder, for shapes and faults a writer would not give, or written from
 * live objects by JugBytes or a stream with its own output. The bytes are then measured as
 * tag:size shapes, read back through JugReader, or both. Most state sits in the stream's table,
 * which maps ids to objects. Snapshot tests take that table from the writer and must hand it to
 * the reader before the first read.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "JugTesting.h"
#include "LogCapture.h"
#include "XMLTesting.h"
#include "object/Connection.h"
#include "object/History.h"
#include "persist/ObjectGraph.h"
#include "persist/ResourceManager.h"
#include "scene/Node.h"

namespace {

using B = BinaryObjectStream;
using Lines = std::vector<std::string>;

// An item that remembers the library item it was made from.
struct Kept : Item {
    // The history pairs the library item with a document name. With kLibraryCopies the writer
    // turns the pair into a reference such as "Bumpers#Bumper" and writes the object as a copy.
    // Without that mode the same object goes out as a new one.
    Ref<History> history;
    History* GetHistory() const override { return history ? history.Get() : Object::EmptyHistory(); }
};

// An item that is never written.
struct Passing : Item {
    // The list test relies on this: an object that answers true gets no block and is not counted
    // in its list's length.
    bool IsTransient() const override { return true; }
};

}  // namespace

TEST(JugObjects, BackReferencesToObjectsDefinedLater) {
    JugBuilder f;
    // The second word of a new object is its id. The root is 0, and both references below name id
    // 1, which is bound only when the Kids list after them is read, so neither can be settled
    // where it stands.
    f.Begin(B::kNewObject, {f.S("Item"), 0});
    f.Begin(B::kObjectProperty, {f.S("Next")}).Leaf(B::kBackReference, {1}).End();
    f.Begin(B::kObjectProperty, {f.S("Inner")}).Leaf(B::kBackReference, {1}).End();
    f.Begin(B::kObjectList, {f.S("Kids"), 1});
    f.Begin(B::kNewObject, {f.S("Item"), 1}).Leaf(B::kString, {f.S("Name"), f.S("two")}).End();
    f.End();
    f.End();
    Ref<Object> root = JugReader(f.Finish())->ReadObject(Property::Empty());
    Item* item = ObjectCast<Item>(root);
    ASSERT_TRUE(item);
    ASSERT_EQ(item->kids.Count(), 1);
    Item* two = ObjectCast<Item>(item->kids[0]);
    ASSERT_TRUE(two);
    EXPECT_EQ(Text(two->name), "two");
    // Both waited for the root's end.
    EXPECT_EQ(item->next.Get(), two);
    EXPECT_EQ(item->inner.Get(), two);

    // Read on its own, the reference gives nothing until its root ends.
    JugBuilder g;
    // Two top-level blocks, so two ReadObject calls. The first finds only a reference to the
    // unbound id 1 and returns null, but the stream remembers that holder's Next waits for it. The
    // second binds id 1, and its end fills the property.
    g.Begin(B::kObjectProperty, {g.S("Next")}).Leaf(B::kBackReference, {1}).End();
    g.Begin(B::kNewObject, {g.S("Item"), 1}).Leaf(B::kInteger, {g.S("Count"), 4}).End();
    Ref<BinaryObjectStream> stream = JugReader(g.Finish());
    Ref<Item> holder = new Item();
    EXPECT_FALSE(stream->ReadObject(At(holder, "Next")));
    EXPECT_FALSE(holder->next);
    Ref<Object> later = stream->ReadObject(Property::Empty());
    EXPECT_EQ(holder->next.Get(), later.Get());
    EXPECT_EQ(ObjectCast<Item>(later)->count, 4);

    // An id bound nowhere, or past any id, leaves the property as it was.
    JugBuilder h;
    h.Begin(B::kNewObject, {h.S("Item"), 0});
    // Id 7 is merely unused, while 0xFFFFFFFF is the largest value the word can hold. A table
    // indexed or grown by the id as it comes would go wrong on the second one.
    h.Begin(B::kObjectProperty, {h.S("Next")}).Leaf(B::kBackReference, {7}).End();
    h.Begin(B::kObjectProperty, {h.S("Inner")}).Leaf(B::kBackReference, {0xFFFFFFFFu}).End();
    h.End();
    LogCapture log;
    Ref<Object> alone = JugReader(h.Finish())->ReadObject(Property::Empty());
    ASSERT_TRUE(ObjectCast<Item>(alone));
    EXPECT_FALSE(ObjectCast<Item>(alone)->next);
    EXPECT_FALSE(ObjectCast<Item>(alone)->inner);
    // An unresolved back reference stays silent, unlike an unresolved connection. The message
    // after << is evaluated only when the expectation fails, so Lines()[0] is not reached while
    // the log is empty.
    EXPECT_TRUE(log.Empty()) << log.Lines()[0];
}

TEST(JugObjects, ConnectionsCarryTheirLooseTargetsAndAreMadeAtTheEnd) {
    Ref<Item> source = new Item();
    Ref<Item> loose = new Item();
    Ref<Node> node = new Node();
    // With source as the only root, the ids follow the connections: source is 0, node 1 and loose
    // 2. The node gets its id although no block is written for it, which is why the reader later
    // complains of object 1.
    Connect(At(source, "Count"), At(node, "Invisible"));
    Connect(At(source, "Real"), At(loose, "Real"));
    Connect(At(source, "Out"), At(loose, "In"));
    const std::string bytes = JugBytes({source});
    // A connection to a node written nowhere carries nothing; the first
    // connection to the loose item carries its block, the second none.
    const std::vector<JugBlock> blocks = Inside(bytes, 0);
    ASSERT_EQ(blocks.size(), 3u);
    // A bare connection takes 14 bytes: a 6-byte header and two 4-byte words. The middle one has
    // the loose item's empty 14-byte block inside it, giving 28.
    EXPECT_EQ(JugShape(blocks), "0x4:14 0x4:28 0x4:14");
    EXPECT_EQ(JugShape(Inside(bytes, blocks[1].at)), "0x1:14");

    LogCapture log;
    Ref<BinaryObjectStream> stream = JugReader(bytes);
    Ref<Object> root = stream->ReadObject(Property::Empty());
    Item* copy = ObjectCast<Item>(root);
    ASSERT_TRUE(copy);
    // The loose target lives as long as the stream.
    Array<Ref<Object>> held;
    stream->GetObjects(held);
    // Bound to its id, and kept for its connection.
    ASSERT_EQ(held.Count(), 3);
    Item* target = ObjectCast<Item>(held[1]);
    // The loose item is in the list twice, since the table holds it by id and the stream holds it
    // again for the connection. With the first object that makes the three counted above.
    EXPECT_EQ(held[2].Get(), target);
    ASSERT_TRUE(target);
    // The value is set on the copy's property and looked for on the target, which shows that the
    // connection was really made and not just read. Invoke does the same for the event.
    At(copy, "Real").SetReal(2.5f);
    EXPECT_EQ(target->real, 2.5f);
    At(copy, "Out").Invoke(1);
    EXPECT_EQ(target->inCalls, 1);
    EXPECT_EQ(log.Count("**ERR** Unable to resolve (forward?) reference to object 1 in Property 1:Invisible"), 1);
    Disconnect(At(source, "Out"), Property());
    Disconnect(At(copy, "Out"), Property());
}

TEST(JugObjects, FailuresAreLoggedAndSkipped) {
    Ref<Item> holder = new Item();
    Ref<Item> kept = new Item();
    // Next and Inner start out set so that two outcomes can be told apart: an object that cannot
    // be created leaves the old value, while an explicit null clears it.
    holder->next = kept.Get();
    holder->inner = new Item();
    JugBuilder f;
    f.Begin(B::kNewObject, {f.S("Item"), 0});
    f.Begin(B::kObjectProperty, {f.S("Next")});
    f.Begin(B::kNewObject, {f.S("Nothing"), 1}).Leaf(B::kInteger, {f.S("Count"), 3}).End();
    f.End();
    f.Begin(B::kObjectProperty, {f.S("Inner")}).Leaf(B::kNullObject, {}).End();
    f.Leaf(B::kStringList, {f.S("Links"), 1, f.S("9:Count")});
    // A list where a number is expected: its count is taken, then it is passed.
    f.Begin(B::kObjectList, {f.S("Count"), 1}).Leaf(B::kNullObject, {}).End();
    // This element follows the mismatched list for the same member. Count ends as 2 only if the
    // list was passed whole and reading went on at the right place.
    f.Leaf(B::kInteger, {f.S("Count"), 2});
    f.Leaf(0x0009, {});
    f.End();
    f.Begin(B::kObjectList, {f.S("Kids"), 1});
    f.Begin(B::kNewObject, {f.S("Item"), 4}).End();
    f.End();
    f.Leaf(0x0009, {});
    LogCapture log;
    Ref<BinaryObjectStream> stream = JugReader(f.Finish());
    // Binding holder as id 0 and serialising it directly takes the place of ReadObject making a
    // new Item. That way the values it had beforehand can be seen to survive or be cleared.
    stream->BindObject(holder, false);
    holder->Serialise(stream, nullptr, nullptr);
    stream->LeaveElement();
    EXPECT_EQ(stream->TableObject(0), holder.Get());
    EXPECT_EQ(holder->next.Get(), kept.Get());
    EXPECT_FALSE(holder->inner);
    EXPECT_EQ(holder->count, 2);
    ASSERT_EQ(holder->links.Count(), 1);
    // The entry that could not be resolved still takes its place in the list, as an empty
    // Property, so the list keeps the length it was written with.
    EXPECT_TRUE(holder->links[0].IsEmpty());
    // A list without a property is passed whole; so is what is no object.
    EXPECT_FALSE(stream->ReadObject(Property::Empty()));
    // The Item with id 4 lay inside the list that was passed, so it was not created and its id
    // stays unbound.
    EXPECT_FALSE(stream->TableObject(4));
    EXPECT_FALSE(stream->ReadObject(Property::Empty()));
    // The lines follow the order of the blocks. The link to object 9 is therefore reported while
    // the list of links is read, ahead of the elements after it, and not put off until the root's
    // end as a back reference is.
    EXPECT_EQ(log.Lines(),
              (Lines{"**ERR** Unable to create an Object of type Nothing",
                     "**ERR** Unable to resolve (forward?) reference to object 9 in Property 9:Count",
                     "**ERR** BinaryObjectStream::NextElement() passing the unread list of type 0x5007",
                     "**ERR** Unhandled element of type 0x9",
                     "**ERR** BinaryObjectStream::ReadObject Unable to read list into NULL property",
                     "**ERR** Unsupported object block of type 0x9"}));
}

TEST(JugObjects, PrototypeCopiesAndBoundMembers) {
    Ref<Item> holder = new Item();
    Ref<Item> prototype = new Item();
    prototype->count = 1;
    holder->next = prototype.Get();
    holder->inner = new Item();
    JugBuilder f;
    f.Begin(B::kNewObject, {f.S("Item"), 0});
    f.Begin(B::kObjectProperty, {f.S("Next")});
    // The first word of a copy names its item and the second is the copy's id. With 0 in the
    // first, the value already in the property serves as the prototype, here the item whose count
    // is 1.
    f.Begin(B::kCopy, {0, 1}).Leaf(B::kReal, {f.S("Real"), JugBuilder::R(2.0f)}).End();
    f.End();
    // A bound object has no content of its own: it gives id 2 to the object already in Inner. The
    // members of that object follow as siblings with dotted names, so "Inner.Count" sets the count
    // of the inner item to 6.
    f.Leaf(B::kBoundObject, {f.S("Inner"), 2});
    f.Leaf(B::kInteger, {f.S("Inner.Count"), 6});
    f.End();
    Ref<BinaryObjectStream> stream = JugReader(f.Finish());
    stream->BindObject(holder, false);
    holder->Serialise(stream, nullptr, nullptr);
    // Items are shared unless a real copy is asked for: the prototype value
    // itself takes the copy's values.
    EXPECT_EQ(holder->next.Get(), prototype.Get());
    EXPECT_EQ(prototype->real, 2.0f);
    EXPECT_EQ(ObjectCast<Item>(holder->inner)->count, 6);
    EXPECT_EQ(stream->TableObject(1), prototype.Get());
    EXPECT_EQ(stream->TableObject(2), holder->inner.Get());

    // An object read in place is filled, and never held by the table.
    Ref<Holder> in = new Holder();
    // Taken before the read, so that the later comparison shows the part was filled where it is
    // and not replaced by a new object.
    Object* part = in->part;
    JugBuilder g;
    g.Begin(B::kNewObject, {g.S("Holder"), 0});
    g.Begin(B::kObjectProperty, {g.S("Part")});
    g.Begin(B::kNewObject, {g.S("Item"), 1}).Leaf(B::kInteger, {g.S("Count"), 8}).End();
    g.End();
    g.End();
    Ref<BinaryObjectStream> second = JugReader(g.Finish());
    second->BindObject(in, true);
    in->Serialise(second, nullptr, nullptr);
    EXPECT_EQ(in->part.Get(), part);
    EXPECT_EQ(ObjectCast<Item>(part)->count, 8);
    EXPECT_FALSE(second->TableObject(1));
}

TEST(JugObjects, CopiesWrittenAgainstTheirItems) {
    Ref<Item> item = new Item();
    item->name = String::Wrap("Bumper");
    item->count = 2;
    item->inner = new Item();
    item->next = new Item();
    Ref<Kept> kept = new Kept();
    // The name equals the item's and so must not appear among the blocks. Count, the next item's
    // count and the inner item's count differ and must.
    kept->name = String::Wrap("Bumper");
    kept->count = 3;
    Item* inner = new Item();
    inner->count = 6;
    kept->inner = inner;
    Item* next = new Item();
    next->count = 5;
    kept->next = next;
    kept->history = new History(item, String::Wrap("Bumpers"));
    const std::string bytes = JugBytes({kept}, ObjectStream::kLibraryCopies);
    // The copy names its item; the owned inner item is bound in place with
    // its members after it, the next one a copy of the item's.
    ASSERT_EQ(JugWord(bytes, 0) & 0xFFFF, B::kCopy);
    // Blocks hold indexes into the stream's strings, not text. This reader is opened only to look
    // those indexes up, and no object is read through it.
    Ref<BinaryObjectStream> names = JugReader(bytes);
    EXPECT_EQ(Text(names->GetString(JugWord(bytes, 6))), "Bumpers#Bumper");
    const std::vector<JugBlock> blocks = Inside(bytes, 0);
    // In order: Count, the Next property, Inner bound in place, and Inner.Count. The 38 bytes of
    // Next are its 10-byte head (6 and one word) and a 28-byte copy, itself 14 bytes of head and
    // one 14-byte integer.
    EXPECT_EQ(JugShape(blocks), "0x100A:14 0x1007:38 0x1011:14 0x100A:14");
    EXPECT_EQ(Text(names->GetString(JugWord(bytes, blocks[3].at + 6))), "Inner.Count");
    // The 10 skips the shorter head of an object property, which has one word after the header
    // where an object block has two.
    const std::vector<JugBlock> copy = Inside(bytes, blocks[1].at, 10);
    EXPECT_EQ(JugShape(copy), "0x2:28");
    // The nested copy names no item, so a reader has to find the object to start from in the
    // property itself.
    EXPECT_EQ(JugWord(bytes, copy[0].at + 6), 0u);

    // Read into an object of the item's shape.
    Ref<Item> holder = new Item();
    // Both members must exist before the read. Inner is only bound and Next is a copy without a
    // named item, so the stream does not say how to make either of them.
    holder->inner = new Item();
    holder->next = new Item();
    Ref<BinaryObjectStream> stream = JugReader(bytes);
    // The root block is entered by hand and holder filled directly, so holder stands in for the
    // library item that the block names.
    stream->EnterElement();
    holder->Serialise(stream, nullptr, nullptr);
    stream->LeaveElement();
    EXPECT_EQ(holder->count, 3);
    EXPECT_EQ(ObjectCast<Item>(holder->inner)->count, 6);
    EXPECT_EQ(ObjectCast<Item>(holder->next)->count, 5);

    // A document named as its item, case aside: the item's name alone.
    kept->history = new History(item, String::Wrap("bumper"));
    const std::string plain = JugBytes({kept}, ObjectStream::kLibraryCopies);
    EXPECT_EQ(Text(JugReader(plain)->GetString(JugWord(plain, 6))), "Bumper");
    // Without the mode: a new object of its class.
    EXPECT_EQ(JugWord(JugBytes({kept}), 0) & 0xFFFF, B::kNewObject);
}

TEST(JugObjects, ACopyHoldsEveryValueThatDiffersFromItsItemTheEmptyOnesToo) {
    // The item holds a value of every kind; the copy the empty value of each
    // (0, the unturned rotation, no text), which a plain write leaves out.
    Ref<Item> item = new Item();
    item->name = String::Wrap("Ramp");
    item->count = 2;
    item->real = 0.5f;
    item->position = {1.0f, 2.0f, 3.0f};
    item->range = {4.0f, 5.0f};
    item->rotation = {0.0f, 0.0f, -0.17365f, 0.98481f};
    item->packed = 0xFF00FF00u;
    item->cell[0] = 6;
    item->box[2] = 7;
    Ref<Kept> copy = new Kept();
    copy->history = new History(item, String::Wrap("World"));
    const auto readBack = [&](const Ref<StreamTranslator>& stream, bool named) {
        // As a reader starts a copy: with its item's values.
        const Ref<Item> read = static_cast<Item*>(item->Clone(CopyFlag::kReal));
        // The text reader must first step to its Copy element before it can be entered, while the
        // binary one is entered straight away.
        if (named) {
            stream->NextElement();
        }
        stream->EnterElement();
        read->Serialise(stream.Get(), nullptr, nullptr);
        stream->LeaveElement();
        return read;
    };
    const std::string text = Written(copy, ObjectStream::kLibraryCopies);
    const std::string bytes = JugBytes({copy}, ObjectStream::kLibraryCopies);
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? ".jug" : text);
        const Ref<Item> read = binary ? readBack(JugReader(bytes), false) : readBack(ReadingStream(text), true);
        EXPECT_EQ(Text(read->name), "");
        EXPECT_EQ(read->count, 0);
        EXPECT_EQ(read->real, 0.0f);
        EXPECT_EQ(read->position.LengthSquared(), 0.0f);
        EXPECT_EQ(read->range.x, 0.0f);
        EXPECT_EQ(read->range.y, 0.0f);
        EXPECT_EQ(read->rotation.z, 0.0f);
        // The unturned rotation is (0, 0, 0, 1), so the empty value of w is 1 and not 0.
        EXPECT_EQ(read->rotation.w, 1.0f);
        EXPECT_EQ(read->packed, 0u);
        EXPECT_EQ(read->cell[0], 0);
        EXPECT_EQ(read->box[2], 0);
    }
    // A copy that differs from its item in nothing is written as its item's
    // name alone.
    const Ref<Kept> same = new Kept();
    same->CopyProperties(item, MemberSet());
    same->history = copy->history;
    // There are no members between the tags, so the name, numbers and vectors taken over from the
    // item all compared equal to it.
    EXPECT_EQ(Written(same, ObjectStream::kLibraryCopies), "<Copy doc=\"World#Ramp\" id=\"0\">\n</Copy>\n");
}

TEST(JugObjects, ListsLeaveOutTransientObjects) {
    Ref<Item> root = new Item();
    root->kids.Append(Ref<Object>(new Item()));
    root->kids.Append(Ref<Object>());
    root->kids.Append(Ref<Object>(new Passing()));
    root->kids.Append(root->kids[0]);
    const std::string bytes = JugBytes({root});
    const std::vector<JugBlock> blocks = Inside(bytes, 0);
    ASSERT_EQ(JugShape(blocks), "0x5007:44");
    // Four were appended, but the transient one is not counted. The null one is, and keeps its
    // place as a bare 6-byte header.
    EXPECT_EQ(JugWord(bytes, blocks[0].at + 10), 3u);
    // A new object, a null, and a back reference for the repeated item: 14 + 6 + 10 is 30, and the
    // list's own 14-byte head makes the 44 above.
    EXPECT_EQ(JugShape(Inside(bytes, blocks[0].at)), "0x1:14 0x0:6 0x3:10");

    Ref<Item> passing = new Item();
    passing->kids.Append(Ref<Object>(new Passing()));
    // With nothing but transient objects in it, the list is left out altogether instead of being
    // written with a count of 0.
    EXPECT_EQ(JugShape(Inside(JugBytes({passing}), 0)), "");
}

TEST(JugObjects, SnapshotsRestoreLiveObjectsThroughASharedTable) {
    Ref<Item> a = new Item();
    Ref<Item> b = new Item();
    Ref<NamedC> fixed = new NamedC();
    Ref<Holder> holder = new Holder();
    a->name = String::Wrap("A");
    a->count = 4;
    a->next = b.Get();
    a->kids.Append(Ref<Object>(fixed));
    b->name = String::Wrap("B");
    b->count = 7;
    fixed->name = String::Wrap("kept");
    holder->value = 3;
    ObjectCast<Item>(holder->part)->count = 9;

    // Objects of a class flagged so are referred to, never restored.
    Class* named = NamedC::StaticClass();
    // The flag belongs to the class and would outlive this test, so it is cleared right after
    // writing. No ASSERT stands in between that could return early and leave it set.
    named->flags |= PropertyFlag::kNoSnapshot;
    std::ostringstream out;
    Ref<BinaryObjectStream> writer = new BinaryObjectStream();
    writer->SetOutput(&out, ObjectStream::kWrite | ObjectStream::kSnapshot);
    writer->WriteObject(a);
    writer->WriteObject(holder);
    writer->Close();
    writer->SetOutput(nullptr, 0);
    named->flags &= ~PropertyFlag::kNoSnapshot;
    Ref<ObjectTable> table;
    // The table has to be fetched while the writer still exists. It ties the ids in the bytes to
    // these live objects, and the readers below share it.
    writer->GetObjectTable(table);
    writer = nullptr;
    const std::string bytes = out.str();

    // The held part's members are the holder's own elements.
    const std::vector<JugBlock> roots = JugBlocks(bytes, 0, bytes.size());
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(roots[0].tag, B::kSnapshotObject);
    EXPECT_EQ(roots[1].tag, B::kSnapshotObject);
    Ref<BinaryObjectStream> names = JugReader(bytes);
    const std::vector<JugBlock> members = Inside(bytes, roots[1].at);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(Text(names->GetString(JugWord(bytes, members[1].at + 6))), "Part.Count");
    // Block 3 of a is its Kids list, after Name, Count and Next. The flagged object appears there
    // only as a 10-byte back reference, though no block defines it, so a reader can find it
    // through the table alone.
    EXPECT_EQ(JugShape(Inside(bytes, Inside(bytes, 0)[3].at)), "0x3:10");

    a->count = 0;
    // Real was 0 at the time of writing and so has no block. Restoring must therefore reset
    // members that the snapshot leaves out, not just set those it holds.
    a->real = 5.0f;
    b->count = 1;
    fixed->name = String::Wrap("changed");
    holder->value = 0;
    ObjectCast<Item>(holder->part)->count = 0;
    Object* part = holder->part;

    Ref<BinaryObjectStream> stream = JugReader(bytes, ObjectStream::kRead | ObjectStream::kSnapshot);
    stream->SetObjectTable(table);
    EXPECT_EQ(stream->ReadObject(Property::Empty()).Get(), a.Get());
    EXPECT_EQ(a->count, 4);
    EXPECT_EQ(a->real, 0.0f);
    EXPECT_EQ(a->next.Get(), b.Get());
    // b has no top-level block. It was written inside a's Next, so reading a restored it too.
    EXPECT_EQ(b->count, 7);
    ASSERT_EQ(a->kids.Count(), 1);
    EXPECT_EQ(a->kids[0].Get(), fixed.Get());
    EXPECT_EQ(Text(fixed->name), "changed");
    EXPECT_EQ(stream->ReadObject(Property::Empty()).Get(), holder.Get());
    EXPECT_EQ(holder->value, 3);
    EXPECT_EQ(holder->part.Get(), part);
    EXPECT_EQ(ObjectCast<Item>(part)->count, 9);

    // One object alone, from where the table says its block begins.
    b->count = 2;
    Ref<BinaryObjectStream> one = JugReader(bytes, ObjectStream::kRead | ObjectStream::kSnapshot);
    one->SetObjectTable(table);
    // Find gives the object's id and GetOffset the place of its block. For b that place lies
    // inside a's block, so a nested object can be restored without reading the one around it.
    one->Seek(table->GetOffset(table->Find(b)));
    EXPECT_EQ(one->ReadObject(Property::Empty()).Get(), b.Get());
    EXPECT_EQ(b->count, 7);
    EXPECT_EQ(a->count, 4);

    // A later root's block is found where it lies in the whole output, not
    // where it began in the root's own write.
    holder->value = 0;
    Ref<BinaryObjectStream> later = JugReader(bytes, ObjectStream::kRead | ObjectStream::kSnapshot);
    later->SetObjectTable(table);
    later->Seek(table->GetOffset(table->Find(holder)));
    EXPECT_EQ(later->ReadObject(Property::Empty()).Get(), holder.Get());
    EXPECT_EQ(holder->value, 3);

    // An id the table does not bind is no object to restore.
    JugBuilder f;
    f.Begin(B::kSnapshotObject, {40, static_cast<uint32_t>(-1)}).Leaf(B::kInteger, {f.S("Count"), 1}).End();
    LogCapture log;
    Ref<BinaryObjectStream> unknown = JugReader(f.Finish(), ObjectStream::kRead | ObjectStream::kSnapshot);
    unknown->SetObjectTable(table);
    EXPECT_FALSE(unknown->ReadObject(Property::Empty()));
    EXPECT_EQ(log.Lines(), (Lines{"**ERR** BinaryObjectStream::ReadObject Snapshot of an unknown object"}));
    a->next = nullptr;
}

TEST(JugObjects, ARewoundStreamReadsItsBytesAgainWithoutOpeningThemAgain) {
    Ref<Item> item = new Item();
    item->count = 4;
    item->kids.Append(Ref<Object>(new Item()));
    std::vector<Ref<Item>> copies;
    std::ostringstream out;
    Ref<BinaryObjectStream> writer = new BinaryObjectStream();
    writer->SetOutput(&out, ObjectStream::kWrite | ObjectStream::kSnapshot);
    for (int i = 0; i < 3; ++i) {
        Ref<Kept> copy = new Kept();
        copy->history = new History(item, String::Wrap("Items"));
        // The counts run 10, 11, 12 and those of the kids 20, 21, 22, so a value restored into the
        // wrong object would show.
        copy->count = 10 + i;
        copy->kids.Append(Ref<Object>(new Item()));
        ObjectCast<Item>(copy->kids[0])->count = 20 + i;
        writer->WriteObject(copy);
        copies.push_back(copy.Get());
    }
    writer->Close();
    writer->SetOutput(nullptr, 0);
    Ref<ObjectTable> table;
    writer->GetObjectTable(table);
    writer = nullptr;
    const std::string bytes = out.str();

    // The list's element is named "Kids[0]" in every object's block.
    Ref<BinaryObjectStream> stream = JugReader(bytes, ObjectStream::kRead | ObjectStream::kSnapshot);
    // Set once, before the loop. The later passes still restore the same live objects, so the
    // table has to survive Rewind.
    stream->SetObjectTable(table);
    for (int pass = 0; pass < 3; ++pass) {
        for (const Ref<Item>& copy : copies) {
            // The values are spoiled before each pass, otherwise a pass that restored nothing
            // would still find the results of the one before.
            copy->count = 0;
            copy->real = 2.0f;
            ObjectCast<Item>(copy->kids[0])->count = 0;
        }
        // The first pass reads the stream as it was opened. The other two begin where the last
        // null result left it, at the end, and depend on Rewind to go back.
        if (pass > 0) {
            ASSERT_TRUE(stream->Rewind(ObjectStream::kRead | ObjectStream::kSnapshot));
        }
        int read = 0;
        while (stream->ReadObject(Property::Empty())) {
            ++read;
        }
        EXPECT_EQ(read, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(copies[i]->count, 10 + i) << pass;
            EXPECT_EQ(copies[i]->real, 0.0f) << pass;
            EXPECT_EQ(ObjectCast<Item>(copies[i]->kids[0])->count, 20 + i) << pass;
        }
    }

    // Nothing opened, or bytes refused, is nothing to read again.
    Ref<BinaryObjectStream> fresh = new BinaryObjectStream();
    EXPECT_FALSE(fresh->Rewind(ObjectStream::kRead));
    LogCapture log;
    // Starts as true, so the false expected below must have been set by the reader when it refused
    // the bytes, here cut short by three.
    bool opened = true;
    Ref<BinaryObjectStream> damaged = JugReader(bytes.substr(0, bytes.size() - 3), ObjectStream::kRead, &opened);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(damaged->Rewind(ObjectStream::kRead));
    EXPECT_FALSE(damaged->ReadObject(Property::Empty()));
}
