#include "game/objects/Tee.h"

#include <cmath>

#include "game/GameCategory.h"
#include "game/Tumblequince.h"
#include "game/objects/WobbleTot.h"
#include "object/ClassOrder.h"

Tee::Tee(Tumblequince* owner_) : game(owner_) {}

Tee::~Tee() = default;

Class* Tee::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Tee", sizeof(Tee), Node::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        record.SetCategory(kGameCategory);
    }
    return &record;
}

void Tee::Load(WobbleTot* loaded) {
    if (state != kEmpty || !loaded) {
        return;
    }
    character = loaded;
    loaded->SetParent(Anchor(), ParentMode::kAtOrigin, nullptr);
    state = kLoaded;
    if (game) {
        game->CurrentRun().BeginShot();
    }
}

void Tee::Unload() {
    if (state != kLoaded) {
        return;
    }
    const Ref<WobbleTot> leaving = character;
    character = nullptr;
    state = kEmpty;
    if (leaving->GetParent() == Anchor()) {
        leaving->SetParent(parent, ParentMode::kKeepWorld, nullptr);
    }
}

void Tee::Aim(const Vector& pull) {
    if (state != kLoaded) {
        return;
    }
    aimVector = pull;
    stretch = std::sqrt(pull.LengthSquared());
}

bool Tee::Launch() {
    if (state != kLoaded || stretch < kLaunchStretch || !character) {
        return false;
    }
    character->SetParent(parent, ParentMode::kKeepWorld, nullptr);
    state = kLaunched;
    return true;
}
