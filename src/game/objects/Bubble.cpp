#include "game/objects/Bubble.h"

#include "game/GameCategory.h"
#include "game/Tumblequince.h"
#include "object/Class.h"
#include "object/ClassOrder.h"

Bubble::Bubble(const Bubble& other) : Node(other) {}

Bubble::~Bubble() {
    StopWaiting();
}

Class* Bubble::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Bubble", sizeof(Bubble), Node::StaticClass(), &CreateInstanceOf<Bubble>,
                        &CopyInstanceOf<Bubble>);
    if (record.BeginRegistration()) {
        record.SetCategory(kGameCategory);
    }
    return &record;
}

void Bubble::Pop(intptr_t) {
    StopWaiting();
}

void Bubble::StopWaiting() {
    if (Tumblequince* game = Tumblequince::Active()) {
        game->Controls().pending.Withdraw(this);
    }
}
