#include "game/objects/Bomb.h"

#include <cmath>

#include "game/GameCategory.h"
#include "game/Tumblequince.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "object/PropertyInfo.h"
#include "scene/Container.h"
#include "scene/Message.h"
#include "scene/Physics.h"
#include "scene/Visitor.h"

namespace {

// Lifted distances below this are the blast's own point: no direction to
// push in, and the push would divide by zero.
constexpr double kLeastLiftSquared = 5e-8;

// The play controls of the current game; null without one.
StuntControls* Controls() {
    Tumblequince* game = Tumblequince::Active();
    return game ? &game->Controls() : nullptr;
}

// The blast, carrying all it needs of its bomb, which has left the scene by
// the time it walks. It looks at the top nodes of every container, never
// into a node: each node in reach is lit when it is a bomb, else pushed
// when it has a body.
class ExplosionVisitor : public ProximityVisitor {
public:
    ExplosionVisitor(const Vector& at, float blastForce) : force(blastForce) {
        radius = Bomb::kBlastRadius;
        centre = at;
        worldCentre = at;
    }

    bool VisitNode(Node* node) override;
    bool VisitContainer(Container*) override { return true; }

    float force;
    float fuseRate = Bomb::kFuseRate;

private:
    void Light(Bomb* bomb, const Vector& at) const;
    void Push(Physics* body, const Vector& at, float lift) const;
};

bool ExplosionVisitor::VisitNode(Node* node) {
    const Vector at = node->WorldPosition();
    const float reach = radius + node->radius;
    if (!(reach * reach > (at - worldCentre).LengthSquared())) {
        return false;
    }
    Bomb* bomb = ObjectCast<Bomb>(node);
    if (!bomb) {
        bomb = ObjectCast<Bomb>(node->GetComponent(Bomb::StaticClass()));
    }
    if (bomb) {
        Light(bomb, at);
    } else if (node->physics) {
        Push(node->physics, at, node->radius);
    }
    return false;
}

void ExplosionVisitor::Light(Bomb* bomb, const Vector& at) const {
    if (!(force > bomb->fuseThreshold)) {
        return;
    }
    const float distance = std::sqrt((at - centre).LengthSquared());
    int32_t t = static_cast<int32_t>(distance / fuseRate);
    if (t < 1) {
        t = 1;
    }
    // A later blast may hurry a lit fuse, never slow it.
    if (bomb->fuse == 0 || t < bomb->fuse) {
        bomb->fuse = t;
    }
}

void ExplosionVisitor::Push(Physics* body, const Vector& at, float lift) const {
    // Lifting the blast point below the node's centre throws bodies a
    // little upward.
    const Vector d = {at.x - centre.x, at.y - centre.y + lift, at.z - centre.z};
    const float e = d.LengthSquared();
    if (static_cast<double>(e) < kLeastLiftSquared) {
        return;
    }
    const float k = 1.0f - e / (radius * radius);
    if (!(k > 0.0f)) {
        return;
    }
    body->AddForce(d * (k * k * force / std::sqrt(e)));
}

}  // namespace

Bomb::Bomb(const Bomb& other)
    : Node(other), force(other.force), fuseThreshold(other.fuseThreshold), fuse(other.fuse) {}

Bomb::~Bomb() {
    StopWaiting();
}

Class* Bomb::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Bomb", sizeof(Bomb), Node::StaticClass(), &CreateInstanceOf<Bomb>, &CopyInstanceOf<Bomb>);
    if (record.BeginRegistration()) {
        new PropertyInfo("Force", PropertyType::kReal, 0, MemberOffset(&Bomb::force), &record);
        record.SetCategory(kGameCategory);
    }
    return &record;
}

int32_t Bomb::Receive(Message* message) {
    if (message && message->id == MessageIds::kStart) {
        // With several bombs in a hole the tap goes to the last one started.
        if (StuntControls* controls = Controls()) {
            controls->pending.Arm(this, static_cast<PendingAction::Operation>(&Bomb::Detonate));
        }
    }
    return Node::Receive(message);
}

bool Bomb::Update() {
    if (fuse == 0) {
        return false;
    }
    fuse -= EngineClock()->TimeStep;
    if (fuse >= 1) {
        return false;
    }
    fuse = 0;
    Detonate(0);
    return false;
}

void Bomb::ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) {
    Node::ParentChanged(node, newParent, oldParent, mode, transfer);
    FollowUpdateContainer(node, newParent, oldParent);
}

void Bomb::Detonate(intptr_t) {
    ExplosionVisitor blast(WorldPosition(), force);
    StopWaiting();
    SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    // The bomb may be gone from here on.
    if (Container* world = CurrentWorld().Get()) {
        world->Accept(blast);
    }
}

void Bomb::StopWaiting() {
    StuntControls* controls = Controls();
    if (controls) {
        controls->pending.Withdraw(this);
    }
}
