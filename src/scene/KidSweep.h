#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Vector.h"
#include "scene/NodeList.h"

// A list container's kids sorted along x for one collision pass, so that a
// moving body meets the few kids whose spheres may touch its own instead of
// every kid. The sort is made only once a pass has asked often enough to pay
// for it; the kids it names come last to first, the order in which the
// container's own walk meets them, so the pass reports its pairs in the
// same order either way.
//
// It reads the kids' places once a pass: anything that moves, resizes, adds
// or removes a kid meanwhile must make it forget them.
class KidSweep {
public:
    // Containers with fewer kids, and passes with fewer queries so far,
    // are served better by the plain walk.
    static constexpr int32_t kLeastKids = 64;
    static constexpr int32_t kLeastQueries = 8;

    // Whether the sweep answers this query of the pass: counts the pass's
    // queries and sorts the kids once there are enough of both. False while
    // a query's answer is still being walked.
    bool Ready(uint32_t pass, const NodeList& kids);
    // The places among the kids of those whose spheres may touch the sphere,
    // last to first; held until Done.
    const Array<int32_t>& Near(const Vector& centre, float radius);
    void Done() { walking = false; }
    // The places read for the pass are no longer the kids'.
    void Forget() { sorted = false; }

private:
    struct Entry {
        float x;
        float y;
        float z;
        float radius;
        int32_t index;
    };

    void Sort(const NodeList& kids);

    // Kids of ordinary size with a finite place, by x.
    Array<Entry> entries;
    // Kids far larger than the others, or without a finite place or size:
    // asked by every query.
    Array<int32_t> always;
    Array<int32_t> found;
    Array<float> radii;
    // The largest radius among the sorted entries.
    float widest = 0.0f;
    uint32_t pass = 0;
    int32_t queries = 0;
    // Sorts made for the pass: a pass that moves kids under it time and
    // again goes on with the plain walk.
    int32_t sorts = 0;
    int32_t kidCount = 0;
    bool sorted = false;
    bool walking = false;
};
