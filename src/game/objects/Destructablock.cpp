/*
 * Registers the block's class on first request and, when a contact message's subject is a
 * WobbleTot, detaches the block from its parent.
 */
#include "game/objects/Destructablock.h"

#include "game/GameCategory.h"
#include "game/objects/WobbleTot.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "scene/Message.h"

Destructablock::Destructablock(const Destructablock& other) : Node(other) {}

Class* Destructablock::StaticClass() {
    // Comes before the static record is built, so that asking for this class early does not
    // register it ahead of its turn in the class list.
    ClassOrder::Ensure();
    static Class record("Destructablock", sizeof(Destructablock), Node::StaticClass(),
                        &CreateInstanceOf<Destructablock>, &CopyInstanceOf<Destructablock>);
    if (record.BeginRegistration()) {
        record.SetCategory(kGameCategory);
    }
    return &record;
}

int32_t Destructablock::Receive(Message* message) {
    if (!message) {
        return 0;
    }
    switch (message->id) {
        case MessageIds::kTouching:
        case MessageIds::kAbove:
        case MessageIds::kBelow:
            if (message->subject && message->subject->IsA(WobbleTot::StaticClass())) {
                // The scene may hold the last reference: nothing of the
                // block is read after this.
                SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
            }
            return 1;
        // Node::Receive is not called, so the base class's own handling never runs for these
        // messages.
        default:
            return 0;
    }
}
