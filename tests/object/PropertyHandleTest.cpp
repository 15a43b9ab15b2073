/*
 * Tests property handles, which pair an object with a description and a location and are reached
 * by child index, name search or path text. The location is an address for a member but an index
 * for an array element, so an element handle can exist past the end of its array; storage is
 * looked up or grown when the value is used. Paths can also step through references and outgoing
 * connections. Tests that build reference cycles undo them at the end so that the objects can be
 * destroyed.
 */
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestClasses.h"
#include "object/Connection.h"
#include "PropertyTesting.h"

namespace T = PropertyType;

namespace {

// Returns its argument so that a new object can be named within the expression that hands it to a
// Ref.
Gadget* Named(Gadget* gadget, const char* name) {
    gadget->name = String::Wrap(name);
    return gadget;
}

}  // namespace

TEST(PropertyHandle, ChildrenAndElements) {
    Ref<Gadget> rack = new Gadget();
    const Property whole = Property::ForObject(rack);
    EXPECT_EQ(whole.location, reinterpret_cast<intptr_t>(rack.Get()));
    EXPECT_EQ(whole.Count(), Gadget::StaticClass()->ChildCount());
    // Count() is one past the last index, so this and the next line test both sides of the valid
    // range. Members cannot be added through a handle, and a bad index gives an empty one.
    EXPECT_TRUE(whole.Child(whole.Count()).IsEmpty());
    EXPECT_TRUE(whole.Child(-1).IsEmpty());

    const Property count = whole.Find(String::Wrap("Count"));
    EXPECT_EQ(count.location, reinterpret_cast<intptr_t>(&rack->count));

    const Property numbers = whole.Find(String::Wrap("Numbers"));
    EXPECT_EQ(numbers.Count(), 0);
    for (int32_t i = 0; i < 3; ++i) {
        // Child accepts an index at the end of an array, and the write makes room for it. The
        // three writes leave 10, 11 and 12.
        numbers.Child(i).SetInt(10 + i);
    }
    EXPECT_EQ(numbers.Count(), 3);

    const Property seventh = numbers.Child(7);
    EXPECT_FALSE(seventh.IsEmpty());
    // With false the address is only looked up, so index 7 gives null and the count stays 3. With
    // true the array grows just far enough to hold index 7, that is to 8 elements, and the new
    // ones, 3 to 7, start at zero.
    EXPECT_EQ(seventh.ElementAddress(false), nullptr);
    EXPECT_EQ(rack->numbers.Count(), 3);
    ASSERT_NE(seventh.ElementAddress(true), nullptr);
    ASSERT_EQ(rack->numbers.Count(), 8);
    for (int32_t i = 3; i < 8; ++i) {
        EXPECT_EQ(rack->numbers[i], 0);
    }

    // Growth back into the capacity clears what the buffer still held.
    rack->numbers.Resize(4);
    // Index 2 held 12 before. Reading it through the handle brings the count back to 3 and must
    // give zero, not the old value.
    EXPECT_EQ(numbers.Child(2).GetInt(), 0);
    EXPECT_EQ(rack->numbers.Count(), 3);
    // A negative index is refused even when growth is allowed.
    EXPECT_EQ(numbers.Child(-1).ElementAddress(true), nullptr);
}

TEST(PropertyHandle, CountsByElementType) {
    Ref<Gadget> rack = new Gadget();
    for (int32_t i = 0; i < 3; ++i) {
        rack->labels.Append(String::Wrap("x"));
        rack->kids.Append(Ref<Object>(new Gadget()));
        rack->points.Append(Vector{1.0f, 2.0f, 3.0f});
    }
    rack->flags.Resize(40, false);
    for (const char* name : {"Labels", "Kid", "Points"}) {
        EXPECT_EQ(At(rack, name).Count(), 3) << name;
    }
    EXPECT_EQ(At(rack, "Flags").Count(), 40);
    EXPECT_EQ(At(rack, "Mode").Count(), 3);  // the enumerators

    Ref<Keeper> keeper = new Keeper();
    keeper->values = {5, 6};
    EXPECT_EQ(At(keeper, "Values").Count(), 2);
}

TEST(PropertyHandle, FindSearchesMembersAndReferencedObjects) {
    Ref<Gadget> a = Named(new Gadget(), "A");
    const Property whole = Property::ForObject(a);
    // Case does not matter in a name, and a name made of digits is taken as an index. "2" means
    // child 2 on the object and element 2 on the array, even though that array is empty here.
    EXPECT_EQ(whole.Find(String::Wrap("position")).info->name, String::Wrap("Position"));
    EXPECT_EQ(whole.Find(String::Wrap("2")).info, Gadget::StaticClass()->GetChild(2));
    const Property element = whole.Find(String::Wrap("Numbers")).Find(String::Wrap("2"));
    EXPECT_TRUE(element.IsElement());
    EXPECT_EQ(element.location, 2);
    EXPECT_TRUE(whole.Find(String::Wrap("Nothing")).IsEmpty());
    EXPECT_TRUE(whole.Find(String()).IsEmpty());

    // Through a reference, but never back up through Parent.
    Ref<Widget> held = new Widget();
    a->target = held.Get();
    // The handle that comes back belongs to held, the object that has the member, and not to the
    // one where the search began. Its location is an address inside held.
    const Property extra = whole.Find(String::Wrap("Extra"));
    EXPECT_EQ(extra.object, held.Get());
    EXPECT_EQ(extra.location, reinterpret_cast<intptr_t>(&held->extra));
    a->target = nullptr;
    // The same object now hangs under Parent alone, so an empty result shows that the search
    // leaves that member out.
    a->parent = held.Get();
    EXPECT_TRUE(whole.Find(String::Wrap("Extra")).IsEmpty());
    a->parent = nullptr;
}

