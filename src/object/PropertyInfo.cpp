#include "object/PropertyInfo.h"

#include "object/Connection.h"

namespace {

// Counts every description made by the registering constructor; copies keep
// the serial number of their source.
int32_t serialCounter = 0;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int32_t PropertyInfo::NextSerial() {
    return serialCounter;
}

PropertyInfo::PropertyInfo(const String& name_, int32_t type_, uint32_t flags_, intptr_t offset_,
                           PropertyInfo* owner_, Class* referenced_, const String& hint_)
    : name(name_),
      type(static_cast<int16_t>(type_)),
      referenced(referenced_),
      flags(flags_),
      hint(hint_),
      serial(serialCounter++),
      offset(offset_),
      original(true) {
    AttachTo(owner_);
    if (IsArray()) {
        // The element: the same name, the type without the array bit, and
        // indirect storage (its handles hold element indices).
        new PropertyInfo(name, type & 0xFF7F, flags | PropertyFlag::kIndirect, 0, this, referenced, hint);
    }
}

PropertyInfo::PropertyInfo(const char* name_, int32_t type_, uint32_t flags_, intptr_t offset_,
                           PropertyInfo* owner_, Class* referenced_, const char* hint_)
    : PropertyInfo(String::Wrap(name_), type_, flags_, offset_, owner_, referenced_, String::Wrap(hint_)) {}

PropertyInfo::PropertyInfo(const PropertyInfo& other)
    : name(other.name),
      type(other.type),
      referenced(other.referenced),
      flags(other.flags),
      hint(other.hint),
      owner(other.owner),
      index(other.index),
      serial(other.serial),
      offset(other.offset),
      method(other.method) {
    // A list of its own: an object's copy replaces entries of it.
    for (PropertyInfo* child : other.children) {
        children.Append(child);
    }
}

PropertyInfo::~PropertyInfo() {
    for (int32_t i = children.Count() - 1; i >= 0; --i) {
        PropertyInfo* child = children[i];
        if (child->owner == this || (original && !child->owner)) {
            delete child;
        }
    }
    DestroyConnections();
}

void PropertyInfo::AttachTo(PropertyInfo* newOwner) {
    owner = newOwner;
    if (owner) {
        index = owner->children.Count();
        owner->children.Append(this);
    }
}

void PropertyInfo::DestroyConnections() {
    // Oldest first. Each deletion is looked up afresh: destroying one
    // connection releases its target, which may take others off this list.
    while (connections) {
        Connection* last = connections;
        for (Connection* c = last->NextOn(this); c; c = c->NextOn(this)) {
            last = c;
        }
        Connection::Destroy(last);
    }
}

PropertyInfo* PropertyInfo::DeclareMethod(const char* name, uint32_t flags, MethodFunction function,
                                          PropertyInfo* owner, const char* hint) {
    PropertyInfo* info = new PropertyInfo(name, PropertyType::kMethod, flags, 0, owner, nullptr, hint);
    info->method = function;
    return info;
}

PropertyInfo* PropertyInfo::DeclareSignal(const char* name, PropertyInfo* owner, uint32_t flags) {
    return new PropertyInfo(name, PropertyType::kMethod, flags | PropertyFlag::kSignal, 0, owner);
}

PropertyInfo* PropertyInfo::AddEnumerator(const char* enumeratorName, int32_t value) {
    PropertyInfo* enumerator = new PropertyInfo(enumeratorName, PropertyType::kString, 0, value, nullptr);
    children.Append(enumerator);
    return enumerator;
}

PropertyInfo* PropertyInfo::AddChild(const String& childName, intptr_t value) {
    PropertyInfo* child = new PropertyInfo(childName, type, flags, value, nullptr);
    children.Append(child);
    return child;
}

void PropertyInfo::NameFromText(String& text) {
    const char* chars = text.Text();
    const int32_t length = text.Length();
    String result;
    bool startWord = true;
    for (int32_t i = 0; i < length; ++i) {
        const char c = chars[i];
        // A digit is dropped while it would stand first.
        if (!IsLetter(c) && !(IsDigit(c) && !result.IsEmpty())) {
            startWord = true;
            continue;
        }
        result.AppendChar(startWord && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
        startWord = false;
    }
    text = result;
}
