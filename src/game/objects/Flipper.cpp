#include "game/objects/Flipper.h"

#include "game/GameCategory.h"
#include "object/Class.h"
#include "object/ClassOrder.h"

// A copy starts at rest, as a new flipper does.
Flipper::Flipper(const Flipper& other) : Node(other) {}

Class* Flipper::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Flipper", sizeof(Flipper), Node::StaticClass(), &CreateInstanceOf<Flipper>,
                        &CopyInstanceOf<Flipper>);
    if (record.BeginRegistration()) {
        record.SetCategory(kGameCategory);
    }
    return &record;
}
