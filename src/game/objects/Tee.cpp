#include "game/objects/Tee.h"

#include <cmath>

#include "core/Console.h"
#include "core/CosineTable.h"
#include "game/GameCategory.h"
#include "game/HoleInfo.h"
#include "game/SoundEffects.h"
#include "game/Tumblequince.h"
#include "game/objects/GameSignals.h"
#include "game/objects/WobbleTot.h"
#include "geometry/Mesh.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "persist/ResourceManager.h"
#include "physics/PhysicsWorld.h"
#include "runtime/DrawColour.h"
#include "runtime/System.h"
#include "scene/Camera.h"
#include "scene/MassProperties.h"
#include "scene/Physics.h"
#include "skeleton/Bone.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonAnimator.h"

namespace {

// Half a turn in angle units, as the arm points away from the pull.
constexpr int32_t kHalfTurn = 32767;

// The band's length at full pull and the pull that stretches it fully,
// without a game to ask.
constexpr float kFullExtension = 2.7f;
constexpr float kMaxPower = 2.0f;

// The body's mode bits.
constexpr int32_t kNormalMode = 0;
constexpr int32_t kNoGravity = 0x40;
constexpr int32_t kNoGravityNoCollision = 0x140;

Bone* BoneNamed(Compound* within, const char* name) {
    return within ? ObjectCast<Bone>(within->FindComponentByName(String::Wrap(name))) : nullptr;
}

void SetBodyMass(Physics* body, float mass) {
    MassProperties properties = body->mass;
    properties.SetMass(mass);
    body->SetMassProperties(properties);
}

void TargetCamera(Node* node) {
    if (Camera* camera = CurrentCamera().Get()) {
        camera->SetTarget(node, false);
    }
}

// A mesh the skeleton bends (the band's stretching strands) follows the
// bones once a game tick. Posed while the game stands still (loaded again
// under a pop-up, moved in the course editor), the tee's meshes are told to
// follow at their next draw, or they would keep the pose of the last tick.
void BendAtNextDraw(Node* tee) {
    const int32_t now = EngineClock()->Time;
    for (int32_t i = 0; i < tee->ComponentCount(); ++i) {
        if (Mesh* mesh = ObjectCast<Mesh>(tee->GetComponentAt(i))) {
            mesh->stamp = now - 1;
        }
    }
}

}  // namespace

// The arm constraint.

void Tee::IK::TransformChanged(Component*, int32_t) {
    if (!pivot) {
        return;
    }
    switch (ownerTee->state) {
        case kLoaded:
            ownerTee->PoseLoaded();
            break;
        case kLaunched:
            ownerTee->DriveLaunched();
            break;
        default:
            ownerTee->PoseEmpty();
            break;
    }
}

void Tee::IK::Detach(Compound* owner) {
    SkeletonConstraint::Detach(owner);
    if (owner == pivot) {
        boundSkeleton = nullptr;
        pivot = nullptr;
        ikAnchor = nullptr;
    }
}

void Tee::IK::Bind(Skeleton* skeleton) {
    boundSkeleton = skeleton;
    if (!skeleton) {
        return;
    }
    pivot = BoneNamed(skeleton, "Pivot");
    ikAnchor = BoneNamed(skeleton, "Anchor");
    if (!pivot) {
        return;
    }
    ownerTee->pivotRest = pivot->position;
    pivot->AddComponent(this, true);
}

void Tee::IK::SnapToAim() {
    armAngle = static_cast<Angle>(ownerTee->aimAngle + kHalfTurn);
    if (pivot) {
        TurnPivot(armAngle);
        pivot->PoseChildren();
    }
}

void Tee::IK::Repose() {
    if (!pivot) {
        return;
    }
    TransformChanged(pivot, 1);
    pivot->PoseChildren();
    BendAtNextDraw(ownerTee);
}

void Tee::IK::Resync() {
    if (!pivot) {
        return;
    }
    Repose();
    armAngle = PivotAngle();
    if (ownerTee->state == kEmpty) {
        // The empty pose turns the pivot half a turn past the arm's angle.
        armAngle = static_cast<Angle>(armAngle - kHalfTurn);
    }
}

