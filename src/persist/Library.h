#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "object/Object.h"

// One object file's many named objects: the items of its "Contents" list, in
// order. Any object may be an item (nodes, event handlers, materials ...);
// the resource manager knows each by the file's name, '#' and the item's
// name.
class Library : public Object {
public:
    Library() = default;
    // Shares the source's contents list.
    Library(const Library& other) = default;
    ~Library() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // "Contents": an element past the end is appended; a null element
    // removes that item (the last item moves into its place); a count of 0
    // empties the list.
    void SetProperty(const Property& handle, const void* value) override;
    // "Contents": the item at the index (null past the end), or the count.
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;

    // Adds an object as an item: a library's items one by one (nested
    // libraries are flattened, the library itself is not added); an object
    // that is an item already is not added again.
    void Add(Object* object);
    // Appends the object, unchecked.
    void Append(Object* object);

    // Combines two object trees by class and name: a library's items and a
    // container's kids are merged into the target one by one; into a library
    // the source replaces the item of its class and name merged with it (or
    // is added); into a container a node merges with the kid of its class
    // and name (or is put under it); two nodes keep the target. Anything
    // else is held together: nested, in a new library (target, then source);
    // at the top, under a new container named "Library".
    static Ref<Object> Merge(Object* source, Object* target, bool nested);

    int32_t Count() const { return contents.Count(); }
    Object* GetItem(int32_t index) const { return index >= 0 && index < contents.Count() ? contents[index].Get() : nullptr; }
    // The first item whose name is the name given (exact), or null.
    Object* Find(const String& itemName) const;

private:
    void AddFlattened(Object* object, Array<const Object*>& opened);
    bool Contains(const Object* object) const;

    Array<Ref<Object>> contents;
};
