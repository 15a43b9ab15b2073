/*
 * Tests how one object gets private copies of the shared property descriptions, how global names
 * are looked up and dropped, how connections are found across references, and what a new object
 * answers by default. An object reads its class's shared records until something is unshared; the
 * copies then sit under its class word, and repeated calls must return those same copies. Objects
 * are held in Ref, so clearing a Ref destroys its object at a known point, and the checks on names
 * depend on that.
 */
#include <gtest/gtest.h>

#include "TestClasses.h"
#include "object/Connection.h"
#include "object/History.h"
#include "PropertyTesting.h"

namespace F = PropertyFlag;

namespace {

}  // namespace

TEST(Object, UnshareClassMakesOneOwnCopy) {
    Ref<Object> gadget = new Gadget();
    EXPECT_EQ(gadget->GetClassWord(), nullptr);
    // The class word is null until a handle is made for the object. ForObject fills it in, so this
    // call has to stand between the two checks.
    Property::ForObject(gadget);
    EXPECT_EQ(gadget->GetClassWord(), Gadget::StaticClass());

    PropertyInfo* own = gadget->UnshareClass();
    EXPECT_EQ(gadget->UnshareClass(), own);
    EXPECT_NE(own, Gadget::StaticClass());
    EXPECT_EQ(gadget->GetClassWord(), own);
    EXPECT_TRUE(own->flags & F::kOwnCopy);
    EXPECT_TRUE(own->SameAs(Gadget::StaticClass()));
    // Only the class record is copied at this stage. Child 0 is still the very record the class
    // lists; a member gets its copy when UnshareProperty asks for it.
    EXPECT_EQ(own->GetChild(0), Gadget::StaticClass()->GetChild(0));
    // The class stays the authority; the class word only serves the walk.
    EXPECT_EQ(gadget->GetClass(), Gadget::StaticClass());
}

TEST(Object, UnsharePropertyCopiesTheDescriptionsAbove) {
    Ref<Object> gadget = new Gadget();
    const Property stale = At(gadget, "Count");
    PropertyInfo* shared = stale.info;

    PropertyInfo* own = gadget->UnshareProperty(stale);
    PropertyInfo* ownClass = gadget->GetClassWord();
    EXPECT_NE(own, shared);
    EXPECT_TRUE(own->SameAs(shared));
    EXPECT_TRUE(own->flags & F::kOwnCopy);
    // UnshareClass was not called here: UnshareProperty made the class copy itself, as the
    // member's copy needs an owner that belongs to this object.
    EXPECT_EQ(own->owner, ownClass);
    EXPECT_EQ(ownClass->GetChild(shared->index), own);
    // The class itself is untouched.
    EXPECT_EQ(Gadget::StaticClass()->GetChild(shared->index), shared);
    // A handle made before the copy still finds the same copy.
    EXPECT_EQ(gadget->UnshareProperty(stale), own);
    // A handle that already carries the copy is answered with that copy, not with a copy of it.
    EXPECT_EQ(gadget->UnshareProperty(Property(gadget, own, 0)), own);

    // An element: its array gets a copy too, and holds the element's copy.
    const Property element = At(gadget, "Numbers[4]");
    PropertyInfo* ownElement = gadget->UnshareProperty(element);
    // The handle still points at the shared element, so its owner is the shared array. That
    // array's index finds the matching slot in the object's own class copy.
    PropertyInfo* ownArray = ownClass->GetChild(element.info->owner->index);
    EXPECT_NE(ownArray, element.info->owner);
    EXPECT_EQ(ownElement->owner, ownArray);
    EXPECT_EQ(ownArray->Element(), ownElement);
}

TEST(Object, NamedObjectsNeverOutliveTheirObjects) {
    Ref<Object> first = new Gadget();
    Ref<Object> second = new Gadget();
    const String game = String::Wrap("Game");
    RegisterGlobal(first, game);
    RegisterGlobal(second, game);
    RegisterGlobal(second, String::Wrap("Camera"));
    EXPECT_EQ(FindGlobal(game), first.Get());
    EXPECT_EQ(FindGlobal(String::Wrap("game")), nullptr);

    // With an empty name the object alone decides what goes: second loses "Camera", while "Game"
    // still answers with first.
    UnregisterGlobal(second, String());
    EXPECT_EQ(FindGlobal(String::Wrap("Camera")), nullptr);
    EXPECT_EQ(FindGlobal(game), first.Get());
    RegisterGlobal(second, game);
    // With a null object the name alone decides. Both objects are registered as "Game" at this
    // point, and neither may be found afterwards.
    UnregisterGlobal(nullptr, game);
    EXPECT_EQ(FindGlobal(game), nullptr);

    RegisterGlobal(first, String::Wrap("System"));
    RegisterGlobal(second, String::Wrap("System"));
    // Registering does not keep an object alive. This drops the last reference to first, its entry
    // goes with it, and the lookup falls through to second.
    first = nullptr;
    EXPECT_EQ(FindGlobal(String::Wrap("System")), second.Get());
    second = nullptr;
    EXPECT_EQ(FindGlobal(String::Wrap("System")), nullptr);
}

TEST(Object, OwnConnectionsAreFoundThroughReferencesOnce) {
    Ref<Object> a = new Gadget();
    Ref<Object> b = new Gadget();
    EXPECT_FALSE(a->HasOwnConnections());

    // Two objects that refer to each other, both with own descriptions and
    // no connection: the question ends.
    At(a, "Target").SetObject(b);
    At(b, "Target").SetObject(a);
    a->UnshareClass();
    b->UnshareClass();
    EXPECT_FALSE(a->HasOwnConnections());

    Ref<Object> c = new Gadget();
    Ref<Object> d = new Gadget();
    // SetObject on an array of references appends. The connection is now two references away from
    // a: Target leads to b, and b's Kid leads to c, whose Count is the source.
    At(b, "Kid").SetObject(c);
    new Connection(At(c, "Count"), At(d, "Real"));
    EXPECT_TRUE(a->HasOwnConnections());

    // Break the cycle so that the objects can go.
    At(b, "Target").SetObject(nullptr);
}

TEST(Object, DefaultsAndNames) {
    Ref<Object> widget = new Widget();
    EXPECT_TRUE(widget->IsA(Gadget::StaticClass()));
    EXPECT_TRUE(widget->IsA(Object::StaticClass()));
    EXPECT_FALSE(widget->IsA(Stranger::StaticClass()));
    EXPECT_FALSE(widget->IsA(nullptr));
    EXPECT_FALSE(widget->IsSharable());
    EXPECT_EQ(widget->Receive(nullptr), 0);

    // The empty history survives a holder that drops it.
    { Ref<History> held = widget->GetHistory(); }
    EXPECT_EQ(widget->GetHistory(), Object::EmptyHistory());

    Ref<Object> stranger = new Stranger();
    EXPECT_TRUE(stranger->GetName().EqualsText("Stranger"));
    String text = String::Wrap("A:");
    AppendObjectName(text, stranger);
    // A null object is written as NULL, and both calls add to the text instead of replacing it.
    AppendObjectName(text, nullptr);
    EXPECT_TRUE(text.EqualsText("A:StrangerNULL"));
}
