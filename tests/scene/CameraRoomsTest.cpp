#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "SceneTesting.h"
#include "core/CosineTable.h"
#include "core/ScreenSize.h"
#include "object/Clock.h"
#include "scene/Camera.h"
#include "scene/Context.h"
#include "scene/Portal.h"
#include "scene/Room.h"

namespace {

// A node that counts its per-frame updates.
class Ticking : public Node {
public:
    bool Update() override {
        ++updates;
        return true;
    }
    int updates = 0;
};

// Rooms at the world's origin, joined by portals, seen by a camera in the
// first room looking along +z from (0, 0, -10). Every room's bounds are set
// by hand just before the camera looks, since its kids change them.
class CameraRooms : public ::testing::Test {
protected:
    void SetUp() override {
        saved = ScreenSize;
        ScreenSize = {1024, 600};
        Clock::WatchPausedFlag(nullptr);
        InitCosineTable();
        camera->desired.eye = {0.0f, 0.0f, -10.0f};
        camera->Snap();
        camera->SetRoom(here);
    }
    void TearDown() override {
        Context::ReleaseAll();
        ScreenSize = saved;
    }

    Room* NewRoom() {
        rooms.push_back(new Room());
        return rooms.back().Get();
    }

    // A portal in the room at the point, facing +z, with its bounds.
    static Portal* Door(Room* room, const Vector& at) {
        Portal* portal = MakeNode<Portal>("Door", room);
        PlaceAt(portal, at);
        portal->ComponentChanged(portal, ChangeReason::kChanged);
        return portal;
    }

    static void Link(Portal* a, Portal* b) { a->SetOtherSide(b); }

    static void Bounds(Container* room, const Vector& centre, float radius) {
        room->boundsCentre = centre;
        room->radius = radius;
    }

    // A full update of the camera in a tick of its own.
    void Look() {
        EngineClock()->Tick(16);
        ASSERT_TRUE(camera->Update());
    }

    std::vector<Container*> Seen() const {
        std::vector<Container*> seen;
        for (int32_t i = 0; i < camera->views.Count(); ++i) {
            seen.push_back(camera->views[i].room);
        }
        return seen;
    }

    ScreenDimensions saved = {0, 0};
    std::vector<Ref<Room>> rooms;
    Ref<Room> here = new Room();
    Ref<Camera> camera = new Camera();
};

// The first room's portal at the origin leads to a portal at (100, 0, 0) in
// the second room; what lies 5 behind that portal shows 5 in front of the
// first.
class TwoRooms : public CameraRooms {
protected:
    void SetUp() override {
        CameraRooms::SetUp();
        there = NewRoom();
        door = Door(here, ZeroVector);
        back = Door(there, {100.0f, 0.0f, 0.0f});
        Link(door, back);
    }
    void Look() {
        Bounds(here, ZeroVector, 2.0f);
        Bounds(there, {100.0f, 0.0f, -5.0f}, 2.0f);
        CameraRooms::Look();
    }

    Room* there = nullptr;
    Portal* door = nullptr;
    Portal* back = nullptr;
};

TEST_F(TwoRooms, WithPortalsOffTheCameraSeesItsOwnRoomOnly) {
    Look();
    ASSERT_EQ(Seen(), std::vector<Container*>{here.Get()});
    const RoomView& first = camera->views[0];
    EXPECT_EQ(first.flags, RoomView::kDraw);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(first.transform.m[i], IdentityMatrix.m[i]);
        EXPECT_EQ(first.view.m[i], camera->view.m[i]);
    }
}

TEST_F(TwoRooms, PortalsOnShowTheNextRoomThroughAPortalsFrontOnly) {
    camera->SetPortals(Camera::PortalMode::kOn);
    Look();
    ASSERT_EQ(Seen(), (std::vector<Container*>{here.Get(), there}));
    // The second room is placed where the portal shows it.
    const RoomView& next = camera->views[1];
    EXPECT_NEAR(next.transform.m[12], 100.0f, 1e-4f);
    EXPECT_EQ(next.flags, RoomView::kDraw);
    Vector p;
    next.view.Transform({100.0f, 0.0f, -5.0f}, p);
    EXPECT_NEAR(p.z, 15.0f, 1e-3f);  // 5 beyond the portal, 10 beyond the eye

    // From behind the portal, looking back at it: nothing beyond.
    camera->current.eye = {0.0f, 0.0f, 10.0f};
    Look();
    EXPECT_EQ(Seen(), std::vector<Container*>{here.Get()});
    // The room walk of several rooms does not ask which side.
    camera->SetPortals(Camera::PortalMode::kMultiRoom);
    Look();
    EXPECT_EQ(Seen(), (std::vector<Container*>{here.Get(), there}));
}

