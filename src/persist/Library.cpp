/*
 * Keeps an ordered list of counted objects, serves it through the "Contents" property, and
 * combines object trees. Property writes edit the list by index, while Add walks nested libraries
 * and appends what they hold. Merge splits a library or container source into its parts and feeds
 * them one by one into a result that starts as the target, recursing for each. The recursion
 * shares one depth counter, and its return value must be used, since it can be a new object rather
 * than the target.
 */
#include "persist/Library.h"

#include <cstring>

#include "core/Console.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "persist/NodeMerger.h"
#include "scene/Container.h"
#include "scene/ListContainer.h"
#include "scene/Node.h"

namespace {

// Null until StaticClass has registered the property; until then ContentsIndex answers false and
// "Contents" handles go on to Object.
PropertyInfo* contentsInfo = nullptr;

// Merges nested deeper than this come from trees that hold themselves.
constexpr int32_t kMaxMergeDepth = 64;
int32_t mergeDepth = 0;

// Raises the log's indentation and the merge depth for one merge.
class MergeLevel {
public:
    // Built only after the depth test in Merge has passed, so the destructor undoes exactly one
    // step on whichever return ends the merge.
    MergeLevel() {
        Log().Indent();
        ++mergeDepth;
    }
    MergeLevel(const MergeLevel&) = delete;
    MergeLevel& operator=(const MergeLevel&) = delete;
    ~MergeLevel() {
        --mergeDepth;
        Log().Unindent();
    }
};

String NameOf(const Object* object) {
    String text;
    AppendObjectName(text, object);
    return text;
}

// Compares exact class records, so an object of a derived class with the same name is a different
// kind. Both pointers must be non-null.
bool SameKind(const Object* a, const Object* b) {
    return a->GetClass() == b->GetClass() && a->GetName().Equals(b->GetName());
}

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
    // An element's handle is known by its owner being the "Contents" property; a negative element
    // index is refused, so -1 stays free to mean the list.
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
        // Only a count of 0 acts. Other counts need no room made for them, because elements
        // written past the end are appended: after a count of 3, writing elements 0, 1 and 2 to an
        // empty list appends each in turn.
        if (count == 0) {
            contents.Clear();
        }
        return;
    }
    Object* given = *static_cast<Object* const*>(value);
    // The index is not kept when appending: element 7 written to a list of 2 lands at index 2.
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
    // Removal does not keep the order: taking element 0 from A, B, C leaves C, B.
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

// Goes depth first and keeps the order: a library of A, an inner library of B and C, and then D
// adds A, B, C, D. The opened list outlives the walk entries, so a library met again after its
// entry was dropped is still not reopened.
void Library::AddFlattened(Object* object, Array<const Object*>& opened) {
    // Nested libraries are walked with a list of their own rather than by
    // recursion: a file decides how deep they nest. Each entry is a library
    // being opened and the index of its next item; each is held for the
    // walk, since adding may drop the last other holder.
    struct Opening {
        Ref<Object> library;
        int32_t next;
    };
    Array<Opening> walk;
    Object* current = object;
    for (;;) {
        if (current && current->IsA(StaticClass())) {
            // A library that holds itself, directly or further down, is
            // opened once.
            if (current != this && opened.Find(current) < 0) {
                opened.Append(current);
                walk.Append(Opening{Ref<Object>(current), 0});
            }
        } else if (current && !Contains(current)) {
            contents.Append(Ref<Object>(current));
        }
        current = nullptr;
        while (!walk.IsEmpty() && !current) {
            // Looked up afresh on each turn, since appending to the walk may move its entries. A
            // finished library is dropped only when the next item is sought, so it still holds its
            // last item while that item is being added.
            Opening& top = walk[walk.Count() - 1];
            const Library* inner = static_cast<const Library*>(top.library.Get());
            if (top.next < inner->Count()) {
                current = inner->GetItem(top.next++);
                if (!current) {
                    continue;
                }
            } else {
                walk.SetCount(walk.Count() - 1);
            }
        }
        if (!current) {
            return;
        }
    }
}

// Compares identity, not name, so two different objects with the same name can both be items.
bool Library::Contains(const Object* object) const {
    for (const Ref<Object>& item : contents) {
        if (item.Get() == object) {
            return true;
        }
    }
    return false;
}

