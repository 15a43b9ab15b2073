#pragma once

#include <cstdint>
#include <iosfwd>

#include "core/Array.h"
#include "core/Quaternion.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector.h"
#include "object/Property.h"
#include "object/RefCounter.h"
#include "persist/ObjectTable.h"

class BitField;
class ByteBuffer;
class Connection;
class History;
class Object;
class ReplacingFile;
struct Resource;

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

    ObjectStream() = default;
    ObjectStream(const ObjectStream&) = delete;
    ObjectStream& operator=(const ObjectStream&) = delete;
    ~ObjectStream() override;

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

    // The name of the current object's next element; empty when it has no
    // more. Connection elements are read and kept by the stream, never offered.
    virtual String NextElement() = 0;
    // Passes the current element with everything it contains.
    virtual void SkipElement() = 0;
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
    // Nothing for 0 unless forced.
    virtual void WriteInteger(const String& name, int32_t value, bool force) = 0;
    virtual void WriteReal(const String& name, float value, bool force) = 0;
    // Nothing for an empty text.
    virtual void WriteString(const String& name, const String& value) = 0;
    // Nothing when every component is 0.
    virtual void WriteVector(const String& name, const Vector& value) = 0;
    virtual void WriteVector2(const String& name, const Vector2& value) = 0;
    // Quaternions and colours of four floats.
    virtual void WriteQuaternion(const String& name, const Quaternion& value) = 0;
    // Nothing for (0, 0, 0, 1) or (0, 0, 0, 0); otherwise WriteQuaternion.
    virtual void WriteRotation(const String& name, const Quaternion& value);
    // Nothing for a zero position and a rotation of x, y, z 0 and w 1 or 0.
    virtual void WriteTransform(const String& name, const Vector& position, const Quaternion& rotation) = 0;
    virtual void WriteIntegerPair(const String& name, int32_t a, int32_t b) = 0;
    virtual void WriteIntegerTriple(const String& name, int32_t a, int32_t b, int32_t c) = 0;
    virtual void WriteColour(const String& name, uint32_t packed) = 0;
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

    // Opening and closing.

    // Writing to a stream the owner lends: sets the mode and the output. The
    // previous output is neither flushed nor deleted, and a lent output never
    // is: the owner takes it back with SetOutput(nullptr, mode) after Close.
    virtual void SetOutput(std::ostream* stream, uint32_t newMode);
    // Reading from memory: keeps the buffer (dropping the previous one), sets
    // the mode and puts the cursor at the first byte; true when a buffer with
    // storage is given. The translators also read what comes before the first
    // object.
    virtual bool OpenBuffer(ByteBuffer* data, uint32_t newMode);
    // Opens a file: writing, a new file that replaces the one at the path
    // only when Close finds it complete; reading, the whole file into memory
    // (mode 1 whatever was asked). False when the file cannot be created, or
    // cannot be read, or is empty.
    virtual bool Open(const String& filePath);
    // Reads one root object from the source and writes it here, then closes;
    // false (and nothing written) when the source gives no object or the
    // output fails.
    virtual bool CopyFrom(ObjectStream* source);
    // Finishes writing: flushes the output and puts a file that Open made in
    // place of the old one (WriteFailed tells whether anything written was
    // lost). Every writing stream gets exactly one Close; translators that
    // extend it end with this one.
    virtual void Close();
    // Moves the read cursor to the offset from the start of the buffer.
    virtual void Seek(int64_t position);
    // The handle is made to share this stream's object table.
    virtual void GetObjectTable(Ref<ObjectTable>& handle);
    // This stream's object table becomes the given one.
    virtual void SetObjectTable(ObjectTable* table);

    // Every object a reading stream holds: those bound to ids and those read
    // inside connections.
    void GetObjects(Array<Ref<Object>>& objects) const;
    int32_t TableSize() const { return objects ? objects->Count() : 0; }
    Object* TableObject(int32_t id) const { return objects ? objects->GetObject(id) : nullptr; }
    // The id of the object in the table, searched from the newest entry; an
    // absent object is appended as not written yet.
    int32_t FindOrAddObject(Object* object);

    // Writing, the output's position (-1 once the output has failed);
    // reading, the cursor's offset from the start of the buffer.
    int64_t Tell() const;
    // True once a write was lost: the output failed, or the file written
    // could not replace the old one.
    bool WriteFailed() const;
    const String& GetPath() const { return path; }
    void SetPath(const String& newPath) { path = newPath; }
    std::ostream* GetOutput() const { return output; }
    ByteBuffer* GetBuffer() const { return buffer; }

    // The registry of translators by file extension.

    // Makes a new stream of one translator class (count 0).
    using Factory = ObjectStream* (*)();
    // Appends a translator; the newest registration is tried first. Each
    // translator calls it once from its static initialiser.
    static bool RegisterTranslator(Factory factory, const char* extension);
    // True when some translator's extension ends the name (case ignored).
    static bool HasTranslator(const String& name);
    // A stream for a resource with the record's mode, or none. A read of a
    // missing file gives none without a word.
    static Ref<ObjectStream> Create(Resource& record);
    // A stream for a file path, or for a resource name read from the kinds
    // "Objects", "Maps" and "Games" in turn. The translator is chosen by the
    // name given, so a name without its file's extension finds none.
    static Ref<ObjectStream> CreateNamed(const String& name, uint32_t newMode, bool nameIsPath);
    // A stream for the resource of that name in the kind of that folder name
    // ("Objects", "Maps", ...); none, silently, for a read of a missing file.
    static Ref<ObjectStream> CreateResource(const String& kind, const String& name, uint32_t newMode);
    // The same for a record the caller made (and may have resolved already,
    // to name where it goes).
    static Ref<ObjectStream> CreateResource(Resource& record);
    // Takes over opening by name (CreateNamed with an empty kind, and
    // CreateResource) while installed: lets tests serve streams of their own.
    using Opener = Ref<ObjectStream> (*)(const String& kind, const String& name, uint32_t mode, bool nameIsPath);
    static void SetOpener(Opener opener);

