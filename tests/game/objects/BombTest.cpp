#include <string>

#include "PlayfieldTesting.h"
#include "game/objects/Bomb.h"
#include "object/Clock.h"
#include "scene/Message.h"

// Bombs in the world; the game's play controls hold the tap action.
class BombTest : public PlayfieldTest {
protected:
    // A bomb held only by the world, at (x, y).
    Bomb* BombAt(float x, float y, float force = 500.0f) {
        Bomb* bomb = new Bomb();
        bomb->force = force;
        Place(bomb, x, y);
        return bomb;
    }
    PendingAction& Pending() { return game->Controls().pending; }
    // "Start" to the bomb; the message, which holds its destination, is
    // gone afterwards.
    static void Start(Bomb* bomb) {
        Message start(MessageIds::kStart, bomb, bomb);
        bomb->Receive(&start);
    }
    // One frame of the world's updates, of the milliseconds.
    void Frame(int32_t ms) {
        EngineClock()->TimeStep = ms;
        world->Update();
    }
    bool InWorld(const Node* node) const { return node->GetParent() == world.Get(); }
};

TEST_F(BombTest, StartMakesTheLastBombStartedTheTapAction) {
    Bomb* first = BombAt(0.0f, 0.0f);
    Bomb* second = BombAt(5.0f, 0.0f);
    const PendingAction::Operation detonate = static_cast<PendingAction::Operation>(&Bomb::Detonate);
    for (Bomb* bomb : {first, second}) {
        Start(bomb);
        EXPECT_EQ(Pending().Target(), bomb);
        EXPECT_EQ(Pending().GetOperation(), detonate);
        EXPECT_EQ(Pending().Words()[0], 0);
        EXPECT_EQ(Pending().Words()[1], -1);
        EXPECT_EQ(Pending().Words()[2], 0);
    }
    // Going off, the first leaves the tap with the second.
    first->Detonate(0);
    EXPECT_EQ(Pending().Target(), second);
    second->Detonate(0);
    EXPECT_EQ(Pending().Target(), nullptr);
}

TEST_F(BombTest, DetonatingLeavesTheSceneAndPushesTheBodiesOfTheWorld) {
    Bomb* bomb = BombAt(0.0f, 0.0f);
    // e = 3² + (0 + 1)² = 10, k = 1 - 10 / 400 = 0.975.
    ForceProbe* side = BodyAt(3.0f, 0.0f, 1.0f);
    ForceProbe* below = BodyAt(0.0f, -4.0f, 1.0f);
    const Ref<Node> group = new Node();
    Place(group.Get(), 30.0f, 0.0f);
    // The blast never goes into a node.
    ForceProbe* inside = BodyAt(-32.0f, 0.0f, 1.0f, group.Get());
    bomb->Detonate(0);
    EXPECT_EQ(world->KidCount(), 3);
    EXPECT_NEAR(side->total.x, 450.9f, 0.05f);
    EXPECT_NEAR(side->total.y, 150.3f, 0.05f);
    EXPECT_EQ(side->total.z, 0.0f);
    EXPECT_EQ(side->pushes, 1);
    // Lifted by its radius, the blast point lies 3 below the lower body.
    EXPECT_EQ(below->total.x, 0.0f);
    EXPECT_LT(below->total.y, 0.0f);
    EXPECT_EQ(inside->pushes, 0);
}

