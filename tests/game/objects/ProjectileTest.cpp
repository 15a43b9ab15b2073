/*
 * Checks how projectiles are fired, moved, let go and handed out again. Tests that need a
 * cannonball write a small library to disk and load it, put a cannon into a container called the
 * room, set the engine clock by hand and then look among the room's kids for what was fired. A
 * shot starts as a copy made for the cannon's prototype, lives in the room while it is a kid
 * there, and goes to the pool of the cached library item when its last reference is dropped.
 * Several tests therefore turn on exactly who holds a reference at each step.
 */
#include <string>
#include <vector>

#include "../CourseTesting.h"
#include "../HoleTesting.h"
#include "../TumblequinceTesting.h"
#include "game/SoundEffects.h"
#include "game/objects/Cannon.h"
#include "game/objects/Projectile.h"
#include "object/Clock.h"
#include "persist/ResourceManager.h"
#include "physics/RigidBody.h"
#include "scene/ListContainer.h"
#include "scene/NodeWatch.h"
#include "scene/Physics.h"

namespace {

// The "World" library with its cannonball: a projectile with a body of mass
// 2 (not the 1 a barrel's release gives) and a sphere of radius 0.5.
const char* const kWorld =
    "<Library id=\"0\">\n\t<Contents length=\"1\">\n\t\t<Projectile id=\"1\">\n\t\t\t<Name>Cannonball</Name>\n"
    "\t\t\t<Components length=\"2\">\n\t\t\t\t<RigidBody id=\"2\">\n\t\t\t\t\t<Mass>2</Mass>\n"
    "\t\t\t\t</RigidBody>\n\t\t\t\t<Sphere id=\"3\">\n\t\t\t\t\t<Radius>0.5</Radius>\n\t\t\t\t</Sphere>\n"
    "\t\t\t</Components>\n\t\t</Projectile>\n\t</Contents>\n</Library>\n";

// The same library whose "Cannonball" is a plain node.
const char* const kWorldWithoutProjectile =
    "<Library id=\"0\">\n\t<Contents length=\"1\">\n\t\t<Node id=\"1\">\n\t\t\t<Name>Cannonball</Name>\n"
    "\t\t</Node>\n\t</Contents>\n</Library>\n";

// Looks at direct kids alone, and the cast drops the cannon, which sits in the same room. The
// pointers hold no reference, so they stay usable only while the room, a pool or a Ref keeps the
// shot alive.
std::vector<Projectile*> Shots(Container* room) {
    std::vector<Projectile*> shots;
    for (const Ref<Node>& kid : room->GetKids()) {
        if (Projectile* shot = ObjectCast<Projectile>(kid.Get())) {
            shots.push_back(shot);
        }
    }
    return shots;
}

// What a flight, a barrel or a cannon can leave on a shot, in one row: its
// world placement, its body's orientation, motion, mass and mode.
std::vector<float> Carried(const Node* node) {
    const float* m = node->WorldMatrix().m;
    std::vector<float> row(m, m + 16);
    // Without a rigid body the row has 16 values, with one 28, so a shot that lost its body can't
    // compare equal to one that has it.
    if (const RigidBody* body = ObjectCast<RigidBody>(node->physics)) {
        const Quaternion& q = body->orientation;
        const std::vector<float> rest = {q.x,          q.y,          q.z,           q.w,          body->velocity.x,
                                         body->velocity.y, body->velocity.z, body->spin.x, body->spin.y, body->spin.z,
                                         body->GetMass(), BodyMode(body)};
        row.insert(row.end(), rest.begin(), rest.end());
    }
    return row;
}

}  // namespace

// The game active over a room (a container) for the shots.
class ProjectileTest : public TumblequinceTest {
protected:
    void SetUp() override {
        TumblequinceTest::SetUp();
        game->Activate(String());
        room = new ListContainer();
    }
    void TearDown() override {
        room = nullptr;
        TumblequinceTest::TearDown();
    }