void Tee::IK::TurnPivot(Angle angle) {
    Matrix& m = pivot->local;
    const float c = TableCos(angle);
    const float s = TableSin(angle);
    m.m[0] = c;
    m.m[1] = s;
    m.m[4] = -s;
    m.m[5] = c;
    // The constraint rides on the pivot, so its world is kept current.
    pivot->RecomputeBoneWorld();
}

Angle Tee::IK::PivotAngle() const {
    const Matrix& m = pivot->local;
    return RadiansToAngle(std::atan2(m.m[1], m.m[0]));
}

// The launcher.

Tee::Tee(Tumblequince* owner_) : game(owner_), ik(this) {
    // A member: the tee's own reference keeps the pivot's release from
    // freeing it.
    ik.AddRef();
    Setup(nullptr);
    ResourceManager::AttachNode(String::Wrap("Tee"), this);
    anchor = BoneNamed(this, "Anchor");
    gravityOrient = BoneNamed(this, "GravityOrient");
    ik.Bind(ObjectCast<Skeleton>(FindComponent(Skeleton::StaticClass())));
    if (!ik.pivot) {
        Log() << "**ERR** " << "Tee::Tee the Tee resource has no Pivot bone" << EndLine;
    }
}

Tee::~Tee() {
    // The member goes with the tee, before the content that lists it.
    if (Bone* bone = ik.GetBone()) {
        bone->RemoveComponent(&ik);
    }
}

Class* Tee::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Tee", sizeof(Tee), Node::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        record.SetCategory(kGameCategory);
    }
    return &record;
}

void Tee::TransformChanged(Component* source, int32_t kind) {
    // The tee stands on the play plane whatever placed it; the flattened
    // world is the one kept, also when the parent moved.
    if (parent && source == parent && IsLocalCurrent()) {
        local.MultiplyAffine(parent->world.matrix, world.matrix);
    }
    world.matrix.m[14] = 0.0f;
    MarkInverseStale();
    MarkLocalStale();
    Node::TransformChanged(source, kind);
    // The arm keeps its angle on the tee, so it turns with the tee. Read
    // back from the pivot it would creep: the pivot is turned by whole
    // entries of the cosine table, so the angle can come back an entry short
    // of the one it was posed with, and a step of a course editor's drag
    // tells the tee several times, an undo once more.
    ik.Repose();
    if (gravityOrient) {
        const Quaternion q = WorldRotation();
        gravityOrient->SetRotation({-q.x, -q.y, -q.z, q.w}, 1);
    }
}

void Tee::Load(WobbleTot* loaded) {
    if (state != kEmpty || !loaded) {
        return;
    }
    character = loaded;
    state = kLoaded;
    Aim({0.0f, 0.0f});
    Skeleton* skeleton = ObjectCast<Skeleton>(FindComponent(Skeleton::StaticClass()));
    Component* animator = FindComponent(SkeletonAnimator::StaticClass());
    if (skeleton && animator) {
        animator->ModifySkeleton(skeleton);
        skeleton->PoseRoots();
    }
    ik.Resync();
    loaded->SetParent(Anchor(), ParentMode::kAtOrigin, nullptr);
    Physics* body = loaded->physics;
    if (body) {
        body->TransformChanged(loaded, 0);
    }
    if (!loaded->restPose.IsEmpty()) {
        if (Skeleton* own = ObjectCast<Skeleton>(loaded->FindComponent(Skeleton::StaticClass()))) {
            own->SetPose(loaded->restPose);
        }
    }
    loaded->Play(GameSignals::HelmetOff(), loaded->helmetOn == 1 ? -10000.0f : 10000.0f, nullptr);
    loaded->Jolt();
    if (game) {
        game->CurrentRun().BeginShot();
    }
    TargetCamera(this);
    if (body) {
        body->SetMode(kNoGravity);
        SetBodyMass(body, 0.0f);
    }
}

