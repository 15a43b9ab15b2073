/*
 * Finds, removes and clears nodes in a list that may change during a walk. Each change corrects
 * the live cursors before it touches the entries, and a finished walk takes its cursor off the
 * chain through Unlink.
 */
#include "scene/NodeList.h"

int32_t NodeList::IndexOf(const Node* node) const {
    const int32_t n = entries.Count();
    for (int32_t i = 0; i < n; ++i) {
        if (entries[i].Get() == node) {
            return i;
        }
    }
    return -1;
}

bool NodeList::Remove(const Node* node) {
    const int32_t place = IndexOf(node);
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
    // With a cursor at 3 and place 1 freed, the cursor drops to 2, where RemoveAt puts the entry
    // it was visiting.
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

void NodeList::Clear() {
    for (LiveCursor* cursor = cursors; cursor; cursor = cursor->next) {
        cursor->position = -1;
    }
    entries.Clear();
}

void NodeList::Unlink(LiveCursor& cursor) {
    for (LiveCursor** link = &cursors; *link; link = &(*link)->next) {
        if (*link == &cursor) {
            *link = cursor.next;
            return;
        }
    }
}
