#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"
#include "object/ClassOrder.h"
#include "object/PropertyInfo.h"

class Object;

// Makes a new instance (count 0).
using CreateFunction = Object* (*)();
// Makes a copy of the given instance (count 0).
using CopyFunction = Object* (*)(const Object* source);

template <class T>
Object* CreateInstanceOf() {
    return new T();
}

template <class T>
Object* CopyInstanceOf(const Object* source) {
    return new T(*static_cast<const T*>(source));
}

// The record of a class that adds no properties of its own, made on the
// first call: the whole body of such a class's static getter.
//
//     Class* Room::StaticClass() {
//         return ClassRecordOf<Room>("Room", VoxelContainer::StaticClass(), &Room::Create, &Room::CreateCopy);
//     }
template <class T>
Class* ClassRecordOf(const char* name, Class* parent, CreateFunction create, CopyFunction copy);

// Installed by the resource manager: loads the icon of a class (or of its
// nearest ancestor that has one) into the field; true when it holds one.
using IconLoader = bool (*)(Class* record, Ref<Object>& icon);

// The run-time record of a class: its name, parent, instance size, the
// functions that make and copy instances, an optional prototype, and its
// property descriptions (the parent's first). Records are linked into one
// process-wide registry, newest first; data names classes and the registry
// finds them. A class registered later under the name of an existing class
// takes over creation by that name.
//
// A record is a function-local static of its class's getter:
//
//     Class* Thing::StaticClass() {
//         ClassOrder::Ensure();
//         static Class record("Thing", sizeof(Thing), Object::StaticClass(),
//                             &CreateInstanceOf<Thing>, &CopyInstanceOf<Thing>);
//         if (record.BeginRegistration()) {
//             new PropertyInfo("Size", PropertyType::kReal, 0, MemberOffset(&Thing::size), &record);
//         }
//         return &record;
//     }
//
// ClassOrder::Ensure first makes the registration order explicit (see
// ClassOrder.h); the getter is then listed in its subsystem's class list.
class Class : public PropertyInfo {
public:
    // Registers a class. Its properties start as the parent's (the same
    // descriptions) and so do its flags. A class with a create function takes
    // creation over from the nearest ancestor of exactly its name.
    Class(const char* name, intptr_t size, Class* parent, CreateFunction create, CopyFunction copy);
    Class(const String& name, intptr_t size, Class* parent, CreateFunction create, CopyFunction copy);
    // Registers another name for an existing class: the same properties,
    // parent and functions. The caller allocates it; it stays registered.
    Class(const String& name, const Class* existing);
    ~Class() override;

    // True the first time only: the getter then adds its own properties.
    // Inline, since every call of a getter asks it.
    bool BeginRegistration() {
        if (registered) {
            return false;
        }
        registered = true;
        return true;
    }

    // The newest record of the name (case ignored); without includeAbstract
    // only a record that can make instances (create function or prototype).
    static Class* Find(const String& name, bool includeAbstract);
    // Appends the matching records, newest first: those that can make
    // instances (or all with includeAbstract), whose name matches the
    // wildcard pattern, and that are the base or derive from it.
    static void FindAll(Array<Class*>& out, const Class* base, bool includeAbstract, const char* pattern);
    // A new instance of the newest creatable class of the name, or null.
    static Object* CreateByName(const String& name);
    // A new instance of this class, or (for an abstract or taken-over
    // record) of the class that creates by its name; null when none can.
    Object* CreateInstance() const;
    // Every other record of the name gets this class's create function.
    void Supersede(const String& otherName);
    // Loads the icon once, through the installed icon loader.
    void LoadIcon();
    static void SetIconLoader(IconLoader loader);
    static IconLoader GetIconLoader();

    // Takes the given order of its property descriptions. An inherited
    // description that lands at another place than in the parent's list is
    // replaced by the class's own copy of it (same serial) numbered for its
    // new place.
    void SetPropertyOrder(Array<PropertyInfo*>& ordered);

    // True when this class is the base or derives from it.
    bool IsA(const Class* base) const;
    bool CanCreate() const { return create || prototype; }

    // The newest record; each record links to the one registered before it.
    static Class* Newest();
    Class* Older() const { return next; }

    Class* GetParent() const { return parent; }
    CreateFunction GetCreate() const { return create; }
    CopyFunction GetCopy() const { return copy; }
    intptr_t InstanceSize() const { return offset; }
    Object* GetPrototype() const { return prototype; }
    // An object that creation copies; a record made at run time with one
    // creates by copying it.
    void SetPrototype(Object* object);
    Object* GetIcon() const { return icon; }
    bool IconLoaded() const { return iconLoaded; }
    bool IsRegistered() const { return registered; }
    const char* PluralName() const { return pluralName; }
    void SetPluralName(const char* plural) { pluralName = plural; }
    // The group the editor's palettes list the class under ("Game",
    // "Actions", "Tasks"); null for a class in none.
    const char* Category() const { return category; }
    void SetCategory(const char* name) { category = name; }
    void AddClassFlags(uint32_t added) { flags |= added; }

private:
    void Link();
    void Unlink();
    static void Rehash();

    Class* parent = nullptr;
    CreateFunction create = nullptr;
    CopyFunction copy = nullptr;
    Ref<Object> prototype;
    Ref<Object> icon;
    bool iconLoaded = false;
    bool registered = false;
    const char* pluralName = nullptr;
    const char* category = nullptr;
    Class* next = nullptr;
    // The next older record in this one's look-up chain.
    Class* nextOfName = nullptr;
};

template <class T>
Class* ClassRecordOf(const char* name, Class* parent, CreateFunction create, CopyFunction copy) {
    ClassOrder::Ensure();
    static Class record(name, sizeof(T), parent, create, copy);
    record.BeginRegistration();
    return &record;
}
