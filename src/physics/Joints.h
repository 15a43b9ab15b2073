#pragma once

#include <cstdint>

#include "core/Quaternion.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "scene/Constraint.h"

class Curve;

// What a joint needs of a skeleton's bone: its position and rotation in its
// parent's frame. The skeleton layer installs the answer for its bones; false
// for a node that is not a bone (and always, with none installed).
using BonePlacement = bool (*)(Node* node, Vector& position, Quaternion& rotation);
void SetBonePlacement(BonePlacement placement);

// Pins a point of A to a point of B. Put on a node as a component, it ties
// the node's origin to where it stands in its parent.
class BallJoint : public Constraint {
public:
    BallJoint() = default;
    BallJoint(const BallJoint& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    bool Link(Node* node) override;

    // Anchors from a world point (B's in world space when B has no body),
    // then the ends; nothing unless A has a body.
    virtual void SetAnchor(Node* nodeA, Node* nodeB, const Vector& point);
    // 1 or more switches the joint off (out of its bodies' lists); less
    // switches it on again. Below 0 reads 0.
    virtual void SetElasticity(float e);

    // The joint point in A's frame, and in B's (or in world space).
    Vector anchor[2] = {ZeroVector, ZeroVector};
    float elasticity = 0.0f;
};

// A ball joint that springs back to a rest orientation of A relative to B.
class SpringLoadedBallJoint : public BallJoint {
public:
    SpringLoadedBallJoint() = default;
    SpringLoadedBallJoint(const SpringLoadedBallJoint& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    bool Link(Node* node) override;
    // The rest orientation is the present one.
    void SetAnchor(Node* nodeA, Node* nodeB, const Vector& point) override;
    void SetElasticity(float e) override { BallJoint::SetElasticity(e); }
    // Clamped to 0..1.
    virtual void SetStiffness(float s);

    Quaternion orientation = IdentityQuaternion;
    float stiffness = 0.0f;
};

// Holds A in a fixed placement relative to B.
class Glue : public Constraint {
public:
    Glue() : Constraint(ConstraintType::kGlue) {}
    Glue(const Glue& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void SetProperty(const Property& handle, const void* value) override;
    bool Link(Node* node) override;

    // The present placement becomes the glued one (when A has a body), then
    // the ends.
    virtual void SetNodes(Node* nodeA, Node* nodeB);
    virtual void SetElasticity(float e);

    float elasticity = 0.0f;
    // A's position relative to B, in A's frame.
    Vector offset = ZeroVector;
    // A's orientation relative to B.
    Quaternion orientation = IdentityQuaternion;
};

// Keeps A's origin on a world plane: normal . position + offset = 0.
class PlaneConstraint : public Constraint {
public:
    PlaneConstraint() = default;
    PlaneConstraint(const PlaneConstraint& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // A becomes the node; B is cleared.
    virtual void SetNode(Node* node);
    // The plane has no property: its users give it here.
    void SetPlane(const Vector& n, float d) {
        normal = n;
        offset = d;
    }

    Vector normal = ZeroVector;
    float offset = 0.0f;
};

// Keeps A's origin on a curve given in B's frame.
class CurveConstraint : public Constraint {
public:
    CurveConstraint();
    // Shares the curve.
    CurveConstraint(const CurveConstraint& other);
    ~CurveConstraint() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    virtual void SetCurve(Node* nodeA, Node* nodeB, Curve* path);

    Ref<Curve> curve;
};
