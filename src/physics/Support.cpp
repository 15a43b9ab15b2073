/*
 * Answers whether, and through which contact, a body is held against a direction. Both queries
 * share one walk over the contact points and differ in when their visitor stops it: HasSupport at
 * the first match, FindSupport not before the end.
 */
#include "physics/Support.h"

#include "physics/Contact.h"
#include "scene/Physics.h"

namespace {

// Walks the body's contact points; the visitor answers false to stop.
template <class Visit>
void ForEachSupportValue(const Physics& body, const Vector& direction, Visit visit) {
    for (int32_t i = body.constraints.Count() - 1; i >= 0; --i) {
        Constraint* c = body.constraints[i];
        if (c->type != ConstraintType::kContact) {
            continue;
        }
        Contact* contact = static_cast<Contact*>(c);
        // Turns the normal toward this body. With direction (0, -1, 0) and a stored normal (0, 1,
        // 0), d is -1 for the contact's a and +1 for the other body, so a threshold of -0.5 finds
        // support for a alone.
        const float sign = body.owner && contact->a == body.owner ? 1.0f : -1.0f;
        for (int32_t p = contact->PointCount() - 1; p >= 0; --p) {
            const ContactPoint* point = contact->GetPoint(p);
            if (point && !visit(contact, sign * point->normal.Dot(direction))) {
                return;
            }
        }
    }
}

}  // namespace

bool HasSupport(const Physics& body, const Vector& direction, float threshold) {
    bool found = false;
    ForEachSupportValue(body, direction, [&](Contact*, float d) {
        found = d < threshold;
        return !found;
    });
    return found;
}

Contact* FindSupport(const Physics& body, const Vector& direction, float threshold) {
    Contact* best = nullptr;
    float least = threshold;
    ForEachSupportValue(body, direction, [&](Contact* contact, float d) {
        // least starts at the threshold and then tightens, so a d equal to the threshold does not
        // count.
        if (d < least) {
            least = d;
            best = contact;
        }
        return true;
    });
    return best;
}