void Library::Append(Object* object) {
    contents.Append(Ref<Object>(object));
}

Object* Library::Find(const String& itemName) const {
    for (const Ref<Object>& item : contents) {
        // The list can hold null items, so each is tested before its name is read.
        if (item && item->GetName().Equals(itemName)) {
            return item;
        }
    }
    return nullptr;
}

Ref<Object> Library::Merge(Object* source, Object* target, bool nested) {
    Log() << "--DBG-- " << Log().IndentText() << "Entering Merge with " << NameOf(source) << " and "
          << NameOf(target) << EndLine;
    if (!source) {
        return target;
    }
    if (!target) {
        return source;
    }
    // The depth runs from 0 to 63 inside allowed merges; at 64 the source is left out and the
    // target returned as it is.
    if (mergeDepth >= kMaxMergeDepth) {
        Log() << "**ERR** " << "Library::Merge nested too deep at " << NameOf(source) << EndLine;
        return target;
    }
    const MergeLevel level;
    const KeepAlive holdSource(source);
    if (source->IsA(StaticClass())) {
        const Array<Ref<Object>> items = static_cast<Library*>(source)->contents;
        Ref<Object> result = target;
        for (int32_t i = 0; i < items.Count(); ++i) {
            // Each item merges into the previous result, which may be new: for materials A and B
            // and a target T, all of different names, the first step gives a library of T and A,
            // and the second adds B to it.
            result = Merge(items[i], result, true);
        }
        return result;
    }
    if (source->IsA(Container::StaticClass())) {
        // The kids are held in a list of their own because merging one may move it under the
        // target. The source container itself is not carried over, and one with no kids leaves the
        // target unchanged.
        const Array<Ref<Node>> kids = static_cast<Container*>(source)->CopyKids();
        Ref<Object> result = target;
        for (const Ref<Node>& kid : kids) {
            result = Merge(kid, result, true);
        }
        return result;
    }
    const bool sourceIsNode = source->IsA(Node::StaticClass());
    // From here on the source is neither a library nor a container, as both have returned above.
    if (target->IsA(StaticClass())) {
        Library* library = static_cast<Library*>(target);
        for (int32_t i = 0; i < library->contents.Count(); ++i) {
            if (SameKind(library->contents[i], source)) {
                const Ref<Object> item = library->contents[i];
                // Two nodes give back the item itself. Other objects of the same kind reach the
                // nested case below, so slot i then holds a new library of the old item followed
                // by the source.
                const Ref<Object> merged = Merge(source, item, true);
                // The index is tested again so that a list shortened during the merge is not
                // written past its end.
                if (i < library->contents.Count()) {
                    library->contents[i] = merged;
                }
                return target;
            }
        }
        library->Add(source);
        return target;
    }
    if (sourceIsNode && target->IsA(Container::StaticClass())) {
        Container* container = static_cast<Container*>(target);
        Node* node = static_cast<Node*>(source);
        for (const Ref<Node>& kid : container->GetKids()) {
            if (!SameKind(kid, source)) {
                continue;
            }
            const Ref<Object> merged = Merge(source, kid, true);
            if (merged && merged != kid.Get() && merged->IsA(Node::StaticClass())) {
                kid->MoveUnder(nullptr);
                static_cast<Node*>(merged.Get())->MoveUnder(container);
            }
            // Leaves the loop at the first match, so a kid list changed by MoveUnder is not walked
            // any further.
            return target;
        }
        node->MoveUnder(container);
        return target;
    }
    if (sourceIsNode && target->IsA(Node::StaticClass())) {
        Log() << "--DBG-- " << Log().IndentText() << "Merging two Nodes " << NameOf(source) << " and "
              << NameOf(target) << EndLine;
        NodeMerger::MergeAll(static_cast<Node*>(target), static_cast<Node*>(source));
        return target;
    }
    // A nested result goes back to a caller that stores it or merges more into it, so a plain
    // library is enough to hold the pair.
    if (nested) {
        const Ref<Library> both = new Library;
        both->Append(target);
        both->Append(source);
        return both.Get();
    }
    const Ref<ListContainer> both = new ListContainer;
    both->SetName(String::Wrap("Library"));
    for (Object* part : {target, source}) {
        if (part->IsA(Node::StaticClass())) {
            static_cast<Node*>(part)->MoveUnder(both);
        }
    }
    return both.Get();
}
