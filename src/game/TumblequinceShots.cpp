#include <cmath>
#include <limits>

#include "game/HoleInfo.h"
#include "game/SoundEffects.h"
#include "game/Tumblequince.h"
#include "game/objects/Barrel.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleSolver.h"
#include "game/objects/WobbleTot.h"
#include "object/Clock.h"
#include "physics/Contact.h"
#include "physics/PhysicsWorld.h"
#include "scene/Container.h"
#include "scene/Message.h"
#include "scene/Physics.h"

namespace {

// Rest: slower than these squared speeds (one float step above 0.04 and
// 0.01), for longer than kRestTime milliseconds.
constexpr float kRestSpeed = 0.040000003f;
constexpr float kRestSpin = 0.010000001f;
constexpr int32_t kRestTime = 199;
// What else may still move on a demolition hole while the shot rests.
constexpr float kStillSpin = 0.5f;
constexpr float kStillSpeed = 0.25f;
// Milliseconds of the ground-contact countdown while touching.
constexpr int32_t kGroundContact = 600;
constexpr float kTopSpeed = 24.0f;

// Ground damping: frictionless points only, normals within about ten
// degrees of up, the character within 1.25 units of one point for more than
// a second.
constexpr float kFrictionless = 0.00000005f;
constexpr float kFlatGround = 0.985f;
constexpr float kDampReach = 1.5625f;
constexpr uint32_t kDampWait = 1000;
constexpr float kSlowSpeed = 0.25f;
constexpr float kSlowDamping = 0.025f;
constexpr float kFastDamping = 0.0025f;
constexpr float kLeastKept = 0.5f;

// Every retry tells the hole.
constexpr int32_t kRetried = 20;
constexpr int32_t kFifthAttempt = 5;
constexpr float kReloadPitch = 0.9f;
constexpr float kReloadSpan = 0.4f;

// Where a node sent away goes.
constexpr float kAway = 100000.0f;

// The contact list is rebuilt at most once per game-time tick, however
// often a frame asks for it.
void RefreshContacts(WobbleTot& character) {
    if (character.contactStamp != EngineClock()->Time) {
        character.UpdateContacts();
    }
}

bool AnyContactPoint(const WobbleTot& character) {
    for (const Contact* contact : character.contacts) {
        if (contact && contact->PointCount() > 0) {
            return true;
        }
    }
    return false;
}

HoleType TypeOf(const HoleInfo* record) {
    return record ? record->type : HoleType::kDefault;
}

// Whether any body of the hole still moves enough to keep a demolition shot
// going.
bool AnythingMoves() {
    const WobbleSolver* solver = ObjectCast<WobbleSolver>(CurrentPhysicsWorld());
    if (!solver) {
        return false;
    }
    for (const Physics* body : solver->HoleBodies()) {
        if (body && (std::fabs(body->spin.z) > kStillSpin || std::fabs(body->velocity.x) > kStillSpeed ||
                     std::fabs(body->velocity.y) > kStillSpeed)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void Tumblequince::FollowShot(int32_t ms) {
    WobbleTot* tot = character.Get();
    run.Update(tot, ms);
    if (!tot || !tot->physics) {
        return;
    }
    // In the tee or in a barrel the shot waits; only a goal holds it on.
    Node* holder = tot->GetParent();
    if (!holder || (holder != hole.Get() && !holder->IsA(Goal::StaticClass()))) {
        return;
    }
    Physics& body = *tot->physics;

    bool atRest = false;
    bool held = false;
    for (int32_t i = goals.Count() - 1; i >= 0 && !held; --i) {
        held = goals[i] && goals[i]->Captured();
    }
    if (held) {
        atRest = true;
    } else if (body.velocity.LengthSquared() < kRestSpeed && body.spin.LengthSquared() < kRestSpin) {
        RefreshContacts(*tot);
        atRest = AnyContactPoint(*tot);
    }
    if (atRest) {
        restTime += ms;
        if (TypeOf(holeRecord) == HoleType::kDemolition && AnythingMoves()) {
            atRest = false;
        }
    }

    DampOnGround(static_cast<float>(ms));
    RefreshContacts(*tot);
    if (!tot->contacts.IsEmpty()) {
        tot->spinOverride = std::numeric_limits<float>::infinity();
    }

    if (atRest) {
        groundContact = kGroundContact;
        if (restTime > kRestTime) {
            EndShot();
        }
    } else {
        RefreshContacts(*tot);
        if (!tot->contacts.IsEmpty()) {
            groundContact = kGroundContact;
        } else if (groundContact != 0) {
            groundContact = groundContact - ms < 0 ? 0 : groundContact - ms;
        }
        restTime = 0;
    }

    const float speedSquared = body.velocity.LengthSquared();
    if (speedSquared > kTopSpeed * kTopSpeed) {
        body.velocity = body.velocity * (kTopSpeed / std::sqrt(speedSquared));
    }

    if (tee && tee->State() == Tee::kEmpty) {
        // No test against the top: the character may fly above the zone.
        const Vector at = tot->WorldPosition();
        if (at.x > volumeZone.right || at.x < volumeZone.left || at.y < volumeZone.bottom) {
            if (TypeOf(holeRecord) == HoleType::kEndurance) {
                EndShot();
            } else {
                Interface().SetMode(WobbleUI::kOutOfBounds);
            }
        }
    }
}

void Tumblequince::DampOnGround(float ms) {
    WobbleTot* tot = character.Get();
    if (!tot || !tot->physics) {
        return;
    }
    RefreshContacts(*tot);
    const ContactPoint* lowest = nullptr;
    for (const Contact* contact : tot->contacts) {
        // A contact without points has nothing to give.
        for (int32_t i = contact ? contact->PointCount() - 1 : -1; i >= 0; --i) {
            const ContactPoint* point = contact->GetPoint(i);
            if (!point) {
                continue;
            }
            if (point->friction >= kFrictionless) {
                return;
            }
            if (point->normal.Dot(UpVector) <= kFlatGround) {
                continue;
            }
            if (!lowest || UpVector.Dot(lowest->position - point->position) > 0.0f) {
                lowest = point;
            }
        }
    }
    if (!lowest) {
        return;
    }
    const Vector moved = lowest->position - dampingPoint;
    if (!(moved.LengthSquared() < kDampReach)) {
        dampingPoint = lowest->position;
        dampingTime = EngineClock()->Time;
        return;
    }
    if (static_cast<uint32_t>(EngineClock()->Time) - static_cast<uint32_t>(dampingTime) <= kDampWait) {
        return;
    }
    Physics& body = *tot->physics;
    const float k = body.velocity.LengthSquared() < kSlowSpeed ? kSlowDamping : kFastDamping;
    const float kept = std::fmax(1.0f - k * ms, kLeastKept);
    body.velocity = body.velocity * kept;
    body.spin = body.spin * kept;
}

void Tumblequince::EndShot() {
    bool held = false;
    for (int32_t i = goals.Count() - 1; i >= 0 && !held; --i) {
        held = goals[i] && goals[i]->Captured();
    }
    if (TypeOf(holeRecord) == HoleType::kDefault && !held) {
        Retry();
        playCamera.ResetFraming();
        return;
    }
    FinishHole(1);
    shotState = kHoleFinished;
    Interface().SetMode(WobbleUI::kResults);
    playCamera.ResetFraming();
}

void Tumblequince::Retry() {
    if (tee && tee->State() == Tee::kEmpty) {
        SoundEffects::PlayPitched(SoundEffects::Get().Reload(), kReloadPitch, kReloadSpan);
    } else if (tee) {
        // Loading the tee again below counts an attempt that was never taken.
        tee->Unload();
        --run.shot;
    }
    snapshot.Restore();
    groundContact = 0;
    shotState = kBeforeLaunch;
    if (tee) {
        tee->Load(character.Get());
    }
    const int32_t mode = Interface().Mode();
    if (mode == WobbleUI::kOutOfBounds || mode == WobbleUI::kTapToContinue) {
        Interface().SetMode(WobbleUI::kPlaying);
    }
    playCamera.ResetFraming();
    if (hole) {
        const Ref<Container> told = hole;
        Message message(kRetried, told.Get(), told.Get());
        told->Receive(&message);
    }
    if (run.shot == kFifthAttempt) {
        ShowDialogOnce(HowToSkip(), WobbleUI::kResume, 0);
    }
}

void Tumblequince::SendAway(Node* node) {
    if (Interface().Mode() == WobbleUI::kPlaying) {
        Interface().SetMode(WobbleUI::kTapToContinue);
    }
    if (!node) {
        return;
    }
    node->world.matrix.m[12] = kAway;
    node->world.matrix.m[13] = 0.0f;
    node->world.matrix.m[14] = 0.0f;
    // Marked stale: rebuilt from the world matrix when next asked for.
    node->local.m[15] = 0.0f;
    node->world.inverse.m[15] = 0.0f;
    node->TransformChanged(node, 0);
}
