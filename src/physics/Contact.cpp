/*
 * Turns what a collision step found into messages to the two nodes involved, and remembers what
 * was told. A contact's Update compares state with previous and sends a message for each touching
 * bit that began or ended; ReportEnded sends the ends of what previous still holds. A sensor
 * overlap tells its sensor at the first Update and again in Expire, which returns it to a pool.
 * Receivers run inside these calls and may end the sender, so flags are tested again after a
 * message.
 */
#include "physics/Contact.h"

#include "core/ObjectPool.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "scene/Node.h"

namespace {

// The kinds A and B are sent when a touching bit begins, one row per bit in
// bit order; the complement says it ended.
struct ContactKinds {
    int32_t toA;
    int32_t toB;
};

// Row n belongs to bit 1 << n of the touching bits, so the order here must follow kTouching,
// kAbove, kBelow.
constexpr ContactKinds kContactKinds[3] = {
    {MessageIds::kTouching, MessageIds::kTouching},
    {MessageIds::kAbove, MessageIds::kBelow},
    {MessageIds::kBelow, MessageIds::kAbove},
};

// An end that may still be told: present and not being destroyed.
bool CanTell(const Node* node) {
    return node && !node->IsBeingDestroyed();
}

ObjectPool<Intersection>& IntersectionPool() {
    static ObjectPool<Intersection> pool;
    return pool;
}

}  // namespace

uint16_t ContactState::SwapEnds(uint16_t state, bool reports) {
    // The bits are cleared first and then set from the untouched state, so two set bits trade
    // correctly. With reports 0x12 becomes 0x24, without them 0x14.
    uint16_t swapped = state & ~(kAbove | kBelow);
    if (state & kAbove) {
        swapped |= kBelow;
    }
    if (state & kBelow) {
        swapped |= kAbove;
    }
    if (reports) {
        swapped &= ~kReportBits;
        if (state & kReportA) {
            swapped |= kReportB;
        }
        if (state & kReportB) {
            swapped |= kReportA;
        }
    }
    return swapped;
}

Class* Contact::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Contact", sizeof(Contact), Constraint::StaticClass(), nullptr, nullptr);
    record.BeginRegistration();
    return &record;
}

bool Contact::Tell(Node* to, Node* about, int32_t kind) {
    if (ended) {
        return false;
    }
    if (to) {
        ContactMessage message(kind, about, to, this);
        to->Receive(&message);
    }
    // Read again after the message, because its receiver may have ended the contact. A null end
    // counts as told.
    return !ended;
}

bool Contact::Update() {
    using namespace ContactState;
    // While previous is 0 the touch has not been announced, so the reports for every step start
    // one Update after it.
    if (previous != 0) {
        if ((state & kReportA) && !Tell(a, b, kContactReport)) {
            return false;
        }
        if ((state & kReportB) && !Tell(b, a, kContactReport)) {
            return false;
        }
    }
    const uint16_t found = state & kTouchingBits;
    if (previous != found) {
        // With previous 0x3 and found 0x4, began is 0x4 and gone is 0x3: what is new is told
        // before what ended.
        const uint16_t began = found & ~previous;
        const uint16_t gone = previous & ~found;
        for (int32_t row = 0; row < 3; ++row) {
            if ((began & (1 << row)) &&
                (!Tell(b, a, kContactKinds[row].toB) || !Tell(a, b, kContactKinds[row].toA))) {
                return false;
            }
        }
        for (int32_t row = 0; row < 3; ++row) {
            if ((gone & (1 << row)) &&
                (!Tell(b, a, ~kContactKinds[row].toB) || !Tell(a, b, ~kContactKinds[row].toA))) {
                return false;
            }
        }
    }
    // Taken after the messages, so a receiver's ClearState is seen again.
    previous = state & kTouchingBits;
    return false;
}

// Sends directly and not through Tell, which is silent once ended is set.
void Contact::ReportEnded() {
    for (int32_t row = 0; row < 3; ++row) {
        if (!(previous & (1 << row))) {
            continue;
        }
        if (CanTell(a)) {
            ContactMessage message(~kContactKinds[row].toA, b, a, this);
            a->Receive(&message);
        }
        if (CanTell(b)) {
            ContactMessage message(~kContactKinds[row].toB, a, b, this);
            b->Receive(&message);
        }
    }
}

void Contact::ClearState(const Message* message) {
    if (!message) {
        return;
    }
    // The subject is the other end, so a message about A went to B. End messages carry
    // complemented ids, match no row and leave the state alone.
    const bool toB = message->subject == a;
    for (int32_t row = 0; row < 3; ++row) {
        const int32_t kind = toB ? kContactKinds[row].toB : kContactKinds[row].toA;
        if (kind == message->id) {
            state &= ~(1u << row);
            return;
        }
    }
}

bool Intersection::Update() {
    if (entered == 0) {
        // Set before the message, so an Update caused by the receiver does not send it twice.
        entered = 1;
        if (a) {
            SensorMessage message(MessageIds::kSensorEnter, b, a, this);
            a->Receive(&message);
        }
    }
    return false;
}

void Intersection::Expire(bool) {
    if (pooled) {
        return;
    }
    // A receiver of the end message that ends the overlap again (by
    // destroying an end) unlinks it there; the message is sent once.
    if (!expiring) {
        expiring = true;
        if (CanTell(a)) {
            SensorMessage message(~MessageIds::kSensorEnter, b, a, this);
            a->Receive(&message);
        }
        expiring = false;
    }
    TemporalConstraint::Expire(false);
    // Tested again, because a nested Expire may already have released it, and a second release
    // would hand it to the pool twice.
    if (!pooled) {
        pooled = true;
        IntersectionPool().Release(this);
    }
}

Intersection* Intersection::Take() {
    Intersection* taken = IntersectionPool().Take();
    // Set only on one that was released before; a fresh one still has its initial values.
    if (taken->pooled) {
        // Back from the released list: as a fresh one starts.
        taken->pooled = false;
        taken->flags = ComponentFlag::kModifier | Constraint::kActive;
        taken->stamp = 0;
        taken->updatedWalk = 0;
        taken->a = nullptr;
        taken->b = nullptr;
    }
    taken->Component::stamp = EngineClock()->Time;
    taken->key = nullptr;
    taken->entered = 0;
    return taken;
}

int32_t Intersection::ReleasedCount() {
    return IntersectionPool().ReleasedCount();
}
