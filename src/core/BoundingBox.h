#pragma once

#include "core/Vector.h"

struct RayQuery;

// An axis-aligned box; its faces belong to it.
struct BoundingBox {
    Vector min;
    Vector max;

    bool Contains(const Vector& p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
    }

    // True when the ray starts inside the box or enters it at a distance t
    // (in units of its direction) with 0 < t < limit.
    bool RayTest(const RayQuery& ray, float limit) const;
    // The same test narrowing query.distance to a nearer entry; a ray that
    // starts inside hits at 0 unless the query's option 0x1 is set. The hit
    // node is left alone.
    bool RayCast(const RayQuery& ray, RayQuery& query) const;

private:
    // The distance at which the ray enters through a face on the side it
    // comes from; faces are tried y, x, z and the first entry ahead decides.
    bool Entry(const RayQuery& ray, float& t) const;
};
