/*
 * Exercises the class registry: finding records by name, listing them and creating objects through
 * them. Several tests build Class records as local variables, which join the registry when
 * constructed and leave it when destroyed, so scope and order of declaration decide what a look-up
 * finds. The record that answers to a name and the class a created object reports can differ,
 * because the object answers for itself. The icon test swaps the shared loader and puts it back,
 * and the last test lists a class after the class order has run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "TestClasses.h"

namespace {

// Tests compare GetCreate() with this function's address. The new object has no owner until the
// caller puts it in a Ref, which brings its count to 1.
Object* MakeGadget() { return new Gadget(); }
Object* MakeWidget() { return new Widget(); }

// Copies the result into a std::vector so that one comparison covers both contents and order. The
// order is newest record first, and the pattern may hold * wildcards.
std::vector<Class*> ListOf(const Class* base, bool includeAbstract, const char* pattern) {
    Array<Class*> found;
    Class::FindAll(found, base, includeAbstract, pattern);
    return std::vector<Class*>(found.begin(), found.end());
}

}  // namespace

TEST(ClassRegistry, CreatesByNameIgnoringCase) {
    EXPECT_EQ(Class::CreateByName(String::Wrap("NoSuchClass")), nullptr);
    EXPECT_EQ(Class::CreateByName(String()), nullptr);

    Ref<Object> made = Class::CreateByName(String::Wrap("gADGET"));
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_EQ(made->GetClass(), Gadget::StaticClass());
    EXPECT_EQ(made->GetRefCount(), 1);

    EXPECT_EQ(Class::Find(String::Wrap("widget"), false), Widget::StaticClass());
    // An abstract class is found only when asked for.
    EXPECT_EQ(Class::Find(String::Wrap("object"), false), nullptr);
    EXPECT_EQ(Class::Find(String::Wrap("OBJECT"), true), Object::StaticClass());
}

TEST(ClassRegistry, SharedNameCreatesTheClassListedLast) {
    // The hole is listed before the octree and list classes; its parents
    // register first with it, and the list class, last under the shared
    // name, creates by it.
    Ref<Object> made = Class::CreateByName(String::Wrap("testcontainer"));
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_EQ(made->GetClass(), TestList::StaticClass());

    // Newest first is the reverse of registration, which ran TestContainer, TestVoxel, TestHole,
    // TestOctree, TestList.
    const std::vector<Class*> expected = {TestList::StaticClass(), TestOctree::StaticClass(),
                                          TestHole::StaticClass(), TestVoxel::StaticClass(),
                                          TestContainer::StaticClass()};
    EXPECT_EQ(ListOf(TestContainer::StaticClass(), true, "*"), expected);

    // The abstract base's record creates through whoever holds its name.
    Ref<Object> viaBase = TestContainer::StaticClass()->CreateInstance();
    ASSERT_NE(viaBase.Get(), nullptr);
    EXPECT_EQ(viaBase->GetClass(), TestList::StaticClass());
    EXPECT_EQ(Class::Find(String::Wrap("TestContainer"), true), TestList::StaticClass());
}

TEST(ClassRegistry, DerivedClassOfTheSameNameTakesCreationOver) {
    Class* generic = TestSound::StaticClass();
    // A record without a create function counts as abstract, so the listing below that excludes
    // abstract classes omits this one. CreateInstance on it still works, by going through the
    // record that now holds its name.
    EXPECT_EQ(generic->GetCreate(), nullptr);
    EXPECT_EQ(Class::Find(String::Wrap("TestSound"), true), TestBackEndSound::StaticClass());

    Ref<Object> byName = Class::CreateByName(String::Wrap("TestSound"));
    ASSERT_NE(byName.Get(), nullptr);
    EXPECT_EQ(byName->GetClass(), TestBackEndSound::StaticClass());
    Ref<Object> byRecord = generic->CreateInstance();
    ASSERT_NE(byRecord.Get(), nullptr);
    EXPECT_EQ(byRecord->GetClass(), TestBackEndSound::StaticClass());

    EXPECT_EQ(ListOf(nullptr, false, "testsound"), std::vector<Class*>{TestBackEndSound::StaticClass()});
    EXPECT_EQ(ListOf(generic, true, "*sound*"),
              (std::vector<Class*>{TestBackEndSound::StaticClass(), generic}));
}

TEST(ClassRegistry, TakeOverNeedsACreateFunctionAndTheExactName) {
    Class base("Thing", sizeof(Gadget), Gadget::StaticClass(), &MakeGadget, nullptr);
    {
        // Without a create function, or under another spelling, the
        // ancestor keeps its own.
        Class abstractTwin("Thing", sizeof(Gadget), &base, nullptr, nullptr);
        Class otherCase("THING", sizeof(Widget), &base, &MakeWidget, nullptr);
        EXPECT_EQ(base.GetCreate(), &MakeGadget);
        // Look-ups ignore case: the newest creatable record wins.
        EXPECT_EQ(Class::Find(String::Wrap("thing"), false), &otherCase);
    }
    // Destroyed records leave the registry.
    EXPECT_EQ(Class::Find(String::Wrap("thing"), false), &base);

    // Same spelling and a create function: both conditions hold, so constructing this record
    // clears the one in base.
    Class derived("Thing", sizeof(Widget), &base, &MakeWidget, nullptr);
    EXPECT_EQ(base.GetCreate(), nullptr);
    Ref<Object> made = Class::CreateByName(String::Wrap("Thing"));
    ASSERT_NE(made.Get(), nullptr);
    // The object reports Widget's own record and not derived, since MakeWidget just makes a
    // Widget.
    EXPECT_EQ(made->GetClass(), Widget::StaticClass());
}

// Names match as texts do without case: codes equal or 32 apart, whatever
// the characters, so "Gear0" is also found as "gearP"; many records of one
// name, the newest creatable wins.
TEST(ClassRegistry, LookUpFollowsTheTextRuleAndTheNewestAmongMany) {
    Class gear("Gear0", sizeof(Gadget), Gadget::StaticClass(), &MakeGadget, nullptr);
    // '0' is code 48 and 'P' is 80, exactly 32 apart, so they match. '1' is 49, one away from '0',
    // and does not.
    EXPECT_EQ(Class::Find(String::Wrap("gearP"), false), &gear);
    EXPECT_EQ(Class::Find(String::Wrap("gear1"), false), nullptr);
    // Look-ups return the address of a record, so each one is held by pointer and stays in place
    // while the vector grows.
    std::vector<std::unique_ptr<Class>> many;
    // Odd ones share the name, every third one abstract.
    for (int i = 0; i < 598; ++i) {
        // GEAR0 is not the exact spelling of the parent's Gear0, so nothing is taken over and gear
        // can still create after many is cleared.
        const std::string name = i % 2 ? "GEAR0" : "Cog" + std::to_string(i);
        // The local name ends with each round while the record lives on in many, hence the copied
        // text.
        many.push_back(std::make_unique<Class>(String::Copy(name.c_str()), sizeof(Gadget), &gear,
                                               i % 3 ? &MakeGadget : nullptr, nullptr));
    }
    // 597 is odd but divisible by 3, so it is abstract; 595 is the highest odd index that is not,
    // which makes it the newest creatable record.
    EXPECT_EQ(Class::Find(String::Wrap("gear0"), false), many[595].get());
    EXPECT_EQ(Class::Find(String::Wrap("gear0"), true), many[597].get());
    EXPECT_EQ(Class::Find(String::Wrap("COG596"), true), many[596].get());
    many.clear();
    EXPECT_EQ(Class::Find(String::Wrap("gear0"), false), &gear);
    EXPECT_EQ(Class::Find(String::Wrap("cog596"), true), nullptr);
}

TEST(ClassRegistry, BoundNameCreatesTheExistingClass) {
    Class* shader = Gadget::StaticClass();
    // This constructor binds a further name to an existing class. The record answers to the new
    // name but has the same parent, serial and child entries as shader, and what it creates
    // reports shader as its class.
    Class lambert(String::Wrap("TestLambert"), shader);

    EXPECT_EQ(Class::Find(String::Wrap("testlambert"), false), &lambert);
    Ref<Object> made = Class::CreateByName(String::Wrap("TestLambert"));
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_EQ(made->GetClass(), shader);

    EXPECT_EQ(lambert.GetParent(), shader->GetParent());
    EXPECT_EQ(lambert.serial, shader->serial);
    EXPECT_TRUE(lambert.IsRegistered());
    ASSERT_EQ(lambert.ChildCount(), shader->ChildCount());
    for (int32_t i = 0; i < shader->ChildCount(); ++i) {
        EXPECT_EQ(lambert.GetChild(i), shader->GetChild(i));
    }
}

TEST(ClassRegistry, SupersedeAndPrototypes) {
    Class generic("Body", sizeof(Gadget), Gadget::StaticClass(), &MakeGadget, nullptr);
    Class solver("SolverBody", sizeof(Widget), Gadget::StaticClass(), &MakeWidget, nullptr);
    // solver is a sibling of generic, not derived from it, so the take-over by name does not
    // happen by itself and has to be asked for. The name is matched without case.
    solver.Supersede(String::Wrap("body"));
    Ref<Object> made = generic.CreateInstance();
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_EQ(made->GetClass(), Widget::StaticClass());

    // A class made at run time creates by copying its prototype, and
    // without a copy function creates nothing.
    Ref<Object> prototype = new Gadget();
    // A fresh Gadget has a count of 0, so 42 in the created object proves it was copied from the
    // prototype.
    static_cast<Gadget*>(prototype.Get())->count = 42;
    Class copying("Prefab", sizeof(Gadget), Gadget::StaticClass(), nullptr, &CopyInstanceOf<Gadget>);
    copying.SetPrototype(prototype);
    Class bare("BarePrefab", sizeof(Gadget), Gadget::StaticClass(), nullptr, nullptr);
    bare.SetPrototype(prototype);

    Ref<Object> copy = Class::CreateByName(String::Wrap("prefab"));
    ASSERT_NE(copy.Get(), nullptr);
    EXPECT_NE(copy.Get(), prototype.Get());
    EXPECT_EQ(static_cast<Gadget*>(copy.Get())->count, 42);
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(Class::CreateByName(String::Wrap("BarePrefab")), nullptr);
    EXPECT_EQ(bare.CreateInstance(), nullptr);
}

TEST(ClassRegistry, IconLoadsOnceThroughTheInstalledLoader) {
    // A lambda without captures can reach this only if it is static. A static keeps its value when
    // the test is repeated in one process, so it is reset below.
    static int loads;
    loads = 0;
    // The loader is shared by the whole registry. It is put back right after LoadIcon, ahead of
    // the checks, so that later tests find it in place.
    const IconLoader installed = Class::GetIconLoader();
    Class::SetIconLoader([](Class*, Ref<Object>& icon) {
        ++loads;
        icon = new Gadget();
        return true;
    });
    Class record("Iconic", sizeof(Gadget), Gadget::StaticClass(), &MakeGadget, nullptr);
    EXPECT_FALSE(record.IconLoaded());
    record.LoadIcon();
    Class::SetIconLoader(installed);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(record.IconLoaded());
    EXPECT_NE(record.GetIcon(), nullptr);
}

namespace {

class LateClass : public Object {
public:
    // Ensure runs the class order before this record exists. The record is built on the first call
    // only, but BeginRegistration is reached on every call and so has to put up with repeats.
    static Class* StaticClass() {
        ClassOrder::Ensure();
        static Class record("LateClass", sizeof(LateClass), Object::StaticClass(), &CreateInstanceOf<LateClass>,
                            nullptr);
        record.BeginRegistration();
        return &record;
    }
    Class* GetClass() const override { return StaticClass(); }
};

}  // namespace

TEST(ClassOrder, RunsBeforeAnyLookUpAndReportsLateLists) {
    // The look-up sets off the class order by itself, with no call to Ensure here.
    Class::Newest();
    EXPECT_TRUE(ClassOrder::HasRun());

    static int calls;
    calls = 0;
    static const ClassGetter kLate[] = {[]() {
        ++calls;
        return LateClass::StaticClass();
    }};
    LogCapture log;
    // The constructor calls the getters straight away because the order has already run, so calls
    // is 1 before the test itself asks for LateClass.
    const ClassList late(ClassGroup::kTests, kLate);
    EXPECT_EQ(log.Count("**ERR** ClassList: more than one class list in group"), 1);
    EXPECT_EQ(log.Count("listed after the class order ran"), 1);
    // Its classes register at once all the same.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(LateClass::StaticClass()->IsRegistered());
}
