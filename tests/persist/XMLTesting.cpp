/*
 * Registers the classes the XML tests read and write, and provides two helpers that turn text into
 * a reading stream and an object into text. Each StaticClass keeps its record in a function-local
 * static built on the first call, and adds properties only when BeginRegistration returns true.
 * The property names given here are the element names in the test texts, so "<Count>5</Count>"
 * ends up in Item::count. The getters of the five classes are gathered at the end into one list
 * for the kTests group.
 */
#include "XMLTesting.h"

#include <cstring>
#include <sstream>
#include "PropertyTesting.h"

namespace {

namespace T = PropertyType;
namespace F = PropertyFlag;

}  // namespace

// A static handler has no this, so the target comes from the handle. The cast is unchecked:
// handle.object must point to an Item. The count goes to inCalls, which has no property below.
int32_t Item::OnIn(const Property& handle, intptr_t) {
    static_cast<Item*>(handle.object)->inCalls += 1;
    return 1;
}

Class* Item::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Item", sizeof(Item), Object::StaticClass(), &CreateInstanceOf<Item>,
                        &CopyInstanceOf<Item>);
    if (record.BeginRegistration()) {
        // The new objects are not kept here; &record is what ties each one to this class. Each
        // type constant must match the C++ type of the member whose offset it is given with.
        new PropertyInfo("Name", T::kString, 0, MemberOffset(&Item::name), &record);
        new PropertyInfo("Count", T::kInteger, 0, MemberOffset(&Item::count), &record);
        new PropertyInfo("Real", T::kReal, 0, MemberOffset(&Item::real), &record);
        new PropertyInfo("Angle", T::kAngle, 0, MemberOffset(&Item::angle), &record);
        new PropertyInfo("Position", T::kVector, 0, MemberOffset(&Item::position), &record);
        new PropertyInfo("Range", T::kVector2, 0, MemberOffset(&Item::range), &record);
        new PropertyInfo("Rotation", T::kQuaternion, 0, MemberOffset(&Item::rotation), &record);
        new PropertyInfo("Packed", T::kPackedColour, 0, MemberOffset(&Item::packed), &record);
        new PropertyInfo("Cell", T::kIntPair, 0, MemberOffset(&Item::cell), &record);
        new PropertyInfo("Box", T::kIntTriple, 0, MemberOffset(&Item::box), &record);
        // A list's type is T::kArray plus its element's type, so Array<int32_t> is T::kArray +
        // T::kInteger. The fixed-size Cell and Box above have types of their own and no
        // kResizable.
        new PropertyInfo("Numbers", T::kArray + T::kInteger, F::kResizable, MemberOffset(&Item::numbers), &record);
        new PropertyInfo("Reals", T::kArray + T::kReal, F::kResizable, MemberOffset(&Item::reals), &record);
        new PropertyInfo("Labels", T::kArray + T::kString, F::kResizable, MemberOffset(&Item::labels), &record);
        new PropertyInfo("Points", T::kArray + T::kVector, F::kResizable, MemberOffset(&Item::points), &record);
        new PropertyInfo("Links", T::kPropertyRefArray, F::kResizable, MemberOffset(&Item::links), &record);
        new PropertyInfo("Tokens", T::kBitArray, F::kResizable, MemberOffset(&Item::tokens), &record);
        new PropertyInfo("Next", T::kObject, 0, MemberOffset(&Item::next), &record, &record);
        // Declared like Next except for kOwnsObjects, which separates an owned object from a mere
        // reference.
        new PropertyInfo("Inner", T::kObject, F::kOwnsObjects, MemberOffset(&Item::inner), &record, &record);
        new PropertyInfo("Kids", T::kObjectList, F::kOwnsObjects | F::kResizable, MemberOffset(&Item::kids),
                         &record, Object::StaticClass());
        PropertyInfo::DeclareMethod("In", F::kMethod, &Item::OnIn, &record);
        PropertyInfo::DeclareSignal("Out", &record);
    }
    return &record;
}

Class* Special::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Special", sizeof(Special), Item::StaticClass(), &CreateInstanceOf<Special>,
                        &CopyInstanceOf<Special>);
    // Special adds no properties, so the result is not needed, but registration is still begun.
    record.BeginRegistration();
    return &record;
}

Class* NamedC::StaticClass() {
    ClassOrder::Ensure();
    // The registered name is "C", which differs from the C++ name.
    static Class record("C", sizeof(NamedC), Object::StaticClass(), &CreateInstanceOf<NamedC>,
                        &CopyInstanceOf<NamedC>);
    if (record.BeginRegistration()) {
        new PropertyInfo("Name", T::kString, 0, MemberOffset(&NamedC::name), &record);
    }
    return &record;
}

Class* Part::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Part", sizeof(Part), Component::StaticClass(), &CreateInstanceOf<Part>,
                        &CopyInstanceOf<Part>);
    if (record.BeginRegistration()) {
        new PropertyInfo("Name", T::kString, 0, MemberOffset(&Part::name), &record);
        new PropertyInfo("Value", T::kInteger, 0, MemberOffset(&Part::value), &record);
    }
    return &record;
}

Class* Holder::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Holder", sizeof(Holder), Object::StaticClass(), &CreateInstanceOf<Holder>,
                        &CopyInstanceOf<Holder>);
    if (record.BeginRegistration()) {
        new PropertyInfo("Value", T::kInteger, 0, MemberOffset(&Holder::value), &record);
        // Despite its name, this property is declared with Item's class, not Part's, matching the
        // Item that Holder's constructor creates. kReadInto needs that existing object to fill.
        new PropertyInfo("Part", T::kObject, F::kReadInto | F::kOwnsObjects, MemberOffset(&Holder::part), &record,
                         Item::StaticClass());
    }
    return &record;
}

namespace {

// A new test class needs its getter added here to be part of kXmlList.
const ClassGetter kXmlClasses[] = {
    &Item::StaticClass,
    &Special::StaticClass,
    &NamedC::StaticClass,
    &Part::StaticClass,
    &Holder::StaticClass,
};

const ClassList kXmlList(ClassGroup::kTests, kXmlClasses);

}  // namespace

Ref<XMLObjectStream> ReadingStream(const std::string& text) {
    // Allocates one byte more than the length set below: a text of 10 bytes asks for 11 and is
    // given length 10. Sizes come from text.size(), so a 0 byte inside the text is copied like any
    // other.
    ByteBuffer* buffer = ByteBuffer::Allocate(static_cast<int32_t>(text.size()) + 1, false);
    std::memcpy(buffer->Data(), text.data(), text.size());
    buffer->SetLength(static_cast<int32_t>(text.size()));
    Ref<ByteBuffer> held = buffer;
    Ref<XMLObjectStream> stream = new XMLObjectStream();
    stream->OpenBuffer(buffer, ObjectStream::kRead);
    return stream;
}

std::string Written(Object* object, uint32_t extraMode) {
    std::ostringstream out;
    Ref<XMLObjectStream> stream = new XMLObjectStream();
    stream->SetOutput(&out, ObjectStream::kWrite | extraMode);
    stream->WriteObject(object);
    // The stream is closed before its text is taken, and detached only afterwards, because out is
    // a local that the stream must not keep pointing to.
    stream->Close();
    stream->SetOutput(nullptr, 0);
    return out.str();
}

