/*
 * Turns a pair of object and member description into something that can be read, counted, searched
 * and addressed. A handle starts at an object's class description and goes down through Child,
 * which gives it either the address of a field or, below an array, an element index; the value and
 * count methods must tell the two apart before using the location. Find looks for a bare name,
 * going into referenced objects as well, while Resolve follows an exact path one step at a time. A
 * failed lookup gives an empty handle, which the other methods accept, so calls can be chained
 * without checks between them.
 */
#include "object/Property.h"

#include <climits>

#include "core/BitField.h"
#include "core/Console.h"
#include "object/Connection.h"
#include "object/Object.h"

namespace {

const Property emptyHandle;

// Reads decimal digits from the position while they last, saturating far
// above any index an array can hold (the growth check refuses those).
int32_t ReadNumber(const char* text, int32_t length, int32_t& position) {
    // Capping after each digit keeps the next multiplication well inside 64 bits. With no digits
    // the result is 0 and the position stays, so "[]" reads as "[0]".
    int64_t value = 0;
    while (position < length && text[position] >= '0' && text[position] <= '9') {
        value = value * 10 + (text[position] - '0');
        if (value > INT32_MAX) {
            value = INT32_MAX;
        }
        ++position;
    }
    return static_cast<int32_t>(value);
}

// Whether the member name stands at the position: the whole name, compared
// without case, followed by the end, ".", "[" or "{".
bool NameAt(const String& name, const char* text, int32_t length, int32_t position) {
    const int32_t n = name.Length();
    if (n == 0 || position + n > length) {
        return false;
    }
    const char* chars = name.Text();
    for (int32_t i = 0; i < n; ++i) {
        if (!String::SameNoCase(chars[i], text[position + i])) {
            return false;
        }
    }
    const int32_t end = position + n;
    // Without this test a member "Pos" would match the start of "Position"; it does match "Pos.x"
    // and "pos[1]".
    return end == length || text[end] == '.' || text[end] == '[' || text[end] == '{';
}

// The same member in the object's class word: the own copy once it has one.
PropertyInfo* CurrentOf(PropertyInfo* classWord, PropertyInfo* info) {
    // Climbs the owners to the class description, then comes back down from the class word by
    // child index. Where the child found there is not the same member, the description passed in
    // is kept.
    if (!info->owner) {
        return classWord;
    }
    PropertyInfo* owner = info->owner->owner ? CurrentOf(classWord, info->owner) : classWord;
    PropertyInfo* current = owner ? owner->GetChild(info->index) : nullptr;
    return current && current->SameAs(info) ? current : info;
}

Object* HeldObject(const void* address) {
    return address ? static_cast<const Ref<Object>*>(address)->Get() : nullptr;
}

// Searches an object once: a reference back to an object already searched
// (a cycle) finds nothing more.
Property SearchObject(Object* object, const String& name, Array<const Object*>& visited,
                      Property (*search)(const Property&, const String&, Array<const Object*>&)) {
    if (!object || visited.Find(object) >= 0) {
        return Property();
    }
    // Entries are never taken out again, so an object reachable along several references is
    // searched along the first one only.
    visited.Append(object);
    return search(Property::ForObject(object), name, visited);
}

}  // namespace

// Gives the bytes one array element takes. Types without a case count as 4 bytes, so a new type of
// another size needs one here: ElementAddress and Count both do their arithmetic with this result.
int32_t ElementSize(int32_t elementType) {
    switch (elementType) {
        case PropertyType::kMatrix:
            return 64;
        case PropertyType::kQuaternion:
        case PropertyType::kColour:
            return 16;
        case PropertyType::kIntTriple:
        case PropertyType::kVector:
            return 12;
        case PropertyType::kIntPair:
        case PropertyType::kVector2:
            return 8;
        case PropertyType::kString:
            return static_cast<int32_t>(sizeof(String));
        case PropertyType::kObject:
            return static_cast<int32_t>(sizeof(Ref<Object>));
        case PropertyType::kPropertyRef:
            return static_cast<int32_t>(sizeof(Property));
        default:
            return 4;
    }
}

// Gives -1 when the handle is the list itself and the element's index when it is one of its
// elements. When the result is false, index is left as it was.
bool Property::ListIndex(const PropertyInfo* list, int32_t& index) const {
    if (!info || !list) {
        return false;
    }
    if (info->SameAs(list)) {
        index = -1;
        return true;
    }
    if (info->owner && info->owner->SameAs(list) && IsElement()) {
        index = ElementIndex();
        return true;
    }
    return false;
}