void Tee::Aim(const Vector2& pull) {
    if (state != kLoaded) {
        return;
    }
    aimVector = pull;
    stretch = std::sqrt(pull.x * pull.x + pull.y * pull.y);
    Vector l = ZeroVector;
    InverseWorld().Rotate({pull.x, pull.y, 0.0f}, l);
    // Negating no sideways pull gives -0, and atan2 would take a pull straight
    // down for -pi rather than the half turn (32767) the angle of pi is.
    const float across = l.x == 0.0f ? 0.0f : -l.x / stretch;
    aimAngle = stretch == 0.0f ? 0 : RadiansToAngle(std::atan2(across, l.y / stretch));
    SoundEffects::Get().UpdateStretch(stretch);
}

bool Tee::Launch() {
    if (state != kLoaded || !(stretch >= kMinStretch)) {
        return false;
    }
    WobbleTot* flying = character.Get();
    flying->SetParent(parent, ParentMode::kKeepWorld, nullptr);
    if (Physics* body = flying->physics) {
        body->SetMode(kNoGravityNoCollision);
        SetBodyMass(body, 1.0f);
    }
    state = kLaunched;
    SoundEffects& bank = SoundEffects::Get();
    bank.EndStretch();
    SoundEffects::PlayPitched(bank.Launch(), 0.425f, 0.0f);
    // Without an arm nothing drives the character out: it is free at once.
    if (!ik.pivot) {
        ReleaseCharacter();
    }
    return true;
}

bool Tee::AimAndLaunch(const Vector2& pull) {
    Aim(pull);
    ik.SnapToAim();
    return Launch();
}

void Tee::Unload() {
    if (state == kEmpty) {
        return;
    }
    WobbleTot* leaving = character.Get();
    if (state == kLoaded) {
        leaving->SetParent(parent, ParentMode::kKeepWorld, nullptr);
        FlattenBodies(1);
        state = kLaunched;
    }
    if (Physics* body = leaving->physics) {
        SetBodyMass(body, 1.0f);
        body->SetMode(kNormalMode);
    }
    state = kEmpty;
    TargetCamera(leaving);
}

void Tee::PoseLoaded() {
    // The band runs from the cup at the pivot back towards the pull, also
    // below the least pull: at rest the character sits in the cup, not
    // where the empty launcher left the band.
    if (ik.ikAnchor) {
        const float fullExtension = game ? game->fullExtension : kFullExtension;
        const float maxPower = game ? game->maxPower : kMaxPower;
        ik.ikAnchor->position.y = -(fullExtension / maxPower) * std::min(stretch, maxPower);
    }
    if (stretch <= kMinStretch) {
        // At rest the arm keeps the pose its animation gives.
        ik.armAngle = ik.PivotAngle();
    } else {
        const Angle target = static_cast<Angle>(aimAngle + kHalfTurn);
        const int32_t d = static_cast<Angle>(target - ik.armAngle);
        if (d <= kArmStep && d >= -kArmStep) {
            ik.armAngle = target;
        } else {
            ik.armAngle = static_cast<Angle>(ik.armAngle + (d > 0 ? kArmStep : -kArmStep));
        }
        ik.TurnPivot(ik.armAngle);
    }
    SeatCharacter();
}

void Tee::SeatCharacter() {
    // The bone only asks the immovable bodies under it to follow, which
    // they never do: the character in the cup is moved with the band, every
    // body of it by the same step, so it is drawn back with the pull and the
    // launch drives it out from there.
    WobbleTot* seated = character.Get();
    if (!ik.pivot || !ik.ikAnchor || !seated || seated->GetParent() != ik.ikAnchor) {
        return;
    }
    ik.pivot->PoseChildren();
    ik.ikAnchor->MakeWorldCurrent();
    const Vector shift = ik.ikAnchor->world.matrix.Row(3) - seated->WorldPosition();
    if (shift.LengthSquared() == 0.0f) {
        return;
    }
    bool rootMoved = false;
    for (Physics* body : seated->bodies) {
        Node* node = body ? body->owner : nullptr;
        if (!node) {
            continue;
        }
        node->world.matrix.SetRow(3, node->world.matrix.Row(3) + shift);
        node->local.m[15] = 0.0f;
        node->world.inverse.m[15] = 0.0f;
        // As the load tells it: the jump, and no motion left to make.
        body->TransformChanged(node, 0);
        rootMoved = rootMoved || node == seated;
    }
    if (!rootMoved) {
        seated->RecomputeWorld();
    }
}

