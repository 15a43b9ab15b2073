#pragma once

#include "scene/Message.h"

// The reply that wakes a machine suspended on a blocking command: id 25
// ("OperationComplete") wakes it, other ids above 24 only store the result.
// Subject: the wait token (the object that replies); first argument: the
// byte offset of the blocked call's result slot in the machine's stack;
// second argument: the result.
class StateMessage : public UberMessage {
public:
    StateMessage() = default;
    StateMessage(int32_t id_, Object* subject_, Object* destination_, int32_t slot, int32_t result)
        : UberMessage(id_, subject_, destination_) {
        args[0] = slot;
        args[1] = result;
    }
};
