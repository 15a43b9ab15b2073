#include "ui/Player.h"

#include "object/ClassOrder.h"

Class* Player::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Player", sizeof(Player), Object::StaticClass(), &CreateInstanceOf<Player>,
                        &CopyInstanceOf<Player>);
    record.BeginRegistration();
    return &record;
}
