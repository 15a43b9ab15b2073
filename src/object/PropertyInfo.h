#pragma once

#include <cstdint>
#include <cstring>

#include "core/Array.h"
#include "core/String.h"

class Class;
class Connection;
class Property;

// Type codes of property descriptions. Arrays are kArray plus the element
// type; a bit of a 32-bit word is kBit plus the bit number.
namespace PropertyType {
constexpr int32_t kInteger = 1;
constexpr int32_t kIntPair = 2;
constexpr int32_t kIntTriple = 3;
constexpr int32_t kReal = 4;
constexpr int32_t kVector = 5;
constexpr int32_t kVector2 = 6;
constexpr int32_t kMatrix = 7;
constexpr int32_t kQuaternion = 8;
constexpr int32_t kString = 9;
constexpr int32_t kAngle = 10;
constexpr int32_t kPackedColour = 11;
constexpr int32_t kColour = 12;
constexpr int32_t kEnum = 13;
constexpr int32_t kPropertyRef = 14;
constexpr int32_t kMethod = 15;
constexpr int32_t kAccessorObject = 16;
constexpr int32_t kObject = 0x40;
constexpr int32_t kArray = 0x80;
constexpr int32_t kObjectList = 0xC0;
constexpr int32_t kPropertyRefArray = 0x8E;
constexpr int32_t kBit = 0x200;
constexpr int32_t kBitArrayElement = 0x400;
constexpr int32_t kBitArray = 0x480;

inline bool IsArray(int32_t type) { return (type & kArray) != 0; }
// A single reference or a list of them.
inline bool IsObjectRef(int32_t type) { return (type & kObject) != 0; }
inline bool IsSingleObject(int32_t type) { return (type & kObjectList) == kObject; }
// A bit of a word (kBit + n) or of a bit array (kBitArrayElement).
inline bool IsBit(int32_t type) { return (type & 0x600) != 0 && !IsArray(type); }
}  // namespace PropertyType

// Flags of property descriptions: how the generic code reaches, notifies,
// copies, writes and reads a value.
namespace PropertyFlag {
constexpr uint32_t kMethod = 0x1;           // an input that calls the description's method
constexpr uint32_t kSignal = 0x2;           // an output that only fires its connections
constexpr uint32_t kGetter = 0x4;           // read through the owner's GetProperty
constexpr uint32_t kSetter = 0x8;           // written through the owner's SetProperty
constexpr uint32_t kElementwise = 0x10;     // reached element by element through the handle
constexpr uint32_t kNotify = 0x20;          // the owner hears of every write
constexpr uint32_t kIndirect = 0x40;        // the handle's location is an element index
constexpr uint32_t kResizable = 0x80;       // a stored array Resize may resize directly
constexpr uint32_t kElsewhere = 0x100;      // the object lives elsewhere: shown by name
constexpr uint32_t kOwnCopy = 0x200;        // owned by one object, deleted with it
constexpr uint32_t kByReference = 0x400;    // always written as a reference by id
constexpr uint32_t kOwnsObjects = 0x800;    // the property owns the objects it holds
constexpr uint32_t kTransient = 0x1000;     // never written to an object file
constexpr uint32_t kNoSnapshot = 0x2000;    // left out of snapshots and property copies
constexpr uint32_t kBackReference = 0x4000; // searches never follow it
constexpr uint32_t kWriteZero = 0x8000;     // written even when zero
constexpr uint32_t kSharable = 0x10000;     // on a class: its objects may be shared
constexpr uint32_t kIsClass = 0x20000;      // the description is a class record
constexpr uint32_t kReadInto = 0x40000;     // read into the object already held
}  // namespace PropertyFlag

// The function of a method property: called with the handle of the method
// (whose object is the receiver) and an argument word passed unchanged along a
// chain; a zero result stops the call before the method's connections.
using MethodFunction = int32_t (*)(const Property& handle, intptr_t argument);

