/*
 * Gives every object its default behaviour and manages its class word, which starts null, is
 * filled with the shared class record on demand, and becomes the object's own copy once something
 * must be attached to it. Unsharing works from the class downwards, one description at a time, so
 * an object pays only for the members it changes. The destructor deletes such a copy but never the
 * shared record. A separate process-wide list maps names to objects without holding them, and
 * dying objects are taken off it.
 */
#include "object/Object.h"

#include "core/DestructionWatch.h"
#include "object/ObjectWatch.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "object/History.h"

namespace {

// Two parallel lists: a name and the object (not held) it stands for.
struct NamedObjects {
    Array<String> names;
    Array<Object*> objects;

    // Fills the gap with the last entry, so [A, B, C] without place 1 becomes [A, C]. Both lists
    // must change together, since a place pairs a name with its object.
    void RemoveAt(int32_t i) {
        const int32_t last = names.Count() - 1;
        if (i != last) {
            names[i] = names[last];
            objects[i] = objects[last];
        }
        names.SetCount(last);
        objects.SetCount(last);
    }
};

// Made on first use and never destroyed: objects that die during exit still
// leave it safely.
NamedObjects& Named() {
    static NamedObjects* named = new NamedObjects;
    return *named;
}

// Stays true after the first registration. Until then, destructors skip both making the list and
// scanning it.
bool anyNamed = false;

}  // namespace

Object::~Object() {
    DestructionWatch::Tell(this);
    ObjectWatch::Gone(this);
    if (classWord && (classWord->flags & PropertyFlag::kOwnCopy)) {
        // The copy's connections die with it. Hooks they call on this object reach the base
        // versions, as the derived parts are already destroyed.
        delete classWord;
        classWord = nullptr;
    }
    if (anyNamed) {
        UnregisterGlobal(this, String());
    }
}

Class* Object::StaticClass() {
    return ClassRecordOf<Object>("Object", nullptr, nullptr, nullptr);
}

Class* Object::GetClass() const {
    return StaticClass();
}

void Object::Setup(Object*) {}

String Object::GetName() const {
    return GetClass()->name;
}

int32_t Object::Receive(Message*) {
    return 0;
}

bool Object::IsTransient() const {
    return false;
}

History* Object::EmptyHistory() {
    // Held once for good: a holder that drops it never destroys it.
    static History* empty = [] {
        History* record = new History;
        record->AddRef();
        return record;
    }();
    return empty;
}

History* Object::GetHistory() const {
    return EmptyHistory();
}

void Object::SetHistory(History*) {}

void Object::ClearHistory() {}

bool Object::IsSharable() const {
    return (GetClass()->flags & PropertyFlag::kSharable) && !IsTransient();
}

int32_t Object::Absorb(Object*) {
    return 0;
}

PropertyInfo* Object::ClassDescription() {
    if (!classWord) {
        // Filled on demand rather than in the constructor, where a virtual GetClass would not yet
        // reach the derived class.
        classWord = GetClass();
    }
    return classWord;
}

PropertyInfo* Object::UnshareClass() {
    if (classWord && (classWord->flags & PropertyFlag::kOwnCopy)) {
        return classWord;
    }
    // A plain description, not a Class: the properties, no factories.
    PropertyInfo* own = new PropertyInfo(*ClassDescription());
    own->flags |= PropertyFlag::kOwnCopy;
    classWord = own;
    return own;
}

// Ownership passes to the caller: with the word null again, the destructor has nothing to delete,
// and the next ClassDescription call fetches the shared record.
PropertyInfo* Object::ReleaseOwnClass() {
    if (!classWord || !(classWord->flags & PropertyFlag::kOwnCopy)) {
        return nullptr;
    }
    PropertyInfo* own = classWord;
    classWord = nullptr;
    return own;
}

PropertyInfo* Object::UnshareProperty(const Property& handle) {
    return UnshareDescription(handle.info);
}

