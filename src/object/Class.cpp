#include "object/Class.h"

#include "core/Console.h"
#include "object/ClassOrder.h"
#include "object/Object.h"

namespace {

// The registry: the newest record first.
Class* registryHead = nullptr;
IconLoader iconLoader = nullptr;

// Look-up by name: records chained per bucket of their name's case-blind
// hash, newest first like the registry, so a walk of one chain finds the
// record a walk of the whole registry would. Plain pointers: records are
// registered while statics are still being made.
Class** buckets = nullptr;
uint32_t bucketCount = 0;
uint32_t recordCount = 0;

// Case-blind as the String comparison is: two characters match when their
// codes differ by 0 or 32, so only the low five bits of each may count.
uint32_t NameHash(const String& name) {
    const char* text = name.Text();
    const int32_t n = name.Length();
    uint32_t hash = 2166136261u ^ static_cast<uint32_t>(n);
    for (int32_t i = 0; i < n; ++i) {
        hash = (hash ^ (static_cast<uint8_t>(text[i]) & 31u)) * 16777619u;
    }
    return hash;
}

}  // namespace

Class::Class(const char* name_, intptr_t size, Class* parent_, CreateFunction create_, CopyFunction copy_)
    : Class(String::Wrap(name_), size, parent_, create_, copy_) {}

Class::Class(const String& name_, intptr_t size, Class* parent_, CreateFunction create_, CopyFunction copy_)
    : PropertyInfo(name_, PropertyType::kObject, PropertyFlag::kIsClass, size, nullptr),
      parent(parent_),
      create(create_),
      copy(copy_) {
    if (ClassOrder::IsIdle()) {
        Log() << "**ERR** " << "Class::Class " << name
              << " registered before the class order ran: its getter must call ClassOrder::Ensure first" << EndLine;
    }
    if (parent) {
        pluralName = parent->pluralName;
        for (PropertyInfo* inherited : parent->children) {
            children.Append(inherited);
        }
        flags = parent->flags;
        if (create) {
            for (Class* ancestor = parent; ancestor; ancestor = ancestor->parent) {
                if (ancestor->name.Equals(name)) {
                    ancestor->create = nullptr;
                    break;
                }
            }
        }
    }
    Link();
}

Class::Class(const String& name_, const Class* existing)
    : PropertyInfo(*existing),
      parent(existing->parent),
      create(existing->create),
      copy(existing->copy),
      registered(true),
      pluralName(existing->pluralName),
      category(existing->category) {
    name = name_;
    Link();
}

Class::~Class() {
    Unlink();
    icon = nullptr;
    prototype = nullptr;
}

void Class::Link() {
    next = registryHead;
    registryHead = this;
    ++recordCount;
    if (recordCount > bucketCount) {
        Rehash();
    } else {
        Class*& head = buckets[NameHash(name) & (bucketCount - 1)];
        nextOfName = head;
        head = this;
    }
}

// Rebuilds every chain from the registry at twice the records' count, the
// registry's order kept within each chain.
void Class::Rehash() {
    delete[] buckets;
    bucketCount = bucketCount ? bucketCount : 256;
    while (bucketCount < 2 * recordCount) {
        bucketCount *= 2;
    }
    buckets = new Class*[bucketCount]();
    for (Class* record = registryHead; record; record = record->next) {
        Class** tail = &buckets[NameHash(record->name) & (bucketCount - 1)];
        while (*tail) {
            tail = &(*tail)->nextOfName;
        }
        record->nextOfName = nullptr;
        *tail = record;
    }
}

// Records stay registered for the whole run; at exit the statics that hold
// them are destroyed, and a destroyed record must not be found any more.
void Class::Unlink() {
    for (Class** link = &registryHead; *link; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            --recordCount;
            break;
        }
    }
    if (!buckets) {
        return;
    }
    for (Class** link = &buckets[NameHash(name) & (bucketCount - 1)]; *link; link = &(*link)->nextOfName) {
        if (*link == this) {
            *link = nextOfName;
            return;
        }
    }
}

Class* Class::Newest() {
    ClassOrder::Ensure();
    return registryHead;
}

Class* Class::Find(const String& className, bool includeAbstract) {
    ClassOrder::Ensure();
    if (!buckets) {
        return nullptr;
    }
    for (Class* record = buckets[NameHash(className) & (bucketCount - 1)]; record; record = record->nextOfName) {
        if ((includeAbstract || record->CanCreate()) && record->name.EqualsNoCase(className)) {
            return record;
        }
    }
    return nullptr;
}

void Class::FindAll(Array<Class*>& out, const Class* base, bool includeAbstract, const char* pattern) {
    for (Class* record = Newest(); record; record = record->next) {
        if (!includeAbstract && !record->CanCreate()) {
            continue;
        }
        if (!record->name.MatchWildcard(pattern)) {
            continue;
        }
        if (base && !record->IsA(base)) {
            continue;
        }
        out.Append(record);
    }
}

Object* Class::CreateByName(const String& className) {
    Class* found = Find(className, false);
    if (!found) {
        return nullptr;
    }
    if (found->create) {
        return found->create();
    }
    return found->copy ? found->copy(found->prototype) : nullptr;
}

Object* Class::CreateInstance() const {
    if (create) {
        return create();
    }
    if (prototype) {
        return copy ? copy(prototype) : nullptr;
    }
    // Abstract, or taken over: whichever class now creates by this name.
    Class* found = Find(name, false);
    return found ? found->CreateInstance() : nullptr;
}

void Class::Supersede(const String& otherName) {
    for (Class* record = Newest(); record; record = record->next) {
        if (record != this && record->name.EqualsNoCase(otherName)) {
            record->create = create;
        }
    }
}

void Class::SetPrototype(Object* object) {
    prototype = object;
}

void Class::SetIconLoader(IconLoader loader) {
    iconLoader = loader;
}

IconLoader Class::GetIconLoader() {
    return iconLoader;
}

void Class::LoadIcon() {
    if (iconLoader) {
        iconLoader(this, icon);
    }
    iconLoaded = true;
}

bool Class::IsA(const Class* base) const {
    if (!base) {
        return false;
    }
    for (const Class* c = this; c; c = c->parent) {
        if (c == base) {
            return true;
        }
    }
    return false;
}

void Class::SetPropertyOrder(Array<PropertyInfo*>& ordered) {
    for (int32_t i = 0; i < ordered.Count(); ++i) {
        PropertyInfo* info = ordered[i];
        if (info->owner == this) {
            info->index = i;
        } else if (info->index != i) {
            PropertyInfo* own = new PropertyInfo(*info);
            own->owner = this;
            own->index = i;
            ordered[i] = own;
        }
    }
    children = ordered;
}
