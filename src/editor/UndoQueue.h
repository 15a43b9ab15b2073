#pragma once

#include <cstdint>

#include "editor/Undoable.h"

// The applied records (the undo list, newest first) and the undone ones (the
// redo list, the one undone last first), moved between the two a step at a
// time. Both lists are threaded through the records, so adding, undoing and
// redoing allocate nothing. Adding a record empties the redo list.
//
// The remaining capacity counts steps that may still be added; reaching 0
// only logs an error (the records are never dropped to make room).
class UndoQueue {
public:
    enum class List : int32_t { kUndo, kRedo };

    explicit UndoQueue(int32_t capacity);
    UndoQueue(const UndoQueue&) = delete;
    UndoQueue& operator=(const UndoQueue&) = delete;
    // Deletes every record, the undo list newest first, then the redo list.
    ~UndoQueue();

    // Takes an applied record whose flags are final (or that an open
    // UndoGroup will rewrite). The queue never calls its Do here.
    void Add(Undoable* record);
    // One step back or forward; false when there is nothing to take.
    bool Undo();
    bool Redo();
    // Deletes every record of the list.
    void ClearList(List list);
    // Deletes the newest step of the list: from the head until the list is
    // empty or the new head begins another step.
    void DropNewestGroup(List list);
    // Makes every record added since the undo list's head was the mark (null:
    // the list was empty) one step. False, logged under the caller's name,
    // when the mark is no longer below those records (the list was cleared
    // or undone past it); nothing changes then.
    bool JoinSince(const Undoable* mark, const char* caller = "UndoQueue::JoinSince");

    const Undoable* UndoHead() const { return undoHead; }
    const Undoable* RedoHead() const { return redoHead; }
    int32_t RemainingCapacity() const { return remaining; }

private:
    friend class UndoGroup;

    Undoable*& Head(List list) { return list == List::kUndo ? undoHead : redoHead; }
    // Deletes the head record of the list; a step's first record gives its
    // unit of capacity back.
    void DeleteHead(Undoable*& head);
    // Rewrites a record's flags, keeping the step count exact.
    void Rewrite(Undoable* record, int32_t flags);

    Undoable* undoHead = nullptr;
    Undoable* redoHead = nullptr;
    int32_t remaining;
};

// Makes every record added to the queue during its lifetime one step, when it
// goes out of scope. It must close while the records added since it opened
// are still on the undo list; one whose opening point is gone (the list was
// cleared or undone past) changes nothing and says so.
class UndoGroup {
public:
    explicit UndoGroup(UndoQueue& queue_) : queue(queue_), opened(queue_.undoHead) {}
    UndoGroup(const UndoGroup&) = delete;
    UndoGroup& operator=(const UndoGroup&) = delete;
    ~UndoGroup() { queue.JoinSince(opened, "UndoGroup::Close"); }

private:

    UndoQueue& queue;
    // The undo list's head when the group opened; only compared, never read.
    const Undoable* opened;
};
