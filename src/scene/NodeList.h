#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "scene/Compound.h"
#include "scene/Node.h"

// A list of counted nodes that the nodes it lists may change while it is
// walked (kids that leave, nodes that stop updating). A walk goes from the
// last entry to the first with a live cursor; entries appended meanwhile
// wait for the next walk, and an entry removed is never visited after.
//
// A removal moves the last entry into the freed place, unless a walk has
// yet to reach that place: moving an entry it has visited into a place it
// will visit would visit that entry twice (and skip none only by chance), so
// then the entries above close the gap instead and the cursors above step
// back with them.
class NodeList {
public:
    NodeList() = default;
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;
    ~NodeList() { Clear(); }

    int32_t Count() const { return entries.Count(); }
    bool IsEmpty() const { return entries.IsEmpty(); }
    Node* operator[](int32_t i) const { return entries[i].Get(); }
    // The list itself (shared, not copied).
    const Array<Ref<Node>>& Entries() const { return entries; }

    // Appends one reference, without looking for an earlier entry.
    void Append(Node* node) { entries.Append(Ref<Node>(node)); }
    // The first place of the node, from the front, or -1.
    int32_t IndexOf(const Node* node) const;
    // Takes out the node's first entry; false when it is not listed. The
    // caller holds the node if it reads it after: the list may have held
    // the last reference.
    bool Remove(const Node* node);
    // Releases every entry; walks in progress end.
    void Clear();

    // Calls visit(node) on each entry, last to first, holding the node while
    // it is visited.
    template <class Visit>
    void Walk(Visit visit) {
        LiveCursor cursor;
        cursor.position = entries.Count() - 1;
        cursor.list = this;
        cursor.next = cursors;
        cursors = &cursor;
        for (; cursor.position >= 0; --cursor.position) {
            // Re-read every time: a visit may have moved the buffer.
            if (cursor.position < entries.Count()) {
                Node* node = entries[cursor.position];
                KeepAlive held(node);
                visit(node);
            }
        }
        Unlink(cursor);
    }

private:
    void Unlink(LiveCursor& cursor);

    Array<Ref<Node>> entries;
    LiveCursor* cursors = nullptr;
};
