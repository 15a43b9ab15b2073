#include "scene/BoundsRecord.h"

#include <cfloat>
#include <cmath>

namespace {

// How far the kid reaches from the centre. One function for the walk and
// for a single move, so both give the same number.
float ReachFrom(const Node* kid, const Vector& centre) {
    return std::sqrt((kid->WorldPosition() - centre).LengthSquared()) + kid->radius;
}

bool IsBounded(float r) {
    return r <= FLT_MAX;
}

}  // namespace

void BoundsRecord::Box(const NodeList& kids, float limit, Vector& min, Vector& max) {
    min = {INFINITY, INFINITY, INFINITY};
    max = {-INFINITY, -INFINITY, -INFINITY};
    const int32_t n = kids.Count();
    for (int32_t i = 0; i < n; ++i) {
        const Node* kid = kids[i];
        const float r = kid->radius;
        if (!(IsBounded(r) && r < limit)) {
            continue;
        }
        // A comparison with a value that is not a number is false, so such
        // a kid leaves the box as it is.
        const Vector p = kid->WorldPosition();
        const Vector low = {p.x - r, p.y - r, p.z - r};
        const Vector high = {p.x + r, p.y + r, p.z + r};
        if (low.x < min.x) min.x = low.x;
        if (low.y < min.y) min.y = low.y;
        if (low.z < min.z) min.z = low.z;
        if (high.x > max.x) max.x = high.x;
        if (high.y > max.y) max.y = high.y;
        if (high.z > max.z) max.z = high.z;
    }
}

void BoundsRecord::Touch(int32_t face, const Node* kid) {
    Face& record = faces[face];
    if (record.count < kFaceSlots) {
        record.kids[record.count] = kid;
    }
    ++record.count;
}

void BoundsRecord::Rebuild(const NodeList& kids, const Vector& fallback) {
    Box(kids, INFINITY, min, max);
    const bool empty = !(min.x <= max.x && min.y <= max.y && min.z <= max.z);
    centre = empty ? fallback : (min + max) * 0.5f;
    reach = 0.0f;
    reachKid = nullptr;
    for (Face& face : faces) {
        face.count = 0;
    }
    const int32_t n = kids.Count();
    for (int32_t i = 0; i < n; ++i) {
        const Node* kid = kids[i];
        const float out = ReachFrom(kid, centre);
        if (out > reach) {
            reach = out;
            reachKid = kid;
        }
        const float r = kid->radius;
        if (empty || !IsBounded(r)) {
            continue;
        }
        const Vector p = kid->WorldPosition();
        if (p.x - r == min.x) Touch(0, kid);
        if (p.y - r == min.y) Touch(1, kid);
        if (p.z - r == min.z) Touch(2, kid);
        if (p.x + r == max.x) Touch(3, kid);
        if (p.y + r == max.y) Touch(4, kid);
        if (p.z + r == max.z) Touch(5, kid);
    }
    for (Face& face : faces) {
        face.remaining = face.count;
    }
    valid = !empty;
}

bool BoundsRecord::Touched(const Node* kid) {
    for (Face& face : faces) {
        if (face.count > kFaceSlots) {
            if (face.remaining <= 1) {
                return true;
            }
            --face.remaining;
            continue;
        }
        for (int32_t i = 0; i < face.count; ++i) {
            if (face.kids[i] == kid) {
                return true;
            }
        }
    }
    return false;
}

void BoundsRecord::Moved(const Node* kid) {
    if (!valid) {
        return;
    }
    if (Touched(kid)) {
        valid = false;
        return;
    }
    const float r = kid->radius;
    if (IsBounded(r)) {
        // Strictly inside: a sphere that now touches a face would have to
        // join its touchers.
        const Vector p = kid->WorldPosition();
        const bool inside = min.x < p.x - r && min.y < p.y - r && min.z < p.z - r && p.x + r < max.x &&
                            p.y + r < max.y && p.z + r < max.z;
        if (!inside) {
            valid = false;
            return;
        }
    }
    const float out = ReachFrom(kid, centre);
    if (kid == reachKid) {
        // The farthest kid going farther still sets the reach; coming in, the
        // next farthest is not known.
        if (out >= reach) {
            reach = out;
        } else {
            valid = false;
        }
    } else if (out > reach) {
        reach = out;
        reachKid = kid;
    }
}

void BoundsRecord::Left(const Node* kid) {
    if (valid && (kid == reachKid || Touched(kid))) {
        valid = false;
    }
}
