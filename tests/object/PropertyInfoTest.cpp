/*
 * Tests the description records themselves: how they nest, what a class lists, how serial numbers
 * are given out and which record deletes which. A record created with an owner enters itself in
 * the owner's list, and an array record at once makes one element description below itself.
 * Deleting a class takes its own records along but leaves inherited ones, which it merely lists,
 * to the class that made them. Connections end with the descriptions they hang on.
 */
#include <gtest/gtest.h>

#include "TestClasses.h"
#include "object/Connection.h"

namespace T = PropertyType;
namespace F = PropertyFlag;

namespace {

// A plain scan of the direct children, inherited ones included; unlike Property::Find it does not
// go into referenced objects. The result is null when no name matches, so a caller that
// dereferences it must pass a name the class lists.
PropertyInfo* Member(const Class* record, const char* name) {
    for (int32_t i = 0; i < record->ChildCount(); ++i) {
        if (record->GetChild(i)->name.EqualsText(name)) {
            return record->GetChild(i);
        }
    }
    return nullptr;
}

}  // namespace

TEST(PropertyInfo, ArraysGetOneElementDescription) {
    struct Case {
        const char* name;
        int32_t type;
        int32_t elementType;
        // Set for object elements, whose references are tied to a class, and null for the rest.
        Class* referenced;
    };
    const Case cases[] = {
        {"Numbers", 0x81, T::kInteger, nullptr},
        {"Labels", 0x89, T::kString, nullptr},
        {"Kid", 0xC0, T::kObject, Gadget::StaticClass()},
        {"Flags", 0x480, T::kBitArrayElement, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyInfo* array = Member(Gadget::StaticClass(), c.name);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->type, c.type);
        ASSERT_EQ(array->ChildCount(), 1);
        const PropertyInfo* element = array->Element();
        EXPECT_EQ(element->type, c.elementType);
        // The element takes over the array's flags and adds kIndirect. Its offset is 0 because an
        // element is placed by the index in its handle, not by a fixed distance from the start of
        // the object.
        EXPECT_EQ(element->flags, array->flags | F::kIndirect);
        EXPECT_EQ(element->offset, 0);
        EXPECT_EQ(element->owner, array);
        EXPECT_EQ(element->index, 0);
        EXPECT_TRUE(element->name.Equals(array->name));
        EXPECT_EQ(element->referenced, c.referenced);
        // The element is made while the array is being constructed, so no other record can take a
        // number in between.
        EXPECT_EQ(element->serial, array->serial + 1);
    }
}

TEST(PropertyInfo, ClassRecordsDescribeTheClass) {
    Class* gadget = Gadget::StaticClass();
    Class* widget = Widget::StaticClass();
    EXPECT_EQ(gadget->type, T::kObject);
    EXPECT_EQ(gadget->flags, F::kIsClass);
    EXPECT_EQ(gadget->InstanceSize(), static_cast<intptr_t>(sizeof(Gadget)));
    EXPECT_EQ(gadget->owner, nullptr);
    EXPECT_EQ(gadget->referenced, nullptr);

    // Inherited descriptions first (the same records), then its own.
    ASSERT_EQ(widget->ChildCount(), gadget->ChildCount() + 1);
    for (int32_t i = 0; i < gadget->ChildCount(); ++i) {
        EXPECT_EQ(widget->GetChild(i), gadget->GetChild(i));
        // The index is the place in the owner's list. Since inherited records come first, it holds
        // in Widget's list too, and Extra takes the next free place after them.
        EXPECT_EQ(gadget->GetChild(i)->index, i);
    }
    const PropertyInfo* extra = widget->GetChild(gadget->ChildCount());
    EXPECT_TRUE(extra->name.EqualsText("Extra"));
    EXPECT_EQ(extra->owner, widget);
    EXPECT_EQ(extra->index, gadget->ChildCount());

    const PropertyInfo* parent = Member(gadget, "Parent");
    EXPECT_EQ(parent->flags, F::kBackReference | F::kTransient);
    EXPECT_EQ(parent->referenced, Object::StaticClass());

    const PropertyInfo* in = Member(gadget, "In");
    EXPECT_EQ(in->type, T::kMethod);
    EXPECT_EQ(in->method, &Gadget::OnIn);
    // The two differ in what they carry: In has a method to call, while Out is marked as a signal
    // and has none.
    const PropertyInfo* out = Member(gadget, "Out");
    EXPECT_EQ(out->flags, F::kSignal);
    EXPECT_EQ(out->method, nullptr);

    const PropertyInfo* mode = Member(gadget, "Mode");
    // Enumerators are children of the enumeration's record and keep their value in offset. Unlike
    // members they have no owner, so code that climbs from a record to its owner has to expect
    // null here.
    ASSERT_EQ(mode->ChildCount(), 3);
    EXPECT_EQ(mode->GetChild(2)->type, T::kString);
    EXPECT_EQ(mode->GetChild(2)->offset, 2);
    EXPECT_EQ(mode->GetChild(2)->owner, nullptr);
}

