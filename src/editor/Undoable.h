#pragma once

#include <cstdint>

// One change an editor made, which it can take back and make again. The
// creator applies it (Do) before handing it to an UndoQueue, which owns it
// from then on and deletes it through the virtual destructor.
//
// Steps of several records are marked in the records themselves: the oldest
// record of a step carries kFirstInGroup, the newest kLastInGroup, a record
// alone both; records between carry neither.
class Undoable {
public:
    // Redo stops before a record with it; the queue's step count reads it.
    static constexpr int32_t kFirstInGroup = 0x1;
    // Undo stops before a record with it.
    static constexpr int32_t kLastInGroup = 0x2;
    // Read only when the record is added: it joins the newest step on the
    // undo list.
    static constexpr int32_t kJoinPrevious = 0x4;
    // A step of one record.
    static constexpr int32_t kAlone = kFirstInGroup | kLastInGroup;

    Undoable() = default;
    Undoable(const Undoable&) = delete;
    Undoable& operator=(const Undoable&) = delete;
    virtual ~Undoable() = default;

    virtual void Do() = 0;
    virtual void Undo() = 0;

    bool Has(int32_t flag) const { return (flags & flag) != 0; }

    int32_t flags = 0;
    // The next record of the list this one is on: older on the undo list,
    // newer on the redo list. Set by the queue.
    Undoable* next = nullptr;
};
