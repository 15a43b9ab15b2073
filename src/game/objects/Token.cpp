#include "game/objects/Token.h"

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
