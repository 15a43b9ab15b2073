#pragma once

#include <cstdint>

#include "core/Vector.h"
#include "scene/NodeList.h"

// What a full recomputation of a list container's bounds gives for its kids
// as they are now: the box around the bounded kids' spheres, its centre and
// how far the farthest kid reaches from that centre (unscaled). Beside it,
// which kids touch each face of the box and which kid sets the reach, so
// that a kid that moves inside the box, away from its faces, changes at most
// the reach and costs no walk over the kids.
//
// The record holds while every change of a kid's sphere is told to it
// (Moved, Left); a change it cannot follow makes it forget, and the next
// recomputation walks the kids again. Kids are compared by identity only.
class BoundsRecord {
public:
    // The box around the spheres of the kids whose radius is finite and
    // below the limit; min +inf and max -inf per axis when there is none.
    // Kids whose position or radius is not a number are left out.
    static void Box(const NodeList& kids, float limit, Vector& min, Vector& max);

    // Walks the kids. An empty box has no midpoint: the centre is then the
    // fallback (the container's own origin), and the record is not kept,
    // since the fallback moves with the container.
    void Rebuild(const NodeList& kids, const Vector& fallback);
    // The kid's sphere changed, or the kid came: the record is kept when the
    // box stays as it is.
    void Moved(const Node* kid);
    // The kid left the list.
    void Left(const Node* kid);
    void Forget() { valid = false; }

    bool IsValid() const { return valid; }
    const Vector& Centre() const { return centre; }
    float Reach() const { return reach; }

private:
    // Touchers a face remembers by name. A crowded face (more touchers)
    // cannot tell whether a kid that moves was one of them: each such move
    // counts as one toucher gone, and the face holds while one is sure to
    // remain.
    static constexpr int32_t kFaceSlots = 8;
    struct Face {
        const Node* kids[kFaceSlots];
        int32_t count;
        // Touchers sure to be on a crowded face still.
        int32_t remaining;
    };

    // Whether the kid touched a face the record cannot vouch for without
    // it; a crowded face takes it as one toucher gone.
    bool Touched(const Node* kid);
    void Touch(int32_t face, const Node* kid);

    bool valid = false;
    Vector min = ZeroVector;
    Vector max = ZeroVector;
    Vector centre = ZeroVector;
    float reach = 0.0f;
    // Null when no kid reaches past 0.
    const Node* reachKid = nullptr;
    // -x, -y, -z, +x, +y, +z.
    Face faces[6] = {};
};