    // Has to run before MakeShooter: a cannon has its prototype, or null, as soon as it is made
    // and placed, before any update.
    void LoadWorld(const char* text = kWorld) {
        WriteObjects("World.cog", text);
        LoadRootAndUser();
    }
    // Asks for the library's shared item itself, not a copy. The plain pointer outlives the local
    // Ref because the library holds the item, until ResourceManager::Clear. Null if the item is
    // not a projectile.
    static Projectile* CachedCannonball() {
        const Ref<Object> item =
            ResourceManager::CreateNode(String::Wrap("World#Cannonball"), ResourceManager::kShared, true, false);
        return ObjectCast<Projectile>(item.Get());
    }
    // Replaces the fixture's Ref, so an earlier cannon lives on only if something else, such as
    // the room, still holds it. The position goes into the local matrix first, and kKeepLocal then
    // leaves it as it is.
    ProjectileCannon* MakeShooter(const Vector& at) {
        shooter = new ProjectileCannon();
        shooter->local.SetRow(3, at);
        shooter->SetParent(room.Get(), ParentMode::kKeepLocal, nullptr);
        return shooter.Get();
    }

    Ref<ListContainer> room;
    Ref<ProjectileCannon> shooter;
};

TEST_F(ProjectileTest, AProjectileCannonFiresOnItsFirstUpdateThenEvery500MsFromItsCentre) {
    LoadWorld();
    SetTime(1000);
    ProjectileCannon* cannon = MakeShooter({2.0f, 3.0f, 0.0f});
    ASSERT_NE(cannon->prototype.Get(), nullptr);
    // Placed in the room, the cannon is among the room's updates.
    room->Update();
    std::vector<Projectile*> shots = Shots(room.Get());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(Xyz(shots[0]->WorldPosition()), (std::vector<float>{2.0f, 3.0f, 0.0f}));
    ASSERT_NE(shots[0]->physics, nullptr);
    EXPECT_EQ(Xyz(shots[0]->physics->velocity), (std::vector<float>{0.0f, 20.0f, 0.0f}));
    // The cannon has let go of the shot within the same update, so it is idle and free for the
    // next one.
    EXPECT_EQ(cannon->Captured(), nullptr);
    EXPECT_EQ(cannon->FireState(), Cannon::kIdle);

    struct Step {
        int32_t time;
        bool fires;
    };
    // The room's update at 1000 has already fired, so a second update at the same time must not.
    // 1499 is one millisecond short of 1000 + 500, and 1600 shows that the shot at 1500 moved the
    // next one on to 2000.
    const Step steps[] = {{1000, false}, {1499, false}, {1500, true}, {1600, false}, {2000, true}};
    size_t count = 1;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.time);
        SetTime(s.time);
        EXPECT_EQ(cannon->Update(), s.fires);
        count += s.fires ? 1 : 0;
        EXPECT_EQ(Shots(room.Get()).size(), count);
    }

    // A copy keeps the prototype and waits from the time it was made.
    const Ref<Object> copied = cannon->Clone(CopyFlag::kReal);
    const ProjectileCannon* copy = ObjectCast<ProjectileCannon>(copied.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->prototype.Get(), cannon->prototype.Get());
    // The clock still stands at 2000, the time of the last step, when the copy is made.
    EXPECT_EQ(copy->nextShot, 2000);
}

TEST_F(ProjectileTest, EveryShotSoundsTheSplat) {
    OpenDevice();
    WriteBankSounds();
    LoadWorld();
    SoundEffects& bank = SoundEffects::Get();
    bank.Load();
    ASSERT_NE(bank.Splat(), nullptr);
    SetTime(1000);
    MakeShooter({2.0f, 3.0f, 0.0f});
    EXPECT_EQ(PlayingVoices(bank.Splat()), 0);
    room->Update();
    EXPECT_EQ(PlayingVoices(bank.Splat()), 1);
    SetTime(1500);
    room->Update();
    // The first voice still counts as playing, so the second shot adds a voice instead of
    // restarting the first.
    EXPECT_EQ(PlayingVoices(bank.Splat()), 2);
    bank.StopSounds();
}