void Tee::DriveLaunched() {
    WobbleTot* flying = character.Get();
    Physics* body = flying->physics;
    const Vector2 c = {-kLaunchSpeed * aimVector.x, -kLaunchSpeed * aimVector.y};
    if (body) {
        const float k = kLaunchRate * EngineClock()->stepSeconds;
        Vector& v = body->velocity;
        v.x += c.x * k;
        v.y += c.y * k;
        if (v.LengthSquared() > c.x * c.x + c.y * c.y) {
            v = {c.x, c.y, 0.0f};
        }
    }
    const Vector d = flying->WorldPosition() - LaunchPoint();
    if (d.x * aimVector.x + d.y * aimVector.y < 0.0f) {
        ReleaseCharacter();
    }
    ik.TurnPivot(ik.armAngle);
    if (ik.ikAnchor) {
        ik.ikAnchor->position.y = -std::sqrt(d.LengthSquared());
        if (body) {
            body->TransformChanged(ik.ikAnchor, 1);
        }
    }
    if (body) {
        body->physicsFlags &= ~PhysicsFlag::kMotionPending;
    }
}

void Tee::PoseEmpty() {
    ik.TurnPivot(static_cast<Angle>(ik.armAngle + kHalfTurn));
    if (ik.ikAnchor) {
        ik.ikAnchor->position.y = -1.0f;
    }
}

void Tee::ReleaseCharacter() {
    WobbleTot* flying = character.Get();
    FlattenBodies(1);
    if (Physics* body = flying->physics) {
        body->SetMode(kNormalMode);
        const float x = aimVector.x;
        const float s = x <= -0.5f ? -5.0f : (x >= 0.5f ? 5.0f : 10.0f * x);
        body->spin = {0.0f, 0.0f, s};
    }
    state = kEmpty;
    if (!game) {
        return;
    }
    if (game->holeRecord && game->holeRecord->type == HoleType::kDemolition) {
        game->CurrentRun().RecordBodies();
    }
    game->shotState = Tumblequince::kLaunched;
    game->groundContact = 0;
    game->PlayCamera().blendProgress = 0.0f;
}

void Tee::FlattenBodies(int32_t kind) {
    for (Physics* body : character->bodies) {
        Node* node = body->owner;
        if (!node) {
            continue;
        }
        node->world.matrix.m[14] = 0.0f;
        node->local.m[15] = 0.0f;
        node->world.inverse.m[15] = 0.0f;
        node->TransformChanged(node, kind);
    }
}

Vector Tee::LaunchPoint() const {
    Vector point = ZeroVector;
    world.matrix.Transform(pivotRest, point);
    return point;
}

void Tee::DrawTrajectory(const Vector2& pull) {
    if (pull.x * pull.x + pull.y * pull.y < kMinStretch * kMinStretch) {
        return;
    }
    Vector p = LaunchPoint();
    p.z -= kPathLift;
    const float dt = EngineClock()->stepSeconds;
    // Very long frames take no steps between the points; so does a frame of
    // no time (or less), which would make the count endless.
    const float steps = dt > 0.0f ? kPathSeconds / (dt * kPathPoints) : 0.0f;
    const int32_t n = steps < 2147483520.0f ? static_cast<int32_t>(steps) : 0;
    Vector u = {-kLaunchSpeed * pull.x, -kLaunchSpeed * pull.y, 0.0f};
    const PhysicsWorld* physicsWorld = PhysicsWorld::Current();
    const Vector g = physicsWorld ? physicsWorld->gravity : ZeroVector;
    ColouredVertex path[kPathPoints];
    path[0] = {p, {0x88, 0x00, 0xDD, 0x00}};
    for (int32_t i = 1; i < kPathPoints; ++i) {
        for (int32_t k = 0; k < n; ++k) {
            p = p + u * dt;
            u = u + g * dt;
        }
        path[i] = {p, {0x88, 0x00, 0xDD, 0x99}};
    }
    System* system = CurrentSystem().Get();
    if (!system) {
        return;
    }
    system->SetModelViewMatrix(IdentityMatrix);
    system->DrawColouredLineStrip(path, kPathPoints);
}
