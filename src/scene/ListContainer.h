#pragma once

#include <cstdint>

#include "scene/BoundsRecord.h"
#include "scene/Light.h"
#include "scene/Container.h"
#include "scene/KidSweep.h"
#include "scene/NodeList.h"

struct RayQuery;

// The container the engine instantiates ("Container" in data makes one): it
// keeps its kids in a list of its own, updates the nodes and parts registered with it
// every frame and then steps the physics world that adopted it, holds a
// light set for the lights placed in it, and prunes collision, ray casts and
// drawing by the kids' bounding spheres.
//
// Every list container is adopted at construction by the physics world
// current then; its update steps that world, so a world adopted by several
// containers that update in one frame steps once for each of them. The
// container holds the world that adopted it: a newer world made current
// drops the older one, which lives on while containers it adopted do.
class ListContainer : public Container {
public:
    ListContainer();
    // An empty container, like the default one: kids are copied by Copy.
    ListContainer(const ListContainer& other);
    // Disowned by the current physics world and by the one that adopted it;
    // the lights, the update list and the kids are released.
    ~ListContainer() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // The container's copy, then a copy of each kid put under it.
    Object* Copy(CopyMap& map, int32_t flags, Object* copy) override;
    // Offered to the kids, last to first, then to the container as a node.
    // The kids are walked through counted references taken when the
    // message arrives; a kid that leaves meanwhile is not offered it.
    int32_t Receive(Message* message) override;
    // The registered nodes, last to first, then the physics link.
    bool Update() override;
    // The kids that match the renderer's masks and lie inside its view.
    void Draw(Renderer& renderer, const Matrix& world) override;
    // The kids, but the excluded one and the moving node, whose spheres
    // touch the moving node's.
    void Collide(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                 int32_t count) override;
    // The kids whose spheres the query's ray reaches before its nearest hit.
    bool RayCast(const RayQuery& localRay, RayQuery& query) override;
    // The sphere around the kids: centre and radius (scaled). With no
    // bounded kid the centre is the container's own origin.
    void ComputeVolume() override;
    // The bounds record's answer, which is ComputeVolume's, when it has one:
    // the kids are walked only when a change may have moved the box or the
    // farthest kid came in, and while the bounds are held not before the
    // release.
    void UpdateVolume(Component* component) override;
    // A kid's change reaches the bounds record before the bounds are
    // recomputed; then as for any node.
    bool ComponentChanged(Component* component, int32_t reason) override;
    void KidResized(Node* kid) override;
    void HoldBounds() override { ++boundsHeld; }
    void ReleaseBounds() override;
    // The kids, last to first, through a live cursor; not the parts.
    void Accept(Visitor& visitor) override;
    // Appends the kid (once: a kid already held adds nothing) and puts it
    // under the container; the bounds grow when the kid reaches past them.
    bool AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool put) override;
    void RemoveKid(Node* kid) override;
    void RegisterForUpdate(Node* node, Component* component) override;
    void UnregisterForUpdate(Node* node, Component* component) override;
    void AddLight(Light* light) override;
    void RemoveLight(Light* light) override;
    Node* Find(const String& name, Node* skip) override;
    Array<Ref<Node>> GetKids() override;

    // The box around the bounded kids' spheres; min +inf and max -inf per
    // axis when there is none.
    void KidBounds(Vector& min, Vector& max) const;
    // The same over the kids whose radius is finite and below the limit.
    void KidBoundsBelow(Vector& min, Vector& max, float limit) const;

    // Whether a ray cast must consult the node: its flags meet the query's
    // mask, it is not a body the query skips, and its sphere starts before
    // the query's nearest hit along the ray.
    static bool IsRayCandidate(const RayQuery& query, const Node* node);

    int32_t KidCount() const { return kids.Count(); }
    Node* KidAt(int32_t i) const { return kids[i]; }
    int32_t UpdateCount() const { return updates.Count(); }
    LightSet& Lights() { return lights; }

protected:
    // The part of AddKid before the node takes the kid: false when the kid
    // cannot come (null, or above this container); true with listed set
    // when it is held already.
    bool Admit(Node* kid, bool& listed);
    // Announces a change of bounds when the kid reaches past the radius.
    void GrowFor(Node* kid);
    // Appends the kid to the list, and to the bounds record where it is
    // now; AddKid tells the record again once the kid has come.
    void List(Node* kid);
    // A kid moved without the bounds being recomputed.
    void NoteKidMoved(const Node* kid) {
        bounds.Moved(kid);
        sweep.Forget();
    }
    // One kid of the collision pass: skipped when it is the excluded node or
    // the moving one or offers none of the collider's flags, else made the
    // collider's other node and collided when the two spheres overlap.
    static void CollideKid(Node* kid, DiscreteCollider& collider, const Node* from, const Vector& centre);

    NodeList kids;
    LiveList<Component> updates;

private:
    // Taken by the world current at construction, which is held.
    void AdoptByCurrentWorld();

    // A member, held once for good so that no counted handle destroys it.
    LightSet lights;
    BoundsRecord bounds;
    // The kids by place for the collision pass under way.
    KidSweep sweep;
    // Holds not yet released, and whether a change under them left the
    // centre and radius behind the kids.
    int32_t boundsHeld = 0;
    bool boundsStale = false;
    // The world that adopted the container, counted by hand (see the
    // constructor); null when none was current.
    Physics* adopter = nullptr;
};
