#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Quaternion.h"
#include "core/Ref.h"
#include "core/RefCounter.h"
#include "core/String.h"
#include "core/Vector.h"
#include "object/Property.h"

class BitField;
class Connection;
class Object;

// Raised by one around reading an object tree from a stream (loading a file,
// copying one stream into another, loading a map, reading resources); shapes
// announce no changes while it is above 0.
inline int32_t LoadingDepth = 0;

// The one interface through which object trees are written and read, whatever
// the file form. The object model drives it element by element: writing, one
// typed write per property (Object::Write); reading, NextElement for each
// element's name and then the typed read that suits the property it names
// (Object::Read). The translators handle the file's syntax, object identities,
// references, copies of library items and connections.
//
// Typed reads are made at the element whose name NextElement has just given;
// each passes the whole element. Typed writes are made inside the object
// being written; a translator puts its current name prefix before the names.
class ObjectStream : public RefCounter {
public:
    // Mode bits.
    static constexpr uint32_t kRead = 0x1;
    static constexpr uint32_t kWrite = 0x2;
    // Objects made from a library item are written as copies of the item,
    // holding only what differs from it.
    static constexpr uint32_t kLibraryCopies = 0x8;
    // Live objects are written as restorations of their values; properties
    // flagged PropertyFlag::kNoSnapshot are left out.
    static constexpr uint32_t kSnapshot = 0x2000;
    // Objects nest no deeper than this in an object file, whatever its form:
    // the readers refuse a file past it and the writers a tree past it, so
    // every file the engine writes it reads back. Each level is a level of
    // recursion when the objects are read and written.
    static constexpr int32_t kMaxDepth = 1024;

    // A named group of elements a class writes itself (a mesh's sections, an
    // animation's curves): the group's name and the name prefix in force
    // before it. Making one begins the group; EndGroup is the caller's call.
    struct GroupState {
        GroupState(ObjectStream& stream, const String& groupName, int32_t count) {
            stream.BeginGroup(groupName, *this, count);
        }
        String name;
        String previousPrefix;
    };

    // Whether an object is being read from a stream, any stream: from a
    // translator's ReadObject to its return, nested reads within.
    static bool IsReading() { return openReads > 0; }
    // Work that reading leaves for its end: the outermost read runs each
    // function queued (once, however often queued) just before it returns
    // its object, outside any read.
    static void AtReadEnd(void (*finish)());

    ObjectStream() = default;
    ObjectStream(const ObjectStream&) = delete;
    ObjectStream& operator=(const ObjectStream&) = delete;
    ~ObjectStream() override = default;

    uint32_t GetMode() const { return mode; }
    void SetMode(uint32_t newMode) { mode = newMode; }
    bool IsWriting() const { return (mode & kWrite) != 0; }
    bool IsSnapshot() const { return (mode & kSnapshot) != 0; }

    // Reading.

