#include "game/objects/Rope.h"

#include <cmath>

#include "core/Console.h"
#include "game/GameCategory.h"
#include "game/Tumblequince.h"
#include "game/objects/WobbleTot.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "object/ObjectStream.h"
#include "object/PropertyInfo.h"
#include "physics/Substance.h"
#include "scene/Container.h"
#include "scene/Message.h"
#include "scene/Physics.h"
#include "skeleton/Bone.h"

namespace {

// The game's own message kinds a rope hears.
constexpr int32_t kHoleCleared = 2;
constexpr int32_t kHoleRetried = 20;

// Stiffness at or below this gives plain joints.
constexpr float kPlainStiffness = 1e-5f;
// The character grabs the free end when it touches this share of the
// length or closer to it, and hangs this far from the end bone.
constexpr float kEndReach = 0.35f;
constexpr float kEndHang = 0.5f;
// A grab keeps the swing while the radial speed is below this many times
// the tangential one, adding the boost share.
constexpr float kSwingRatio = 1.5f;
constexpr float kGrabBoost = 1.1f;
// The swing keeper: it starts above the outer share of the length at the
// starting speed, runs on down to the inner share and the stopping speed,
// adding the step each frame up to the top speed.
constexpr float kSwingOuter = 0.95f;
constexpr float kSwingInner = 0.85f;
constexpr float kSwingStart = 7.5f;
constexpr float kSwingStop = 0.5f;
constexpr float kSwingStep = 0.05f;
constexpr float kSwingTop = 100.0f;

int32_t Now() {
    return EngineClock()->Time;
}

// A new object of the class registered under the name, held.
template <class T>
Ref<T> Make(const char* className) {
    const Ref<Object> made = Class::CreateByName(String::Wrap(className));
    return Ref<T>(ObjectCast<T>(made.Get()));
}

PendingAction* Pending() {
    Tumblequince* game = Tumblequince::Active();
    return game ? &game->Controls().pending : nullptr;
}

// x-y length of the offset, or 0.
float PlanarLength(float x, float y) {
    return std::sqrt(x * x + y * y);
}

}  // namespace

Rope::Rope() : grabAllowedAt(Now()), ropeContactsBlockedUntil(Now()) {
    // Held for good: the members are never deleted by a count.
    segments.AddRef();
    spare.AddRef();
    // Every node below the rope, the chain's bones too, names it as owner.
    owner = this;
}

Rope::Rope(const Rope& other)
    : Node(other),
      length(other.length),
      width(other.width),
      mass(other.mass),
      elasticity(other.elasticity),
      stiffness(other.stiffness),
      // A copy's chain grips as its source's does: a placed or copied rope
      // is the rope its library item or hole describes.
      friction(other.friction),
      grabAllowedAt(Now()),
      ropeContactsBlockedUntil(Now()),
      spare(other.spare) {
    segments.AddRef();
    spare.AddRef();
    owner = this;
}

Rope::~Rope() {
    // A destroyed rope is nobody's tap action, and its glue holds nothing.
    if (PendingAction* pending = Pending()) {
        pending->Withdraw(this);
    }
    if (riderGlue) {
        riderGlue->Expire(true);
    }
    // The members go after this: neither may stay among the parts.
    if (IndexOf(&segments) >= 0) {
        RemoveComponent(&segments);
    }
    if (IndexOf(&spare) >= 0) {
        RemoveComponent(&spare);
    }
}

Class* Rope::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Rope", sizeof(Rope), Node::StaticClass(), &CreateInstanceOf<Rope>, &CopyInstanceOf<Rope>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        new PropertyInfo("Length", T::kReal, 0, MemberOffset(&Rope::length), &record);
        new PropertyInfo("Width", T::kReal, 0, MemberOffset(&Rope::width), &record);
        new PropertyInfo("Mass", T::kReal, 0, MemberOffset(&Rope::mass), &record);
        new PropertyInfo("Elasticity", T::kReal, 0, MemberOffset(&Rope::elasticity), &record);
        new PropertyInfo("Stiffness", T::kReal, 0, MemberOffset(&Rope::stiffness), &record);
        new PropertyInfo("Friction", T::kReal, 0, MemberOffset(&Rope::friction), &record);
        record.SetCategory(kGameCategory);
    }
    return &record;
}

Rope* Rope::FromNode(Node* node) {
    if (!node) {
        return nullptr;
    }
    Node* top = node->owner ? node->owner : node;
    return top->GetClass() == StaticClass() ? static_cast<Rope*>(top) : nullptr;
}

void Rope::Setup(Object* owningObject) {
    Node::Setup(owningObject);
    world.matrix.SetRow(3, {0.0f, 5.0f, 0.0f});
    MarkLocalStale();
    MarkInverseStale();
    TransformChanged(this, 0);
    spare.sphereRadius = 5.0f;
    spare.Invalidate(false);
    ComponentChanged(&spare, ChangeReason::kKidMoved);
    length = 5.0f;
    width = 0.3f;
    mass = 1.0f;
}

