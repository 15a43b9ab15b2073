#include "persist/Library.h"

#include <cstring>

#include "object/ClassOrder.h"
#include "object/Property.h"

namespace {

PropertyInfo* contentsInfo = nullptr;

// The list index a handle of "Contents" names: -1 for the list itself (its
// count), the element index for an element; false for other handles.
bool ContentsIndex(const Property& handle, int32_t& index) {
    if (!handle.info || !contentsInfo) {
        return false;
    }
    if (handle.info->SameAs(contentsInfo)) {
        index = -1;
        return true;
    }
    if (handle.info->owner && handle.info->owner->SameAs(contentsInfo) && handle.IsElement()) {
        index = handle.ElementIndex();
        return index >= 0;
    }
    return false;
}

}  // namespace

Library::~Library() = default;

Class* Library::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Library", sizeof(Library), Object::StaticClass(), &CreateInstanceOf<Library>,
                        &CopyInstanceOf<Library>);
    if (record.BeginRegistration()) {
        contentsInfo = new PropertyInfo("Contents", PropertyType::kObjectList,
                                        PropertyFlag::kGetter | PropertyFlag::kSetter | PropertyFlag::kElementwise, 0,
                                        &record, Object::StaticClass());
    }
    return &record;
}

void Library::SetProperty(const Property& handle, const void* value) {
    int32_t index = 0;
    if (!ContentsIndex(handle, index)) {
        Object::SetProperty(handle, value);
        return;
    }
    if (index < 0) {
        int32_t count = 0;
        std::memcpy(&count, value, sizeof(count));
        if (count == 0) {
            contents.Clear();
        }
        return;
    }
    Object* given = *static_cast<Object* const*>(value);
    if (index >= contents.Count()) {
        contents.Append(Ref<Object>(given));
        return;
    }
    if (given) {
        contents[index] = given;
        return;
    }
    // The item stays alive until the list no longer refers to it.
    const Ref<Object> removed = contents[index];
    const int32_t last = contents.Count() - 1;
    if (index != last) {
        contents[index] = contents[last];
    }
    contents.SetCount(last);
}

intptr_t Library::GetProperty(const Property& handle, intptr_t* word) {
    int32_t index = 0;
    if (!ContentsIndex(handle, index)) {
        return Object::GetProperty(handle, word);
    }
    if (index < 0) {
        return contents.Count();
    }
    return reinterpret_cast<intptr_t>(GetItem(index));
}

void Library::Add(Object* object) {
    Array<const Object*> opened;
    AddFlattened(object, opened);
}

void Library::AddFlattened(Object* object, Array<const Object*>& opened) {
    if (!object) {
        return;
    }
    if (object->IsA(StaticClass())) {
        // A library that holds itself, directly or further down, is opened
        // once.
        if (object == this || opened.Find(object) >= 0) {
            return;
        }
        opened.Append(object);
        // Held for the walk: adding may drop the last other holder.
        const KeepAlive hold(object);
        const Library* inner = static_cast<const Library*>(object);
        for (int32_t i = 0; i < inner->Count(); ++i) {
            AddFlattened(inner->GetItem(i), opened);
        }
        return;
    }
    for (const Ref<Object>& item : contents) {
        if (item.Get() == object) {
            return;
        }
    }
    contents.Append(Ref<Object>(object));
}

void Library::Append(Object* object) {
    contents.Append(Ref<Object>(object));
}

Object* Library::Find(const String& itemName) const {
    for (const Ref<Object>& item : contents) {
        if (item && item->GetName().Equals(itemName)) {
            return item;
        }
    }
    return nullptr;
}