// The location of an object's root handle is the object's own address, so adding member offsets in
// Child leads to the address of a field.
Property::Property(Object* object_, PropertyInfo* info_)
    : object(object_), info(info_), location(reinterpret_cast<intptr_t>(object_)) {}

const Property& Property::Empty() {
    return emptyHandle;
}

Property Property::ForObject(Object* object) {
    if (!object) {
        return Property();
    }
    return Property(object, object->ClassDescription());
}

// Recurses up to the class and then takes the same indexes down from the object's present class
// description, so the handle returned may carry a different description from the one passed in.
Property Property::ForInfo(Object* object, PropertyInfo* info) {
    if (!object || !info) {
        return Property();
    }
    if (!info->owner) {
        return ForObject(object);
    }
    const Property parent = info->owner->owner ? ForInfo(object, info->owner) : ForObject(object);
    return parent.Child(info->index);
}

Property Property::Corresponding(Object* object, const Property& key) {
    if (!key.info) {
        return Property();
    }
    // Find also looks inside referenced objects, so the result can belong to an object other than
    // the one given.
    const Property found = ForObject(object).Find(key.info->name);
    if (key.info->owner && key.info->owner->IsArray()) {
        return found.Child(key.ElementIndex());
    }
    return found;
}

Property Property::Child(int32_t index) const {
    if (!info) {
        return Property();
    }
    // Below an array the location is the bare index, not checked against the length here.
    // Elsewhere offsets add up: a member at 32 holding a child at 16 puts the child 48 bytes into
    // the object.
    if (info->IsArray()) {
        PropertyInfo* element = info->Element();
        return element ? Property(object, element, index) : Property();
    }
    PropertyInfo* child = info->GetChild(index);
    return child ? Property(object, child, location + child->offset) : Property();
}

void* Property::ElementAddress(bool grow) const {
    PropertyInfo* array = info ? info->owner : nullptr;
    // A negative location is the form Count uses to ask a getter for a length, and has no storage.
    if (!object || !array || location < 0) {
        return nullptr;
    }
    const int32_t elementType = info->type;
    const int64_t size = ElementSize(elementType);
    const int64_t offset = static_cast<int64_t>(location) * size;
    // Every array field holds one counted buffer handle, whatever its elements.
    auto* field = reinterpret_cast<Array<uint8_t>*>(reinterpret_cast<uint8_t*>(object) + array->offset);
    // Seen as an array of bytes, the field gives its length in bytes. Index 5 of an array of
    // vectors starts at 5 * 12 = 60 and needs a length of 72.
    const int32_t length = field->Length();
    if (offset >= length) {
        if (!grow) {
            return nullptr;
        }
        // Has to come before the narrowing below, since a saturated index times the element size
        // goes past 32 bits.
        if (offset + size >= ByteBuffer::kMaxSize) {
            Log() << "**ERR** " << "Property::ElementAddress index " << static_cast<int64_t>(location)
                  << " is past the largest array for " << info->name << EndLine;
            return nullptr;
        }
        const int32_t newLength = static_cast<int32_t>(offset + size);
        // Strings and references grow through their own array type, which counts entries, instead
        // of being made from zeroed bytes.
        if (elementType == PropertyType::kString) {
            reinterpret_cast<Array<String>*>(field)->SetCount(newLength / static_cast<int32_t>(size));
        } else if (elementType == PropertyType::kObject) {
            reinterpret_cast<Array<Ref<Object>>*>(field)->SetCount(newLength / static_cast<int32_t>(size));
        } else {
            field->Resize(newLength);
            // Within the old capacity the buffer may still hold stale bytes.
            std::memset(field->Data() + length, 0, static_cast<size_t>(newLength - length));
        }
    }
    // Data is asked for again because growing may have moved the buffer. A later growth can make
    // the returned address stale in the same way.
    return field->Data() + offset;
}

void* Property::ValueAddress(bool grow) const {
    // A class or an enumerator names no storage of its own.
    if (!info || !object || !info->owner) {
        return nullptr;
    }
    // A single bit has no address, so the caller gets that of the whole bit array.
    if (info->type == PropertyType::kBitArrayElement) {
        return reinterpret_cast<uint8_t*>(object) + info->owner->offset;
    }
    // Here the location is an element index; returning it as an address, as the last line does,
    // would give a wild pointer.
    if (info->flags & PropertyFlag::kIndirect) {
        return ElementAddress(grow);
    }
    return reinterpret_cast<void*>(location);
}

