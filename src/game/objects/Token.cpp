#include "game/objects/Token.h"

#include "core/BitField.h"
#include "game/GameCategory.h"
#include "object/Class.h"
#include "object/ClassOrder.h"

Token::Token(const Token& other) : Node(other), pickupRadius(other.pickupRadius) {}

Class* Token::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Token", sizeof(Token), Node::StaticClass(), &CreateInstanceOf<Token>,
                        &CopyInstanceOf<Token>);
    if (record.BeginRegistration()) {
        record.SetCategory(kGameCategory);
    }
    return &record;
}

int32_t Token::SaveFound(BitField& bits, int32_t i) const {
    if (state != kToCollect && i >= 0 && i < bits.Size()) {
        bits.Set(i);
    }
    return i + 1;
}

int32_t Token::RestoreFound(const BitField& bits, bool shown, int32_t i) {
    const bool found = i >= 0 && i < bits.Size() && bits.Get(i);
    state = found ? kFoundBefore : kToCollect;
    constexpr uint32_t kShownFlags = ComponentFlag::kVisible | ComponentFlag::kSolid;
    if (shown && !found) {
        flags |= kShownFlags;
    } else {
        flags &= ~kShownFlags;
    }
    return i + 1;
}