TEST_F(TwoRooms, OnlyTheWalkOfSeveralRoomsGoesBeyondTheSecondRoom) {
    // The second room looks along -z from (100, 0, 10); its portal 20 on
    // leads to a third room.
    Room* third = NewRoom();
    Link(Door(there, {100.0f, 0.0f, -20.0f}), Door(third, {200.0f, 0.0f, 0.0f}));
    Bounds(third, {200.0f, 0.0f, -5.0f}, 2.0f);
    camera->SetPortals(Camera::PortalMode::kOn);
    Look();
    EXPECT_EQ(Seen(), (std::vector<Container*>{here.Get(), there}));
    camera->SetPortals(Camera::PortalMode::kMultiRoom);
    Bounds(third, {200.0f, 0.0f, -5.0f}, 2.0f);
    Look();
    // The way back from the second room into the first adds nothing.
    EXPECT_EQ(Seen(), (std::vector<Container*>{here.Get(), there, third}));
}

TEST_F(TwoRooms, TwoPortalsShowingOneRoomInOnePlaceGiveOneView) {
    struct Case {
        float offset;  // of the second pair's far side beyond the first's
        bool merged;
    } cases[] = {{0.4f, true}, {1.0f, false}};
    camera->SetPortals(Camera::PortalMode::kMultiRoom);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        Portal* second = Door(here, ZeroVector);
        Portal* other = Door(there, {100.0f + c.offset, 0.0f, 0.0f});
        Link(second, other);
        Look();
        // Apart, the two views of the second room each lead back into the
        // first at an offset, and so on until the view ends.
        EXPECT_EQ(Seen().size() == 2, c.merged);
        second->Unlink();
        here->RemoveKid(second);
        there->RemoveKid(other);
    }
}

TEST_F(TwoRooms, TheContextListsTheRoomsSeenAndTheFrameUpdateServesThem) {
    Ticking* ticking = MakeNode<Ticking>("Ticking", there);
    there->RegisterForUpdate(ticking, nullptr);
    camera->SetPortals(Camera::PortalMode::kOn);
    Look();
    ASSERT_FALSE(Context::Stack().IsEmpty());
    const Array<Container*>& listed = Context::Stack()[0]->updates;
    EXPECT_GE(listed.Find(here.Get()), 0);
    EXPECT_GE(listed.Find(there), 0);
    EXPECT_EQ(listed.Count(), 2);
    Context::ServeAll();
    EXPECT_EQ(ticking->updates, 1);
}

TEST_F(TwoRooms, AViewDropsItsRoomWhenTheRoomGoesBetweenRebuilds) {
    camera->SetPortals(Camera::PortalMode::kOn);
    Look();
    ASSERT_EQ(Seen(), (std::vector<Container*>{here.Get(), there}));
    // The second room goes in the middle of a tick, without the world's
    // unloading: the rest of the frame reads the views as they are.
    ObjectWatch gone(there);
    rooms.clear();
    ASSERT_EQ(gone.Get(), nullptr);
    EXPECT_EQ(Seen(), (std::vector<Container*>{here.Get(), nullptr}));
    EXPECT_FALSE(camera->Update());
    RayQuery query;
    query.direction = {0.0f, 0.0f, 1.0f};
    camera->RayCast(query);
    Context::ServeAll();
    // The next tick's views show what is left.
    CameraRooms::Look();
    EXPECT_EQ(Seen(), std::vector<Container*>{here.Get()});
}

TEST_F(CameraRooms, AChainOfPortalsStopsAtSixtyFourViews) {
    std::vector<Room*> chain = {here.Get()};
    for (int i = 0; i < 100; ++i) {
        chain.push_back(NewRoom());
        Link(Door(chain[i], ZeroVector), Door(chain[i + 1], ZeroVector));
    }
    for (Room* room : chain) {
        Bounds(room, ZeroVector, 1e6f);
    }
    camera->SetPortals(Camera::PortalMode::kMultiRoom);
    LogCapture log;
    Look();
    EXPECT_EQ(camera->views.Count(), Camera::kMaxRoomViews);
    Look();
    EXPECT_EQ(log.Reported(), (std::vector<std::string>(
                                  2, "**ERR** Camera::Prepare stopping the portal walk at 64 room views")));
}

TEST_F(CameraRooms, APortalWithoutARoomBeyondIsPassedOver) {
    Ref<Node> loose = new Node();
    Portal* door = Door(here, ZeroVector);
    Portal* far = MakeNode<Portal>("Far", loose);
    Link(door, far);
    Portal* unlinked = Door(here, {5.0f, 0.0f, 0.0f});
    (void)unlinked;
    camera->SetPortals(Camera::PortalMode::kMultiRoom);
    Look();
    EXPECT_EQ(Seen(), std::vector<Container*>{here.Get()});
}

}  // namespace