PropertyInfo* Object::UnshareDescription(PropertyInfo* info) {
    // A flagged copy is taken to be this object's own, so the description passed in must come from
    // a handle to this object.
    if (!info || (info->flags & PropertyFlag::kOwnCopy)) {
        return info;
    }
    if (!info->owner) {
        // The class itself.
        return UnshareClass();
    }
    // Owners are unshared first. For member 2 of a nested description at place 5, the class is
    // copied, then place 5 of that copy, then place 2 of the copied nested description.
    PropertyInfo* ownOwner = info->owner->owner ? UnshareDescription(info->owner) : UnshareClass();
    if (!ownOwner || info->index < 0 || info->index >= ownOwner->children.Count()) {
        return info;
    }
    // A handle made before the object had its own copies still names the
    // shared description: the copy made then is the one to use.
    PropertyInfo* present = ownOwner->children[info->index];
    // All three tests are needed: the entry must hang under this owner copy, be a copy itself, and
    // describe the same property as the handle.
    if (present->owner == ownOwner && (present->flags & PropertyFlag::kOwnCopy) && present->SameAs(info)) {
        return present;
    }
    PropertyInfo* own = new PropertyInfo(*info);
    own->owner = ownOwner;
    own->flags |= PropertyFlag::kOwnCopy;
    // The shared description that stood here is replaced, not deleted: the class still uses it.
    ownOwner->children[info->index] = own;
    return own;
}

bool Object::IsA(const Class* base) const {
    return GetClass()->IsA(base);
}

bool Object::HasOwnConnections() const {
    Array<const Object*> visited;
    return HasOwnConnections(visited);
}

bool Object::HasOwnConnections(Array<const Object*>& visited) const {
    if (!classWord || !(classWord->flags & PropertyFlag::kOwnCopy)) {
        return false;
    }
    // Objects that refer to one another are asked once each.
    if (visited.Find(this) >= 0) {
        return false;
    }
    // Recorded before any reference is followed; otherwise A referring to B and B back to A would
    // recurse without end. The false answered for a repeat is harmless, as the first visit still
    // decides.
    visited.Append(this);
    Object* self = const_cast<Object*>(this);
    const Property whole(self, classWord);
    for (int32_t i = classWord->children.Count() - 1; i >= 0; --i) {
        const PropertyInfo* member = classWord->children[i];
        // Looked at before following references, so a connection on this member ends the search
        // without visiting other objects.
        if (member->connections) {
            return true;
        }
        if (!PropertyType::IsObjectRef(member->type)) {
            continue;
        }
        const Property handle = whole.Child(i);
        // An array member has one description for all its elements, so each element is reached
        // through a child handle, and empty ones are skipped.
        if (member->IsArray()) {
            for (int32_t j = handle.Count() - 1; j >= 0; --j) {
                const Object* held = handle.Child(j).GetObject();
                if (held && held->HasOwnConnections(visited)) {
                    return true;
                }
            }
        } else {
            const Object* held = handle.GetObject();
            if (held && held->HasOwnConnections(visited)) {
                return true;
            }
        }
    }
    return false;
}

void AppendObjectName(String& text, const Object* object) {
    if (object) {
        text.Append(object->GetName());
    } else {
        text.AppendText("NULL");
    }
}

void RegisterGlobal(Object* object, const String& name) {
    NamedObjects& named = Named();
    // Duplicates are not checked: registering a name twice makes two entries.
    named.names.Append(name);
    named.objects.Append(object);
    anyNamed = true;
}

void UnregisterGlobal(Object* object, const String& name) {
    NamedObjects& named = Named();
    // Runs backwards because RemoveAt moves the last entry into the gap; that entry has been
    // tested already, so none is skipped.
    for (int32_t i = named.names.Count() - 1; i >= 0; --i) {
        const bool match = name.IsEmpty() ? named.objects[i] == object : named.names[i].Equals(name);
        if (match) {
            named.RemoveAt(i);
        }
    }
}

Object* FindGlobal(const String& name) {
    const NamedObjects& named = Named();
    // Searches from the front, so among entries of the same name the one at the lowest place is
    // answered.
    for (int32_t i = 0; i < named.names.Count(); ++i) {
        if (named.names[i].Equals(name)) {
            return named.objects[i];
        }
    }
    return nullptr;
}
