#pragma once

#include <cstdint>

#include "core/String.h"
#include "object/Class.h"
#include "object/Configurable.h"

class History;
class Message;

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
    // Called once the object is placed under its owner (or null).
    virtual void Setup(Object* owner);
    // The class name unless the class names its instances.
    virtual String GetName() const;
    // Non-zero when the message was handled.
    virtual int32_t Receive(Message* message);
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

    bool IsA(const Class* base) const;
    // True when the object, or an object it refers to, carries connections
    // of its own.
    bool HasOwnConnections() const;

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