TEST(PropertyHandle, FindEndsOnReferenceCycles) {
    Ref<Gadget> a = new Gadget();
    Ref<Gadget> b = new Gadget();
    a->target = b.Get();
    b->target = a.Get();
    // The objects now refer to each other twice, through a single reference and through an array,
    // so the search has to end on both kinds of cycle.
    a->kids.Append(Ref<Object>(b.Get()));
    b->kids.Append(Ref<Object>(a.Get()));
    EXPECT_TRUE(Property::ForObject(a).Find(String::Wrap("Extra")).IsEmpty());
    EXPECT_TRUE(At(a, "Target").Find(String::Wrap("Extra")).IsEmpty());

    // Ending on a cycle must not cut the search short: Extra lies in the entry that follows b's
    // reference back to a.
    Ref<Widget> deep = new Widget();
    b->kids.Append(Ref<Object>(deep.Get()));
    EXPECT_EQ(Property::ForObject(a).Find(String::Wrap("Extra")).object, deep.Get());

    // Letting go of b from a's side is enough. Then b goes with its own Ref and releases its
    // references to a.
    a->target = nullptr;
    a->kids.Clear();
}

TEST(PropertyHandle, ResolvesPaths) {
    Ref<Gadget> rack = Named(new Gadget(), "Rack");
    for (const char* name : {"First", "Second"}) {
        rack->kids.Append(Ref<Object>(Named(new Gadget(), name)));
    }
    const Property whole = Property::ForObject(rack);
    // The empty path and a lone dot both name the starting object itself.
    EXPECT_EQ(whole.Resolve(String()), whole);
    EXPECT_EQ(whole.Resolve(String::Wrap(".")), whole);

    // The dot after an index moves on to the object held in that element, so the resulting handle
    // carries the second kid and not the rack.
    const Property name = whole.Resolve(String::Wrap("Kid[1].Name"));
    EXPECT_EQ(name.object, rack->kids[1].Get());
    EXPECT_TRUE(name.GetText().EqualsText("Second"));
    EXPECT_EQ(whole.Resolve(String::Wrap("kid[0].name")).GetText(), String::Wrap("First"));
    // Each path breaks off for a different reason: text after the index, a missing bracket, a
    // connection step without a number, a name that is too short, one that is too long, and a
    // member asked of an integer. A name has to match as a whole, so "Nam" does not find Name.
    for (const char* bad : {"Kid[1x]", "Kid[1", "Kid{x}", "Kid[0].Nam", "Kid[0].NameX", "Count.x"}) {
        EXPECT_TRUE(whole.Resolve(String::Wrap(bad)).IsEmpty()) << bad;
    }

    // A member named right after a reference is the held object's.
    rack->target = rack->kids[0].Get();
    EXPECT_EQ(whole.Resolve(String::Wrap("Target.Name")).GetText(), String::Wrap("First"));
    // Position 6 is the dot in "Target.Name". This step goes from the reference to the object it
    // holds and uses up no text, so the dot and the name are left for the steps that follow.
    int32_t position = 6;
    const Property step = whole.Resolve(String::Wrap("Target")).ResolveStep(String::Wrap("Target.Name"), position);
    EXPECT_EQ(step, Property::ForObject(rack->kids[0]));
    EXPECT_EQ(position, 6);
    rack->target = nullptr;
}

TEST(PropertyHandle, ConnectionStepsNameOutgoingTargets) {
    Ref<Gadget> source = new Gadget();
    Ref<Gadget> older = Named(new Gadget(), "Older");
    Ref<Gadget> newer = Named(new Gadget(), "Newer");
    Ref<Gadget> sender = new Gadget();
    // Nothing here deletes the connections. They are tied to the descriptions at their ends and
    // are destroyed along with them.
    new Connection(At(source, "Out"), At(older, "In"));
    new Connection(At(sender, "Out"), At(source, "Out"));  // incoming: not counted
    new Connection(At(source, "Out"), At(newer, "In"));

    // The newest connection comes first, so {0} leads to newer and {1} to older. The incoming one
    // made between them takes no number, which leaves {2} empty. The step gives a handle on the
    // whole target object, not on its In member.
    EXPECT_EQ(At(source, "Out{0}"), Property::ForObject(newer));
    EXPECT_EQ(At(source, "Out{1}.Name").GetText(), String::Wrap("Older"));
    EXPECT_TRUE(At(source, "Out{2}").IsEmpty());
    EXPECT_TRUE(At(source, "Out{0x}").IsEmpty());

    // A whole-object handle names no value of its own to write.
    At(source, "Out{0}").SetObject(older);
    At(source, "Out{0}").SetInt(0);
    EXPECT_TRUE(newer->name.EqualsText("Newer"));
    EXPECT_EQ(newer->GetClass(), Gadget::StaticClass());
}