    // The object at the current element: a new object by class name, a copy
    // of a library item, a reference by id, a restoration, null for "Null",
    // or a list's entries. With a handle (not empty) the result is stored
    // into that property (or a forward reference queued); for a list every
    // entry is read into it.
    virtual Ref<Object> ReadObject(const Property& handle) = 0;
    virtual int32_t ReadInteger() = 0;
    // Whether the number ReadInteger last gave was the count of a list or
    // group still to be read (or passed with SkipElement), rather than a
    // plain integer, which reading passed. A stream that cannot tell says a
    // list.
    virtual bool ReadCountOfList() const { return true; }
    // The bytes of input from where the read stands to the end of what it
    // may read; a stream that cannot tell gives the most a count can be.
    virtual int64_t InputLeft() const { return 2147483647; }
    // The count of a list or group the reader goes on to read or enter
    // (ReadInteger), checked: one below 0 or past the reader's own limit is
    // damage, logged as the operation's with the element passed whole. A
    // plain integer where the list belongs was passed by reading it; other
    // than 0 it is damage too. False, with the count 0, when nothing of the
    // element is left to read.
    bool TakeListCount(int32_t& count, int32_t limit, const char* operation);
    // TakeListCount for a list whose entries each take at least a byte of
    // the input after the count: a count past InputLeft is damage as well,
    // which would otherwise size hundreds of thousands of entries from a few
    // bytes.
    bool TakeHeldListCount(int32_t& count, int32_t limit, const char* operation);
    // Passes what is left of an element whose count ReadInteger just gave
    // and the reader refuses: the list or group; nothing after a plain
    // integer, which reading it passed whole (passing more would take the
    // element after it).
    void PassCountedElement() {
        if (ReadCountOfList()) {
            SkipElement();
        }
    }
    // Angles are stored in degrees.
    virtual float ReadReal() = 0;
    virtual String ReadString() = 0;
    // 0xAARRGGBB.
    virtual uint32_t ReadColour() = 0;
    virtual void Read(Vector& value) = 0;
    virtual void ReadVector2(Vector2& value) = 0;
    // Four floats: quaternions and colours of four floats. The caller presets
    // a quaternion to (0, 0, 0, 1).
    virtual void Read(Quaternion& value) = 0;
    virtual void ReadIntegerPair(int32_t* values) = 0;
    virtual void ReadIntegerTriple(int32_t* values) = 0;
    virtual void Read(Vector& position, Quaternion& rotation) = 0;
    // Lists replace the array's contents.
    virtual void Read(Array<float>& values) = 0;
    // Three reals per vector.
    virtual void ReadVectorArray(Array<Vector>& values) = 0;
    virtual void Read(Array<int32_t>& values) = 0;
    // Appends the list's objects, a null entry as a null reference.
    virtual void Read(Array<Ref<Object>>& objects) = 0;
    // The count (ReadInteger), then the strings.
    virtual void ReadStringArray(Array<String>& values);
    // Appends the handles the list's property texts resolve to.
    virtual void Read(Array<Property>& values) = 0;
    // Raw reads into memory, elements stride bytes apart; the caller read the
    // count first.
    virtual void Read(int32_t* destination, int32_t count, int32_t stride) = 0;
    virtual void ReadIntegerPairs(int32_t* integers, float* reals, int32_t count, int32_t integerStride,
                                  int32_t realStride) = 0;
    virtual void Read(uint16_t* destination, int32_t count, int32_t stride) = 0;
    virtual void Read(float* destination, int32_t count, int32_t stride, int32_t components) = 0;
    virtual void Read(String* destination, int32_t count, int32_t stride) = 0;
    // Replaces the bit array's size and bits.
    virtual void Read(BitField& bits) = 0;
    // Reads as Read does, count records of components reals stride bytes
    // apart, for values the scene computes with (keys, points, transforms):
    // a value that is not finite refuses the whole element, logged with the
    // operation's name, and the destination keeps what it held. True when
    // read.
    bool ReadFiniteReals(float* destination, int32_t count, int32_t stride, int32_t components,
                         const char* operation);
    // Whether every one of n values is finite.
    static bool AllFinite(const float* values, int32_t n);

    // The name of the current object's next element; empty when it has no
    // more. Connection elements are read and kept by the stream, never offered.
    virtual String NextElement() = 0;
    // Passes the current element with everything it contains.
    virtual void SkipElement() = 0;
    // A stream may remember which member of a class description the name of
    // its current element resolved to, and for a name "Member[k]" which
    // element of that member, so that a file's objects of one class resolve
    // each name once. The member's index under the description, or -1 when
    // not remembered; element is the element's index, -1 for the member
    // itself. name is what NextElement gave (anything else, a part of it
    // say, is never remembered).
    virtual int32_t KnownMember(const PropertyInfo* description, const String& name, int32_t& element) {
        (void)description;
        (void)name;
        element = -1;
        return -1;
    }
    virtual void RememberMember(const PropertyInfo* description, const String& name, int32_t member,
                                int32_t element) {
        (void)description;
        (void)name;
        (void)member;
        (void)element;
    }
    // Passes the current element's head so its contents are read next.
    virtual void EnterElement() = 0;
    // Passes the rest of the current element.
    virtual void LeaveElement() = 0;
    // Reads the head of the current object element into an existing object,
    // binding it to the element's id; creates nothing.
    virtual void BindObject(Object* object, bool nameRead) = 0;
    // Logs where the reader stands.
    virtual void DumpState(const String& label) = 0;

    // Writing.

