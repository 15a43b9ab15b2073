/*
 * Runs a collectible through three states: waiting, collected in this play, or found earlier.
 * Collection tests the whole segment a body moved along, not just its end point, so a fast body
 * cannot skip over the token between two positions. Progress goes through a bit field: saving and
 * restoring each take an index and answer the next one, so a caller can chain tokens, and both
 * passes must visit them in the same order.
 */
#include "game/objects/Token.h"

#include "core/BitField.h"
#include "game/GameCategory.h"
#include "game/SoundEffects.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/ObjectStream.h"
#include "object/Property.h"
#include "persist/ResourceManager.h"

namespace {

// The sparkles start on a disc this many reaches wide.
constexpr float kSparkleSpread = 1.5f;

// Searches the children of Compound's class on the first call and keeps the answer, even a null
// one, for later calls.
const PropertyInfo* ComponentsDescription() {
    static const PropertyInfo* const found = [] {
        const Class* compound = Compound::StaticClass();
        for (int32_t i = 0; i < compound->ChildCount(); ++i) {
            const PropertyInfo* child = compound->GetChild(i);
            if (child->name.EqualsText("Components")) {
                return child;
            }
        }
        return static_cast<const PropertyInfo*>(nullptr);
    }();
    return found;
}

// The squared distance in x and y from p to the segment from a to b.
float SegmentDistanceSquared(const Vector& a, const Vector& b, const Vector& p) {
    const float abx = b.x - a.x;
    const float aby = b.y - a.y;
    const float apx = p.x - a.x;
    const float apy = p.y - a.y;
    const float u = abx * apx + aby * apy;
    const float lengthSquared = abx * abx + aby * aby;
    // Also catches a segment of no length, where u is 0, so the division below never meets a zero
    // divisor. From (0,0) to (4,0) with p at (1,2), u is 4 of 16, t is 0.25 and the result is 4.
    if (u <= 0.0f) {
        return apx * apx + apy * apy;
    }
    if (u >= lengthSquared) {
        const float bpx = p.x - b.x;
        const float bpy = p.y - b.y;
        return bpx * bpx + bpy * bpy;
    }
    const float t = u / lengthSquared;
    const float dx = apx - abx * t;
    const float dy = apy - aby * t;
    return dx * dx + dy * dy;
}

}  // namespace

Token::Token() {
    // Shared, quietly absent: every token emits the one sparkle type.
    const Ref<Object> sparkle = ResourceManager::CreateNode(String::Wrap(kSparkle), ResourceManager::kShared, true,
                                                            false);
    SetParticle(sparkle.Get());
    rate = {0.25f, 3.0f};
    energy = {1.0f, 1.0f};
    duration = -1.0f;
    // Taken from the reach at construction, 1.5 * 0.3 = 0.45; a later change of pickupRadius does
    // not resize the disc here.
    const float spread = kSparkleSpread * pickupRadius;
    radii = {spread, spread};
}

// The state is not passed on, so it starts from its default.
Token::Token(const Token& other) : DiscEmitter(other), pickupRadius(other.pickupRadius) {}

Class* Token::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Token", sizeof(Token), Node::StaticClass(), &CreateInstanceOf<Token>,
                        &CopyInstanceOf<Token>);
    if (record.BeginRegistration()) {
        record.SetCategory(kGameCategory);
    }
    return &record;
}

void Token::Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) {
    if (stream && stream->IsWriting()) {
        // This changes the live token, so SaveFound must run before a write or the find is lost.
        state = kToCollect;
    }
    DiscEmitter::Serialise(stream, prototype, description);
}

void Token::Write(const Property& handle, ObjectStream* stream, const Property* prototype) {
    if (prototype && handle.Is(ComponentsDescription())) {
        return;
    }
    DiscEmitter::Write(handle, stream, prototype);
}

int32_t Token::SaveFound(BitField& bits, int32_t i) const {
    // Both found states set the bit, so an earlier find survives a replay.
    if (state != kToCollect && i >= 0 && i < bits.Size()) {
        bits.Set(i);
    }
    return i + 1;
}

int32_t Token::RestoreFound(const BitField& bits, bool shown, int32_t i) {
    // An index outside the field counts as not found.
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

bool Token::TryCollect(const Node& body, const Vector& from, const Vector& to) {
    if (state == kCollected) {
        return false;
    }
    const float reach = pickupRadius + kReachPerRadius * body.radius;
    // With a body radius of 1 the reach is 0.3 + 0.325 = 0.625; a pass at exactly that distance
    // does not collect.
    if (!(reach * reach > SegmentDistanceSquared(from, to, WorldPosition()))) {
        return false;
    }
    SoundEffects::Play(SoundEffects::Get().Starburst());
    state = kCollected;
    flags &= ~ComponentFlag::kVisible;
    return true;
}
