#include "game/objects/Bumper.h"

#include <cmath>

#include "game/GameCategory.h"
#include "game/objects/GameSignals.h"
#include "game/objects/WobbleTot.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/PropertyInfo.h"
#include "physics/Contact.h"
#include "scene/Physics.h"

namespace {

// The contact a contact message carries; null for any other message.
Contact* ContactOf(Message* message) {
    const ContactMessage* touch = dynamic_cast<const ContactMessage*>(message);
    return touch ? touch->contact : nullptr;
}

// A hit on any part of the character kicks the character as a whole.
Node* KickedNode(Node* subject) {
    for (Node* node = subject; node; node = node->GetParent()) {
        if (node->IsA(WobbleTot::StaticClass())) {
            return node;
        }
    }
    return subject;
}

// The velocity a body leaves with: its part along the normal n (from the
// bumper towards the body) replaced by power along n, the rest kept. The
// kick is power along the unit normal, whatever length the contact gave n.
// A normal of no length kicks nothing: false, the velocity untouched.
bool Kick(Vector& velocity, const Vector& n, float power) {
    const float lengthSquared = n.Dot(n);
    // Coincident spheres leave a contact with a zero normal: there is no
    // direction to kick in, and dividing by it would make the velocity NaN.
    if (!(lengthSquared > 0.0f)) {
        return false;
    }
    velocity = velocity - n * (velocity.Dot(n) / lengthSquared) + n * (power / std::sqrt(lengthSquared));
    return true;
}

}  // namespace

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

int32_t Bumper::Receive(Message* message) {
    if (!message) {
        return 0;
    }
    Contact* contact = ContactOf(message);
    switch (message->id) {
        case MessageIds::kTouching:
        case MessageIds::kAbove:
        case MessageIds::kBelow:
            Stop(GameSignals::Activate());
            Play(GameSignals::Activate(), 1.0f, nullptr);
            if (contact) {
                contact->state |= contact->a == this ? ContactState::kReportA : ContactState::kReportB;
            }
            Push(message, contact);
            return 1;
        case kContactReport:
            Push(message, contact);
            return 1;
        default:
            return 0;
    }
}

void Bumper::Push(Message* message, const Contact* contact) const {
    Node* subject = ObjectCast<Node>(message->subject);
    const ContactPoint* point = contact ? contact->GetPoint(0) : nullptr;
    if (!subject || !point) {
        return;
    }
    // The normal points the way the contact's first node is pushed.
    const Vector n = contact->a == subject ? point->normal : point->normal * -1.0f;
    Physics* body = KickedNode(subject)->physics;
    if (!body) {
        return;
    }
    Vector velocity = body->velocity;
    if (!Kick(velocity, n, power)) {
        return;
    }
    const float motion[6] = {velocity.x, velocity.y, velocity.z, body->spin.x, body->spin.y, body->spin.z};
    body->SetVelocity(motion, false);
}
