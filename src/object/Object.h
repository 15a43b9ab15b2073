#pragma once

#include <cstdint>

#include "core/Map.h"
#include "core/String.h"
#include "object/Class.h"
#include "object/Configurable.h"

class History;
class Message;
class ObjectStream;

// Which copy stands for which source during one copy operation: plain
// pointers (no references held), searched from the newest pair, so an object
// reached twice in a copied tree is copied once.
using CopyMap = Map<Object*, Object*>;

// Members of a class description, named by their places in it: a small set
// kept on the stack. Only the first kCapacity places can be named; a later
// one is never in the set.
class MemberSet {
public:
    static constexpr int32_t kCapacity = 128;

    void Add(int32_t place) {
        if (place >= 0 && place < kCapacity) {
            words[place / 64] |= uint64_t{1} << (place % 64);
        }
    }
    bool Has(int32_t place) const {
        return place >= 0 && place < kCapacity && ((words[place / 64] >> (place % 64)) & 1u) != 0;
    }

private:
    uint64_t words[kCapacity / 64] = {};
};

// Flags of Object::Copy. Other bits pass through to the classes' own copies
// and to the object streams.
namespace CopyFlag {
constexpr int32_t kReal = 0x1;          // make a real copy; without it the object is shared
constexpr int32_t kShareTargets = 0x8;  // the targets of the object's own connections are shared
}  // namespace CopyFlag

// The reflective base of every engine class: its run-time class, naming,
// message delivery and the questions the generic machinery asks of any
// object. The class word caches the class record once a whole-object handle
// is made, or holds the object's own copy of its class description (flag
// kOwnCopy) once a connection or a description of its own is attached to it.
class Object : public Configurable {
public:
    Object() = default;
    // A copy starts with count 0 and no class word.
    Object(const Object& other) : Configurable(other) {}
    Object& operator=(const Object&) = delete;
    // Deletes the own class description (and with it the own property copies
    // and their connections) and leaves the registry of named objects.
    ~Object() override;

    static Class* StaticClass();

    virtual Class* GetClass() const;
    // The copy recorded in the map (count 0), made when none is given: a real
    // copy with flag kReal, else this object itself, shared. The connections
    // the object carries of its own are re-created on the copy. Null when the
    // class has no copy function.
    virtual Object* Copy(CopyMap& map, int32_t flags, Object* copy);
    // Called once the object is placed under its owner (or null).
    virtual void Setup(Object* owner);
    // The class name unless the class names its instances.
    virtual String GetName() const;
    // Non-zero when the message was handled.
    virtual int32_t Receive(Message* message);
    // Writing (the stream's mode has ObjectStream::kWrite): every property of
    // the description (the class word when null), only what differs from the
    // prototype when one of a related class is given. Reading: every element
    // the stream offers, through Read.
    virtual void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description);
    // Reads the element of that name (a property path) into the property it
    // names; an unknown name goes to ReadUnknownElement.
    virtual void Read(const String& name, ObjectStream* stream);
    // An element that names no property, found where Read's look-up of the
    // name fails: a debug line and a dump of the object for the developer,
    // and the element skipped. A class whose files people edit by hand tells
    // more here; the name is looked up once either way.
    virtual void ReadUnknownElement(const String& name, ObjectStream* stream);
    // Writes one property with the typed writer of its type, then the
    // connections that leave it; nothing when it equals the prototype's.
    virtual void Write(const Property& handle, ObjectStream* stream, const Property* prototype);
    // Assigns every plain property value from the source (of this class or
    // derived), except the members kept; without a source sets them to zero.
    // A member that holds the source's value already is left alone (unless
    // connections leave it): its setter would store what it holds, and what
    // the object derives from it was derived from that same value.
    virtual void CopyProperties(Object* source, const MemberSet& kept);
    virtual bool IsTransient() const;
    // Where the object came from; the empty record for most objects.
    virtual History* GetHistory() const;
    virtual void SetHistory(History* history);
    virtual void ClearHistory();
    // True for a class marked sharable, unless this object is transient.
    virtual bool IsSharable() const;
    // Takes over what it can of another object; non-zero when it did.
    virtual int32_t Absorb(Object* other);

    // The class word: null, the class record, or the own copy.
    PropertyInfo* GetClassWord() const { return classWord; }
    // The class word, filled from GetClass when still null.
    PropertyInfo* ClassDescription();
    // The object's own copy of its class description, made on the first call.
    PropertyInfo* UnshareClass();
    // The object's own copy of the description a handle names (and of every
    // description above it), made when needed.
    PropertyInfo* UnshareProperty(const Property& handle);
    PropertyInfo* UnshareDescription(PropertyInfo* info);
    // Gives up the object's own class description without deleting it: the
    // object answers its class's shared description again, so the
    // connections on the copy no longer fire from it. The caller keeps the
    // copy; null when the object has none.
    PropertyInfo* ReleaseOwnClass();

    bool IsA(const Class* base) const;
    // Whether a read of the object's elements (Serialise from a reading
    // stream) is underway: one read inside it, of a snapshot of the object
    // itself, would change it under the read.
    bool IsBeingRead() const;
    // True when the object, or an object it refers to, carries connections
    // of its own.
    bool HasOwnConnections() const;

    // Copy with the process-wide copy map, cleared first.
    Object* Clone(int32_t flags);

    // The record that GetHistory answers for an object of no library item.
    static History* EmptyHistory();

private:
    bool HasOwnConnections(Array<const Object*>& visited) const;

    PropertyInfo* classWord = nullptr;
};

// Appends the object's name, or "NULL" for no object.
void AppendObjectName(String& text, const Object* object);

// The process-wide list of named objects ("System", "Game", "Camera",
// "Physics", "Editor") through which scripts reach them. It holds no
// references; a destroyed object leaves it.
void RegisterGlobal(Object* object, const String& name);
// Removes every entry of the name, or with an empty name every entry of the
// object.
void UnregisterGlobal(Object* object, const String& name);
// The oldest entry of the name (exact), or null.
Object* FindGlobal(const String& name);

// The object as a T when its class is T's or derives from it; null for no
// object and for an object of another class. The one checked downcast.
template <class T>
T* ObjectCast(Object* object) {
    return object && object->IsA(T::StaticClass()) ? static_cast<T*>(object) : nullptr;
}

template <class T>
const T* ObjectCast(const Object* object) {
    return object && object->IsA(T::StaticClass()) ? static_cast<const T*>(object) : nullptr;
}