protected:
    // Reading objects: what every translator does alike once it has taken an
    // object's id, class or text from its own syntax.

    // A property waiting for an id to be bound; the property's object is
    // held until then.
    struct ForwardReference {
        Property handle;
        Ref<Object> holder;
        int32_t id;
    };
    // Both texts are terminated and owned by the stream (its buffer or its
    // string table), so they live as long as it does; null when missing.
    struct PendingConnection {
        const char* source;
        const char* target;
    };

    // Binds the object to the id, growing the table. The writer numbers
    // objects from 0 without gaps, and every object takes more than one byte
    // of input: an id beyond the table and the input's length is damaged
    // data, refused with a logged error naming the operation.
    bool BindId(int32_t id, Object* object, const char* operation);
    // The object bound to the id, stored into the handle at once; otherwise
    // (with a handle) the handle waits for the id until ResolveDeferred.
    Object* LookupOrDefer(int32_t id, const Property& handle);
    // A new copy of the library item the text names ("document#item").
    static Ref<Object> CopyOfLibraryItem(const String& name);
    // What a copy without a library item stands for: the object the handle's
    // property holds, itself when the property owns it alone or reads into
    // it, otherwise a copy of it; none without one.
    static Ref<Object> CopyOfHeldObject(const Property& handle);
    // The live object of the id, its values reset from the source's (id
    // -1: none; to zero values), ready to read the snapshot's own values;
    // none, logged under the translator's name, when the id is bound to none.
    Ref<Object> BeginSnapshot(int32_t id, int32_t sourceId, const Property& handle, const char* translator);
    // The handle of a property text "id:path"; the empty handle for no text.
    // This form takes the decimal digits before the ":".
    virtual Property ResolvePropertyPath(const char* text);
    // The handle the path names on the object of the id; an unbound id is
    // logged with the whole text and gives the empty handle.
    Property ResolveObjectPath(int32_t id, const char* path, const char* text);
    // Stores every forward reference whose id is now bound, newest first,
    // then makes the pending connections, newest first. The lists are kept.
    void ResolveDeferred();

    Array<Ref<Object>> connectionObjects;
    Array<PendingConnection> pendingConnections;
    Array<ForwardReference> forwardReferences;

    // Writing objects.

    // How an object is written where its own element begins.
    enum class ObjectForm {
        kReference,    // snapshot of a class never restored: its id alone
        kSnapshot,     // restoration of the live object, against its source
        kLibraryCopy,  // copy of its library item, holding the differences
        kNew,          // new object of its class
    };
    ObjectForm FormOf(const Object* object) const;
    // What a snapshot restores the object from: the prototype given, or else
    // the library item it was made from; none for neither.
    static Object* SnapshotSource(const Object* object, Object* prototype);
    // The name a copy gives its library item: the item's name, after the
    // document's name and "#" when the document is named otherwise.
    static String LibraryItemText(const History* history);

    // How an object held by an object-valued property is written.
    enum class PropertyForm {
        kNothing,         // no object
        kInlineMembers,   // snapshot, read-into property: members, prefixed, no element
        kReference,       // written already, or a reference-only property
        kBoundMembers,    // bound in place, its members prefixed, against the prototype
        kPrototypeCopy,   // a copy of the prototype's object, holding the differences
        kNested,          // its own element inside the property's
    };
    // Gives the object its id (except for the first two forms).
    PropertyForm FormOfProperty(Object* object, uint32_t flags, const Object* prototype, int32_t& id);
    // The list's objects that are written as nothing at all.
    static int32_t CountTransient(const Array<Ref<Object>>& list);
    // A connection carries its target's element when nothing else writes it:
    // the target is not written yet and is no node of a scene tree.
    bool CarriesTarget(const Object* target, int32_t id) const;
    // Marks the object of the id written where the output stands now.
    void SetWritten(int32_t id);
    bool IsWritten(int32_t id) const;
    // The name prefix in force, then the name.
    String ElementName(const String& name) const { return prefix.IsEmpty() ? name : prefix + name; }

    // Element i of memory taken stride bytes apart.
    template <class T>
    static T* Strided(T* data, int32_t i, int32_t stride) {
        return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(data) +
                                    static_cast<uintptr_t>(static_cast<intptr_t>(i) * stride));
    }

    // Put before element names while the members of an object are written
    // at the level of the object that holds it.
    String prefix;

    uint32_t mode = 0;
    // The file the stream was opened on; empty for memory streams.
    String path;
    // Reading: the whole input and where the translator reads next.
    Ref<ByteBuffer> buffer;
    const uint8_t* cursor = nullptr;
    // Writing: where the translator writes.
    std::ostream* output = nullptr;
    Ref<ObjectTable> objects;

private:
    // Tries the translators from the newest to the oldest.
    static Ref<ObjectStream> OpenWithTranslator(const String& text, const String& filePath, uint32_t newMode);

    // The file Open made for writing; the stream owns it.
    ReplacingFile* file = nullptr;
    bool fileFailed = false;
};