intptr_t Property::GetAccessorValue() const {
    intptr_t word = 0;
    return object ? object->GetProperty(*this, &word) : 0;
}

Object* Property::GetObject() const {
    if (!info || !PropertyType::IsSingleObject(info->type)) {
        return nullptr;
    }
    // The getter's word is itself the object pointer, while a stored reference is read through its
    // Ref without growing the array.
    if (info->flags & PropertyFlag::kGetter) {
        return reinterpret_cast<Object*>(GetAccessorValue());
    }
    return HeldObject(ValueAddress(false));
}

int32_t Property::Count() const {
    if (!info) {
        return 0;
    }
    if (!info->IsArray()) {
        return info->children.Count();
    }
    if (info->flags & PropertyFlag::kGetter) {
        // The index -1 asks the object's getter for the number of elements instead of one of them.
        const Property countHandle(object, info, -1);
        return static_cast<int32_t>(countHandle.GetAccessorValue());
    }
    // An element's location is an index, so it must not be read as the address of an array below.
    if (!object || !location || IsElement()) {
        return 0;
    }
    if (info->type == PropertyType::kBitArray) {
        return reinterpret_cast<const BitField*>(location)->Size();
    }
    const auto* field = reinterpret_cast<const Array<uint8_t>*>(location);
    // The mask clears bit 0x80 of the array's type to leave the type of its elements. A length of
    // 60 bytes of vectors gives 60 / 12 = 5.
    return field->Length() / ElementSize(info->type & 0xFF7F);
}

Property Property::Find(const String& name) const {
    Array<const Object*> visited;
    // A search that starts at the object itself marks it as visited, so a reference leading back
    // to it does not start the search over.
    if (object && info && !info->owner) {
        visited.Append(object);
    }
    return FindIn(name, visited);
}

Property Property::FindIn(const String& name, Array<const Object*>& visited) const {
    if (!info || name.IsEmpty()) {
        return Property();
    }
    // It captures nothing, so it converts to the plain function pointer SearchObject takes.
    auto search = [](const Property& handle, const String& text, Array<const Object*>& seen) {
        return handle.FindIn(text, seen);
    };
    const int32_t type = info->type;
    // A property holding one object passes the search on to that object and returns its answer,
    // found or not. Only when it holds none do the steps below look at the property's own members.
    if (info->owner && PropertyType::IsSingleObject(type)) {
        Object* held = (info->flags & PropertyFlag::kElementwise) ? reinterpret_cast<Object*>(GetAccessorValue())
                                                                  : HeldObject(ValueAddress(false));
        if (held) {
            return SearchObject(held, name, visited, search);
        }
    }
    const char* text = name.Text();
    if (text[0] >= '0' && text[0] <= '9') {
        // Every character counts as a digit, as names of this form always
        // did; a number out of range indexes nothing.
        int64_t number = 0;
        // "12" gives 12, and "1a" gives 1 * 10 + 49 = 59. Stopping once the number leaves the
        // range keeps it from overflowing 64 bits.
        for (int32_t i = 0; i < name.Length() && number >= 0 && number <= INT32_MAX; ++i) {
            number = number * 10 + (text[i] - '0');
        }
        const int32_t n = number < 0 || number > INT32_MAX ? INT32_MAX : static_cast<int32_t>(number);
        // An array takes the index unchecked; anything else needs a member at that index, or the
        // text is tried as a name.
        if (info->IsArray()) {
            return Child(n);
        }
        if (n < Count()) {
            return Child(n);
        }
    }
    const int32_t n = info->children.Count();
    // Runs from the last member to the first, so of two members with the same name the later one
    // wins.
    for (int32_t i = n - 1; i >= 0; --i) {
        if (info->children[i]->name.EqualsNoCase(name)) {
            return Child(i);
        }
    }
    // Nested members come after the direct ones, so a name at this level hides the same name
    // further down.
    for (int32_t i = n - 1; i >= 0; --i) {
        const PropertyInfo* child = info->children[i];
        if (child->children.Count() > 0 && !child->IsArray()) {
            const Property found = Child(i).FindIn(name, visited);
            if (!found.IsEmpty()) {
                return found;
            }
        }
    }
    // Other objects are searched last. Back references are left out, which keeps the search from
    // climbing to whatever refers to this object.
    for (int32_t i = n - 1; i >= 0; --i) {
        const PropertyInfo* child = info->children[i];
        if (!PropertyType::IsObjectRef(child->type) || (child->flags & PropertyFlag::kBackReference)) {
            continue;
        }
        const Property member = Child(i);
        if (child->IsArray()) {
            const int32_t count = member.Count();
            for (int32_t j = 0; j < count; ++j) {
                const Property found = SearchObject(member.Child(j).GetObject(), name, visited, search);
                if (!found.IsEmpty()) {
                    return found;
                }
            }
        } else {
            const Property found = SearchObject(member.GetObject(), name, visited, search);
            if (!found.IsEmpty()) {
                return found;
            }
        }
    }
    return Property();
}

