/*
 * Builds the run-time class records that the object tests work on. Each StaticClass getter holds
 * its record in a function-local static, made on the first call, and passes its base's getter as
 * an argument, so a base's record exists before that of a class derived from it. Properties are
 * added after the record is built, behind BeginRegistration where there are any. Keeper and
 * Listener also define accessors that log the calls they get, which lets a test check what the
 * property code did. The getters are gathered in one table and handed to a ClassList at the end.
 */
#include "TestClasses.h"

#include <cstring>

// Counts over the whole run of the program, and nothing here resets it, so a test must zero it or
// compare with the count it started from.
int Counted::destroyed = 0;

namespace {

namespace T = PropertyType;
namespace F = PropertyFlag;

}  // namespace

// Being static, the handler finds its object through the handle, and the cast is unchecked: the
// handle must refer to a Gadget or a class derived from it. The argument is reduced to 0 or 1, so
// 5 returns 1.
int32_t Gadget::OnIn(const Property& handle, intptr_t argument) {
    static_cast<Gadget*>(handle.object)->inCalls += 1;
    return argument != 0;
}

Class* Gadget::StaticClass() {
    // Called ahead of the static, so that whatever Ensure arranges is done before this record is
    // constructed.
    ClassOrder::Ensure();
    static Class record("Gadget", sizeof(Gadget), Object::StaticClass(), &CreateInstanceOf<Gadget>,
                        &CopyInstanceOf<Gadget>);
    // Kid and Target below call Gadget::StaticClass again from inside this block. The static is
    // complete by then, so the nested call gets the same record, but it must see false here or the
    // calls would recurse without end. Adding the properties in the static's own initialiser would
    // re-enter an unfinished static.
    if (record.BeginRegistration()) {
        new PropertyInfo("Name", T::kString, 0, MemberOffset(&Gadget::name), &record);
        new PropertyInfo("Count", T::kInteger, 0, MemberOffset(&Gadget::count), &record);
        new PropertyInfo("Real", T::kReal, 0, MemberOffset(&Gadget::real), &record);
        new PropertyInfo("Angle", T::kAngle, 0, MemberOffset(&Gadget::angle), &record);
        new PropertyInfo("Position", T::kVector, 0, MemberOffset(&Gadget::position), &record);
        new PropertyInfo("Range", T::kVector2, 0, MemberOffset(&Gadget::range), &record);
        new PropertyInfo("Rotation", T::kQuaternion, 0, MemberOffset(&Gadget::rotation), &record);
        new PropertyInfo("Packed", T::kPackedColour, 0, MemberOffset(&Gadget::packed), &record);
        new PropertyInfo("Colour", T::kColour, 0, MemberOffset(&Gadget::colour), &record);
        // The one pointer kept, because the enumerators are added after the property is
        // constructed.
        PropertyInfo* mode = new PropertyInfo("Mode", T::kEnum, 0, MemberOffset(&Gadget::mode), &record);
        mode->AddEnumerator("Off", 0);
        mode->AddEnumerator("Slow", 1);
        mode->AddEnumerator("Mode_A", 2);
        // The offset is that of the whole 32-bit word; the number added to kBit is what singles
        // out one bit within it.
        new PropertyInfo("Lit", T::kBit + 19, 0, MemberOffset(&Gadget::bits), &record);
        new PropertyInfo("Cell", T::kIntPair, 0, MemberOffset(&Gadget::cell), &record);
        new PropertyInfo("Box", T::kIntTriple, 0, MemberOffset(&Gadget::box), &record);
        new PropertyInfo("Matrix", T::kMatrix, 0, MemberOffset(&Gadget::matrix), &record);
        new PropertyInfo("Link", T::kPropertyRef, 0, MemberOffset(&Gadget::link), &record);
        // An array's type code is kArray plus the code of its elements, so the second term has to
        // match the element type of the member.
        new PropertyInfo("Numbers", T::kArray + T::kInteger, 0, MemberOffset(&Gadget::numbers), &record);
        new PropertyInfo("Data", T::kArray + T::kReal, F::kTransient | F::kResizable, MemberOffset(&Gadget::data),
                         &record);
        new PropertyInfo("Labels", T::kArray + T::kString, F::kResizable, MemberOffset(&Gadget::labels), &record);
        new PropertyInfo("Points", T::kArray + T::kVector, 0, MemberOffset(&Gadget::points), &record);
        // The member holds plain Ref<Object> entries, so this argument is the one place that names
        // Gadget as the class of the kids.
        new PropertyInfo("Kid", T::kObjectList, F::kOwnsObjects, MemberOffset(&Gadget::kids), &record,
                         Gadget::StaticClass());
        new PropertyInfo("Target", T::kObject, 0, MemberOffset(&Gadget::target), &record, Gadget::StaticClass());
        new PropertyInfo("Parent", T::kObject, F::kBackReference | F::kTransient,
                         MemberOffset(&Gadget::parent), &record, Object::StaticClass());
        new PropertyInfo("Flags", T::kBitArray, 0, MemberOffset(&Gadget::flags), &record);
        // Methods and signals have no storage in the object, hence no member offset.
        PropertyInfo::DeclareMethod("In", F::kMethod, &Gadget::OnIn, &record);
        PropertyInfo::DeclareSignal("Out", &record);
    }
    return &record;
}