TEST(PropertyInfo, CopiesKeepTheSerialAndShareTheChildren) {
    // NextSerial looks at the counter without using a number up. The record gets this one, member
    // the next, and the element made along with the array the third, which leaves the counter at
    // next + 3.
    const int32_t next = PropertyInfo::NextSerial();
    PropertyInfo record("Holder", T::kObject, 0, 0, nullptr);
    EXPECT_EQ(record.serial, next);
    PropertyInfo* member = new PropertyInfo("Values", 0x84, 0, 8, &record);
    EXPECT_EQ(member->serial, next + 1);
    EXPECT_EQ(member->Element()->serial, next + 2);
    EXPECT_EQ(PropertyInfo::NextSerial(), next + 3);

    // Copying takes no number from the counter. The copy keeps its original's serial, and SameAs
    // holds between the two although they are separate records.
    PropertyInfo copy(record);
    EXPECT_EQ(PropertyInfo::NextSerial(), next + 3);
    EXPECT_EQ(copy.serial, record.serial);
    EXPECT_TRUE(copy.SameAs(&record));
    EXPECT_FALSE(copy.SameAs(member));
    ASSERT_EQ(copy.ChildCount(), 1);
    // Both lists name the same child, yet its owner is record. When the two leave scope, only
    // record may delete it.
    EXPECT_EQ(copy.GetChild(0), member);
    // The copy's list is its own.
    EXPECT_NE(copy.children.GetBuffer(), record.children.GetBuffer());
}

TEST(PropertyInfo, DeletingAClassDeletesOnlyItsOwnProperties) {
    Class* gadget = Gadget::StaticClass();
    const int32_t inherited = gadget->ChildCount();
    // The new class lists Gadget's records ahead of its own, so the delete has to tell them apart:
    // Mine and Choice go, the inherited ones stay.
    Class* derived = new Class("Doomed", sizeof(Gadget), gadget, nullptr, nullptr);
    new PropertyInfo("Mine", 0x85, 0, 0, derived);
    PropertyInfo* listed = new PropertyInfo("Choice", T::kEnum, 0, 0, derived);
    // An enumerator has no owner to delete it, so the enumeration's record has to do that;
    // otherwise this one would leak.
    listed->AddEnumerator("A", 0);
    delete derived;  // the sanitizers see any double or missing delete
    ASSERT_EQ(gadget->ChildCount(), inherited);
    // Reads through a shared record, which would be freed memory if the delete had reached it.
    EXPECT_TRUE(gadget->GetChild(0)->name.EqualsText("Name"));
    EXPECT_EQ(Class::Find(String::Wrap("Doomed"), true), nullptr);
}

TEST(PropertyInfo, DeletingADescriptionDestroysItsConnections) {
    Ref<Object> target = new Gadget();
    Property count;
    {
        Ref<Object> source = new Gadget();
        const Property from = Property::ForObject(source).Find(String::Wrap("Count"));
        for (const char* name : {"Count", "Real", "Angle"}) {
            new Connection(from, Property::ForObject(target).Find(String::Wrap(name)));
        }
        // One reference comes from the Ref and one from each of the three connections. A handle
        // adds none: count still names target after the inner scope, where the number is back to
        // 1.
        EXPECT_EQ(target->GetRefCount(), 4);
        count = Property::ForObject(target).Find(String::Wrap("Count"));
        // A connection is listed at its target as well as at its source. When the source goes,
        // these lists have to be emptied too, or they would point at deleted connections.
        EXPECT_NE(count.CurrentInfo()->connections, nullptr);
    }
    // The source's own descriptions went with it, and their connections.
    EXPECT_EQ(target->GetRefCount(), 1);
    for (const char* name : {"Count", "Real", "Angle"}) {
        EXPECT_EQ(Property::ForObject(target).Find(String::Wrap(name)).CurrentInfo()->connections, nullptr);
    }
}

TEST(PropertyInfo, NameFromText) {
    // Everything before the first letter is dropped, each word gets a capital, and the separators
    // vanish: "2 bounce height" becomes "BounceHeight" and "a-b_c" becomes "ABC". A digit inside a
    // word stays and starts no new one, so "x2y" becomes "X2y".
    const char* const cases[][2] = {
        {"3d view", "DView"}, {"", ""}, {"max power", "MaxPower"}, {"2 bounce height", "BounceHeight"},
        {"x2y", "X2y"},       {"a-b_c", "ABC"},
    };
    for (const auto& c : cases) {
        String text = String::Wrap(c[0]);
        // A second String on the same text. The last check in the loop shows that NameFromText
        // changes its argument without changing what another String holds.
        const String other = text;
        PropertyInfo::NameFromText(text);
        // Text() can be null for an empty String, and a null character pointer must not be written
        // to a stream.
        EXPECT_TRUE(text.EqualsText(c[1])) << c[0] << " gave " << (text.Text() ? text.Text() : "");
        EXPECT_TRUE(other.EqualsText(c[0]));
    }
}