TEST_F(ProjectileTest, AProjectileLeavesThePlayZoneRightLeftOrBottomButNotTheTop) {
    game->playZone.valid = 1;
    game->playZone.left = -10.0f;
    game->playZone.right = 10.0f;
    game->playZone.bottom = -5.0f;
    game->playZone.top = 5.0f;
    struct Case {
        const char* name;
        Vector to;
        bool leaves;
    };
    // A shot has left once its whole sphere is past the edge: with radius 0.5 the right limit is
    // 10 + 0.5 = 10.5, so 10.4 stays and 10.6 leaves. At the bottom the limit is -5.5. At the top,
    // 50 is far beyond 5 and still stays.
    const Case cases[] = {
        {"right", {10.6f, 0.0f, 0.0f}, true},   {"right, touching", {10.4f, 0.0f, 0.0f}, false},
        {"left", {-10.6f, 0.0f, 0.0f}, true},   {"bottom", {0.0f, -5.6f, 0.0f}, true},
        {"bottom, touching", {0.0f, -5.4f, 0.0f}, false}, {"top", {0.0f, 50.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The Ref keeps the shot alive when Move takes it out of the room, so that its position
        // and parent can still be read.
        const Ref<Projectile> shot = new Projectile();
        shot->SetParent(room.Get(), ParentMode::kKeepLocal, nullptr);
        shot->radius = 0.5f;
        // Over a time of 1 the first three values are the distance moved, which takes the shot
        // from the origin to the case's position.
        const float motion[6] = {c.to.x, c.to.y, 0.0f, 0.0f, 0.0f, 0.0f};
        EXPECT_TRUE(shot->Move(motion, 1.0f, nullptr));
        EXPECT_EQ(Xyz(shot->WorldPosition()), Xyz(c.to));
        EXPECT_EQ(shot->GetParent(), c.leaves ? nullptr : room.Get());
        shot->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    }
}

TEST_F(ProjectileTest, AShotNobodyHoldsWaitsInThePrototypesPoolForTheNextCopy) {
    LoadWorld();
    ProjectileCannon* cannon = MakeShooter({0.0f, 0.0f, 0.0f});
    Projectile* item = CachedCannonball();
    ASSERT_NE(item, nullptr);
    // The cannon holds a copy of its own. That copy and the shots made from it both name the
    // library item as their prototype, so they share the item's one pool.
    ASSERT_NE(cannon->prototype.Get(), item);
    cannon->Update();
    const std::vector<Projectile*> shots = Shots(room.Get());
    ASSERT_EQ(shots.size(), 1u);
    Projectile* shot = shots[0];
    EXPECT_EQ(shot->Prototype(), item);
    EXPECT_EQ(cannon->prototype->Prototype(), item);

    // The room held the last reference, so this sends the shot to the pool. The count of 1 below
    // is the pool's own.
    shot->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    ASSERT_EQ(item->FreePool().Count(), 1);
    EXPECT_EQ(item->FreePool()[0].Get(), shot);
    EXPECT_EQ(shot->GetRefCount(), 1);

    CopyMap map;
    // The pool gives up its reference without destroying the shot, which arrives with a count of
    // 0. The caller has to take a Ref to it, as the holder does below.
    Object* again = cannon->prototype.Get()->Copy(map, 0, nullptr);
    EXPECT_EQ(again, shot);
    EXPECT_EQ(shot->GetRefCount(), 0);
    EXPECT_EQ(shot->GetParent(), nullptr);
    EXPECT_TRUE(item->FreePool().IsEmpty());
    EXPECT_EQ(map.Find(cannon->prototype.Get()), shot);

    // Let go again, it waits in the pool again.
    Ref<Object> holder = again;
    holder = nullptr;
    EXPECT_EQ(item->FreePool().Count(), 1);
}

TEST_F(ProjectileTest, AShotHandedOutOfThePoolAgainIsAsAFreshCopyOfItsPrototype) {
    LoadWorld();
    Projectile* item = CachedCannonball();
    ASSERT_NE(item, nullptr);
    ASSERT_NE(ObjectCast<RigidBody>(item->physics), nullptr);
    // The library item is never fired or moved, so its row is the measure for a fresh copy,
    // including the mass of 2.
    const std::vector<float> fresh = Carried(item);
    const Ref<Barrel> barrel = new Barrel();
    barrel->local.SetRow(3, {5.0f, 1.0f, 0.0f});
    barrel->SetParent(room.Get(), ParentMode::kKeepLocal, nullptr);
    ProjectileCannon* cannon = MakeShooter({2.0f, 3.0f, 0.0f});
    SetTime(1000);

    for (const bool caught : {false, true}) {
        SCOPED_TRACE(caught ? "let go from a barrel" : "let go after a flight");
        // The second shot is the first one again, out of the pool.
        ASSERT_TRUE(cannon->Update());
        const std::vector<Projectile*> shots = Shots(room.Get());
        ASSERT_EQ(shots.size(), 1u);
        Projectile* shot = shots[0];
        Physics* body = shot->physics;
        if (caught) {
            barrel->Capture(shot);
        } else {
            const float motion[6] = {body->velocity.x, body->velocity.y, body->velocity.z,
                                     body->spin.x,     body->spin.y,     body->spin.z};
            body->Integrate(motion, 0.4f);
        }
        // Makes sure the flight or the capture really changed something, as the comparison with
        // the fresh row would otherwise prove nothing.
        ASSERT_NE(Carried(shot), fresh);
        shot->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
        // The shot reaches the pool only with its last reference gone, so in the second pass this
        // also shows that the barrel no longer holds it.
        ASSERT_EQ(item->FreePool().Count(), 1);

        // As a hole that places a cannonball reads it.
        const Ref<Object> placed =
            ResourceManager::CreateNode(String::Wrap("World#Cannonball"), 0, true, false);
        EXPECT_EQ(placed.Get(), shot);
        EXPECT_EQ(Carried(shot), fresh);
        EXPECT_EQ(shot->GetParent(), nullptr);
        EXPECT_TRUE(item->FreePool().IsEmpty());
        // Makes the cannon due again for the second pass. At the end of this pass the Ref to the
        // placed shot goes, which returns the shot to the pool for the cannon to fire.
        SetTime(EngineClock()->Time + 500);
    }
}

TEST_F(ProjectileTest, AShotHandedOutOfThePoolIsHandedOutOnceThoughItIsHeldForAMomentWhilePlaced) {
    // A part that holds its node while told of a placement, as the ended
    // contacts of a shot that came to rest on something do with the
    // messages that tell of their end.
    struct Grasp : Component {
        // Raises the count and lowers it again within the call. If the shot had no other reference
        // while being placed, the drop to 0 would put it back into the pool although it is also
        // being handed out.
        void TransformChanged(Component* source, int32_t) override { const Ref<Component> held(source); }
    };
    LoadWorld();
    Projectile* item = CachedCannonball();
    ASSERT_NE(item, nullptr);
    ProjectileCannon* cannon = MakeShooter({2.0f, 3.0f, 0.0f});
    SetTime(1000);
    ASSERT_TRUE(cannon->Update());
    const std::vector<Projectile*> shots = Shots(room.Get());
    ASSERT_EQ(shots.size(), 1u);
    Projectile* shot = shots[0];
    // Added before the shot is let go, so the part is in place when the shot is handed out and
    // placed again.
    shot->AddComponent(new Grasp(), true);
    shot->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    ASSERT_EQ(item->FreePool().Count(), 1);

    const Ref<Object> placed = ResourceManager::CreateNode(String::Wrap("World#Cannonball"), 0, true, false);
    EXPECT_EQ(placed.Get(), shot);
    // Its taker's alone: the next copy is another ball.
    EXPECT_TRUE(item->FreePool().IsEmpty());
    EXPECT_EQ(shot->GetRefCount(), 1);
    // The first Ref is still held here, so with the pool empty a new copy has to be made.
    const Ref<Object> next = ResourceManager::CreateNode(String::Wrap("World#Cannonball"), 0, true, false);
    EXPECT_NE(next.Get(), shot);
}

TEST_F(ProjectileTest, FirePatternIsWrittenReadAndCopied) {
    const Ref<ProjectileCannon> cannon = new ProjectileCannon();
    cannon->firePattern.Append(250);
    // A negative entry shows that the sign survives text, binary and copying.
    cannon->firePattern.Append(-3);
    cannon->firePattern.Append(1000);
    const Ref<ProjectileCannon> fromText = ReadText<ProjectileCannon>(WrittenText(cannon.Get()));
    const Ref<ProjectileCannon> fromBinary = ReadBinary<ProjectileCannon>(WrittenBinary(cannon.Get(), 0));
    const Ref<Object> copied = cannon->Clone(CopyFlag::kReal);
    const ProjectileCannon* copy = ObjectCast<ProjectileCannon>(copied.Get());
    const std::vector<const ProjectileCannon*> results = {fromText.Get(), fromBinary.Get(), copy};
    for (const ProjectileCannon* back : results) {
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->firePattern.Count(), 3);
        EXPECT_EQ(back->firePattern[0], 250);
        EXPECT_EQ(back->firePattern[1], -3);
        EXPECT_EQ(back->firePattern[2], 1000);
    }
}

TEST_F(ProjectileTest, WithoutACannonballAProjectileCannonFiresNothing) {
    // The missing library has to come first, since a loaded one stays for the rest of the test.
    // Each pass makes a new cannon, because the prototype is looked up when the cannon is made.
    for (const bool library : {false, true}) {
        SCOPED_TRACE(library ? "not a projectile" : "missing");
        if (library) {
            LoadWorld(kWorldWithoutProjectile);
        }
        ProjectileCannon* cannon = MakeShooter({0.0f, 0.0f, 0.0f});
        EXPECT_EQ(cannon->prototype.Get(), nullptr);
        EXPECT_FALSE(cannon->Update());
        // The one kid is the cannon itself. It is taken out at the end of the pass so that the
        // count holds for the next one too.
        EXPECT_EQ(room->GetKids().Count(), 1);
        EXPECT_EQ(cannon->FireState(), Cannon::kIdle);
        cannon->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    }
}

TEST_F(ProjectileTest, ShotsOfAPrototypeThatDiesAreDestroyedAsAnyObject) {
    LoadWorld();
    ProjectileCannon* cannon = MakeShooter({0.0f, 0.0f, 0.0f});
    cannon->Update();
    SetTime(EngineClock()->Time + 500);
    cannon->Update();
    const std::vector<Projectile*> shots = Shots(room.Get());
    ASSERT_EQ(shots.size(), 2u);
    // A watch turns null when its node dies and does not keep it alive, unlike the Ref to the
    // second shot below.
    NodeWatch pooled(shots[0]);
    NodeWatch flying(shots[1]);
    Ref<Projectile> lastShot = shots[1];
    shots[0]->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    ASSERT_EQ(CachedCannonball()->FreePool().Count(), 1);

    // The library cleared and the cannon gone: the prototype dies, and with
    // it the shot in its pool.
    NodeWatch item(CachedCannonball());
    // The room, the fixture's Ref and the library all have to let go before the prototype can die.
    cannon->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    shooter = nullptr;
    ResourceManager::Clear();
    EXPECT_EQ(item.Get(), nullptr);
    EXPECT_EQ(pooled.Get(), nullptr);

    // A shot still flying is its own prototype now and is destroyed when
    // let go.
    ASSERT_NE(flying.Get(), nullptr);
    // With itself as prototype the shot has no pool to return to, so dropping the last Ref
    // destroys it. Leaving the room is not enough while that Ref is held.
    EXPECT_EQ(lastShot->Prototype(), lastShot.Get());
    lastShot->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    EXPECT_NE(flying.Get(), nullptr);
    lastShot = nullptr;
    EXPECT_EQ(flying.Get(), nullptr);
}
