#pragma once

#include <cstdint>

#include "core/Angle.h"
#include "core/Array.h"
#include "core/Colour.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vector.h"
#include "object/PropertyInfo.h"

class Object;

// A handle to one value of one object: the object (not held), the description
// of the value, and where the value lives: its address, or, for a description
// with the indirect flag (an array element), the element index. Handles are
// values; they stay valid while the object and the description live.
//
// Kinds: a whole object {object, its class, its address}; a member {object,
// member description, parent location + member offset}; an array element
// {object, the array's element description, index}. The empty handle has
// all three words null.
class Property {
public:
    Property() = default;
    Property(Object* object_, PropertyInfo* info_, intptr_t location_)
        : object(object_), info(info_), location(location_) {}
    // A handle located at the object's own address.
    Property(Object* object_, PropertyInfo* info_);

    // The one shared empty handle.
    static const Property& Empty();

    // The whole-object handle; fills a null class word first.
    static Property ForObject(Object* object);
    // The handle of the value a (possibly nested) description names.
    static Property ForInfo(Object* object, PropertyInfo* info);
    // The same-named property (and element) of another object.
    static Property Corresponding(Object* object, const Property& key);

    bool IsEmpty() const { return !info; }
    int32_t Type() const { return info ? info->type : 0; }
    bool HasFlag(uint32_t flag) const { return info && (info->flags & flag) != 0; }
    // Whether the handle names that property (the same description or a copy
    // of it).
    bool Is(const PropertyInfo* description) const { return info && info->SameAs(description); }
    // An array element (its location is an index).
    bool IsElement() const { return HasFlag(PropertyFlag::kIndirect); }
    // For a handle of the list property or of one of its elements: -1 for
    // the list itself (its count) or the element index, and true; false for
    // any other handle.
    bool ListIndex(const PropertyInfo* list, int32_t& index) const;
    int32_t ElementIndex() const { return static_cast<int32_t>(location); }

    // The index-th member, or for an array the element of that index (any
    // index; bounds apply when the value is located); empty when none.
    Property Child(int32_t index) const;
    // The element's bytes; with grow an element past the end extends the
    // array with zero elements. Null for a negative index, a missing element
    // without grow, or growth past the buffer pool's limit (logged).
    void* ElementAddress(bool grow) const;
    // The value's address: the element's for indirect descriptions, else the
    // location word. Null for descriptions that name no storage.
    void* ValueAddress(bool grow) const;
    // The one word the owner's GetProperty answers.
    intptr_t GetAccessorValue() const;
    // The object a single reference holds, or null.
    Object* GetObject() const;
    // Elements of an array, members of anything else.
    int32_t Count() const;

    // The first member of the name, searching members, their members and the
    // objects references hold (never back references); each object is
    // searched once, so reference cycles end. Empty when none.
    Property Find(const String& name) const;
    // The handle a path names relative to this one: member names, "[n]"
    // elements or members, and "{n}" for the target of the n-th outgoing
    // connection, each step optionally after one ".".
    Property Resolve(const String& path) const;
    // One step of a path from the position, which moves past the step.
    Property ResolveStep(const String& path, int32_t& position) const;
    // "Object.Name", with "[i]" for an element.
    String Path(bool byAddress = false) const;
    // Re-points the handle at the same member of the object's current class
    // (its own copy once it has one).
    void Rebind();
    // The description whose connection list serves this handle: the same
    // member in the object's current class description.
    PropertyInfo* CurrentInfo() const;

    // Typed reads; a type that does not convert reads 0, empty or identity.
    int32_t GetInt() const;
    float GetReal() const;
    String GetText() const;
    Vector GetVector() const;
    Vector2 GetVector2() const;
    Quaternion GetQuaternion() const;
    // Fills the colour for an RGBA colour property; otherwise leaves it.
    void GetColour(Colour& colour) const;
    // The stored 16-bit value of an Angle property; 0 for other types.
    Angle GetAngle() const;
    // The word of a packed colour property; 0 for other types.
    uint32_t GetPacked() const;
    // The n integers of an integer pair (n 2) or triple (n 3) property;
    // zeros for other types.
    void GetIntegers(int32_t* values, int32_t n) const;
    // The handle a property-reference property holds; empty for other types.
    Property GetPropertyRef() const;

    // Typed writes. Each ends with Propagate, also when the type takes no
    // such value.
    void SetInt(int32_t value) const;
    void SetReal(float value) const;
    void SetText(const String& text) const;
    // Stores a reference (a list appends it); an object not of the
    // referenced class is refused.
    void SetObject(Object* value) const;
    void SetVector(const Vector& value) const;
    void SetVector2(const Vector2& value) const;
    // An RGBA colour property only.
    void SetColour(const Colour& value) const;
    // Sets the element count of an array property.
    void Resize(int32_t count) const;
    // Writes the source's value into this property, converting.
    void Assign(const Property& source) const;
    // Stores size bytes as the value (through the owner's SetProperty for
    // flag kSetter), then Propagate: for plain values no typed setter
    // converts (pairs, triples, quaternions, colours, property references),
    // never for texts or object references, whose bytes hold counts.
    void Store(const void* value, int32_t size) const;

    // The owner's notification (flag kNotify), then every connection whose
    // source is this handle, newest first and depth first.
    void Propagate(intptr_t argument) const;
    // Fires a method property: its function (a zero result stops there),
    // then its connections. Other types do nothing.
    void Invoke(intptr_t argument) const;

    bool operator==(const Property& other) const {
        return object == other.object && info == other.info && location == other.location;
    }
    bool operator!=(const Property& other) const { return !(*this == other); }

    Object* object = nullptr;
    PropertyInfo* info = nullptr;
    intptr_t location = 0;

private:
    Property FindIn(const String& name, Array<const Object*>& visited) const;
    void WriteValue(const void* value, int32_t size) const;
    void AssignElements(const Property& source) const;
};

// The size of one element of an array of the type.
int32_t ElementSize(int32_t elementType);

// Where outside code resolves an object path below the current world; the
// scene installs it. Without one, object references take no text.
using ObjectPathFinder = Object* (*)(const String& path);
void SetObjectPathFinder(ObjectPathFinder finder);
