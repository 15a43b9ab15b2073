/*
 * Sets up joints and other constraints between two nodes and records the placement they should
 * hold. The ends come in one of two ways: Link ties a joint put on a node to that node's parent,
 * while SetAnchor, SetNodes, SetNode and SetCurve take the nodes from the caller. Ball joints and
 * glue derive anchors, offset and rest orientation from where the nodes stand at that moment, so
 * the nodes must be in place first. StaticClass fills the property infos that SetProperty and
 * GetProperty later compare handles with.
 */
#include "physics/Joints.h"

#include <cstring>

#include "geometry/Curve.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "scene/Node.h"
#include "scene/Physics.h"

namespace {

// Null until the StaticClass of the owning joint has registered its properties.
PropertyInfo* anchorInfo = nullptr;
PropertyInfo* ballElasticityInfo = nullptr;
PropertyInfo* stiffnessInfo = nullptr;
PropertyInfo* glueElasticityInfo = nullptr;

BonePlacement bonePlacement = nullptr;

// Values above this count as 1 (compared in double precision).
constexpr double kAlmostOne = 0.99999995;

// The anchor index a handle of "Anchor" names: -1 for the list, -2 for
// another property.
int32_t AnchorIndex(const Property& handle) {
    if (handle.Is(anchorInfo)) {
        return -1;
    }
    // A single anchor's handle is known by its info's owner, which is the list's info: the handle
    // of the second anchor gives 1.
    if (handle.info && handle.info->owner && handle.info->owner->SameAs(anchorInfo) && handle.IsElement()) {
        return handle.ElementIndex();
    }
    return -2;
}

float ReadReal(const void* value) {
    float x = 0.0f;
    // Copied bytewise, so the value need not be aligned as a float.
    std::memcpy(&x, value, sizeof(x));
    return x;
}

bool PlaceOfBone(Node* node, Vector& position, Quaternion& rotation) {
    return bonePlacement && bonePlacement(node, position, rotation);
}

// A world point in the frame of the node's body.
Vector InBodyFrame(const Node* node, const Vector& point) {
    Vector out = ZeroVector;
    // The transpose undoes a pure rotation. The node must have a body, which the callers test.
    // Unrotated at (1, 2, 0), it sees the point (4, 2, 0) as (3, 0, 0).
    node->physics->rotation.TransformTransposed(point - node->WorldPosition(), out);
    return out;
}

// The world rotation of b times the conjugate of a's.
Quaternion Relative(const Node* a, const Node* b) {
    Quaternion out = IdentityQuaternion;
    b->WorldRotation().MultiplyConjugateInto(a->WorldRotation(), out);
    return out;
}

// Stands in for Relative when there is no B: the world's rotation is the identity, which leaves
// just the conjugate of A's.
Quaternion Conjugate(const Quaternion& q) {
    return {-q.x, -q.y, -q.z, q.w};
}

// The elasticity a joint keeps: 1 switches it off, anything less on again.
float SwitchByElasticity(Constraint& joint, float e) {
    // The largest float below 1, about 0.99999994, is still under the limit and keeps the joint
    // on; 1 or 2 switch it off and give 1, and -0.5 switches it on and gives 0.
    if (static_cast<double>(e) > kAlmostOne) {
        joint.Deactivate();
        return 1.0f;
    }
    joint.Activate();
    return e < 0.0f ? 0.0f : e;
}

// Ties the joint to the node (A) and its parent (B); both hold it.
void TieToParent(Constraint& joint, Node* node) {
    // The ends are in place before either node takes the joint, and from here on a further Link
    // returns false. A node without a parent leaves B null.
    joint.a = node;
    joint.b = node->GetParent();
    node->AddComponent(&joint, true);
    if (joint.b) {
        joint.b->AddComponent(&joint, true);
    }
}

}  // namespace

void SetBonePlacement(BonePlacement placement) {
    bonePlacement = placement;
}

// Ball joints.

