#include "game/objects/Barrel.h"

#include "game/GameCategory.h"
#include "object/Class.h"
#include "object/ClassOrder.h"

Barrel::Barrel(const Barrel& other) : Node(other) {}

Class* Barrel::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Barrel", sizeof(Barrel), Node::StaticClass(), &CreateInstanceOf<Barrel>,
                        &CopyInstanceOf<Barrel>);
    if (record.BeginRegistration()) {
        record.SetCategory(kGameCategory);
    }
    return &record;
}

int32_t Barrel::Receive(Message*) {
    return 0;
}

void Barrel::Rewind() {
    captured = nullptr;
}

Class* Goal::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Goal", sizeof(Goal), Barrel::StaticClass(), &CreateInstanceOf<Goal>, &CopyInstanceOf<Goal>);
    if (record.BeginRegistration()) {
        // The registry's records do not take their parent's category.
        record.SetCategory(record.GetParent()->Category());
    }
    return &record;
}
