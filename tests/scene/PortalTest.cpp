#include <gtest/gtest.h>

#include <cmath>

#include "LogCapture.h"
#include "SceneTesting.h"
#include "object/Clock.h"
#include "core/Frustum.h"
#include "object/Property.h"
#include "scene/Physics.h"
#include "scene/Renderer.h"
#include "scene/Context.h"
#include "scene/Portal.h"
#include "scene/Room.h"

namespace {

void ExpectNearPoint(const Vector& a, const Vector& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// A portal with its bounds computed, placed in a room.
Portal* MakePortal(const char* name, Room* room, const Vector& at) {
    Portal* portal = MakeNode<Portal>(name, room);
    PlaceAt(portal, at);
    portal->ComponentChanged(portal, ChangeReason::kChanged);
    return portal;
}

// A node that sweeps past the portal: the portal queues and watches it, and
// the frame update tests it.
void Sweep(Portal* portal, Node* node) {
    RayQuery sweep;
    sweep.origin = node->WorldPosition();
    sweep.direction = {0.0f, 0.0f, -1.0f};
    sweep.options = RayQuery::kSweep;
    sweep.subject = node;
    portal->RayCast(sweep, sweep);
}

void Frame() {
    Clock::WatchPausedFlag(nullptr);
    Context::ServeAll();
    ApplyPortalCrossings();
}

// A master portal holding a frame and, in another room, a portal marked
// "Slave"; not linked yet.
struct SlavePair {
    SlavePair() {
        master = MakePortal("Master", here, {0.0f, 0.0f, 0.0f});
        slave = MakePortal("Slave", there, {10.0f, 0.0f, 0.0f});
        master->AddComponent(frame, true);
        Handle(slave, "Slave").SetInt(1);
    }

    Ref<Room> here = new Room();
    Ref<Room> there = new Room();
    Portal* master = nullptr;
    Portal* slave = nullptr;
    Ref<TestShape> frame = new TestShape(0, 1.0f);
};

// Two rooms, each with a one-sided portal facing +z at the origin of its
// own room's area; A's other side is B.
class PortalPair : public ::testing::Test {
protected:
    void SetUp() override {
        installed = Portal::SetPassCheck(nullptr);
        here = new Room();
        there = new Room();
        a = MakePortal("A", here, {0.0f, 0.0f, 0.0f});
        b = MakePortal("B", there, {10.0f, 0.0f, 0.0f});
        a->SetOtherSide(b);
        walker = MakeNode("Walker", here);
    }
    void TearDown() override {
        Portal::SetPassCheck(installed);
        b->Unlink();
    }

    // Moves the walker to a point of A's frame and lets A test it.
    void StepTo(const Vector& at) {
        PlaceAt(walker, at);
        Sweep(a, walker);
        Frame();
    }

    Ref<Room> here;
    Ref<Room> there;
    Portal* a = nullptr;
    Portal* b = nullptr;
    Ref<Node> walker;
    Portal::PassCheck installed = nullptr;
};

}  // namespace

TEST(Portal, SizeLinkAndBounds) {
    Ref<Portal> portal = new Portal();
    EXPECT_FLOAT_EQ(Handle(portal, "Width").GetReal(), 1.5f);
    EXPECT_FLOAT_EQ(Handle(portal, "Height").GetReal(), 1.5f);
    EXPECT_TRUE(portal->IsHolder());
    EXPECT_EQ(portal->radius, 0.0f);

    Handle(portal, "Width").SetReal(4.0f);
    EXPECT_FLOAT_EQ(portal->halfWidth, 2.0f);
    portal->ComponentChanged(portal, ChangeReason::kChanged);
    EXPECT_FLOAT_EQ(portal->radius, std::sqrt(2.0f * 2.0f + 0.75f * 0.75f));
    // A larger part widens it; the rectangle keeps it from shrinking below.
    Ref<TestShape> frame = new TestShape(0, 5.0f);
    portal->AddComponent(frame, true);
    EXPECT_FLOAT_EQ(portal->radius, 5.0f);
    portal->RemoveComponent(frame);
    EXPECT_FLOAT_EQ(portal->radius, std::sqrt(2.0f * 2.0f + 0.75f * 0.75f));
}

TEST(Portal, LinkingFromOneSideLinksTheOtherBack) {
    Ref<Portal> a = new Portal();
    Ref<Portal> b = new Portal();
    Ref<Portal> c = new Portal();
    a->SetOtherSide(b);
    EXPECT_EQ(a->OtherSide(), b.Get());
    EXPECT_EQ(b->OtherSide(), a.Get());
    // B is linked already: setting A on it changes nothing.
    b->SetOtherSide(a);
    EXPECT_EQ(a->OtherSide(), b.Get());
    // C gets B, but B keeps A.
    c->SetOtherSide(b);
    EXPECT_EQ(b->OtherSide(), a.Get());
    // Through the property, only portals are taken.
    Ref<Node> plain = new Node();
    LogCapture log;
    Handle(c, "OtherSide").SetObject(plain);
    EXPECT_EQ(c->OtherSide(), b.Get());
    EXPECT_EQ(log.Count("**ERR** "), 1);
    Handle(c, "OtherSide").SetObject(nullptr);
    EXPECT_EQ(c->OtherSide(), nullptr);
    EXPECT_EQ(b->OtherSide(), a.Get());
    a->Unlink();
}

TEST(Portal, AnUnlinkedPortalTurnsWhatPassesAboutItself) {
    Ref<Portal> portal = new Portal();
    PlaceAt(portal, {2.0f, 0.0f, 0.0f});
    Vector p = ZeroVector;
    portal->Transfer().matrix.Transform({2.5f, 1.0f, -0.5f}, p);
    ExpectNearPoint(p, {1.5f, 1.0f, 0.5f});
    portal->flags |= Portal::kDoubleSided;
    portal->UpdateTransfer();
    portal->Transfer().matrix.Transform({2.5f, 1.0f, -0.5f}, p);
    ExpectNearPoint(p, {2.5f, 1.0f, -0.5f});
}

TEST(Portal, CornersOfTheRectangle) {
    Ref<Portal> portal = new Portal();
    portal->halfWidth = 1.0f;
    portal->halfHeight = 0.5f;
    Frustum f;
    for (Vector& corner : f.corner) {
        corner = {9.0f, 9.0f, 9.0f};
    }
    f.distance[0] = 7.0f;
    portal->GetCorners(f);
    ExpectNearPoint(f.corner[0], {-1.0f, 1.0f, 0.0f});
    ExpectNearPoint(f.corner[2], {1.0f, 1.0f, 0.0f});
    ExpectNearPoint(f.corner[4], {-1.0f, 0.0f, 0.0f});
    ExpectNearPoint(f.corner[6], {1.0f, 0.0f, 0.0f});
    for (int i = 1; i < 8; i += 2) {
        ExpectNearPoint(f.corner[i], {9.0f, 9.0f, 9.0f});
    }
    EXPECT_EQ(f.distance[0], 7.0f);

    portal->flags |= Portal::kDoubleSided;
    portal->GetCorners(f);
    ExpectNearPoint(f.corner[0], {1.0f, 1.0f, 0.0f});
    ExpectNearPoint(f.corner[6], {-1.0f, 0.0f, 0.0f});
}

TEST_F(PortalPair, ANodeSteppingThroughArrivesInFrontOfTheOtherSide) {
    ASSERT_EQ(b->OtherSide(), a);
    StepTo({0.0f, 0.5f, 0.1f});
    EXPECT_EQ(a->TrackedSide(walker), 1);
    EXPECT_EQ(Portal::QueuedCrossings(), 0);

    // Within the dead zone behind the plane: not yet.
    StepTo({0.0f, 0.5f, -0.02f});
    EXPECT_EQ(walker->GetParent(), here.Get());
    EXPECT_EQ(a->TrackedSide(walker), 1);

    StepTo({0.0f, 0.5f, -0.03f});
    ASSERT_EQ(walker->GetParent(), there.Get());
    ExpectNearPoint(walker->WorldPosition(), {10.0f, 0.5f, 0.03f});
    EXPECT_TRUE(a->SharesTrackedWith(b));

    // Tested at B it lies in front: it stays.
    Sweep(b, walker);
    Frame();
    EXPECT_EQ(walker->GetParent(), there.Get());
    EXPECT_EQ(b->TrackedSide(walker), 1);

    // Out of the rectangle it is forgotten.
    PlaceAt(walker, {10.0f + b->halfWidth, 0.5f, 0.03f});
    b->TestCrossing(walker);
    EXPECT_EQ(b->TrackedSide(walker), -1);
}

TEST_F(PortalPair, ANodeTheGameKeepsStaysUntilTheGameLetsItGo) {
    static int asked = 0;
    static bool allowed = false;
    asked = 0;
    allowed = false;
    Portal::SetPassCheck([](Node*, Portal*) {
        ++asked;
        return allowed;
    });
    StepTo({0.0f, 0.5f, 0.1f});
    StepTo({0.0f, 0.5f, -0.1f});
    EXPECT_EQ(walker->GetParent(), here.Get());
    EXPECT_EQ(asked, 1);
    // Its recorded side is the one it would have at B (in front), which
    // still disagrees with where it is: the game is asked again.
    EXPECT_EQ(a->TrackedSide(walker), 1);
    allowed = true;
    StepTo({0.0f, 0.5f, -0.2f});
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(walker->GetParent(), there.Get());
}

TEST_F(PortalPair, ANodeThatLeavesTheRoomIsForgotten) {
    StepTo({0.0f, 0.5f, 0.1f});
    ASSERT_EQ(a->TrackedSide(walker), 1);
    walker->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(a->TrackedSide(walker), -1);
    EXPECT_EQ(a->TrackedCount(), 0);
}

TEST_F(PortalPair, APortalLeavingTheSceneUnlinksThePair) {
    Ref<Portal> held(a);
    a->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(a->OtherSide(), nullptr);
    EXPECT_EQ(b->OtherSide(), nullptr);
    EXPECT_EQ(held->GetRefCount(), 1);
}

TEST(Portal, TwoSidesInOneRoomCarryTheNodeAcross) {
    Ref<Room> room = new Room();
    Portal* a = MakePortal("A", room, {0.0f, 0.0f, 0.0f});
    Portal* b = MakePortal("B", room, {10.0f, 0.0f, 0.0f});
    a->SetOtherSide(b);
    Ref<Node> walker = MakeNode("Walker", room);
    PlaceAt(walker, {0.0f, 0.5f, 0.1f});
    a->TestCrossing(walker);
    PlaceAt(walker, {0.0f, 0.5f, -0.03f});
    a->TestCrossing(walker);
    EXPECT_EQ(walker->GetParent(), room.Get());
    ExpectNearPoint(walker->WorldPosition(), {10.0f, 0.5f, 0.03f});
    a->Unlink();
}

TEST(Portal, ASlaveSharesItsOtherSidesPartsWhicheverSideIsDrawn) {
    SlavePair pair;
    Portal* master = pair.master;
    Portal* slave = pair.slave;
    Ref<TestShape> frame = pair.frame;
    slave->SetOtherSide(master);
    ASSERT_EQ(slave->ComponentCount(), 1);
    EXPECT_EQ(slave->GetComponentAt(0), frame.Get());
    EXPECT_TRUE(master->IsHolder());
    EXPECT_FALSE(slave->IsHolder());

    Renderer renderer;
    slave->Draw(renderer, slave->WorldMatrix());
    EXPECT_TRUE(slave->IsHolder());
    EXPECT_FALSE(master->IsHolder());
    master->Draw(renderer, master->WorldMatrix());
    EXPECT_TRUE(master->IsHolder());
    EXPECT_FALSE(slave->IsHolder());

    // A part added on one side is on the other too.
    Ref<TestShape> handle = new TestShape(0, 0.5f);
    master->AddComponent(handle, true);
    EXPECT_EQ(slave->ComponentCount(), 2);
    master->Unlink();
}

namespace {

// Turns the node a quarter turn about y (its x axis to -z) and places it.
void TurnAndPlaceAt(Node* node, const Vector& at) {
    node->LocalMatrix();
    node->local.SetRow(0, {0.0f, 0.0f, -1.0f});
    node->local.SetRow(1, {0.0f, 1.0f, 0.0f});
    node->local.SetRow(2, {1.0f, 0.0f, 0.0f});
    PlaceAt(node, at);
}

// A body the slave side of a pair takes over from its master.
class SharedBody : public Physics {};

}  // namespace

TEST(Portal, ALinkedDoubleSidedPortalCarriesPlacementsStraightAcross) {
    Ref<Room> here = new Room();
    Ref<Room> there = new Room();
    Portal* a = MakePortal("A", here, {1.0f, 0.0f, 2.0f});
    Portal* b = MakeNode<Portal>("B", there);
    TurnAndPlaceAt(b, {10.0f, 0.0f, 0.0f});
    a->flags |= Portal::kDoubleSided;
    a->SetOtherSide(b);
    // A point at (0.5, 1, -0.25) in A's frame lands at the same point of
    // B's frame, with no half turn on the way.
    Vector p = ZeroVector;
    a->Transfer().matrix.Transform({1.5f, 1.0f, 1.75f}, p);
    ExpectNearPoint(p, {9.75f, 1.0f, -0.5f});
    a->Transfer().inverse.Transform({9.75f, 1.0f, -0.5f}, p);
    ExpectNearPoint(p, {1.5f, 1.0f, 1.75f});
    // The other side moving is followed.
    TurnAndPlaceAt(b, {20.0f, 0.0f, 0.0f});
    a->Transfer().matrix.Transform({1.5f, 1.0f, 1.75f}, p);
    ExpectNearPoint(p, {19.75f, 1.0f, -0.5f});
    a->Unlink();
}

TEST_F(PortalPair, ANodePassingADoubleSidedPortalArrivesBehindTheOtherSideAndStays) {
    a->flags |= Portal::kDoubleSided;
    a->UpdateTransfer();
    StepTo({0.0f, 0.5f, 0.1f});
    StepTo({0.0f, 0.5f, -0.03f});
    ASSERT_EQ(walker->GetParent(), there.Get());
    ExpectNearPoint(walker->WorldPosition(), {10.0f, 0.5f, -0.03f});
    // Tested at B it lies behind, where it arrived: it stays.
    Sweep(b, walker);
    Frame();
    EXPECT_EQ(walker->GetParent(), there.Get());
    EXPECT_EQ(b->TrackedSide(walker), 0);
}

TEST(Portal, ASlaveLinkedFromItsMasterTakesTheMastersPartsAndBody) {
    SlavePair pair;
    Portal* master = pair.master;
    Portal* slave = pair.slave;
    Ref<TestShape> frame = pair.frame;
    Ref<SharedBody> body = new SharedBody();
    master->physics = body;
    // Linked from the master's side, the slave follows all the same.
    master->SetOtherSide(slave);
    EXPECT_EQ(slave->OtherSide(), master);
    ASSERT_EQ(slave->ComponentCount(), 1);
    EXPECT_EQ(slave->GetComponentAt(0), frame.Get());
    EXPECT_EQ(slave->physics, body.Get());
    EXPECT_TRUE(master->IsHolder());
    EXPECT_FALSE(slave->IsHolder());
    // A pair without a slave shares nothing.
    Portal* plain = MakePortal("Plain", pair.there, {20.0f, 0.0f, 0.0f});
    Portal* other = MakePortal("Other", pair.here, {30.0f, 0.0f, 0.0f});
    other->AddComponent(new TestShape(0, 1.0f), true);
    other->SetOtherSide(plain);
    EXPECT_EQ(plain->ComponentCount(), 0);
    EXPECT_TRUE(plain->IsHolder());
    EXPECT_TRUE(other->IsHolder());
    master->physics = nullptr;
    slave->physics = nullptr;
    master->Unlink();
    other->Unlink();
}