Class* BallJoint::StaticClass() {
    ClassOrder::Ensure();
    static Class record("BallJoint", sizeof(BallJoint), Constraint::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        anchorInfo = new PropertyInfo("Anchor", T::kVector | T::kArray, F::kGetter | F::kSetter | F::kElementwise, 0,
                                      &record);
        // Set through SetProperty, since a plain store would neither clamp the value nor switch
        // the joint.
        ballElasticityInfo = new PropertyInfo("Elasticity", T::kReal, F::kSetter,
                                              MemberOffset(&BallJoint::elasticity), &record);
    }
    return &record;
}

void BallJoint::SetProperty(const Property& handle, const void* value) {
    const int32_t index = AnchorIndex(handle);
    if (index >= 0) {
        // Only two anchors: other indices are ignored.
        if (index < 2) {
            anchor[index] = *static_cast<const Vector*>(value);
        }
    } else if (index == -1) {
        // The count is always two.
    } else if (handle.Is(ballElasticityInfo)) {
        SetElasticity(ReadReal(value));
    } else {
        Constraint::SetProperty(handle, value);
    }
}

intptr_t BallJoint::GetProperty(const Property& handle, intptr_t* word) {
    const int32_t index = AnchorIndex(handle);
    // For a single anchor, word holds the address of the Vector to fill; an index of 2 or more
    // puts zero there.
    if (index >= 0) {
        *reinterpret_cast<Vector*>(*word) = index < 2 ? anchor[index] : ZeroVector;
        return *word;
    }
    // The list itself answers with its element count.
    if (index == -1) {
        return 2;
    }
    return Constraint::GetProperty(handle, word);
}

bool BallJoint::Link(Node* node) {
    if (a || b) {
        return false;
    }
    Vector position = ZeroVector;
    Quaternion turn = IdentityQuaternion;
    // Row 3 of the local matrix is the node's position in its parent: a node at (2, 0, 0) there
    // gives B that anchor. A's anchor is left alone; its default of zero is the node's own origin.
    anchor[1] = PlaceOfBone(node, position, turn) ? position : node->LocalMatrix().Row(3);
    TieToParent(*this, node);
    return true;
}

void BallJoint::SetAnchor(Node* nodeA, Node* nodeB, const Vector& point) {
    if (!nodeA || !nodeA->physics) {
        return;
    }
    // Unrotated bodies at (1, 0, 0) and (5, 0, 0) joined at (3, 0, 0) get the anchors (2, 0, 0)
    // and (-2, 0, 0).
    anchor[0] = InBodyFrame(nodeA, point);
    anchor[1] = nodeB && nodeB->physics ? InBodyFrame(nodeB, point) : point;
    SetEnd(0, nodeA);
    SetEnd(1, nodeB);
}

void BallJoint::SetElasticity(float e) {
    elasticity = SwitchByElasticity(*this, e);
}

Class* SpringLoadedBallJoint::StaticClass() {
    ClassOrder::Ensure();
    // Asking for the parent's record registers BallJoint first, so anchorInfo is filled before the
    // base's SetProperty compares handles with it.
    static Class record("SpringLoadedBallJoint", sizeof(SpringLoadedBallJoint), BallJoint::StaticClass(), nullptr,
                        nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        new PropertyInfo("Orientation", T::kQuaternion, 0, MemberOffset(&SpringLoadedBallJoint::orientation), &record);
        stiffnessInfo = new PropertyInfo("Stiffness", T::kReal, PropertyFlag::kSetter,
                                         MemberOffset(&SpringLoadedBallJoint::stiffness), &record);
    }
    return &record;
}

void SpringLoadedBallJoint::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(stiffnessInfo)) {
        SetStiffness(ReadReal(value));
    } else {
        BallJoint::SetProperty(handle, value);
    }
}

intptr_t SpringLoadedBallJoint::GetProperty(const Property& handle, intptr_t* word) {
    return BallJoint::GetProperty(handle, word);
}

bool SpringLoadedBallJoint::Link(Node* node) {
    if (a || b) {
        return false;
    }
    Vector position = ZeroVector;
    Quaternion turn = IdentityQuaternion;
    if (PlaceOfBone(node, position, turn)) {
        anchor[1] = position;
        orientation = turn;
    } else {
        anchor[1] = node->LocalMatrix().Row(3);
        // Without a bone the rest orientation is taken against the parent, or against the world
        // when there is none; with neither parent nor body it keeps its value.
        if (Node* parent = node->GetParent()) {
            orientation = Relative(node, parent);
        } else if (node->physics) {
            orientation = Conjugate(node->physics->orientation);
        }
    }
    TieToParent(*this, node);
    return true;
}

