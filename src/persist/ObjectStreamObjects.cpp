// What every translator does alike with objects once it has taken their ids,
// classes and texts from its own syntax: binding ids, forward references and
// connections resolved at the end, copies of library items and of held
// objects, snapshots of live objects, and the choice of the form in which an
// object is written.
#include "core/Console.h"
#include "object/Connection.h"
#include "object/History.h"
#include "persist/StreamTranslator.h"
#include "persist/ResourceManager.h"
#include "scene/Node.h"

// Reading.

void StreamTranslator::GetObjects(Array<Ref<Object>>& out) const {
    for (int32_t id = 0; id < TableSize(); ++id) {
        if (Object* object = objects->GetObject(id)) {
            out.Append(object);
        }
    }
    for (const Ref<Object>& object : connectionObjects) {
        if (object) {
            out.Append(object);
        }
    }
}

bool StreamTranslator::BindId(int32_t id, Object* object, const char* operation) {
    if (!objects) {
        objects = new ObjectTable;
    }
    const int64_t limit = static_cast<int64_t>(objects->Count()) + (buffer ? buffer->Length() : 0);
    if (id < 0 || id > limit || !objects->Bind(id, object)) {
        Log() << "**ERR** " << operation << " Refusing object id " << id << EndLine;
        return false;
    }
    return true;
}

Object* StreamTranslator::LookupOrDefer(int32_t id, const Property& handle) {
    Object* object = TableObject(id);
    if (object) {
        if (!handle.IsEmpty()) {
            handle.SetObject(object);
        }
        return object;
    }
    if (!handle.IsEmpty()) {
        ForwardReference reference;
        reference.handle = handle;
        reference.holder = handle.object;
        reference.id = id;
        forwardReferences.Append(reference);
    }
    return nullptr;
}

Ref<Object> StreamTranslator::CopyOfLibraryItem(const String& name) {
    return ResourceManager::CreateNode(name, 2, false, false);
}

Ref<Object> StreamTranslator::CopyOfHeldObject(const Property& handle) {
    Ref<Object> prototype =
        handle.info && PropertyType::IsSingleObject(handle.info->type) ? handle.GetObject() : nullptr;
    if (!prototype) {
        return nullptr;
    }
    const uint32_t flags = handle.info->flags;
    // This reader holds one reference, the property the other.
    if ((flags & PropertyFlag::kOwnsObjects) && prototype->GetRefCount() <= 2) {
        return prototype;
    }
    if (!(flags & (PropertyFlag::kIsClass | PropertyFlag::kReadInto))) {
        return prototype->Clone(0);
    }
    return prototype;
}

namespace {

bool HasConnections(const Property& handle) {
    const PropertyInfo* list = handle.CurrentInfo();
    return list && list->connections;
}

}  // namespace

Ref<Object> StreamTranslator::BeginSnapshot(int32_t id, int32_t sourceId, const Property& handle,
                                        const char* translator) {
    // A snapshot goes back into the place it was taken from: a handle that
    // holds the object already, and tells no one of its writes, is left as
    // it is.
    Object* known = id >= 0 ? TableObject(id) : nullptr;
    // Restored inside its own read (a hand edit's snapshot of the saved
    // game among its records), the object changed under that read: its
    // lists were set anew and what the read held of them freed.
    if (known && known->IsBeingRead()) {
        Log() << "**ERR** " << translator << "::ReadObject Snapshot of an object whose read is underway" << EndLine;
        return nullptr;
    }
    const bool placed = known && !handle.IsEmpty() && !handle.HasFlag(PropertyFlag::kNotify) &&
                        handle.GetObject() == known && !HasConnections(handle);
    Ref<Object> result = placed ? known : (id >= 0 ? LookupOrDefer(id, handle) : nullptr);
    Object* source = sourceId >= 0 ? LookupOrDefer(sourceId, Property::Empty()) : nullptr;
    // A snapshot restores an object the reader knows already.
    if (!result) {
        Log() << "**ERR** " << translator << "::ReadObject Snapshot of an unknown object" << EndLine;
        return nullptr;
    }
    MemberSet recorded;
    AddRecordedMembers(result, recorded);
    result->CopyProperties(source, recorded);
    return result;
}

void StreamTranslator::AddRecordedMembers(Object*, MemberSet&) {}