TEST(PropertyHandle, RefusesIndicesPastTheLargestArray) {
    Ref<Gadget> rack = new Gadget();
    rack->numbers.Append(1);
    const Property numbers = At(rack, "Numbers");
    Ref<Object> kid = new Gadget();
    // The second index does not fit even in 64 bits. It has to be refused like the others and must
    // not wrap round to a small index that would fit.
    const char* const paths[] = {"Numbers[67108863]", "Numbers[99999999999999999999]", "Labels[33554431]",
                                 "Kid[33554431]"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        LogCapture log;
        const Property element = At(rack, path);
        // The path still resolves, because an element handle only carries an index. The refusal
        // comes once a read or write asks for the storage.
        ASSERT_FALSE(element.IsEmpty());
        // All three kinds of write are tried on each path, whatever its element type, and none may
        // leave anything behind in an array.
        element.SetInt(7);
        element.SetText(String::Wrap("seven"));
        element.SetObject(kid);
        EXPECT_EQ(element.GetInt(), 0);
        EXPECT_GE(log.Count("**ERR** Property::ElementAddress index "), 1);
    }
    EXPECT_EQ(rack->numbers.Count(), 1);
    EXPECT_EQ(rack->labels.Count(), 0);
    EXPECT_EQ(rack->kids.Count(), 0);

    LogCapture log;
    numbers.Find(String::Wrap("99999999999")).SetInt(3);
    At(rack, "Data").Resize(1 << 27);
    At(rack, "Data").Resize(-1);
    // One error for each of the three calls: the write to a huge element, the oversized Resize and
    // the negative one.
    EXPECT_EQ(log.Count("**ERR** "), 3);
    EXPECT_EQ(rack->data.Count(), 0);
}

TEST(PropertyHandle, PathsAndRebinding) {
    Ref<Gadget> rack = Named(new Gadget(), "Rack");
    EXPECT_EQ(At(rack, "Labels[3]").Path(), String::Wrap("Rack.Labels[3]"));
    EXPECT_EQ(At(rack, "Position").Path(), String::Wrap("Rack.Position"));
    const Property member = At(rack, "Position");
    // A member without an object has no path, while an element in the same position still gives
    // its index.
    EXPECT_TRUE(Property(nullptr, member.info, 0).Path().IsEmpty());
    EXPECT_EQ(Property(nullptr, At(rack, "Labels[3]").info, 3).Path(), String::Wrap("[3]"));
    EXPECT_TRUE(Property().Path().IsEmpty());
    EXPECT_TRUE(At(rack, "Position").Path(true).StartsWith(String::Wrap("@")));

    // A handle keeps the description it was made with, even after the object gets its own copy.
    // CurrentInfo looks up the copy that now applies, and Rebind stores it in the handle. The
    // location is an address in the object, so it stays the same.
    Property stale = At(rack, "Count");
    PropertyInfo* own = rack->UnshareProperty(stale);
    EXPECT_EQ(stale.CurrentInfo(), own);
    stale.Rebind();
    EXPECT_EQ(stale.info, own);
    EXPECT_EQ(stale.location, reinterpret_cast<intptr_t>(&rack->count));

    Ref<Gadget> other = new Gadget();
    const Property key = At(rack, "Numbers[2]");
    // Carries a handle over to another object of the class: the description is the same and the
    // element index 2 is kept. For a member, as in the ForInfo check below, the address is worked
    // out anew inside other.
    const Property match = Property::Corresponding(other, key);
    EXPECT_EQ(match.object, other.Get());
    EXPECT_TRUE(match.info->SameAs(key.info));
    EXPECT_EQ(match.location, 2);
    EXPECT_EQ(Property::ForInfo(other, At(rack, "Count").info).location,
              reinterpret_cast<intptr_t>(&other->count));
}

TEST(PropertyHandle, EnumeratorsNameNoStorage) {
    Ref<Gadget> rack = Named(new Gadget(), "Rack");
    rack->mode = 1;
    const Property slow = Property::ForObject(rack).Find(String::Wrap("slow"));
    ASSERT_FALSE(slow.IsEmpty());
    // An enumerator keeps its value in offset, 1 for Slow, and not a place in the object. It
    // therefore has no address, and the text written to it below must leave Mode at 1.
    EXPECT_EQ(slow.info->offset, 1);
    EXPECT_EQ(slow.ValueAddress(true), nullptr);
    EXPECT_TRUE(slow.GetText().IsEmpty());
    slow.SetText(String::Wrap("written"));
    EXPECT_EQ(At(rack, "Mode").GetText(), String::Wrap("Slow"));
}
