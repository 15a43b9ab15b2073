#include "object/Class.h"

#include "core/Console.h"
#include "object/ClassOrder.h"
#include "object/Object.h"

namespace {

// The registry: the newest record first.
Class* registryHead = nullptr;
IconLoader iconLoader = nullptr;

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
}

// Records stay registered for the whole run; at exit the statics that hold
// them are destroyed, and a destroyed record must not be found any more.
void Class::Unlink() {
    for (Class** link = &registryHead; *link; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            return;
        }
    }
}

bool Class::BeginRegistration() {
    if (registered) {
        return false;
    }
    registered = true;
    return true;
}

Class* Class::Newest() {
    ClassOrder::Ensure();
    return registryHead;
}

Class* Class::Find(const String& className, bool includeAbstract) {
    for (Class* record = Newest(); record; record = record->next) {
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
