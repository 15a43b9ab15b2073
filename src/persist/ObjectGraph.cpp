#include "persist/ObjectGraph.h"

#include "object/Connection.h"
#include "object/Property.h"

namespace {

void Reach(Array<Ref<Object>>& objects, Object* object) {
    if (object && objects.Find(object) < 0) {
        objects.Append(object);
    }
}

// The objects the members of the description refer to, and the targets of
// the connections on it and on its own member copies.
void ReachFrom(Array<Ref<Object>>& objects, const Property& whole) {
    const int32_t n = whole.info->ChildCount();
    for (int32_t i = 0; i < n; ++i) {
        const Property member = whole.Child(i);
        const int32_t type = member.Type();
        if (PropertyType::IsSingleObject(type)) {
            Reach(objects, member.GetObject());
        } else if (type == PropertyType::kObjectList) {
            const int32_t count = member.Count();
            for (int32_t j = 0; j < count; ++j) {
                Reach(objects, member.Child(j).GetObject());
            }
        }
    }
}

void ReachTargets(Array<Ref<Object>>& objects, const PropertyInfo* info) {
    for (const Connection* c = info->connections; c; c = c->NextOn(info)) {
        Reach(objects, c->targetObject);
    }
    for (const PropertyInfo* child : info->children) {
        if (child->owner == info && (child->flags & PropertyFlag::kOwnCopy)) {
            ReachTargets(objects, child);
        }
    }
}

void DestroyConnections(PropertyInfo* info) {
    info->DestroyConnections();
    for (PropertyInfo* child : info->children) {
        if (child->owner == info && (child->flags & PropertyFlag::kOwnCopy)) {
            DestroyConnections(child);
        }
    }
}

void Unlink(Object* object) {
    PropertyInfo* own = object->GetClassWord();
    if (own && (own->flags & PropertyFlag::kOwnCopy)) {
        DestroyConnections(own);
    }
    const Property whole = Property::ForObject(object);
    const int32_t n = whole.info->ChildCount();
    for (int32_t i = 0; i < n; ++i) {
        const Property member = whole.Child(i);
        const int32_t type = member.Type();
        if (PropertyType::IsSingleObject(type) && member.GetObject()) {
            member.SetObject(nullptr);
        } else if (type == PropertyType::kObjectList) {
            if (member.HasFlag(PropertyFlag::kSetter) || member.HasFlag(PropertyFlag::kResizable)) {
                member.Resize(0);
            } else if (void* list = member.ValueAddress(false)) {
                static_cast<Array<Ref<Object>>*>(list)->Clear();
            }
        }
    }
}

}  // namespace

void UnlinkObjects(Array<Ref<Object>>& objects) {
    for (int32_t i = 0; i < objects.Count(); ++i) {
        Object* object = objects[i];
        if (!object) {
            continue;
        }
        ReachFrom(objects, Property::ForObject(object));
        if (PropertyInfo* own = object->GetClassWord()) {
            if (own->flags & PropertyFlag::kOwnCopy) {
                ReachTargets(objects, own);
            }
        }
    }
    for (int32_t i = 0; i < objects.Count(); ++i) {
        if (objects[i]) {
            Unlink(objects[i]);
        }
    }
}
