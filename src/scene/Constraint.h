#pragma once

#include <cstdint>

#include "scene/Component.h"

class Node;
// The solver's row cursor; the solver's layer defines it.
class SolverRows;

// Constraint type words; bit 0x8000 marks a temporary one.
namespace ConstraintType {
constexpr uint32_t kJoint = 0;
constexpr uint32_t kGlue = 2;
constexpr uint32_t kCurve = 3;
constexpr uint32_t kTemporary = 0x8000;
constexpr uint32_t kContact = 0x8001;
constexpr uint32_t kIntersection = 0x8002;
constexpr uint32_t kPush = 0x8003;
constexpr uint32_t kStack = 0x8004;
}  // namespace ConstraintType

// Ties two nodes together for the solver. A constraint is a component of each
// of its ends and, while Active, sits in the constraint list of the body that
// governs each end; it follows the ends when their bodies change. The ends
// are not counted: the nodes hold the constraint.
class Constraint : public Component {
public:
    // The component flag that lets a constraint into the bodies' lists.
    static constexpr uint32_t kActive = 0x1;

    // Active, as the solver's classes make them.
    explicit Constraint(uint32_t type = ConstraintType::kJoint);
    // The ends are not copied (Copy fills them).
    Constraint(const Constraint& other);
    ~Constraint() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    // The copy's ends are the copies of the source's ends, copied now when
    // the copy map has none yet.
    Object* Copy(CopyMap& map, int32_t flags, Object* copy) override;
    // False for a part that is not a node. A node that is not an end yet
    // fills the first empty end unless Link takes it.
    bool Attach(Compound* owner) override;
    void Detach(Compound* owner) override;
    void SetPhysics(Physics* newPhysics, Physics* former, Node* node) override;

    // Ends the constraint: each end node drops it.
    virtual void Expire(bool recycle);
    // Asked before the node fills an empty end; the joints tie it to its
    // parent here.
    virtual bool Link(Node* node);
    // The solver rows this constraint makes, added to the counter when given.
    virtual int32_t RowCount(int32_t* counter);
    // Writes the rows at the cursor and moves it past them; nothing here.
    virtual void BuildRows(SolverRows& rows);

    // Index 0 is A, 1 is B; larger indices are ignored. The old end node
    // drops the constraint, the new one takes it once.
    void SetEnd(int32_t index, Node* node);
    Node* GetEnd(int32_t index) const { return index == 0 ? a : index == 1 ? b : nullptr; }
    void Activate();
    void Deactivate();

    bool IsActive() const { return (flags & kActive) != 0; }
    bool IsTemporary() const { return (type & ConstraintType::kTemporary) != 0; }
    bool HasEnd(const Node* node) const { return node && (a == node || b == node); }

    Node* a = nullptr;
    Node* b = nullptr;
    uint32_t type;
};

// A constraint the collider makes and the solver expires once the world
// clock has passed its stamp. Its ends are linked straight into the bodies'
// lists; an end without a body is held by a counted reference instead.
// Nothing counts the constraint itself: it lives until it expires with
// recycling.
class TemporalConstraint : public Constraint {
public:
    explicit TemporalConstraint(uint32_t type);
    ~TemporalConstraint() override = default;

    // Each end leaves its body's list (or drops its reference); with recycle
    // the constraint then goes back where it came from (Recycle).
    void Expire(bool recycle) override;
    // Called by the solver once per step while the constraint has not
    // expired; nothing here.
    bool Update() override;
    // Destroys the constraint unless something holds it; pools put it back
    // instead.
    virtual void Recycle();

    // Lists the constraint with the body of each end (no duplicate test), or
    // holds an end without body.
    void LinkEnds(Node* endA, Node* endB);
    // A becomes B and B becomes A; each end keeps what links it.
    void SwapEnds();
    // Past the stamp: the signed difference of the two clocks is positive.
    bool HasExpired(int32_t clock) const { return static_cast<int32_t>(static_cast<uint32_t>(clock) - static_cast<uint32_t>(stamp)) > 0; }

    // World time in milliseconds up to which the constraint lives.
    int32_t stamp = 0;
    // The solver's walk that last updated it (0 for none): a constraint
    // between two awake bodies is in both their lists, and is updated once.
    uint32_t updatedWalk = 0;

private:
    void LinkEnd(int32_t index, Node* node);
    void UnlinkEnd(int32_t index, Node* node);

    // Bit i set while end i is held by a counted reference: the end gives
    // back exactly what it took, even when its node gained or lost a body in
    // between.
    uint32_t heldEnds = 0;
};
