/*
 * Checks how a list container deals with its kids: adding and moving them, passing messages, rays,
 * drawing, collisions and visitors on to them, and keeping its bounds and light counters. Most
 * tests fill a container with Probe nodes, which count each request before handing it to Node, so
 * a test can tell which kids were consulted and which were culled. Several tests change the kid
 * list in the middle of a walk, or let a kid or a body outlive the container. Objects on the stack
 * that get linked into a container are unlinked by hand before they go.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>

#include "SceneTesting.h"
#include "core/RayQuery.h"
#include "scene/DiscreteCollider.h"
#include "scene/Physics.h"
#include "scene/Light.h"
#include "scene/Renderer.h"
#include "scene/RoomView.h"
#include "scene/ListContainer.h"
#include "scene/OctreeContainer.h"
#include "scene/Visitor.h"

namespace {

// A node that counts what its container asks of it.
class Probe : public Node {
public:
    // The callback runs before Node::Receive, so a probe may remove itself in it and must then
    // still be alive for the call that follows.
    int32_t Receive(Message* message) override {
        ++received;
        if (onReceive) {
            onReceive(this);
        }
        return Node::Receive(message);
    }
    bool RayCast(const RayQuery& ray, RayQuery& query) override {
        ++cast;
        return Node::RayCast(ray, query);
    }
    void Draw(Renderer& renderer, const Matrix& world) override {
        ++drawn;
        Node::Draw(renderer, world);
    }
    void Collide(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* parts,
                 int32_t count) override {
        ++collided;
        // Both values are noted during the call, since the collider is shared and its other node
        // changes from kid to kid.
        otherSeen = collider.other;
        fromSeen = from;
        Node::Collide(other, collider, from, parts, count);
    }
    // Counted in a static, because a probe that is gone cannot be asked. The count runs on across
    // tests, so compare differences, not totals.
    ~Probe() override { ++gone; }

    int received = 0;
    int cast = 0;
    int drawn = 0;
    int collided = 0;
    Node* otherSeen = nullptr;
    Node* fromSeen = nullptr;
    std::function<void(Probe*)> onReceive;
    static int gone;
};
int Probe::gone = 0;

// The radius is set after the kid is added, so the add itself sees the probe with the radius of a
// new node. The container holds the probe; the returned pointer is good only while something does.
Probe* AddProbe(ListContainer* container, const Vector& at, float radius) {
    Probe* probe = new Probe();
    probe->local.SetRow(3, at);
    container->AddKid(probe, ParentMode::kKeepLocal, nullptr, true);
    probe->radius = radius;
    return probe;
}

// Counts the changes the container announces about itself.
template <class Base>
class Noting : public Base {
public:
    // Kids report their changes through the same method, so only changes of the container itself
    // are counted. A template, because the list and the octree container are both tested with it.
    bool ComponentChanged(Component* component, int32_t reason) override {
        if (component == this && reason == ChangeReason::kBodyMoved) {
            ++grown;
        }
        return Base::ComponentChanged(component, reason);
    }
    int grown = 0;
};

class GroupingRenderer : public Renderer {
public:
    void BeginGroup(const Ref<Object>& key) override { keys.push_back(key.Get()); }
    std::vector<Object*> keys;
};

}  // namespace

TEST(ListContainer, AKidAddedTwiceIsListedOnce) {
    Ref<ListContainer> container = new ListContainer();
    Node* kid = MakeNode("Kid", container);
    // Adding a kid again succeeds but changes nothing: the count stays at one.
    EXPECT_TRUE(container->AddKid(kid, ParentMode::kKeepLocal, nullptr, true));
    EXPECT_EQ(container->KidCount(), 1);

    // Moving to another container takes it off the first list.
    Ref<ListContainer> other = new ListContainer();
    // Nothing but the containers holds this kid, so the move must keep it alive between leaving
    // one list and entering the other.
    other->AddKid(kid, ParentMode::kKeepLocal, nullptr, true);
    EXPECT_EQ(container->KidCount(), 0);
    EXPECT_EQ(other->KidCount(), 1);
    EXPECT_EQ(kid->GetParent(), other.Get());

    // A container is never put under itself or its kid, nor listed for it.
    Ref<ListContainer> inner = MakeNode<ListContainer>("Inner", other);
    // Each of these would close a loop in the tree. The refusal must come before any list is
    // touched, which the counts below confirm: inner has none, other still has the kid and inner.
    EXPECT_FALSE(inner->AddKid(other, ParentMode::kKeepLocal, nullptr, true));
    EXPECT_FALSE(other->AddKid(other, ParentMode::kKeepLocal, nullptr, true));
    EXPECT_EQ(inner->KidCount(), 0);
    EXPECT_EQ(other->KidCount(), 2);
    EXPECT_FALSE(other->AddKid(nullptr, ParentMode::kKeepLocal, nullptr, true));
}

TEST(ListContainer, AMessageReachesTheKidsLastToFirstAndNoneThatLeftMeanwhile) {
    Ref<ListContainer> container = new ListContainer();
    Probe* k0 = AddProbe(container, ZeroVector, 0.0f);
    Probe* k1 = AddProbe(container, ZeroVector, 0.0f);
    Probe* k2 = AddProbe(container, ZeroVector, 0.0f);
    Probe* k3 = AddProbe(container, ZeroVector, 0.0f);
    std::vector<Probe*> order;
    for (Probe* probe : {k0, k1, k2, k3}) {
        probe->onReceive = [&order](Probe* self) { order.push_back(self); };
    }
    // k3 removes k1, whose only holder is the container; k2 removes itself
    // and adds a newcomer.
    k3->onReceive = [&](Probe* self) {
        order.push_back(self);
        k1->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    };
    // The probe removes itself while its own Receive is running, so this reference keeps it alive
    // until that call returns.
    Ref<Probe> held = k2;
    Probe* newcomer = nullptr;
    k2->onReceive = [&](Probe* self) {
        order.push_back(self);
        self->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
        newcomer = AddProbe(container, ZeroVector, 0.0f);
    };
    const int goneBefore = Probe::gone;
    Message message(40, nullptr, nullptr);
    container->Receive(&message);
    // The walk goes k3, k2, k1, k0, but k3 has taken k1 out before its turn, so it is passed over.
    // The newcomer is added during the walk and gets nothing.
    EXPECT_EQ(order, (std::vector<Probe*>{k3, k2, k0}));
    EXPECT_EQ(Probe::gone, goneBefore + 1);  // k1, once the walk let it go
    ASSERT_NE(newcomer, nullptr);
    EXPECT_EQ(newcomer->received, 0);
    // k0, k3 and the newcomer are left.
    EXPECT_EQ(container->KidCount(), 3);
}

TEST(ListContainer, ComputeVolume) {
    Ref<ListContainer> container = new ListContainer();
    container->local.SetRow(3, {5.0f, 0.0f, 0.0f});
    // The local matrix was written directly, so the world matrix has to be brought up to date
    // before the bounds are computed.
    container->RecomputeWorld();
    container->ComputeVolume();
    // No bounded kid: the centre is the container's origin, not a NaN.
    EXPECT_EQ(container->radius, 0.0f);
    EXPECT_EQ(container->boundsCentre.x, 5.0f);
    EXPECT_EQ(container->boundsCentre.y, 0.0f);

    AddProbe(container, {-2.0f, 0.0f, 0.0f}, 1.0f);
    AddProbe(container, {2.0f, 0.0f, 1.0f}, 1.0f);
    // In world space the kids stand at x 3 and 7 with radius 1, so the box runs from 2 to 8 in x
    // and from -1 to 2 in z, with its centre at (5, 0, 0.5). Each kid is the root of 2² + 0.5²
    // away from it, about 2.06, and its own radius of 1 brings the total to about 3.06.
    container->ComputeVolume();
    EXPECT_NEAR(container->boundsCentre.x, 5.0f, 1e-6f);
    EXPECT_NEAR(container->boundsCentre.z, 0.5f, 1e-6f);
    EXPECT_NEAR(container->radius, std::sqrt(4.0f + 0.25f) + 1.0f, 1e-5f);

    // An unbounded kid leaves the box alone but makes the radius unbounded.
    Vector min;
    Vector max;
    container->KidBounds(min, max);
    AddProbe(container, ZeroVector, INFINITY);
    Vector min2;
    Vector max2;
    container->KidBounds(min2, max2);
    EXPECT_EQ(min.x, min2.x);
    EXPECT_EQ(max.z, max2.z);
    container->ComputeVolume();
    EXPECT_TRUE(std::isinf(container->radius));

    Ref<ListContainer> empty = new ListContainer();
    // Without kids the box is inside out, with the minimum at plus infinity and the maximum at
    // minus infinity, so the first kid taken in would replace both.
    empty->KidBounds(min, max);
    EXPECT_TRUE(std::isinf(min.x) && min.x > 0.0f);
    EXPECT_TRUE(std::isinf(max.y) && max.y < 0.0f);
    empty->KidBoundsBelow(min, max, 1.0f);
    EXPECT_TRUE(std::isinf(min.z));
}

TEST(ListContainer, RayCastConsultsOnlyKidsBeforeTheNearestHit) {
    Ref<ListContainer> container = new ListContainer();
    RayQuery query;
    query.origin = ZeroVector;
    query.direction = {10.0f, 0.0f, 0.0f};
    // The distance counts in lengths of the direction: 1 with a direction of length 10 reaches as
    // far as x = 10.
    query.distance = 1.0f;
    // The query serves both as the ray and as the place for the hit, so a hit found in one kid
    // shortens the reach for the kids after it.
    EXPECT_FALSE(container->RayCast(query, query));

    Probe* around = AddProbe(container, {0.5f, 3.0f, 0.0f}, 4.0f);    // holds the origin
    Probe* ahead = AddProbe(container, {5.0f, 0.5f, 0.0f}, 1.0f);      // on the ray, inside the limit
    Probe* beyond = AddProbe(container, {12.0f, 0.0f, 0.0f}, 1.0f);    // past the nearest hit
    Probe* behind = AddProbe(container, {-5.0f, 0.0f, 0.0f}, 1.0f);    // behind the origin
    Probe* aside = AddProbe(container, {5.0f, 3.0f, 0.0f}, 1.0f);      // off the ray
    Probe* masked = AddProbe(container, {6.0f, 0.0f, 0.0f}, 1.0f);
    masked->flags &= ~ComponentFlag::kVisible;
    query.mask = ComponentFlag::kVisible;
    // The origin is about 3.04 from the centre of around, inside its radius of 4. The ray passes
    // ahead at 0.5, within its radius of 1, but aside at 3, outside its radius. Beyond begins at x
    // = 11, past the reach of 10.
    container->RayCast(query, query);
    EXPECT_EQ(around->cast, 1);
    EXPECT_EQ(ahead->cast, 1);
    EXPECT_EQ(beyond->cast, 0);
    EXPECT_EQ(behind->cast, 0);
    EXPECT_EQ(aside->cast, 0);
    EXPECT_EQ(masked->cast, 0);

    // Bodies are passed over on request.
    Physics body;
    ahead->physics = &body;
    query.options = RayQuery::kSkipBodies;
    container->RayCast(query, query);
    EXPECT_EQ(ahead->cast, 1);
    EXPECT_EQ(around->cast, 2);
    // The body is destroyed before the container, so the probe must not be left pointing to it.
    ahead->physics = nullptr;
}

TEST(ListContainer, DrawGroupsByTheLightSetAndCullsByMasksAndView) {
    Ref<ListContainer> container = new ListContainer();
    GroupingRenderer renderer;
    container->Draw(renderer, IdentityMatrix);
    // The group is begun even when the container has no kids, with the container's own light set
    // as its key.
    ASSERT_EQ(renderer.keys.size(), 1u);
    EXPECT_EQ(renderer.keys[0], &container->Lights());

    Probe* shown = AddProbe(container, {0.0f, 0.0f, 5.0f}, 1.0f);
    Probe* hidden = AddProbe(container, {0.0f, 0.0f, 5.0f}, 1.0f);
    hidden->flags &= ~ComponentFlag::kVisible;
    Probe* behind = AddProbe(container, {0.0f, 0.0f, -5.0f}, 1.0f);
    Probe* touching = AddProbe(container, {0.0f, 0.0f, -0.5f}, 1.0f);
    // One plane that keeps z >= 0.
    RoomView view;
    // With this plane, behind reaches from z = -6 to -4 and is culled, while touching reaches from
    // -1.5 to 0.5 and is still drawn. The test uses the whole sphere, not the centre.
    view.frustum.normal[0] = {0.0f, 0.0f, 1.0f};
    renderer.roomView = &view;
    container->Draw(renderer, IdentityMatrix);
    EXPECT_EQ(shown->drawn, 1);
    EXPECT_EQ(hidden->drawn, 0);
    EXPECT_EQ(behind->drawn, 0);
    EXPECT_EQ(touching->drawn, 1);

    // Every flag in this mask must be set. The probe is not solid, so its count stays at one.
    renderer.allOfMask = ComponentFlag::kSolid;
    container->Draw(renderer, IdentityMatrix);
    EXPECT_EQ(shown->drawn, 1);
}

TEST(ListContainer, CollideTestsTheKidsWithinReach) {
    Ref<ListContainer> container = new ListContainer();
    Probe* mover = AddProbe(container, ZeroVector, 1.0f);
    Probe* near = AddProbe(container, {1.5f, 0.0f, 0.0f}, 1.0f);
    Probe* far = AddProbe(container, {5.0f, 0.0f, 0.0f}, 1.0f);
    Probe* excluded = AddProbe(container, {0.5f, 0.0f, 0.0f}, 1.0f);
    Probe* other = AddProbe(container, {0.5f, 0.0f, 0.0f}, 1.0f);
    // Overwrites all flags, so the probe lacks the visible one that the collider asks for and is
    // passed over although it is well within reach.
    other->flags = ComponentFlag::kNode;
    // The callbacks stay empty because the probes count the calls themselves.
    struct : DiscreteCollider {
        void AddContact(Node*, Node*, const Vector&, const Vector&, float, const Substance*, const Substance*) override {}
        void AddIntersection(Node*, Shape*, Node*, Shape*) override {}
    } collider;
    collider.moving = mover;
    collider.radius = 1.0f;
    collider.flagsMask = ComponentFlag::kVisible;
    // Reach is the sum of the radii, 1 + 1 = 2: near at 1.5 is tested and far at 5 is not. The
    // mover and the node given as the third argument are skipped however close they are.
    container->Collide(mover, collider, excluded, nullptr, 0);
    EXPECT_EQ(mover->collided, 0);
    EXPECT_EQ(near->collided, 1);
    // The container names the kid as the other node in the collider and passes itself as the one
    // the call comes from.
    EXPECT_EQ(near->otherSeen, near);
    EXPECT_EQ(near->fromSeen, container.Get());
    EXPECT_EQ(far->collided, 0);
    EXPECT_EQ(excluded->collided, 0);
    EXPECT_EQ(other->collided, 0);
}

TEST(ListContainer, LightCountsAlongTheChainOfSets) {
    Ref<ListContainer> container = new ListContainer();
    LightSet outer;
    outer.AddRef();
    // Linked by hand to make a chain of two sets, so that whatever the container's set counts must
    // show in outer too.
    container->Lights().ownerSet = &outer;

    Ref<Light> lamp = new Light();
    lamp->kind = 1;
    lamp->lightingModel = 2;
    lamp->lightFlags = LightFlag::kGeometry;
    // The light is counted twice, by its kind 1 in counter 1 and by its lighting model 2 in
    // counter 6.
    container->AddLight(lamp);
    EXPECT_EQ(lamp->ownerSet, &container->Lights());
    EXPECT_EQ(container->Lights().counters[1], 1);
    EXPECT_EQ(container->Lights().counters[6], 1);
    EXPECT_EQ(outer.counters[1], 1);

    Ref<Light> off = new Light();
    off->kind = 1;
    off->lightFlags = 0;
    container->AddLight(off);
    EXPECT_EQ(container->Lights().counters[1], 1);

    Ref<LightSet> group = new LightSet();
    // The counters are filled by hand and the group lists no lights, so only the adding and
    // subtracting of whole counters is tested.
    group->counters[0] = 3;
    group->counters[7] = 1;
    container->AddLight(group);
    EXPECT_EQ(container->Lights().counters[0], 3);
    EXPECT_EQ(outer.counters[7], 1);
    container->RemoveLight(group);
    EXPECT_EQ(container->Lights().counters[0], 0);
    EXPECT_EQ(outer.counters[7], 0);
    EXPECT_EQ(group->ownerSet, nullptr);

    container->RemoveLight(lamp);
    container->RemoveLight(off);
    EXPECT_EQ(container->Lights().lights.Count(), 0);
    EXPECT_EQ(outer.counters[1], 0);
    // The outer set goes before the container does, so the link to it is cut here.
    container->Lights().ownerSet = nullptr;
}

TEST(ListContainer, BoundsAreAnnouncedWhenAKidReachesPastThem) {
    Ref<Noting<ListContainer>> container = new Noting<ListContainer>();
    AddProbe(container, {3.0f, 0.0f, 0.0f}, 0.0f);
    EXPECT_EQ(container->grown, 1);
    EXPECT_NEAR(container->radius, 0.0f, 1e-6f);  // one kid: its own point
    Probe* inside = AddProbe(container, ZeroVector, 0.0f);
    // Set by hand, to give the next adds a known limit: a kid at 1 stays within it and is not
    // announced, one at 20 goes past it and is. A kid that leaves is not announced either.
    container->radius = 10.0f;
    container->grown = 0;
    AddProbe(container, {1.0f, 0.0f, 0.0f}, 0.0f);
    EXPECT_EQ(container->grown, 0);
    inside->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(container->grown, 0);
    AddProbe(container, {20.0f, 0.0f, 0.0f}, 0.0f);
    EXPECT_EQ(container->grown, 1);

    // The octree container tests the kid where it stood before it moved.
    Ref<Node> away = new Node();
    // Both travellers stand at 100 in the world, and with their local place kept they end up at
    // the container's origin. The octree container looks at the 100, past its radius of 10, and
    // announces; the list container looks at where the kid ends up and does not.
    away->local.SetRow(3, {100.0f, 0.0f, 0.0f});
    away->RecomputeWorld();
    Ref<Node> traveller = MakeNode("Traveller", away);
    Ref<Noting<OctreeContainer>> octree = new Noting<OctreeContainer>();
    octree->radius = 10.0f;
    octree->AddKid(traveller, ParentMode::kKeepLocal, nullptr, true);
    EXPECT_EQ(octree->grown, 1);
    EXPECT_EQ(traveller->GetParent(), octree.Get());
    Ref<Node> traveller2 = MakeNode("Traveller2", away);
    Ref<Noting<ListContainer>> list = new Noting<ListContainer>();
    list->radius = 10.0f;
    list->AddKid(traveller2, ParentMode::kKeepLocal, nullptr, true);
    EXPECT_EQ(list->grown, 0);
}

TEST(ListContainer, KidsThatOutliveTheContainerKeepNoLinkToIt) {
    Ref<Node> kid = new Node();
    {
        // The container goes at the end of this block while the kid is held outside it. A stale
        // parent link would show in the checks that follow, or when the next container takes the
        // kid.
        Ref<ListContainer> container = new ListContainer();
        container->AddKid(kid, ParentMode::kKeepLocal, nullptr, true);
    }
    EXPECT_EQ(kid->GetParent(), nullptr);
    Ref<ListContainer> next = new ListContainer();
    next->AddKid(kid, ParentMode::kKeepLocal, nullptr, true);
    EXPECT_EQ(next->KidCount(), 1);
}

// A container the world adopted and a body then bound: the body, held
// elsewhere, outlives the container and must not walk it when it goes.
TEST(ListContainer, ABodyThatOutlivesItsAdoptedContainerKeepsNoLinkToIt) {
    BodyWorld::SetCurrent(new BodyWorld());
    Ref<Physics> body = new Physics();
    {
        Ref<ListContainer> container = new ListContainer();
        // A new container is taken on by the current body world, so its physics link is already
        // set when the body arrives and replaces it.
        ASSERT_EQ(container->physics, BodyWorld::Current());
        container->AddComponent(body, true);
        EXPECT_EQ(container->physics, body.Get());
    }
    // Called only after the container is gone, so the container's end is tested with the world
    // still in place.
    BodyWorld::SetCurrent(nullptr);
    EXPECT_EQ(body->owner, nullptr);
    // Drops the last reference within the test, so the body's destructor runs while a leftover
    // link to the container would still make it fail here.
    body = nullptr;
}

TEST(ListContainer, AcceptWalksTheKidsThroughALiveCursor) {
    Ref<ListContainer> container = new ListContainer();
    std::vector<Node*> kids;
    for (int i = 0; i < 5; ++i) {
        kids.push_back(AddProbe(container, ZeroVector, 0.0f));
    }
    // Visiting kid 3 takes out kid 1, not yet visited: every other kid is
    // visited once.
    struct Remover : Visitor {
        bool VisitNode(Node* node) override {
            // Noted before the removal, so the trigger itself appears in the list. The false
            // answer does not end the walk, as the remaining kids are still visited.
            seen.push_back(node);
            if (node == trigger) {
                victim->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
            }
            return false;
        }
        bool VisitContainer(Container*) override { return true; }
        std::vector<Node*> seen;
        Node* trigger = nullptr;
        // Held, so the removed kid stays alive and its pointer can still be compared once it is
        // out of the container.
        Ref<Node> victim;
    } remover;
    remover.trigger = kids[3];
    remover.victim = kids[1];
    container->Accept(remover);
    EXPECT_EQ(remover.seen, (std::vector<Node*>{kids[4], kids[3], kids[2], kids[0]}));

    // A false answer for the container prunes its kids.
    struct Refuser : Visitor {
        // The container is asked before its kids, so a false answer here means VisitNode is not
        // called at all.
        bool VisitContainer(Container*) override { return false; }
        bool VisitNode(Node*) override {
            ++nodes;
            return false;
        }
        int nodes = 0;
    } refuser;
    container->Accept(refuser);
    EXPECT_EQ(refuser.nodes, 0);
}