    // A root object, or only a reference when it was written already.
    virtual void WriteObject(Object* object) = 0;
    // Both ends named by object and property.
    virtual void WriteConnection(const Connection* connection) = 0;
    // Nothing for 0 unless forced. A value written against a prototype is
    // forced where it differs from the prototype's: left out, the reader
    // would take the prototype's.
    virtual void WriteInteger(const String& name, int32_t value, bool force) = 0;
    virtual void WriteReal(const String& name, float value, bool force) = 0;
    // Nothing for an empty text unless forced.
    virtual void WriteString(const String& name, const String& value, bool force = false) = 0;
    // Nothing when every component is 0, unless forced.
    virtual void WriteVector(const String& name, const Vector& value, bool force = false) = 0;
    virtual void WriteVector2(const String& name, const Vector2& value, bool force = false) = 0;
    // Quaternions and colours of four floats.
    virtual void WriteQuaternion(const String& name, const Quaternion& value, bool force = false) = 0;
    // Nothing for (0, 0, 0, 1) or (0, 0, 0, 0) unless forced; otherwise
    // WriteQuaternion.
    virtual void WriteRotation(const String& name, const Quaternion& value, bool force = false);
    // Nothing for a zero position and a rotation of x, y, z 0 and w 1 or 0.
    virtual void WriteTransform(const String& name, const Vector& position, const Quaternion& rotation) = 0;
    // Nothing when every integer is 0, unless forced.
    virtual void WriteIntegerPair(const String& name, int32_t a, int32_t b, bool force = false) = 0;
    virtual void WriteIntegerTriple(const String& name, int32_t a, int32_t b, int32_t c, bool force = false) = 0;
    virtual void WriteColour(const String& name, uint32_t packed, bool force = false) = 0;
    // One object-valued entry: a reference by id (written already, or the
    // flags have PropertyFlag::kByReference), the object nested relative to
    // the prototype (flags kOwnsObjects or kReadInto, outside snapshots), or a
    // new object element of its class. Nothing for no object.
    virtual void WriteObjectProperty(const String& name, Object* object, uint32_t flags, Object* prototype) = 0;
    // Each entry an object element, a reference or null; transient objects
    // are left out.
    virtual void WriteObjectList(const String& name, const Array<Ref<Object>>& objects, uint32_t flags) = 0;
    // Arrays taken from memory, elements stride bytes apart; nothing for
    // count 0 or no data.
    virtual void WriteReals(const String& name, const float* data, int32_t count, int32_t stride,
                            int32_t components) = 0;
    virtual void WriteIntegers(const String& name, const int32_t* data, int32_t count, int32_t stride) = 0;
    virtual void WriteHexIntegers(const String& name, const int32_t* data, int32_t count, int32_t stride) = 0;
    virtual void WriteIntegerPairs(const String& name, const int32_t* integers, const float* reals, int32_t count,
                                   int32_t integerStride, int32_t realStride) = 0;
    virtual void WriteWords(const String& name, const uint16_t* data, int32_t count, int32_t stride) = 0;
    virtual void WriteStrings(const String& name, const String* data, int32_t count, int32_t stride) = 0;
    virtual void WritePropertyArray(const String& name, const Property* data, int32_t count, int32_t stride) = 0;
    // Nothing for a bit array of size 0.
    virtual void WriteBitField(const String& name, const BitField& bits) = 0;
    // Opens a group of elements (count 0: none given); its elements carry no
    // name prefix. EndGroup restores the prefix kept in the record.
    virtual void BeginGroup(const String& name, GroupState& state, int32_t count) = 0;
    virtual void EndGroup(GroupState& state) = 0;

    // Array writers: one typed write of the array's data and count.
    void Write(const String& name, const Array<float>& values) {
        WriteReals(name, values.Data(), values.Count(), static_cast<int32_t>(sizeof(float)), 1);
    }
    void Write(const String& name, const Array<Vector>& values) {
        WriteReals(name, values.IsEmpty() ? nullptr : &values[0].x, values.Count(),
                   static_cast<int32_t>(sizeof(Vector)), 3);
    }
    void Write(const String& name, const Array<int32_t>& values) {
        WriteIntegers(name, values.Data(), values.Count(), static_cast<int32_t>(sizeof(int32_t)));
    }
    void Write(const String& name, const Array<String>& values) {
        WriteStrings(name, values.Data(), values.Count(), static_cast<int32_t>(sizeof(String)));
    }
    void Write(const String& name, const Array<Property>& values);

    // The path part of a property text: the property's name, with "[i]" for
    // an element of an array property.
    static String PropertyPathText(const Property& handle);
    // Whether every one of n values is 0: such a vector, pair, quaternion
    // or transform is left out of a file.
    static bool AllZero(const float* values, int32_t n);
    // A property text: the object's id, ":" and the property's path.
    static String PropertyText(int32_t id, const Property& handle) {
        return String::FromDecimal(id) + ":" + PropertyPathText(handle);
    }

    // Held for the whole of a read: by a translator's ReadObject, and by
    // anything else that builds objects as a read does.
    class ReadScope {
    public:
        ReadScope() { ++openReads; }
        ~ReadScope();
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;
    };

protected:
    uint32_t mode = 0;

private:
    static constexpr int32_t kMaxReadEnds = 8;
    inline static int32_t openReads = 0;
    inline static int32_t readEndCount = 0;
    inline static void (*readEnds[kMaxReadEnds])() = {};
};
