#pragma once

#include <cstdint>

#include "core/Vector.h"
#include "scene/Constraint.h"
#include "scene/Message.h"

class Node;

// What a contact found in the current step. The touching bits (the low
// three) are reported through messages; the report bits ask for a message
// every step and are left to the game.
namespace ContactState {
constexpr uint16_t kTouching = 0x1;
constexpr uint16_t kAbove = 0x2;
constexpr uint16_t kBelow = 0x4;
constexpr uint16_t kTouchingBits = kTouching | kAbove | kBelow;
constexpr uint16_t kReportA = 0x10;
constexpr uint16_t kReportB = 0x20;
constexpr uint16_t kReportBits = kReportA | kReportB;

// Above and Below (and, with reports, ReportA and ReportB) trade places, as
// when a contact's ends are swapped.
uint16_t SwapEnds(uint16_t state, bool reports);
}  // namespace ContactState

// Option bits of a contact point: which of its own values its rows use.
namespace ContactOption {
constexpr int32_t kTangent = 0x40;
constexpr int32_t kRestitution = 0x80;
constexpr int32_t kErrorReduction = 0x100;
constexpr int32_t kNormalSoftness = 0x200;
constexpr int32_t kSurfaceSpeed = 0x400;
constexpr int32_t kFrictionSoftness = 0x800;
constexpr int32_t kLinkedFriction = 0x1000;
}  // namespace ContactOption

// One point of a contact's manifold, nineteen words.
struct ContactPoint {
    Vector position = ZeroVector;
    // Unit in x-y; points from B towards A, the way A is pushed.
    Vector normal = ZeroVector;
    float depth = 0.0f;
    // The coefficient, or the bound on the friction row's force.
    float friction = 0.0f;
    int32_t options = 0;
    float tangent[2] = {0.0f, 0.0f};
    float bounce = 0.0f;
    // The approach speed above which the point bounces.
    float bounceThreshold = 0.0f;
    float errorReduction = 0.0f;
    float normalSoftness = 0.0f;
    // The friction row's target speed.
    float surfaceSpeed = 0.0f;
    float frictionSoftness = 0.0f;
    // The solver's accumulated forces.
    float normalForce = 0.0f;
    float frictionForce = 0.0f;
};

// Two bodies that touch. Each step the collider collects what it finds into
// the state; Update then tells both nodes what began and ended since the
// last report, and the end of the contact tells them what ended with it.
class Contact : public TemporalConstraint {
public:
    Contact() : TemporalConstraint(ConstraintType::kContact) {}
    ~Contact() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Kind 7 to the ends asked for every step, then the touching bits that
    // began (B told first) and those that ended; previous follows the state
    // as it stands after the messages.
    bool Update() override;
    virtual int32_t PointCount() const = 0;
    // The point of that index; null when the contact keeps no such record.
    virtual const ContactPoint* GetPoint(int32_t index) const = 0;
    // For a message this contact sent: clears the state bit that gave it, so
    // that part is reported again the next time it is found.
    virtual void ClearState(const Message* message);

    // The ends of every bit last reported (A told first); an end being
    // destroyed is told nothing.
    void ReportEnded();

    uint16_t state = 0;
    // The touching bits as last reported.
    uint16_t previous = 0;

protected:
    // Set by the expiry that clears the ends, so an Update whose messages
    // ended the contact stops where it is.
    bool ended = false;

private:
    // Sends the message of the kind to the end with the other end as
    // subject; false when the contact ended meanwhile.
    bool Tell(Node* to, Node* about, int32_t kind);
};

// The message a contact sends: the destination is one end of the contact,
// the subject the other.
class ContactMessage : public Message {
public:
    ContactMessage(int32_t id_, Object* subject_, Object* destination_, Contact* contact_)
        : Message(id_, subject_, destination_), contact(contact_) {}

    // Not counted: the message lives on its sender's stack.
    Contact* contact = nullptr;
};

// A solid node inside a sensor shape: A is the sensor's node, B the solid
// one. It tells the sensor once when the overlap begins and once when it
// ends. Intersections live in a pool and go back to it when they end.
class Intersection : public TemporalConstraint {
public:
    Intersection() : TemporalConstraint(ConstraintType::kIntersection) {}
    ~Intersection() override = default;

    // Kind 8 to the sensor, the first time only.
    bool Update() override;
    // Kind -9 to a sensor node that is not being destroyed, then the ends are
    // unlinked and the intersection goes back to the pool, whatever the
    // argument.
    void Expire(bool recycle) override;
    // The pool owns the storage: a reference dropped to zero frees nothing.
    void Destroy() override {}

    // A released intersection, or a fresh one cut from the pool.
    static Intersection* Take();
    // The pool's released intersections waiting for reuse.
    static int32_t ReleasedCount();

    // The sensor shape of the overlap.
    const void* key = nullptr;
    // 1 once the beginning was reported.
    int32_t entered = 0;

private:
    bool pooled = false;
    // While the end message is out.
    bool expiring = false;
};

// The message of a sensor overlap, to the sensor's node about the solid one.
class SensorMessage : public Message {
public:
    SensorMessage(int32_t id_, Object* subject_, Object* destination_, Intersection* intersection_)
        : Message(id_, subject_, destination_), intersection(intersection_) {}

    Intersection* intersection = nullptr;
};

// Kind 7: the message of a contact end that asked to be told every step.
constexpr int32_t kContactReport = 7;