void SpringLoadedBallJoint::SetAnchor(Node* nodeA, Node* nodeB, const Vector& point) {
    // The same test on A as in the base, so orientation and anchors change together or not at all.
    // For the orientation B needs no body.
    if (nodeA && nodeA->physics) {
        orientation = nodeB ? Relative(nodeA, nodeB) : Conjugate(nodeA->physics->orientation);
    }
    BallJoint::SetAnchor(nodeA, nodeB, point);
}

void SpringLoadedBallJoint::SetStiffness(float s) {
    // 1.5 becomes 1, -0.2 becomes 0 and 0.4 stays.
    stiffness = static_cast<double>(s) > kAlmostOne ? 1.0f : s < 0.0f ? 0.0f : s;
}

// Glue.

Class* Glue::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Glue", sizeof(Glue), Constraint::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        glueElasticityInfo =
            new PropertyInfo("Elasticity", T::kReal, PropertyFlag::kSetter, MemberOffset(&Glue::elasticity), &record);
        // These two infos are not kept, as SetProperty has no case of its own for them.
        new PropertyInfo("Offset", T::kVector, 0, MemberOffset(&Glue::offset), &record);
        new PropertyInfo("Orientation", T::kQuaternion, 0, MemberOffset(&Glue::orientation), &record);
    }
    return &record;
}

void Glue::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(glueElasticityInfo)) {
        SetElasticity(ReadReal(value));
    } else {
        Constraint::SetProperty(handle, value);
    }
}

bool Glue::Link(Node* node) {
    if (a || b) {
        return false;
    }
    // Tied first, because SetNodes below is handed the ends this fills in.
    TieToParent(*this, node);
    Vector position = ZeroVector;
    Quaternion turn = IdentityQuaternion;
    if (PlaceOfBone(node, position, turn)) {
        offset = position;
        orientation = turn;
    } else {
        SetNodes(a, b);
    }
    return true;
}

void Glue::SetNodes(Node* nodeA, Node* nodeB) {
    if (nodeA && nodeA->physics) {
        if (nodeB) {
            // With both unrotated, A at (5, 0, 0) and B at (2, 0, 0) give the offset (3, 0, 0).
            nodeA->physics->rotation.TransformTransposed(nodeA->WorldPosition() - nodeB->WorldPosition(), offset);
            orientation = Relative(nodeA, nodeB);
        } else {
            offset = nodeA->WorldPosition();
            orientation = Conjugate(nodeA->physics->orientation);
        }
    }
    // Unlike BallJoint::SetAnchor, the ends are set even when A has no body; offset and
    // orientation then keep their old values.
    SetEnd(0, nodeA);
    SetEnd(1, nodeB);
}

void Glue::SetElasticity(float e) {
    elasticity = SwitchByElasticity(*this, e);
}

// Planes and curves.

Class* PlaneConstraint::StaticClass() {
    return ClassRecordOf<PlaneConstraint>("PlaneConstraint", Constraint::StaticClass(), nullptr, nullptr);
}

void PlaneConstraint::SetNode(Node* node) {
    SetEnd(0, node);
    // The plane lies in world space, so no second node takes part.
    SetEnd(1, nullptr);
}

CurveConstraint::CurveConstraint() : Constraint(ConstraintType::kCurve) {}

CurveConstraint::CurveConstraint(const CurveConstraint& other) : Constraint(other), curve(other.curve) {}

// Defined here, where Curve is a complete type; the header only declares it.
CurveConstraint::~CurveConstraint() = default;

Class* CurveConstraint::StaticClass() {
    return ClassRecordOf<CurveConstraint>("CurveConstraint", Constraint::StaticClass(), nullptr, nullptr);
}

void CurveConstraint::SetCurve(Node* nodeA, Node* nodeB, Curve* path) {
    // Replaces the former curve without testing the nodes or the path.
    curve = path;
    SetEnd(0, nodeA);
    SetEnd(1, nodeB);
}
