#include "editor/UndoQueue.h"

#include "core/Console.h"

UndoQueue::UndoQueue(int32_t capacity) : remaining(capacity) {}

UndoQueue::~UndoQueue() {
    ClearList(List::kUndo);
    ClearList(List::kRedo);
}

void UndoQueue::DeleteHead(Undoable*& head) {
    Undoable* record = head;
    head = record->next;
    if (record->Has(Undoable::kFirstInGroup)) {
        ++remaining;
    }
    delete record;
}

void UndoQueue::Add(Undoable* record) {
    if (!record) {
        return;
    }
    ClearList(List::kRedo);
    if (remaining == 0) {
        Log() << "**ERR** " << "Implement UndoQueue shrink!" << EndLine;
    }
    if (record->Has(Undoable::kJoinPrevious) && undoHead) {
        undoHead->flags &= ~Undoable::kLastInGroup;
    }
    record->next = undoHead;
    undoHead = record;
    if (record->Has(Undoable::kFirstInGroup)) {
        --remaining;
    }
}

// The record moves to the other list before its Undo or Do runs; whether the
// step goes on is read from the new head after the call.
bool UndoQueue::Undo() {
    if (!undoHead) {
        return false;
    }
    do {
        Undoable* record = undoHead;
        undoHead = record->next;
        record->next = redoHead;
        redoHead = record;
        record->Undo();
    } while (undoHead && !undoHead->Has(Undoable::kLastInGroup));
    return true;
}

bool UndoQueue::Redo() {
    if (!redoHead) {
        return false;
    }
    do {
        Undoable* record = redoHead;
        redoHead = record->next;
        record->next = undoHead;
        undoHead = record;
        record->Do();
    } while (redoHead && !redoHead->Has(Undoable::kFirstInGroup));
    return true;
}

void UndoQueue::ClearList(List list) {
    Undoable*& head = Head(list);
    while (head) {
        DeleteHead(head);
    }
}

// A step ends, seen from the undo list's head, at a record that closes the
// step below it (kLastInGroup); seen from the redo list's head, at one that
// opens the step above it (kFirstInGroup).
void UndoQueue::DropNewestGroup(List list) {
    Undoable*& head = Head(list);
    const int32_t boundary = list == List::kUndo ? Undoable::kLastInGroup : Undoable::kFirstInGroup;
    while (head) {
        DeleteHead(head);
        if (head && head->Has(boundary)) {
            break;
        }
    }
}

void UndoQueue::Rewrite(Undoable* record, int32_t flags) {
    const bool wasFirst = record->Has(Undoable::kFirstInGroup);
    record->flags = flags;
    const bool isFirst = record->Has(Undoable::kFirstInGroup);
    if (wasFirst != isFirst) {
        remaining += wasFirst ? 1 : -1;
    }
}

bool UndoQueue::JoinSince(const Undoable* mark, const char* caller) {
    Undoable* newest = undoHead;
    if (!newest || newest == mark) {
        return true;
    }
    // The mark must lie below the records added since: an undo list cleared
    // or undone past it no longer holds it, and then no record can be told
    // which step it belongs to.
    Undoable* oldest = newest;
    while (oldest->next != mark) {
        oldest = oldest->next;
        if (!oldest) {
            Log() << "**ERR** " << caller << " lost its opening point" << EndLine;
            return false;
        }
    }
    if (oldest == newest) {
        Rewrite(newest, Undoable::kAlone);
        return true;
    }
    for (Undoable* record = newest; record != oldest; record = record->next) {
        Rewrite(record, 0);
    }
    Rewrite(oldest, Undoable::kFirstInGroup);
    Rewrite(newest, Undoable::kLastInGroup);
    return true;
}
