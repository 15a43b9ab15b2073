#include "ui/Player.h"

#include "object/ClassOrder.h"

Class* Player::StaticClass() {
    return ClassRecordOf<Player>("Player", Object::StaticClass(), &CreateInstanceOf<Player>, &CopyInstanceOf<Player>);
}
