/*
 * Keeps the running figures of one play and turns them into a score. Update gathers flight time,
 * spin and total time frame by frame; BeginShot clears the figures of a single shot, while Reset
 * clears those of the whole play. Finish then picks the scoring rule from the hole record, and for
 * a demolition hole it measures against the places RecordBodies stored, so that call has to come
 * before the bodies move. Read and Write carry part of this state through an object stream.
 */
#include "game/HoleRun.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleTot.h"
#include "object/ObjectStream.h"
#include "scene/Container.h"
#include "scene/MassProperties.h"
#include "scene/Node.h"
#include "scene/Physics.h"

namespace {

// A demolition body counts as moved beyond this many units.
constexpr float kMovedDistance = 0.2f;

// The whole half turns in a spin of that sign, held inside the counts' range:
// a body the solver flung to an infinite spin must not wrap them.
int32_t WholeHalfTurns(float milliradians) {
    const float turns = std::fabs(milliradians) / HoleRun::kHalfTurn;
    // The negated test also catches NaN, which counts as 0. The limit rounds up to 2147483648 as a
    // float, so anything strictly below it fits the cast.
    if (!(turns < static_cast<float>(std::numeric_limits<int32_t>::max()))) {
        return turns != turns ? 0 : std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(turns);
}

}  // namespace

HoleRun::HoleRun(Tumblequince* owner) : game(owner) {}

HoleRun::~HoleRun() = default;

// Spin still unfolded from the last shot is dropped, not counted. The hole timer is left running,
// since it spans all attempts.
void HoleRun::BeginShot() {
    flightTime = 0;
    spin = 0.0f;
    negativeHalfTurns = 0;
    positiveHalfTurns = 0;
    score = 0.0f;
    ++shot;
}

void HoleRun::Reset() {
    stuntText = String();
    negativeHalfTurns = 0;
    positiveHalfTurns = 0;
    flightTime = 0;
    holeTimer = 0;
    time = 0;
    spin = 0.0f;
    score = 0.0f;
    shot = 1;
    recorded = true;
}

void HoleRun::OnImpact(WobbleTot*, Contact*, float, const ContactPoint*) {}

// Leaves the spin as it is, so a caller must overwrite it or the same turns count twice. A spin of
// 7000 adds 2 half turns; exactly one half turn adds none.
void HoleRun::FoldSpin() {
    if (spin < -kHalfTurn) {
        negativeHalfTurns = WobbleData::SaturatedSum(negativeHalfTurns, WholeHalfTurns(spin));
    } else if (spin > kHalfTurn) {
        positiveHalfTurns = WobbleData::SaturatedSum(positiveHalfTurns, WholeHalfTurns(spin));
    }
}

void HoleRun::Update(WobbleTot* character, int32_t ms) {
    const Tee* tee = game ? game->GetTee() : nullptr;
    if (tee && tee->State() == Tee::kEmpty) {
        flightTime = WobbleData::SaturatedSum(flightTime, ms);
        if (character && character->physics && character->GetParent() == game->hole.Get()) {
            const float delta = static_cast<float>(ms) * character->physics->spin.z;
            // The product is negative only when the two have opposite signs, so a still frame does
            // not end a stretch. With a spin of 4000 and a delta of -50, one positive half turn is
            // folded and the spin restarts at -50.
            if (spin * delta < 0.0f) {
                FoldSpin();
                spin = delta;
            } else {
                spin += delta;
            }
        }
    }
    holeTimer = WobbleData::SaturatedSum(holeTimer, ms);
}

void HoleRun::RecordBodies() {
    // Emptied before the hole is looked up, so that bodies of an earlier hole are not scored when
    // there is none.
    movedBodies.SetCount(0);
    Container* hole = game ? game->hole.Get() : nullptr;
    if (!hole) {
        return;
    }
    constexpr uint32_t kTranslationLocks = PhysicsFlag::kLockX | PhysicsFlag::kLockY | PhysicsFlag::kLockZ;
    const String gear = String::Wrap("Gear");
    const Array<Ref<Node>> kids = hole->GetKids();
    for (const Ref<Node>& kid : kids) {
        const Physics* body = kid->physics;
        if (!body) {
            continue;
        }
        const uint32_t locks = body->physicsFlags & PhysicsFlag::kLocks;
        if (locks == PhysicsFlag::kLocks || body->mass.mass == MassProperties::kImmovable) {
            continue;
        }
        // Gears turn in place: only their travel would count.
        if ((locks & kTranslationLocks) == kTranslationLocks && kid->GetName().StartsWith(gear)) {
            continue;
        }
        MovedBody record;
        // The reference keeps the node alive until the list is emptied, which lets Finish use it
        // without a null check.
        record.body = kid;
        record.start = kid->WorldPosition();
        movedBodies.Append(record);
    }
}

void HoleRun::Finish(bool completed) {
    if (!completed) {
        return;
    }
    // The last stretch has had no reversal to fold it, so it is counted here and then cleared.
    FoldSpin();
    spin = 0.0f;
    time = WobbleData::SaturatedSum(time, holeTimer);
    const HoleType type = holeRecord ? holeRecord->type : HoleType::kDefault;
    if (type == HoleType::kDistance) {
        const Tee* tee = game ? game->GetTee() : nullptr;
        const WobbleTot* character = game ? game->Character() : nullptr;
        // Distance counts towards smaller x: a tee at 10 and a character at -25 give 35, while a
        // character on the other side scores 0.
        const float distance =
            tee && character ? tee->WorldPosition().x - character->WorldPosition().x : 0.0f;
        score = distance > 0.0f ? distance : 0.0f;
    } else if (type == HoleType::kDemolition) {
        int32_t moved = 0;
        for (const MovedBody& record : movedBodies) {
            const Vector offset = record.body->WorldPosition() - record.start;
            // The straight-line offset decides, not each axis: 0.15 on both x and y is about 0.21
            // and counts, though neither alone would.
            if (std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z) > kMovedDistance) {
                ++moved;
            }
        }
        score = static_cast<float>(moved);
    } else {
        // The flight of the last shot, in seconds.
        score = static_cast<float>(flightTime) * 0.001f;
    }
}

