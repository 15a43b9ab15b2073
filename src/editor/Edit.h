#pragma once

#include "editor/UndoQueue.h"
#include "editor/Undoable.h"

// The base of the records with which the editors change the scene. Each holds
// the value its object does not have, and Do swaps it with the value the
// object has: Undo is the same swap, so a record can be applied and reverted
// any number of times. A record keeps alive what it refers to, also a node
// it has just taken out of the scene; one with nothing to refer to does
// nothing.
class Edit : public Undoable {
public:
    // Applies the record, gives it the step flags and hands it to the queue,
    // which owns it from then on.
    void Commit(UndoQueue& queue, int32_t stepFlags) {
        Do();
        flags = stepFlags;
        queue.Add(this);
    }
};