Property StreamTranslator::ResolvePropertyPath(const char* text) {
    if (!text) {
        return Property();
    }
    int64_t id = 0;
    const char* c = text;
    for (; *c && *c != ':'; ++c) {
        // Digits are taken unchecked; a number past any id stays past them.
        id = id * 10 + (*c - '0');
        if (id > INT32_MAX || id < 0) {
            id = INT32_MAX;
        }
    }
    const char* path = *c == ':' ? c + 1 : c;
    return ResolveObjectPath(static_cast<int32_t>(id), path, text);
}

Property StreamTranslator::ResolveObjectPath(int32_t id, const char* path, const char* text) {
    Object* object = TableObject(id);
    if (!object) {
        Log() << "**ERR** " << "Unable to resolve (forward?) reference to object " << id << " in Property "
              << text << EndLine;
        return Property();
    }
    return Property::ForObject(object).Resolve(String::Wrap(path));
}

void StreamTranslator::ResolveDeferred() {
    for (int32_t i = forwardReferences.Count() - 1; i >= 0; --i) {
        const ForwardReference& reference = forwardReferences[i];
        if (Object* object = TableObject(reference.id)) {
            reference.handle.SetObject(object);
        }
    }
    for (int32_t i = pendingConnections.Count() - 1; i >= 0; --i) {
        const PendingConnection& pending = pendingConnections[i];
        // A connection without both ends names nothing to connect.
        if (!pending.source || !pending.target) {
            continue;
        }
        const Property source = ResolvePropertyPath(pending.source);
        const Property target = ResolvePropertyPath(pending.target);
        Connect(source, target);
    }
}

// Writing.

int32_t StreamTranslator::FindOrAddObject(Object* object) {
    if (!objects) {
        objects = new ObjectTable;
    }
    return objects->FindOrAdd(object);
}

void StreamTranslator::SetWritten(int32_t id) {
    // A failed output answers -1: the object still counts as written.
    const int64_t position = Tell();
    objects->SetOffset(id, position < 0 ? 0 : position + heldBase);
}

bool StreamTranslator::IsWritten(int32_t id) const {
    return objects->GetOffset(id) != -1;
}

StreamTranslator::ObjectForm StreamTranslator::FormOf(const Object* object) const {
    if (IsSnapshot()) {
        return (object->GetClass()->flags & PropertyFlag::kNoSnapshot) ? ObjectForm::kReference
                                                                        : ObjectForm::kSnapshot;
    }
    if ((mode & kLibraryCopies) && object->GetHistory()->object) {
        return ObjectForm::kLibraryCopy;
    }
    return ObjectForm::kNew;
}

Object* StreamTranslator::SnapshotSource(const Object* object, Object* prototype) {
    return prototype ? prototype : object->GetHistory()->object;
}

String StreamTranslator::LibraryItemText(const History* history) {
    const String itemName = history->object ? history->object->GetName() : String();
    if (!history->document.IsEmpty() && !history->document.EqualsNoCase(itemName)) {
        return history->document + "#" + itemName;
    }
    return itemName;
}

StreamTranslator::PropertyForm StreamTranslator::FormOfProperty(Object* object, uint32_t flags, const Object* prototype,
                                                        int32_t& id) {
    if (!object) {
        return PropertyForm::kNothing;
    }
    if (IsSnapshot() && (flags & PropertyFlag::kReadInto)) {
        return PropertyForm::kInlineMembers;
    }
    id = FindOrAddObject(object);
    if (IsWritten(id) || (flags & PropertyFlag::kByReference)) {
        return PropertyForm::kReference;
    }
    if (prototype && prototype->GetClass() == object->GetClass() && !IsSnapshot()) {
        return (flags & (PropertyFlag::kReadInto | PropertyFlag::kOwnsObjects)) ? PropertyForm::kBoundMembers
                                                                               : PropertyForm::kPrototypeCopy;
    }
    return PropertyForm::kNested;
}

int32_t StreamTranslator::CountTransient(const Array<Ref<Object>>& list) {
    int32_t transient = 0;
    for (const Ref<Object>& object : list) {
        if (object && object->IsTransient()) {
            ++transient;
        }
    }
    return transient;
}

bool StreamTranslator::CarriesTarget(const Object* target, int32_t id) const {
    return target && !IsWritten(id) && !target->IsA(Node::StaticClass());
}