void Rope::ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) {
    Node::ParentChanged(node, newParent, oldParent, mode, transfer);
    ChangeUpdateContainer(this, newParent, oldParent);
}

void Rope::Build() {
    if (IndexOf(&spare) >= 0) {
        RemoveComponent(&spare);
    }
    if (segments.BoneCount() == 0) {
        if (!(width > 0.0f) || length < 2.0f * width) {
            return;
        }
        const float wanted = length / (1.5f * width) + 0.99f;
        if (!std::isfinite(length) || !std::isfinite(width) || !(wanted < kMostSegments + 1.0f)) {
            Console& line = Log() << "**ERR** " << "Rope::Build refusing ";
            // A count past an int's range (or none at all) is told as it came.
            if (wanted < 2e9f) {
                line << static_cast<int32_t>(wanted);
            } else {
                line << wanted;
            }
            line << " segments" << EndLine;
            return;
        }
        const int32_t n = static_cast<int32_t>(wanted);
        const Ref<Object> material = Class::CreateByName(String::Wrap("UberShader"));
        if (Substance* surface = ObjectCast<Substance>(material.Get())) {
            surface->friction = friction;
        }
        const Ref<Sphere> shape = Make<Sphere>("Sphere");
        if (!shape) {
            return;
        }
        shape->flags |= ComponentFlag::kSolid;
        shape->sphereRadius = width * 0.5f;
        shape->Invalidate(false);
        shape->SetMaterial(material.Get(), 0);

        segments.SetBoneCount(n);
        if (segments.BoneCount() != n) {
            return;
        }
        for (int32_t j = 1; j < n; ++j) {
            Bone* bone = segments.GetBone(j);
            bone->AddComponent(shape.Get(), true);
            Bone::AddChild(segments.GetBone(j - 1), bone);
            // Bone 1 stays on the anchor.
            if (j >= 2) {
                bone->position = {0.0f, -length / static_cast<float>(n), 0.0f};
            }
            bone->TellComponents(0);
        }
        segments.PoseRoots();
        const bool springs = stiffness > kPlainStiffness;
        for (int32_t j = 1; j < n; ++j) {
            Bone* bone = segments.GetBone(j);
            const Ref<Physics> body = Make<Physics>("RigidBody");
            if (body) {
                body->Setup(nullptr);
                MassProperties properties = body->mass;
                properties.SetMass(2.0f * mass / static_cast<float>(n * (n - j)));
                body->SetMassProperties(properties);
                body->physicsFlags |= PhysicsFlag::kLockI | PhysicsFlag::kLockJ;
                bone->AddComponent(body.Get(), true);
            }
            if (springs && j > 1) {
                const Ref<SpringLoadedBallJoint> joint = Make<SpringLoadedBallJoint>("SpringLoadedBallJoint");
                if (joint) {
                    joint->SetElasticity(elasticity);
                    joint->SetStiffness(stiffness);
                    joint->Link(bone);
                }
            } else {
                const Ref<BallJoint> joint = Make<BallJoint>("BallJoint");
                if (joint) {
                    joint->SetElasticity(elasticity);
                    joint->Link(bone);
                }
            }
        }
    }
    if (segments.GetParent() != this) {
        segments.SetParent(this, ParentMode::kKeepLocal, nullptr);
    }
}

int32_t Rope::Grab(Node* character, Node* touched) {
    if (rider) {
        return 1;
    }
    if (Now() < grabAllowedAt) {
        return 0;
    }
    // Without a chain there is no end to hang from.
    Bone* end = segments.GetBone(segments.BoneCount() - 1);
    if (!end || !character) {
        return 0;
    }
    end->MakeWorldCurrent();
    const Vector tip = end->WorldPosition();
    const Vector at = character->WorldPosition();
    const float dx = at.x - tip.x;
    const float dy = at.y - tip.y;
    const float fromTip = PlanarLength(dx, dy);
    if (fromTip < kEndReach * length) {
        // Exactly on the end there is no way to hang from it: it stays put.
        if (fromTip > 0.0f) {
            const float k = kEndHang / fromTip;
            character->world.matrix.SetRow(3, {tip.x + dx * k, tip.y + dy * k, tip.z});
            character->local.m[15] = 0.0f;
            character->world.inverse.m[15] = 0.0f;
            character->TransformChanged(character, 0);
        }
        touched = end;
    }
    rider = character;
    if (!riderGlue) {
        riderGlue = Make<Glue>("Glue");
    }
    if (riderGlue) {
        riderGlue->SetNodes(character, touched);
    }
    swinging = false;

    Physics* body = character->physics;
    const Vector origin = WorldPosition();
    const Vector placed = character->WorldPosition();
    const float ox = placed.x - origin.x;
    const float oy = placed.y - origin.y;
    const float reach = PlanarLength(ox, oy);
    if (body && reach > 0.0f) {
        const float ux = ox / reach;
        const float uy = oy / reach;
        Vector& v = body->velocity;
        const float radial = ux * v.x + uy * v.y;
        const float tangential = ux * v.y - uy * v.x;
        if (std::fabs(radial) < kSwingRatio * std::fabs(tangential)) {
            v.x = kGrabBoost * tangential * -uy;
            v.y = kGrabBoost * tangential * ux;
        }
    }
    if (PendingAction* pending = Pending()) {
        pending->Arm(this, static_cast<PendingAction::Operation>(&Rope::ReleaseRider));
    }
    return 1;
}

