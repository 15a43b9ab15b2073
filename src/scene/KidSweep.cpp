#include "scene/KidSweep.h"

#include <algorithm>
#include <cmath>

namespace {

// A kid this many times the median radius is asked by every query: one wall
// of a bin would otherwise widen every query's reach to its own.
constexpr float kLargeRadius = 2.0f;

// The sweep may only name too many kids, never too few: its places and
// reaches are widened by these against rounding.
constexpr float kRelativeSlack = 1e-4f;
constexpr float kSlack = 1e-4f;

bool Finite(const Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

bool KidSweep::Ready(uint32_t pass_, const NodeList& kids) {
    if (walking) {
        return false;
    }
    if (pass_ != pass) {
        pass = pass_;
        queries = 0;
        sorts = 0;
        sorted = false;
    }
    ++queries;
    if (kids.Count() < kLeastKids || queries < kLeastQueries) {
        return false;
    }
    if (sorted && kidCount == kids.Count()) {
        return true;
    }
    if (sorts >= 2) {
        return false;
    }
    ++sorts;
    Sort(kids);
    return true;
}

void KidSweep::Sort(const NodeList& kids) {
    const int32_t count = kids.Count();
    radii.Resize(0);
    for (int32_t i = 0; i < count; ++i) {
        const float r = kids[i]->radius;
        if (std::isfinite(r)) {
            radii.Append(r);
        }
    }
    float limit = 0.0f;
    if (radii.Count() > 0) {
        float* middle = radii.Data() + radii.Count() / 2;
        std::nth_element(radii.Data(), middle, radii.Data() + radii.Count());
        limit = kLargeRadius * *middle;
    }
    entries.Resize(0);
    always.Resize(0);
    widest = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        const Node* kid = kids[i];
        const Vector at = kid->WorldPosition();
        const float r = kid->radius;
        if (!(r <= limit) || !Finite(at)) {
            always.Append(i);
            continue;
        }
        entries.Append({at.x, at.y, at.z, r, i});
        widest = std::fmax(widest, r);
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.x < b.x; });
    kidCount = count;
    sorted = true;
}

const Array<int32_t>& KidSweep::Near(const Vector& centre, float radius) {
    walking = true;
    found.Resize(0);
    const float reach = radius + widest;
    const float pad = kRelativeSlack * (std::fabs(centre.x) + std::fabs(reach)) + kSlack;
    const float low = centre.x - reach - pad;
    const float high = centre.x + reach + pad;
    const Entry* first =
        std::lower_bound(entries.begin(), entries.end(), low, [](const Entry& e, float x) { return e.x < x; });
    for (const Entry* e = first; e != entries.end() && e->x <= high; ++e) {
        const float touch = (radius + e->radius) * (1.0f + kRelativeSlack) + kSlack;
        const float dx = e->x - centre.x;
        const float dy = e->y - centre.y;
        const float dz = e->z - centre.z;
        if (touch * touch > dx * dx + dy * dy + dz * dz) {
            found.Append(e->index);
        }
    }
    for (const int32_t index : always) {
        found.Append(index);
    }
    // Last to first, as the walk meets them; a handful, nearly in order.
    int32_t* const at = found.Data();
    for (int32_t i = 1; i < found.Count(); ++i) {
        const int32_t held = at[i];
        int32_t j = i;
        for (; j > 0 && at[j - 1] < held; --j) {
            at[j] = at[j - 1];
        }
        at[j] = held;
    }
    return found;
}