TEST_F(BombTest, ABodyIsPushedOnlyWhileItsLiftedDistanceIsWithinTheBlastAndNotZero) {
    struct Case {
        const char* name;
        float x;
        float y;
        float radius;
        int pushes;
    };
    const Case cases[] = {
        {"within", 19.0f, -1.0f, 1.0f, 1},
        // The sphere reaches in, the lifted distance does not.
        {"sphere reaches, distance 20.1", 20.0f, 0.0f, 2.0f, 0},
        {"lifted distance exactly 20", 0.0f, 19.0f, 1.0f, 0},
        {"out of reach", 22.0f, 0.0f, 1.0f, 0},
        // Lifted onto the blast point itself: no direction to push in.
        {"on the blast point", 0.0f, -1.0f, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bomb* bomb = BombAt(0.0f, 0.0f);
        ForceProbe* body = BodyAt(c.x, c.y, c.radius);
        bomb->Detonate(0);
        EXPECT_EQ(body->pushes, c.pushes);
        body->owner->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    }
}

TEST_F(BombTest, ABlastLightsTheBombsInReachWhichGoOffInTheirUpdates) {
    struct Case {
        const char* name;
        float threshold;
        int32_t fuse;
        int32_t lit;
    };
    const Case cases[] = {
        // 3 units at 0.015 units per millisecond.
        {"unlit", 0.01f, 0, 200},
        {"a shorter fuse stays", 0.01f, 150, 150},
        {"a longer fuse is shortened", 0.01f, 900, 200},
        {"threshold just below the force", 499.0f, 0, 200},
        {"threshold at the force", 500.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bomb* blast = BombAt(0.0f, 0.0f);
        const Ref<Bomb> other = BombAt(3.0f, 0.0f);
        other->fuseThreshold = c.threshold;
        other->fuse = c.fuse;
        // A bomb is lit, never pushed.
        const Ref<ForceProbe> body = new ForceProbe();
        other->AddComponent(body.Get(), true);
        blast->Detonate(0);
        EXPECT_EQ(other->fuse, c.lit);
        EXPECT_EQ(body->pushes, 0);
        if (c.lit) {
            Frame(c.lit - 1);
            EXPECT_TRUE(InWorld(other.Get()));
            EXPECT_EQ(other->fuse, 1);
            Frame(1);
            EXPECT_EQ(other->fuse, 0);
        }
        EXPECT_EQ(InWorld(other.Get()), c.lit == 0);
        other->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    }
}

TEST_F(BombTest, ABombInAnotherBombOrFarAwayTakesItsLightFromItsOwnDistance) {
    Bomb* blast = BombAt(0.0f, 0.0f);
    // A node carrying a bomb is lit as a bomb; 0.001 units away still takes
    // at least a millisecond.
    const Ref<Node> carrier = new Node();
    const Ref<Bomb> carried = new Bomb();
    carrier->AddComponent(carried.Get(), true);
    Place(carrier.Get(), 0.001f, 0.0f);
    const Ref<Bomb> far = BombAt(21.0f, 0.0f);
    far->radius = 0.5f;
    blast->Detonate(0);
    EXPECT_EQ(carried->fuse, 1);
    EXPECT_EQ(far->fuse, 0);
}

TEST_F(BombTest, AChainOfThreeGoesOffOneAfterAnother) {
    Bomb* first = BombAt(0.0f, 0.0f);
    const Ref<Bomb> second = BombAt(15.0f, 0.0f);
    // Beyond the first blast's reach.
    const Ref<Bomb> third = BombAt(30.0f, 0.0f);
    ForceProbe* beyond = BodyAt(40.0f, 0.0f);
    first->Detonate(0);
    EXPECT_EQ(second->fuse, 1000);
    EXPECT_EQ(third->fuse, 0);
    Frame(1000);
    EXPECT_FALSE(InWorld(second.Get()));
    EXPECT_GE(third->fuse, 999);
    EXPECT_EQ(beyond->pushes, 0);
    Frame(1000);
    EXPECT_FALSE(InWorld(third.Get()));
    EXPECT_EQ(beyond->pushes, 1);
    EXPECT_EQ(world->KidCount(), 1);
}

TEST_F(BombTest, ABombWhoseLastReferenceGoesWithItsDetonationIsNotReadAfterwards) {
    // By the tap, waiting as the tap action, and by its own update: the
    // world holds it alone, and it may die leaving it.
    Bomb* tapped = BombAt(0.0f, 0.0f);
    Start(tapped);
    Bomb* lit = BombAt(3.0f, 0.0f);
    ForceProbe* body = BodyAt(3.0f, 3.0f);
    tapped->Detonate(0);
    EXPECT_EQ(Pending().Target(), nullptr);
    EXPECT_EQ(body->pushes, 1);
    Frame(200);
    EXPECT_EQ(body->pushes, 2);
    EXPECT_EQ(world->KidCount(), 1);
    (void)lit;
}

TEST_F(BombTest, WithoutACurrentWorldABombLeavesWithoutAWalk) {
    Bomb* bomb = BombAt(0.0f, 0.0f);
    ForceProbe* body = BodyAt(3.0f, 0.0f);
    CurrentWorld() = nullptr;
    bomb->Detonate(0);
    EXPECT_EQ(world->KidCount(), 1);
    EXPECT_EQ(body->pushes, 0);
}

TEST_F(BombTest, ABombGoingAwayStopsWaitingForTheTap) {
    const Ref<Bomb> bomb = new Bomb();
    Start(bomb.Get());
    EXPECT_EQ(Pending().Target(), bomb.Get());
    Bomb* other = BombAt(9.0f, 0.0f);
    Start(other);
    // Only its own entry: the other's stays.
    bomb->Detonate(0);
    EXPECT_EQ(Pending().Target(), other);
    other->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(Pending().Target(), nullptr);
}
