#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "scene/Compound.h"
#include "scene/Node.h"

// A list of counted nodes (or other components) that the entries it lists
// may change while it is walked (kids that leave, parts that stop updating). A walk goes from the
// last entry to the first with a live cursor; entries appended meanwhile
// wait for the next walk, and an entry removed is never visited after.
//
// A removal moves the last entry into the freed place, unless a walk has
// yet to reach that place: moving an entry it has visited into a place it
// will visit would visit that entry twice (and skip none only by chance), so
// then the entries above close the gap instead and the cursors above step
// back with them.
template <class T>
class LiveList {
public:
    LiveList() = default;
    LiveList(const LiveList&) = delete;
    LiveList& operator=(const LiveList&) = delete;
    ~LiveList() { Clear(); }

    int32_t Count() const { return entries.Count(); }
    bool IsEmpty() const { return entries.IsEmpty(); }
    T* operator[](int32_t i) const { return entries[i].Get(); }
    // The list itself (shared, not copied).
    const Array<Ref<T>>& Entries() const { return entries; }

    // Appends one reference, without looking for an earlier entry.
    void Append(T* entry) { entries.Append(Ref<T>(entry)); }

    // The first place of the entry, from the front, or -1.
    int32_t IndexOf(const T* entry) const {
        const int32_t n = entries.Count();
        for (int32_t i = 0; i < n; ++i) {
            if (entries[i].Get() == entry) {
                return i;
            }
        }
        return -1;
    }

    // Takes out the entry's first place; false when it is not listed. The
    // caller holds the entry if it reads it after: the list may have held
    // the last reference.
    bool Remove(const T* entry) {
        const int32_t place = IndexOf(entry);
        if (place < 0) {
            return false;
        }
        bool unvisited = false;
        for (LiveCursor* cursor = cursors; cursor; cursor = cursor->next) {
            if (cursor->position > place) {
                unvisited = true;
                --cursor->position;
            }
        }
        if (unvisited) {
            entries.RemoveAt(place);
            return true;
        }
        const int32_t last = entries.Count() - 1;
        if (place != last) {
            entries[place] = entries[last];
        }
        entries.SetCount(last);
        return true;
    }

    // Releases every entry; walks in progress end.
    void Clear() {
        for (LiveCursor* cursor = cursors; cursor; cursor = cursor->next) {
            cursor->position = -1;
        }
        entries.Clear();
    }

    // Calls visit(entry) on each entry, last to first, holding the entry
    // while it is visited.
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
                T* entry = entries[cursor.position];
                KeepAlive held(entry);
                visit(entry);
            }
        }
        Unlink(cursor);
    }

private:
    void Unlink(LiveCursor& cursor) {
        for (LiveCursor** link = &cursors; *link; link = &(*link)->next) {
            if (*link == &cursor) {
                *link = cursor.next;
                return;
            }
        }
    }

    Array<Ref<T>> entries;
    LiveCursor* cursors = nullptr;
};

using NodeList = LiveList<Node>;
