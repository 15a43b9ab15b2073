#pragma once

#include <cstdint>

#include "core/Vector.h"
#include "scene/Constraint.h"
#include "scene/Message.h"

// One point of a contact's manifold.
struct ContactPoint {
    Vector position = ZeroVector;
    // Points towards the contact's first node; not always of unit length.
    Vector normal = ZeroVector;
    float depth = 0.0f;
    // The product of the two touching materials' friction.
    float friction = 0.0f;
};

// Two bodies that touch, as the solver's contacts report them: a temporary
// constraint with the points of their manifold. Only what the scene's
// receivers and the bodies' support queries read is declared here.
class Contact : public TemporalConstraint {
public:
    Contact() : TemporalConstraint(ConstraintType::kContact) {}
    Contact(const Contact& other) = default;
    ~Contact() override = default;

    virtual int32_t PointCount() const = 0;
    // The point of that index; null when the contact keeps no such record.
    virtual const ContactPoint* GetPoint(int32_t index) const = 0;
};

// The message sent for a contact's events (6 "Touching" among them): the
// destination is one node of the contact and the subject the other.
class ContactMessage : public Message {
public:
    ContactMessage(int32_t id_, Object* subject_, Object* destination_, Contact* contact_)
        : Message(id_, subject_, destination_), contact(contact_) {}

    // Not counted: the message lives on its sender's stack.
    Contact* contact = nullptr;
};