void HoleRun::Read(ObjectStream* stream) {
    for (String child = stream->NextElement(); !child.IsEmpty(); child = stream->NextElement()) {
        if (child.EqualsNoCase(String::Wrap("Score"))) {
            score = static_cast<float>(stream->ReadInteger());
        } else if (child.EqualsNoCase(String::Wrap("Time"))) {
            time = stream->ReadInteger();
        } else if (child.EqualsNoCase(String::Wrap("Shot"))) {
            shot = stream->ReadInteger();
        } else if (child.EqualsNoCase(String::Wrap("HoleTimer"))) {
            holeTimer = stream->ReadInteger();
        } else {
            // An unknown element is passed whole, so the next call finds its sibling and not its
            // contents.
            stream->SkipElement();
        }
    }
}

void HoleRun::Write(ObjectStream* stream) const {
    stream->WriteReal(String::Wrap("Score"), score, false);
    stream->WriteInteger(String::Wrap("Shot"), shot, true);
    stream->WriteInteger(String::Wrap("HoleTimer"), holeTimer, true);
}

String HoleRun::StuntName(int32_t halfTurns) {
    // Widened first because the lowest 32-bit value has no positive counterpart in 32 bits.
    const int64_t m = std::llabs(static_cast<int64_t>(halfTurns));
    if (m == 0) {
        return String::Wrap("Zero");
    }
    const String direction = String::Wrap(halfTurns < 0 ? "Front" : "Back");
    switch (m) {
        case 1:
            return direction + " Half";
        case 2:
            return direction + " Full";
        case 4:
            return direction + " Double";
        case 6:
            return direction + " Triple";
        case 8:
            return direction + " Quad";
        default:
            break;
    }
    // A count of 7 gives 3 whole turns and the half added below. A count of 1 must be caught
    // above, as it would give 0 here.
    String name = direction + " " + String::NumberInWords(static_cast<int32_t>(m / 2));
    if (m % 2 != 0) {
        name = name + " and a Half";
    }
    return name;
}