// Registers just the property that Widget adds; Gadget's own are registered by the getter called
// for the parent argument.
Class* Widget::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Widget", sizeof(Widget), Gadget::StaticClass(), &CreateInstanceOf<Widget>,
                        &CopyInstanceOf<Widget>);
    if (record.BeginRegistration()) {
        new PropertyInfo("Extra", T::kInteger, 0, MemberOffset(&Widget::extra), &record);
    }
    return &record;
}

Class* Stranger::StaticClass() {
    ClassOrder::Ensure();
    // The last argument is null where Gadget and Widget pass a copy function, so this record
    // carries a creator but no copier.
    static Class record("Stranger", sizeof(Stranger), Object::StaticClass(), &CreateInstanceOf<Stranger>, nullptr);
    record.BeginRegistration();
    return &record;
}

Class* Keeper::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Keeper", sizeof(Keeper), Object::StaticClass(), &CreateInstanceOf<Keeper>, nullptr);
    if (record.BeginRegistration()) {
        // The offset 0 of the accessor properties is a filler, not a member's place: their values
        // pass through SetProperty and GetProperty. Notified is the exception and gives its real
        // offset.
        new PropertyInfo("Level", T::kInteger, F::kGetter | F::kSetter, 0, &record);
        new PropertyInfo("Heading", T::kVector, F::kGetter | F::kSetter, 0, &record);
        new PropertyInfo("Title", T::kString, F::kGetter | F::kSetter, 0, &record);
        new PropertyInfo("Values", T::kArray + T::kInteger, F::kGetter | F::kSetter | F::kElementwise, 0, &record);
        new PropertyInfo("Notified", T::kInteger, F::kNotify, MemberOffset(&Keeper::notified), &record);
    }
    return &record;
}

// Logs the call first and stores afterwards, so a write that changes nothing, such as one to an
// index out of range, still appears in sets. Notified is logged but not assigned here.
void Keeper::SetProperty(const Property& handle, const void* value) {
    const std::string name = handle.info->name.Text();
    int64_t seen = 0;
    // Only these properties pass an int32_t. Heading and Title point at a Vector and a String,
    // whose bytes are not a number, so their log entries keep a value of 0.
    if (name == "Level" || name == "Values" || name == "Notified") {
        int32_t n = 0;
        std::memcpy(&n, value, sizeof(n));
        seen = n;
    }
    sets.push_back({name, handle.location, seen});
    if (name == "Level") {
        level = static_cast<int32_t>(seen);
    } else if (name == "Heading") {
        heading = *static_cast<const Vector*>(value);
    } else if (name == "Title") {
        title = *static_cast<const String*>(value);
    } else if (name == "Values") {
        // For Values, location -1 sets the count and other locations are indices. A 3 written at
        // -1 makes three elements, new ones being 0; a 7 written at 1 then sets the second.
        // Indices outside the array are ignored.
        if (handle.location == -1) {
            values.resize(static_cast<size_t>(seen));
        } else if (handle.location >= 0 && static_cast<size_t>(handle.location) < values.size()) {
            values[static_cast<size_t>(handle.location)] = static_cast<int32_t>(seen);
        }
    }
}

