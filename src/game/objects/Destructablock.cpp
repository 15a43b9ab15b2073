#include "game/objects/Destructablock.h"

#include "game/GameCategory.h"
#include "object/Class.h"
#include "object/ClassOrder.h"

Destructablock::Destructablock(const Destructablock& other) : Node(other) {}

Class* Destructablock::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Destructablock", sizeof(Destructablock), Node::StaticClass(),
                        &CreateInstanceOf<Destructablock>, &CopyInstanceOf<Destructablock>);
    if (record.BeginRegistration()) {
        record.SetCategory(kGameCategory);
    }
    return &record;
}

int32_t Destructablock::Receive(Message*) {
    return 0;
}