Property Property::Resolve(const String& path) const {
    Property current = *this;
    int32_t position = 0;
    const int32_t length = path.Length();
    while (!current.IsEmpty()) {
        // A trailing dot is ignored, so "Pos." ends where "Pos" does, and an empty path gives the
        // handle itself. For "Pos.x" the position goes from 0 to 3 and then to 5, the end.
        const int32_t next = position < length && path.Text()[position] == '.' ? position + 1 : position;
        if (next >= length) {
            return current;
        }
        current = current.ResolveStep(path, position);
    }
    return Property();
}

Property Property::ResolveStep(const String& path, int32_t& position) const {
    if (!info) {
        return Property();
    }
    const char* text = path.Text();
    const int32_t length = path.Length();
    // Works on a copy, so the caller's position moves only when a step has used up some text.
    int32_t p = position;
    if (p < length && text[p] == '.') {
        ++p;
    }
    if (p >= length) {
        position = p;
        return *this;
    }
    if (text[p] == '[') {
        ++p;
        // Stops at the first character that is no digit; anything but "]" there, a minus sign
        // included, fails the path.
        const int32_t index = ReadNumber(text, length, p);
        if (p >= length || text[p] != ']') {
            return Property();
        }
        position = p + 1;
        return Child(index);
    }
    if (text[p] == '{') {
        ++p;
        // "{0}" means the connection made last, "{1}" the one before it.
        int32_t n = ReadNumber(text, length, p);
        if (p >= length || text[p] != '}') {
            return Property();
        }
        // Only the connections that go out of this property count; the
        // list runs from the most recently made one.
        const PropertyInfo* list = CurrentInfo();
        for (const Connection* c = list ? list->connections : nullptr; c; c = c->NextOn(list)) {
            if (c->targetInfo == list) {
                continue;
            }
            if (n-- == 0) {
                // The path goes on from the object at the other end, not from the connected
                // property there.
                const Property target = ForObject(c->targetObject);
                if (!target.IsEmpty()) {
                    position = p + 1;
                }
                return target;
            }
        }
        return Property();
    }
    // Unlike Find, this looks at direct members only, so a path has to name each level it passes
    // through.
    for (int32_t i = info->children.Count() - 1; i >= 0; --i) {
        const PropertyInfo* child = info->children[i];
        if (NameAt(child->name, text, length, p)) {
            position = p + child->name.Length();
            return Child(i);
        }
    }
    // A member of the object a reference holds, named right after the
    // reference: the same text is looked up on that object next.
    if (info->owner && PropertyType::IsSingleObject(info->type)) {
        // The position is left alone. The loop in Resolve still ends, because the new handle is a
        // root without an owner and cannot take this branch again: the next step uses up text or
        // fails.
        return ForObject(GetObject());
    }
    return Property();
}

String Property::Path(bool byAddress) const {
    if (!info) {
        return String();
    }
    String path;
    if (object) {
        path = byAddress ? String::FromAddress(object) : object->GetName();
        path.AppendChar('.');
        path.Append(info->name);
    }
    // An element is recognised by sharing its array's name, and its location is then the index, as
    // in "Door.Points[3]".
    if (info->owner && info->owner->name.Equals(info->name)) {
        path.AppendChar('[');
        path.Append(String::FromDecimal(static_cast<int32_t>(location)));
        path.AppendChar(']');
    }
    return path;
}

// Looks the member's index up directly under the object's present class description, which renews
// both the description and the address. It therefore suits direct members of the class, not nested
// ones or elements.
void Property::Rebind() {
    if (!object || !info) {
        return;
    }
    *this = ForObject(object).Child(info->index);
}

// ResolveStep reads connections through this, since they hang on the description the object's
// class word leads to, which may not be the one in the handle.
PropertyInfo* Property::CurrentInfo() const {
    if (!info || !object) {
        return info;
    }
    PropertyInfo* classWord = object->GetClassWord();
    return classWord ? CurrentOf(classWord, info) : info;
}
