/*
 * Checks how a Roomiverse sorts what it is given into rooms, and how a Room keeps its portal and
 * background lists in step with its kids. Nodes go in through AddKid, Place or SetParent, and the
 * tests then read the lists, parents and search results that follow. The two kinds of copy differ:
 * a copied Roomiverse shares its rooms, a copied Room has kids of its own. Tests that draw put a
 * camera in the shared CurrentCamera() slot first and empty it when done.
 */
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "SceneTesting.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Renderer.h"
#include "scene/Portal.h"
#include "scene/Room.h"
#include "scene/Visitor.h"

namespace {

// Counts the rooms a visitor is shown.
class RoomCounter : public Visitor {
public:
    // Answering true lets the walk go on from the scene, which is a container but not counted as a
    // Room, to the rooms it holds.
    bool VisitContainer(Container* container) override {
        if (container->IsA(Room::StaticClass())) {
            ++rooms;
        }
        return true;
    }
    bool VisitNode(Node*) override { return false; }
    int rooms = 0;
};

// A portal that counts its destructions.
class CountedPortal : public Portal {
public:
    ~CountedPortal() override { ++gone; }
    // Static because the count has to outlive the portals it counts; a test sets it to 0 before it
    // starts.
    static int gone;
};
int CountedPortal::gone = 0;

}  // namespace

TEST(Roomiverse, PlainNodesLandInTheLastRoomWhichTheFirstOneMakes) {
    Ref<Roomiverse> scene = new Roomiverse();
    // Declared after the scene, so it is destroyed first and empties the current world slot before
    // the scene's own reference goes.
    CurrentWorldScope current(scene);
    Ref<Node> a = new Node();
    EXPECT_EQ(scene->StartRoom(), nullptr);

    ASSERT_TRUE(scene->AddKid(a, ParentMode::kKeepLocal, nullptr, true));
    ASSERT_EQ(scene->Rooms().Count(), 1);
    // A borrowed pointer: the scene's list keeps the room alive, so nothing reads through it once
    // RemoveKid(made) has run.
    Container* made = static_cast<Container*>(scene->Rooms()[0].Get());
    EXPECT_TRUE(made->IsA(Room::StaticClass()));
    EXPECT_TRUE(made->OwnName().EqualsText("Room"));
    EXPECT_EQ(a->GetParent(), made);
    EXPECT_EQ(scene->StartRoom(), made);

    // A room is appended, unparented, and the next plain node goes there.
    Ref<Room> second = new Room();
    // Place answers the container that took the node: the scene for a room, the last room for a
    // plain node, null for a refusal.
    EXPECT_EQ(scene->Place(second, ParentMode::kKeepLocal, nullptr), scene.Get());
    EXPECT_EQ(second->GetParent(), nullptr);
    Ref<Node> b = new Node();
    EXPECT_EQ(scene->Place(b, ParentMode::kKeepLocal, nullptr), second.Get());
    // Plain nodes now go to the last room, but the start room is still the first in the list.
    EXPECT_EQ(scene->StartRoom(), made);

    // Never into itself; a plain node is not one of its kids to remove.
    EXPECT_EQ(scene->Place(scene, ParentMode::kKeepLocal, nullptr), nullptr);
    // The parent of b is the second room, so asking the scene to remove it changes nothing.
    scene->RemoveKid(b);
    EXPECT_EQ(b->GetParent(), second.Get());

    RoomCounter counter;
    scene->Accept(counter);
    EXPECT_EQ(counter.rooms, 2);

    // With the first room gone the second moves up to index 0 and becomes the start room.
    scene->RemoveKid(made);
    ASSERT_EQ(scene->Rooms().Count(), 1);
    EXPECT_EQ(scene->StartRoom(), second.Get());
    scene->RemoveKid(second);
    // Losing the last room gives up the list's buffer too, not just its count.
    EXPECT_EQ(scene->Rooms().GetBuffer(), nullptr);
}

TEST(Roomiverse, FindsItsOwnNameExactlyAndKidsThroughTheRooms) {
    Ref<Roomiverse> scene = new Roomiverse();
    scene->SetName(String::Wrap("World"));
    Ref<Room> room = new Room();
    scene->Place(room, ParentMode::kKeepLocal, nullptr);
    Ref<Node> lamp = MakeNode("Lamp", room);

    EXPECT_EQ(scene->Find(String::Wrap("World"), nullptr), scene.Get());
    // The scene's own name is compared with case, so "world" misses "World"; a kid is matched
    // without it, so "lamp" finds "Lamp".
    EXPECT_EQ(scene->Find(String::Wrap("world"), nullptr), nullptr);
    EXPECT_EQ(scene->Find(String::Wrap("lamp"), nullptr), lamp.Get());
    // Giving the room as second argument keeps the search out of it, and the lamp lies nowhere
    // else.
    EXPECT_EQ(scene->Find(String::Wrap("Lamp"), room), nullptr);
}