// Small values come back as the result itself. For Heading and Title, word holds on entry the
// address of the caller's storage; the value is assigned there and that address returned, so the
// storage must already hold a live object of that type.
intptr_t Keeper::GetProperty(const Property& handle, intptr_t* word) {
    const std::string name = handle.info->name.Text();
    if (name == "Level") {
        return level;
    }
    if (name == "Heading") {
        *reinterpret_cast<Vector*>(*word) = heading;
        return *word;
    }
    if (name == "Title") {
        *reinterpret_cast<String*>(*word) = title;
        return *word;
    }
    if (name == "Values") {
        if (handle.location == -1) {
            return static_cast<intptr_t>(values.size());
        }
        // A negative location other than -1 becomes a huge unsigned number, fails the range test
        // and reads as 0, like an index past the end.
        const size_t i = static_cast<size_t>(handle.location);
        return i < values.size() ? values[i] : 0;
    }
    // A name without a branch above gets its word back unchanged.
    return *word;
}

Class* Counted::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Counted", sizeof(Counted), Gadget::StaticClass(), &CreateInstanceOf<Counted>, nullptr);
    record.BeginRegistration();
    return &record;
}

Class* TestContainer::StaticClass() {
    ClassOrder::Ensure();
    // Without a creator the record cannot make objects, which is what makes this class abstract to
    // the registry.
    static Class record("TestContainer", sizeof(TestContainer), Object::StaticClass(), nullptr, nullptr);
    record.BeginRegistration();
    return &record;
}

Class* TestVoxel::StaticClass() {
    ClassOrder::Ensure();
    // Deliberately the same name as its base. The name is therefore no unique key in this family;
    // the record's address tells the classes apart.
    static Class record("TestContainer", sizeof(TestVoxel), TestContainer::StaticClass(),
                        &CreateInstanceOf<TestVoxel>, nullptr);
    record.BeginRegistration();
    return &record;
}

Class* TestHole::StaticClass() {
    ClassOrder::Ensure();
    // Evaluating the parent argument runs the voxel getter and, through it, the container's, so
    // one call here sets up three records, base first.
    static Class record("TestHole", sizeof(TestHole), TestVoxel::StaticClass(), &CreateInstanceOf<TestHole>,
                        nullptr);
    record.BeginRegistration();
    return &record;
}

Class* TestOctree::StaticClass() {
    ClassOrder::Ensure();
    static Class record("TestContainer", sizeof(TestOctree), TestContainer::StaticClass(),
                        &CreateInstanceOf<TestOctree>, nullptr);
    record.BeginRegistration();
    return &record;
}

Class* TestList::StaticClass() {
    ClassOrder::Ensure();
    static Class record("TestContainer", sizeof(TestList), TestContainer::StaticClass(),
                        &CreateInstanceOf<TestList>, nullptr);
    record.BeginRegistration();
    return &record;
}

Class* TestSound::StaticClass() {
    ClassOrder::Ensure();
    static Class record("TestSound", sizeof(TestSound), Object::StaticClass(), &CreateInstanceOf<TestSound>,
                        nullptr);
    record.BeginRegistration();
    return &record;
}

Class* TestBackEndSound::StaticClass() {
    ClassOrder::Ensure();
    // Shares its parent's name, but unlike the container family both records have a creator.
    static Class record("TestSound", sizeof(TestBackEndSound), TestSound::StaticClass(),
                        &CreateInstanceOf<TestBackEndSound>, nullptr);
    record.BeginRegistration();
    return &record;
}

// Shared by every Listener and never cleared here, so entries from an earlier test remain until a
// test empties it.
std::vector<std::string> Listener::order;

