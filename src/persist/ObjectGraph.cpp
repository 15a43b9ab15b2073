#include "persist/ObjectGraph.h"

#include "core/PointerIndex.h"
#include "object/Connection.h"
#include "object/Property.h"

namespace {

// The objects reached so far, in the order reached, and a hashed set of them:
// a graph of many objects is walked in time linear in its size.
struct Reached {
    Array<Ref<Object>>& objects;
    PointerIndex seen;
};

void Reach(Reached& reached, Object* object) {
    // An object nobody holds (a skeleton waiting for its held bones, say,
    // named by a bone's parent) is in no cycle; holding it here would bring
    // it back, and letting it go would destroy it a second time.
    if (object && object->GetRefCount() == 0) {
        return;
    }
    if (reached.seen.Add(object, 0)) {
        reached.objects.Append(object);
    }
}

// The objects the members of the description refer to, and the targets of
// the connections on it and on its own member copies.
void ReachFrom(Reached& reached, const Property& whole) {
    const int32_t n = whole.info->ChildCount();
    for (int32_t i = 0; i < n; ++i) {
        const Property member = whole.Child(i);
        const int32_t type = member.Type();
        if (PropertyType::IsSingleObject(type)) {
            Reach(reached, member.GetObject());
        } else if (type == PropertyType::kObjectList) {
            const int32_t count = member.Count();
            for (int32_t j = 0; j < count; ++j) {
                Reach(reached, member.Child(j).GetObject());
            }
        }
    }
}

void ReachTargets(Reached& reached, const PropertyInfo* info) {
    for (const Connection* c = info->connections; c; c = c->NextOn(info)) {
        Reach(reached, c->targetObject);
    }
    for (const PropertyInfo* child : info->children) {
        if (child->owner == info && (child->flags & PropertyFlag::kOwnCopy)) {
            ReachTargets(reached, child);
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
    Reached reached{objects, {}};
    for (int32_t i = 0; i < objects.Count(); ++i) {
        reached.seen.Add(objects[i], 0);
    }
    for (int32_t i = 0; i < objects.Count(); ++i) {
        Object* object = objects[i];
        if (!object) {
            continue;
        }
        ReachFrom(reached, Property::ForObject(object));
        if (PropertyInfo* own = object->GetClassWord()) {
            if (own->flags & PropertyFlag::kOwnCopy) {
                ReachTargets(reached, own);
            }
        }
    }
    for (int32_t i = 0; i < objects.Count(); ++i) {
        if (objects[i]) {
            Unlink(objects[i]);
        }
    }
}

void DropObjects(Array<Ref<Object>>& objects) {
    UnlinkObjects(objects);
    for (int32_t i = objects.Count() - 1; i >= 0; --i) {
        objects[i] = nullptr;
    }
    objects.Clear();
}
