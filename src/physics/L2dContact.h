#pragma once

#include <cstdint>

#include "physics/Contact.h"

class Node;
template <class T>
class ObjectPool;

// The solver's contact: a manifold of up to sixteen points, rebuilt from the
// collider's reports each step, each point writing a normal row and, with
// friction, a friction row. Contacts come from a process-wide pool and go
// back to it when they end; the storage is never freed one by one.
//
// A large pile holds thousands of contacts and each step visits every one,
// so the record is kept small: the few points most pairs have (and what
// the last step's points leave to this step's) are held in the contact;
// a manifold that outgrows them moves into a spill of the full sixteen,
// taken from its own pool and given back once the manifold shrinks again.
class L2dContact : public Contact {
public:
    static constexpr int32_t kMostPoints = 16;
    // Points held in the contact itself: a face resting on a face meets at
    // two, a corner on a face at one.
    static constexpr int32_t kHeldPoints = 2;

    L2dContact() = default;
    ~L2dContact() override = default;
    // The point arrays may be the contact's own: a copy would share them.
    L2dContact(const L2dContact&) = delete;
    L2dContact& operator=(const L2dContact&) = delete;

    int32_t PointCount() const override { return pointCount; }
    const ContactPoint* GetPoint(int32_t index) const override {
        return index >= 0 && index < pointCount ? &points[index] : nullptr;
    }
    // The end messages of what was last reported, then the ends are let go
    // and the contact goes back to the pool, whatever the argument.
    void Expire(bool recycle) override;
    // A row per point and one more per point with friction.
    int32_t RowCount(int32_t* counter) override;
    // Calls the impact hook when a point approaches faster than 0.05.
    void BuildRows(SolverRows& rows) override;
    void Destroy() override {}

    // Adds the bit to the state and the point to the manifold: a point close
    // to a held one in x-y with a like normal merges into it (keeping the
    // larger depth), a seventeenth is dropped. The record to fill, or the scratch
    // point when the new one was dropped.
    ContactPoint* AddPoint(const Vector& position, const Vector& normal, uint16_t bit, float depth);
    void ClearPoints() { pointCount = 0; }
    // The first report of a step: the held points are remembered and the
    // manifold starts afresh.
    void BeginStep();
    // Gives the point the forces of the remembered point it continues (one
    // that would have merged with it), so the solve starts where the last
    // one ended; a new point starts from none.
    void Continue(ContactPoint& point) const;

    // A released contact, or a fresh one cut from the pool; ends null, state
    // and manifold empty.
    static L2dContact* Take();
    static int32_t ReleasedCount();
    // Contacts the pool has built, in use or waiting.
    static int32_t MadeCount();
    // Spills in use by contacts whose manifold outgrew the held points.
    static int32_t SpillsInUse();
    // Takes the writes of dropped points.
    static ContactPoint& Scratch();

    // The game's impact call: the contact, its greatest approach speed and
    // the point it belongs to. The runtime installs it; null calls nothing.
    using ImpactHook = void (*)(Contact* contact, float speed, const ContactPoint* point);
    static void SetImpactHook(ImpactHook hook);
    // Approach speeds at or below this make no impact.
    static constexpr float kImpactSpeed = 0.05f;

    int32_t pointCount = 0;
    // The manifold: the held points, or the spill's.
    ContactPoint* points = held;
    // The contact the collider reported right after this one, last time it
    // reported this one: the pass meets the pairs in much the same order
    // every step. Only a hint, trusted when its ends are the pair's.
    L2dContact* following = nullptr;

private:
    // What a point of the last step leaves to the point that continues it.
    struct Former {
        Vector position;
        Vector normal;
        float normalForce;
        float frictionForce;
    };
    struct Spill;
    static ObjectPool<Spill>& SpillPool();

    // Moves the manifold into a spill before a point beyond the held ones.
    void Grow();
    // Gives the spill back to its pool; the manifold and the remembered
    // points must be held ones by then.
    void LetSpillGo();

    int32_t formerCount = 0;
    bool pooled = false;
    bool expiring = false;
    // The remembered points: the held ones, or the spill's.
    Former* formers = heldFormers;
    Spill* spill = nullptr;
    ContactPoint held[kHeldPoints];
    Former heldFormers[kHeldPoints];
};

// Two Block bodies resting on each other: A the upper, B the lower. Its two
// rows keep A from sliding off B's centre along B's x and z axes while A is
// close to it, and never move B.
class L2dStack : public TemporalConstraint {
public:
    L2dStack() : TemporalConstraint(ConstraintType::kStack) {}
    ~L2dStack() override = default;

    // Leaves both nodes and goes back to the pool, whatever the argument.
    void Expire(bool recycle) override;
    int32_t RowCount(int32_t* counter) override;
    void BuildRows(SolverRows& rows) override;
    void Destroy() override {}

    static L2dStack* Take();
    static int32_t ReleasedCount();
    static int32_t MadeCount();

    float forces[2] = {0.0f, 0.0f};

private:
    bool pooled = false;
};

// A pusher (A) holding a pushed body (B) upright. Nothing makes one yet; it
// writes no rows.
class L2dPush : public TemporalConstraint {
public:
    L2dPush() : TemporalConstraint(ConstraintType::kPush) {}
    ~L2dPush() override = default;

    // The limit from the two masses and the strength; the pushed body's
    // flags are kept and its x and z rotations locked.
    void Begin(Node* pusher, Node* pushed, float strength);
    // The pushed body's rotation locks come back and its x and z speeds
    // stop; the pusher is told the push ended; the push is destroyed.
    void Expire(bool recycle) override;
    int32_t RowCount(int32_t* counter) override;

    float limit = 0.0f;
    uint32_t savedFlags = 0;
    float forces[3] = {0.0f, 0.0f, 0.0f};
};
