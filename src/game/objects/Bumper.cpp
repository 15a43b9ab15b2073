#include "game/objects/Bumper.h"

#include "game/GameCategory.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/PropertyInfo.h"

Bumper::Bumper(const Bumper& other) : Node(other), power(other.power) {}

Class* Bumper::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Bumper", sizeof(Bumper), Node::StaticClass(), &CreateInstanceOf<Bumper>,
                        &CopyInstanceOf<Bumper>);
    if (record.BeginRegistration()) {
        new PropertyInfo("Power", PropertyType::kReal, 0, MemberOffset(&Bumper::power), &record);
        record.SetCategory(kGameCategory);
    }
    return &record;
}

int32_t Bumper::Receive(Message*) {
    return 0;
}
