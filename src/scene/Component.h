#pragma once

#include <cstdint>

#include "scene/Signal.h"
#include "core/Array.h"
#include "core/Ref.h"
#include "object/Object.h"

class Camera;
class Compound;
class DiscreteCollider;
class GeometryVisitor;
class Mesh;
class Node;
class ParticleSystem;
class Physics;
class Polygon;
class Renderer;
class Visitor;
struct MassProperties;
struct Matrix;
struct MotionDelta;
struct RayQuery;

// Bits of the one flag word of every component, compound and node.
namespace ComponentFlag {
constexpr uint32_t kVisible = 0x2;
constexpr uint32_t kSolid = 0x4;
// Nodes: solid and sensor for collisions that climb up from their kids.
constexpr uint32_t kClimbSolid = 0x8;
constexpr uint32_t kSensor = 0x10;
constexpr uint32_t kClimbSensor = 0x20;
constexpr uint32_t kCastsShadows = 0x80;
constexpr uint32_t kShadows = 0x100;
// Makes a holder's modifier bit follow its parts.
constexpr uint32_t kFollowParts = 0x200;
constexpr uint32_t kModifier = 0x400;
constexpr uint32_t kShape = 0x800;
constexpr uint32_t kTransient = 0x1000;
constexpr uint32_t kBackground = 0x2000;
constexpr uint32_t kNode = 0x8000;
constexpr uint32_t kContainer = 0x10000;
constexpr uint32_t kLocator = 0x20000;
// Nodes: takes part in collisions that climb up from its kids.
constexpr uint32_t kClimbs = 0x40000;

// A visible, solid or sensor part has a volume worth computing.
constexpr uint32_t kHasVolume = kVisible | kSolid | kSensor;
// The bits a holder collects from its parts.
constexpr uint32_t kCollected = kSolid | kSensor | kCastsShadows | kModifier;
}  // namespace ComponentFlag

// Change reasons told to holders (ComponentChanged) and carried by shape
// change messages.
namespace ChangeReason {
constexpr int32_t kAdded = 1;
constexpr int32_t kRemoved = 2;
constexpr int32_t kChanged = 4;
constexpr int32_t kKidMoved = 8;
// Marks a change within one body, which its physics must hear of too.
constexpr int32_t kWithinBody = 16;
// A kid moved within the same body.
constexpr int32_t kBodyMoved = kKidMoved | kWithinBody;
// The changes that alter a body's mass.
constexpr int32_t kMassChanges = kAdded | kRemoved | kWithinBody;
}  // namespace ChangeReason

// The base of every part that can be attached to a holder in the scene. Every
// operation has a default, so a part overrides only what it takes part in.
class Component : public Object {
public:
    // Flags 0x400 (a plain part is a modifier), stamped with the game time.
    Component();
    // Flags and radius are copied; the stamp is the game time.
    Component(const Component& other);
    ~Component() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // Adds itself to an owner that is a compound.
    void Setup(Object* owner) override;
    bool IsTransient() const override { return (flags & ComponentFlag::kTransient) != 0; }

    // Asked when a holder takes the part; false refuses.
    virtual bool Attach(Compound* owner);
    virtual void Detach(Compound* owner);
    // The per-frame update of a node registered for updates.
    virtual bool Update();
    virtual bool ModifyPolygon(Polygon* polygon);
    virtual bool ModifyNode(Node* node);
    virtual bool ModifyMesh(Mesh* mesh);
    // A skeleton (a node of the skeleton layer) goes to ModifyNode, so node
    // modifiers modify skeletons.
    virtual bool ModifySkeleton(Node* skeleton);
    virtual bool ModifyBody(Physics* body);
    // Steers the camera once per tick (directors do); superseded is true
    // when a later director controls the camera.
    virtual bool Direct(Camera* camera, bool superseded);
    // Changes the records [first, end) of a particle system in place (and
    // may kill records through the system); 1 when done, 0 when the
    // operator's own data does not allow it. The default does nothing.
    virtual int32_t ModifyParticles(ParticleSystem* system, int32_t first, int32_t end);
    virtual void TransformChanged(Component* source, int32_t kind);
    // True when something started.
    virtual bool Play(Signal key, float speed, Object* recipient);
    virtual void Pause(Signal key);
    virtual void Stop(Signal key);
    virtual void HandleEvent(Object* target);
    virtual bool GetMotion(Signal key, MotionDelta& motion);
    virtual void ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer);
    // This part when it is of the class (or derives from it).
    virtual Component* FindComponent(const Class* base);
    // This part when its name is exactly the name.
    virtual Component* FindComponentByName(const String& name);
    virtual void FindComponents(const Class* base, Array<Component*>& list);
    virtual void SetPhysics(Physics* newPhysics, Physics* former, Node* node);
    virtual void Draw(Renderer& renderer, const Matrix& world);
    virtual void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra);
    // Pairs the other node's parts (or, without a list, the other node) with
    // this part through the collider's table.
    virtual void Collide(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                         int32_t count);
    // The mirror traversal: this side's parts first.
    virtual void CollideShapes(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                               int32_t count);
    // The ray is in the owner's space; true on a hit nearer than the query's.
    virtual bool RayCast(const RayQuery& localRay, RayQuery& query);
    // Raises r to this part's radius (computing it first when it is due);
    // true when r grew.
    virtual bool GrowRadius(float& r);
    // Classes with a volume set the radius; the default reports that it has
    // none, once per class.
    virtual void ComputeVolume();
    // The classes whose missing volume was reported are forgotten: each is
    // reported once again (tests start afresh).
    static void ForgetReportedVolumes();
    virtual bool ComputeMassProperties(MassProperties& record, Node* node);
    virtual void Accept(Visitor& visitor);
    virtual void VisitGeometry(GeometryVisitor& visitor, const Matrix& world);

    bool HasFlags(uint32_t mask) const { return (flags & mask) != 0; }

    uint32_t flags = ComponentFlag::kModifier;
    // Game time of the holder's last modifier pass.
    int32_t stamp = 0;
    // Bounding-sphere radius around the holder's origin; 0: not computed yet.
    float radius = 0.0f;
};
