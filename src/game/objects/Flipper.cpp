#include "game/objects/Flipper.h"

#include "game/GameCategory.h"
#include "game/Tumblequince.h"
#include "game/objects/GameSignals.h"
#include "game/objects/Tee.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "scene/Message.h"

namespace {

// The game clears the hole.
constexpr int32_t kHoleCleared = 2;
// An animation the flipper asked to hear of has ended.
constexpr int32_t kAnimationEnded = ~MessageIds::kAction;

// The character has left the launcher; a game without a launcher has no
// character waiting in one.
bool CharacterInFlight() {
    const Tumblequince* game = Tumblequince::Active();
    const Tee* tee = game ? game->GetTee() : nullptr;
    return !tee || tee->State() == Tee::kEmpty;
}

}  // namespace

Flipper::Flipper(const Flipper& other) : Node(other), InputHandler() {}

Class* Flipper::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Flipper", sizeof(Flipper), Node::StaticClass(), &CreateInstanceOf<Flipper>,
                        &CopyInstanceOf<Flipper>);
    if (record.BeginRegistration()) {
        record.SetCategory(kGameCategory);
    }
    return &record;
}

int32_t Flipper::Receive(Message* message) {
    if (message) {
        switch (message->id) {
            case MessageIds::kStart:
                // Beside the play controls, on the layer they listen on.
                AttachToAll(kSameLayer);
                break;
            case kHoleCleared:
                DetachFromAll(kRequest);
                break;
            case kAnimationEnded:
                if (flipState == kRising) {
                    flipState = kHeld;
                } else if (flipState == kRisingReleased) {
                    flipState = kRest;
                    Play(GameSignals::Fire(), kFallSpeed, nullptr);
                }
                return 1;
            default:
                break;
        }
    }
    return Node::Receive(message);
}

int32_t Flipper::TouchDown(TouchPoint*, int32_t index, InputDevice*) {
    if (index != 0 || !CharacterInFlight()) {
        return 0;
    }
    if (flipState == kRest) {
        flipState = kRising;
        Play(GameSignals::Fire(), kRiseSpeed, this);
    } else if (flipState == kRisingReleased) {
        // The rise goes on; its end now holds the flipper up.
        flipState = kRising;
    }
    return 0;
}

int32_t Flipper::TouchUp(TouchPoint*, int32_t index, InputDevice*) {
    if (index == 0) {
        LetGo();
    }
    return 0;
}

void Flipper::CancelHeld(InputDevice*) {
    LetGo();
}

void Flipper::LetGo() {
    if (flipState == kRising) {
        flipState = kRisingReleased;
    } else if (flipState == kHeld) {
        flipState = kRest;
        Play(GameSignals::Fire(), kFallSpeed, nullptr);
    }
}