void Rope::LetGo() {
    if (rider) {
        if (riderGlue) {
            riderGlue->Expire(true);
        }
        if (rider->physics) {
            rider->physics->physicsFlags &= ~PhysicsFlag::kAntiGrav;
        }
        rider = nullptr;
    }
    if (PendingAction* pending = Pending()) {
        pending->Withdraw(this);
    }
}

void Rope::ReleaseRider(intptr_t) {
    LetGo();
    grabAllowedAt = Now() + kGrabDelay;
}

void Rope::CopyProperties(Object* source, const MemberSet& kept) {
    LetGo();
    Node::CopyProperties(source, kept);
}

bool Rope::Update() {
    if (!rider || !rider->physics) {
        return false;
    }
    const Vector at = rider->WorldPosition();
    const Vector origin = WorldPosition();
    const float dx = at.x - origin.x;
    const float dy = at.y - origin.y;
    const float reach = PlanarLength(dx, dy);
    // On the origin itself there is no direction to swing along.
    if (!(reach > 0.0f)) {
        return false;
    }
    const float ux = dx / reach;
    const float uy = dy / reach;
    Vector& v = rider->physics->velocity;
    const float tangential = ux * v.y - uy * v.x;
    if (reach > kSwingOuter * length && std::fabs(tangential) > kSwingStart) {
        swinging = true;
    } else if (reach < kSwingInner * length || std::fabs(tangential) < kSwingStop) {
        swinging = false;
        return false;
    } else if (!swinging) {
        return false;
    }
    float boosted = tangential > 0.0f ? tangential + kSwingStep : tangential - kSwingStep;
    boosted = std::fmax(-kSwingTop, std::fmin(kSwingTop, boosted));
    v.x = boosted * -uy;
    v.y = boosted * ux;
    return false;
}

int32_t Rope::AimAndGrab(Node* character) {
    Build();
    Bone* anchor = segments.GetBone(0);
    if (!anchor) {
        return 0;
    }
    const Vector at = character->WorldPosition();
    const Vector origin = WorldPosition();
    float ux = at.x - origin.x;
    float uy = at.y - origin.y;
    const float squared = ux * ux + uy * uy;
    if (squared > 5e-8f) {
        const float k = 1.0f / std::sqrt(squared);
        ux *= k;
        uy *= k;
    }
    // The chain runs down its local -y: this turn points it at the character.
    const Matrix3 turn = {{-uy, ux, 0.0f, -ux, -uy, 0.0f, 0.0f, 0.0f, 1.0f}};
    Quaternion q = IdentityQuaternion;
    Quaternion::FromMatrix3(q, turn);
    for (int32_t j = 1; j < segments.BoneCount(); ++j) {
        segments.GetBone(j)->rotation = IdentityQuaternion;
    }
    anchor->SetRotation(q, 0);
    segments.PoseRoots();
    Grab(character, segments.GetBone(segments.BoneCount() - 1));
    return 1;
}

int32_t Rope::Receive(Message* message) {
    switch (message->id) {
        case MessageIds::kStart:
            Build();
            break;
        case kHoleRetried:
            ropeContactsBlockedUntil = Now() + kRopeContactsDelay;
            grabAllowedAt = Now();
            LetGo();
            break;
        case kHoleCleared:
            grabAllowedAt = Now();
            LetGo();
            break;
        case MessageIds::kSensorEnter: {
            Node* subject = ObjectCast<Node>(message->subject);
            Node* top = subject && subject->owner ? subject->owner : subject;
            if (top && top->GetClass() == WobbleTot::StaticClass()) {
                return AimAndGrab(top);
            }
            return 1;
        }
        default:
            break;
    }
    return Node::Receive(message);
}

void Rope::Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) {
    if (!stream || !stream->IsWriting()) {
        Node::Serialise(stream, prototype, description);
        return;
    }
    const bool chainListed = IndexOf(&segments) >= 0;
    const bool spareListed = IndexOf(&spare) >= 0;
    if (chainListed) {
        RemoveComponent(&segments);
    }
    if (spareListed) {
        RemoveComponent(&spare);
    }
    Node::Serialise(stream, prototype, description);
    if (chainListed) {
        AddComponent(&segments, true);
    }
    if (spareListed) {
        AddComponent(&spare, true);
    }
}