TEST(Roomiverse, MessagesReachEveryRoomAndItsKids) {
    Ref<Roomiverse> scene = new Roomiverse();
    Ref<Room> first = new Room();
    Ref<Room> second = new Room();
    scene->Place(first, ParentMode::kKeepLocal, nullptr);
    scene->Place(second, ParentMode::kKeepLocal, nullptr);
    Ref<TestNode> kid = MakeNode<TestNode>("Kid", first);
    Ref<TestPart> part = new TestPart();
    kid->AddComponent(part, true);

    Message start(MessageIds::kStart, nullptr, nullptr);
    scene->Receive(&start);
    // Comparing the whole vector also proves that the message came once: scene to room, room to
    // kid, kid to part.
    EXPECT_EQ(part->received, std::vector<int32_t>{MessageIds::kStart});
    // "Start" builds each room's grid.
    EXPECT_TRUE(first->IsBuilt());
    EXPECT_TRUE(second->IsBuilt());
}

TEST(Roomiverse, ACopyHasAListOfItsOwnOfTheSameRooms) {
    Ref<Roomiverse> scene = new Roomiverse();
    Ref<Room> room = new Room();
    scene->Place(room, ParentMode::kKeepLocal, nullptr);
    Ref<Object> copied(scene->Clone(CopyFlag::kReal));
    ASSERT_TRUE(copied && copied->IsA(Roomiverse::StaticClass()));
    Roomiverse* copy = static_cast<Roomiverse*>(copied.Get());
    ASSERT_EQ(copy->Rooms().Count(), 1);
    // Same pointer: the rooms themselves are not duplicated.
    EXPECT_EQ(copy->Rooms()[0].Get(), room.Get());

    Ref<Room> later = new Room();
    scene->Place(later, ParentMode::kKeepLocal, nullptr);
    // A room added to the original after the copy gives counts of 2 and 1, so the two lists do not
    // share storage.
    EXPECT_EQ(scene->Rooms().Count(), 2);
    EXPECT_EQ(copy->Rooms().Count(), 1);
}

TEST(Room, ListsItsPortalsWhileTheyAreItsKids) {
    Ref<Room> here = new Room();
    Ref<Room> there = new Room();
    Ref<Portal> portal = MakeNode<Portal>("Door", here);
    Ref<Node> plain = MakeNode("Chair", here);
    ASSERT_EQ(here->Portals().Count(), 1);
    EXPECT_EQ(here->Portals()[0].Get(), portal.Get());

    // Added again, it is listed once.
    here->AddKid(portal, ParentMode::kKeepLocal, nullptr, true);
    EXPECT_EQ(here->Portals().Count(), 1);

    // One SetParent call has to update both rooms: the old one drops the portal and the new one
    // lists it.
    portal->SetParent(there, ParentMode::kKeepWorld, nullptr);
    EXPECT_EQ(here->Portals().Count(), 0);
    ASSERT_EQ(there->Portals().Count(), 1);
    portal->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(there->Portals().Count(), 0);
}

TEST(Room, BackgroundKidsShowOnlyTheirFrontToTheCamera) {
    Ref<Room> room = new Room();
    Ref<Node> backdrop = new Node();
    backdrop->flags |= ComponentFlag::kBackground;
    PlaceAt(backdrop, {0.0f, 0.0f, 5.0f});
    // Joining with kKeepWorld leaves the backdrop at z = 5, which the eye positions below count
    // on.
    room->AddKid(backdrop, ParentMode::kKeepWorld, nullptr, true);
    Ref<Node> plain = MakeNode("Plain", room);
    ASSERT_EQ(room->BackgroundKids().Count(), 1);

    Ref<Camera> camera = new Camera();
    CurrentCamera() = camera;
    Renderer renderer;
    // The expected values follow the sign of (kid - eye) along the kid's z axis. Eye z = 0 gives
    // 5, shown; eye z = 10 gives -5, hidden; the eye at (3, 0, 5) gives 0, which still counts as
    // shown. The hidden case stands between the other two so that Draw must also turn the flag on
    // again.
    struct Case {
        Vector eye;
        bool visible;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f}, true},    // the kid's z axis points away from the eye
        {{0.0f, 0.0f, 10.0f}, false},  // the eye is in front of it
        {{3.0f, 0.0f, 5.0f}, true},    // edge on
    };
    for (const Case& c : cases) {
        camera->current.eye = c.eye;
        room->Draw(renderer, IdentityMatrix);
        // Draw leaves its verdict in the kid's own kVisible flag, which is why it can be read back
        // here. The plain kid's flag stays as it was.
        EXPECT_EQ(backdrop->HasFlags(ComponentFlag::kVisible), c.visible);
        EXPECT_TRUE(plain->HasFlags(ComponentFlag::kVisible));
    }
    CurrentCamera() = nullptr;
}