// The byte offset of a data member, for registering properties of classes
// that are not standard-layout (offsetof is not defined for them). A pointer
// to data member holds the offset itself on the Itanium C++ ABI.
template <class C, class M>
intptr_t MemberOffset(M C::*member) {
    static_assert(sizeof(member) == sizeof(intptr_t), "pointer to member is not a plain offset");
    intptr_t offset = 0;
    std::memcpy(&offset, &member, sizeof(offset));
    return offset;
}

// The typed description of one property of a class: its name, type code,
// flags, where the value lives (or which method it calls), the class an
// object reference must hold, and its members. A Class is itself one.
//
// Two descriptions denote the same property when they are the same record or
// carry the same serial number: an object's own copy of a description keeps
// the serial of the description it copies.
class PropertyInfo {
public:
    // Registers a description: it takes the next serial number and is appended
    // to the owner's children. An array type gets its one element description.
    PropertyInfo(const String& name, int32_t type, uint32_t flags, intptr_t offset, PropertyInfo* owner,
                 Class* referenced = nullptr, const String& hint = String());
    PropertyInfo(const char* name, int32_t type, uint32_t flags, intptr_t offset, PropertyInfo* owner,
                 Class* referenced = nullptr, const char* hint = nullptr);
    // A copy shares the name, hint and children (in a list of its own) and
    // keeps the serial number; it has no connections.
    PropertyInfo(const PropertyInfo& other);
    PropertyInfo& operator=(const PropertyInfo&) = delete;
    // Deletes the children it owns and destroys every connection on its list.
    virtual ~PropertyInfo();

    // A method property (type kMethod) calling the function.
    static PropertyInfo* DeclareMethod(const char* name, uint32_t flags, MethodFunction function,
                                       PropertyInfo* owner, const char* hint = nullptr);
    // A signal: a method property without function that only fires.
    static PropertyInfo* DeclareSignal(const char* name, PropertyInfo* owner, uint32_t flags = 0);

    // Appends an enumerator (type kString, no owner, its value in the offset).
    PropertyInfo* AddEnumerator(const char* name, int32_t value);
    // Appends a child with this description's type and flags and the value
    // in the offset word, without owner.
    PropertyInfo* AddChild(const String& childName, intptr_t value);

    // Turns a text into a property name in place: only letters and digits
    // are kept, never a digit first, and each kept run starts upper case
    // ("max power" gives "MaxPower").
    static void NameFromText(String& text);

    bool SameAs(const PropertyInfo* other) const {
        return other && (other == this || other->serial == serial);
    }
    bool IsArray() const { return PropertyType::IsArray(type); }
    bool IsClass() const { return (flags & PropertyFlag::kIsClass) != 0; }
    int32_t ChildCount() const { return children.Count(); }
    PropertyInfo* GetChild(int32_t i) const { return i >= 0 && i < children.Count() ? children[i] : nullptr; }
    // The one element description of an array description.
    PropertyInfo* Element() const { return IsArray() ? GetChild(0) : nullptr; }

    // The process-wide serial counter's next value.
    static int32_t NextSerial();

    String name;
    int16_t type = 0;
    Class* referenced = nullptr;
    uint32_t flags = 0;
    String hint;
    PropertyInfo* owner = nullptr;
    int32_t index = 0;
    int32_t serial = 0;
    Array<PropertyInfo*> children;
    Connection* connections = nullptr;
    // The byte offset of the value within the instance (or the enclosing
    // value), the instance size of a class, or an enumerator's value.
    intptr_t offset = 0;
    // The function of a method property; null for a signal.
    MethodFunction method = nullptr;

    // Destroys every connection on the list, outgoing and incoming, oldest
    // first.
    void DestroyConnections();

private:
    void AttachTo(PropertyInfo* newOwner);

    // Made by the registering constructor (not a copy): such a description
    // also deletes the ownerless children it made itself (its enumerators).
    bool original = false;
};
