#include "core/BoundingBox.h"

#include "core/RayQuery.h"

namespace {

// One slab: the distance t to the face on the side the ray comes from along
// the axis whose components are (o, d, lo, hi), or false when the ray runs
// parallel to it or the face lies behind.
bool FaceDistance(float o, float d, float lo, float hi, float& t) {
    if (d == 0.0f) {
        return false;
    }
    t = ((d > 0.0f ? lo : hi) - o) / d;
    return t > 0.0f;
}

bool Within(float v, float lo, float hi) { return v >= lo && v <= hi; }

}  // namespace

bool BoundingBox::Entry(const RayQuery& ray, float& t) const {
    const Vector& o = ray.origin;
    const Vector& d = ray.direction;
    if (FaceDistance(o.y, d.y, min.y, max.y, t) && Within(o.x + t * d.x, min.x, max.x) &&
        Within(o.z + t * d.z, min.z, max.z)) {
        return true;
    }
    if (FaceDistance(o.x, d.x, min.x, max.x, t) && Within(o.z + t * d.z, min.z, max.z) &&
        Within(o.y + t * d.y, min.y, max.y)) {
        return true;
    }
    if (FaceDistance(o.z, d.z, min.z, max.z, t) && Within(o.x + t * d.x, min.x, max.x) &&
        Within(o.y + t * d.y, min.y, max.y)) {
        return true;
    }
    return false;
}

bool BoundingBox::RayTest(const RayQuery& ray, float limit) const {
    if (Contains(ray.origin)) {
        return true;
    }
    float t;
    return Entry(ray, t) && t < limit;
}

bool BoundingBox::RayCast(const RayQuery& ray, RayQuery& query) const {
    if (!(query.options & RayQuery::kSkipInside) && Contains(ray.origin)) {
        query.distance = 0.0f;
        return true;
    }
    float t;
    if (Entry(ray, t) && t < query.distance) {
        query.distance = t;
        return true;
    }
    return false;
}