Class* Listener::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Listener", sizeof(Listener), Gadget::StaticClass(), &CreateInstanceOf<Listener>,
                        &CopyInstanceOf<Listener>);
    if (record.BeginRegistration()) {
        new PropertyInfo("Watched", T::kInteger, F::kNotify, MemberOffset(&Listener::watched), &record);
        new PropertyInfo("Secret", T::kInteger, F::kNoSnapshot, MemberOffset(&Listener::secret), &record);
        new PropertyInfo("Always", T::kInteger, F::kWriteZero, MemberOffset(&Listener::always), &record);
        // Stored in pal, as friend is a C++ keyword and cannot name a member.
        new PropertyInfo("Friend", T::kObject, 0, MemberOffset(&Listener::pal), &record, Stranger::StaticClass());
        PropertyInfo::DeclareMethod("Take", F::kMethod, &Listener::OnTake, &record);
    }
    return &record;
}

// Reacts to Watched alone and leaves the value untouched. The name is logged before the action
// runs, so entries made by listeners that the action sets off come after this one.
void Listener::SetProperty(const Property& handle, const void*) {
    if (handle.info->name.EqualsText("Watched")) {
        order.push_back(name.IsEmpty() ? std::string() : std::string(name.Text(), static_cast<size_t>(name.Length())));
        // Calling an empty std::function throws, so a listener without an action skips it.
        if (action) {
            action();
        }
    }
}

int32_t Listener::OnTake(const Property& handle, intptr_t) {
    auto* listener = static_cast<Listener*>(handle.object);
    const String& name = listener->name;
    order.push_back(name.IsEmpty() ? std::string() : std::string(name.Text(), static_cast<size_t>(name.Length())));
    if (listener->action) {
        listener->action();
    }
    // Read after the action, which may therefore change the answer of the very call it runs in.
    // The action must not destroy the listener.
    return listener->answer;
}

Class* Twig::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Twig", sizeof(Twig), Object::StaticClass(), &CreateInstanceOf<Twig>, &CopyInstanceOf<Twig>);
    if (record.BeginRegistration()) {
        new PropertyInfo("Name", T::kString, 0, MemberOffset(&Twig::name), &record);
        new PropertyInfo("Size", T::kReal, 0, MemberOffset(&Twig::size), &record);
        // Declared with Object rather than Twig, so a chain may go on with an object of another
        // class.
        new PropertyInfo("Next", T::kObject, 0, MemberOffset(&Twig::next), &record, Object::StaticClass());
        new PropertyInfo("Owner", T::kObject, F::kElsewhere | F::kBackReference, MemberOffset(&Twig::owner), &record,
                         Object::StaticClass());
        new PropertyInfo("Numbers", T::kArray + T::kInteger, 0, MemberOffset(&Twig::numbers), &record);
    }
    return &record;
}

Class* TestNode::StaticClass() {
    ClassOrder::Ensure();
    // Has no creator, and inherits Twig's properties without adding any.
    static Class record("Node", sizeof(TestNode), Twig::StaticClass(), nullptr, nullptr);
    record.BeginRegistration();
    return &record;
}

namespace {

// The hole registers first (and with it the abstract base and the voxel
// class), then the octree and list classes under the same shared name, as
// the game and the scene do; the test program's own classes follow.
const ClassGetter kClasses[] = {
    &TestHole::StaticClass,
    &TestOctree::StaticClass,
    &TestList::StaticClass,
    &TestSound::StaticClass,
    &TestBackEndSound::StaticClass,
    &Gadget::StaticClass,
    &Widget::StaticClass,
    &Stranger::StaticClass,
    &Keeper::StaticClass,
    &Counted::StaticClass,
    &Listener::StaticClass,
    &Twig::StaticClass,
    &TestNode::StaticClass,
};

// Defined below kClasses so that the table is initialised first. The table holds getters, not
// records, so filling it constructs no class; a new test class needs a line there to be listed.
const ClassList kList(ClassGroup::kTests, kClasses);

}  // namespace