// The flag is data: it may be cleared while the kid is in the room. The room
// must still let the kid go from its list, or drawing would reach a freed
// node.
TEST(Room, ARemovedKidLeavesTheBackgroundListWhateverItsFlags) {
    Ref<Room> room = new Room();
    Ref<Camera> camera = new Camera();
    CurrentCamera() = camera;
    {
        // This block ends the test's own reference before the draw below. The flag is cleared
        // before the kid leaves, so the room cannot go by the flag when it decides what to take
        // off its list.
        Ref<Node> backdrop = new Node();
        backdrop->flags |= ComponentFlag::kBackground;
        room->AddKid(backdrop, ParentMode::kKeepLocal, nullptr, true);
        backdrop->flags &= ~ComponentFlag::kBackground;
        backdrop->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
        EXPECT_EQ(room->BackgroundKids().Count(), 0);
    }
    Renderer renderer;
    room->Draw(renderer, IdentityMatrix);
    CurrentCamera() = nullptr;
}

TEST(Room, ADefaultRoomIsLitByTheCurrentSetACopiedOneIsNot) {
    Ref<Room> room = new Room();
    const Ref<LightSet> current = LightSet::Current();
    // The current set is itself listed as one of the room's lights. Find answers an index, so 0 or
    // more means found.
    EXPECT_GE(room->Lights().lights.Find(Ref<Light>(current.Get())), 0);
    Ref<Object> copy(Room::CreateCopy(room));
    EXPECT_TRUE(static_cast<Room*>(copy.Get())->Lights().lights.IsEmpty());
}

TEST(Room, ACopyHoldsCopiesOfTheKidsWithItsOwnLists) {
    Ref<Room> room = new Room();
    Ref<Portal> portal = MakeNode<Portal>("Door", room);
    Ref<Node> backdrop = new Node();
    backdrop->flags |= ComponentFlag::kBackground;
    backdrop->SetName(String::Wrap("Sky"));
    room->AddKid(backdrop, ParentMode::kKeepLocal, nullptr, true);
    Ref<Node> chair = MakeNode("Chair", room);

    // Started before the clone is made, so that errors logged during the copy are counted.
    LogCapture log;
    Ref<Object> copied(room->Clone(CopyFlag::kReal));
    EXPECT_EQ(log.Count("**ERR** "), 0);
    ASSERT_TRUE(copied && copied->IsA(Room::StaticClass()));
    Room* copy = static_cast<Room*>(copied.Get());
    // Portal, backdrop and chair are each copied, and the copies have to be sorted into the new
    // room's lists as well: one portal, one background kid.
    ASSERT_EQ(copy->KidCount(), 3);
    ASSERT_EQ(copy->Portals().Count(), 1);
    ASSERT_EQ(copy->BackgroundKids().Count(), 1);
    EXPECT_NE(copy->Portals()[0].Get(), portal.Get());
    // The copied portal must name the copy as its parent, not the room it was copied from.
    EXPECT_EQ(copy->Portals()[0]->GetParent(), copy);
    EXPECT_TRUE(copy->BackgroundKids()[0]->OwnName().EqualsText("Sky"));
    EXPECT_NE(copy->BackgroundKids()[0], backdrop.Get());
    EXPECT_NE(copy->Find(String::Wrap("Chair"), nullptr), nullptr);
}

// Linked portals hold each other: the rooms that go must break the link, or
// the pair outlives everything.
TEST(Room, RoomsThatGoLetTheirLinkedPortalsGo) {
    CountedPortal::gone = 0;
    {
        Ref<Room> here = new Room();
        Ref<Room> there = new Room();
        // Bare pointers on purpose: a Ref here would keep the portals alive by itself and hide
        // whether the rooms let them go.
        Portal* a = MakeNode<CountedPortal>("A", here);
        Portal* b = MakeNode<CountedPortal>("B", there);
        // One call links both directions, as the check on b shows. From here each portal is held
        // by its room and by its partner.
        a->SetOtherSide(b);
        ASSERT_EQ(b->OtherSide(), a);
    }
    EXPECT_EQ(CountedPortal::gone, 2);
}
