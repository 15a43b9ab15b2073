/*
 * Drives the game's per-frame shot flow, its ground damping and its retry on a small hand-built
 * hole, and checks the state they leave. The fixture puts the character and a rock in the hole; a
 * test lists contacts and sets a speed, then either steps the clock and the flow together or calls
 * the damping or the retry directly. Results are read from the shot state, the tee, the interface
 * mode, the messages the hole heard and the recorded events. Contacts come off the character's
 * bodies before the game unloads, and the time carries on when a table test sets up again for its
 * next row.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "HoleTesting.h"
#include "TumblequinceTesting.h"
#include "core/Random.h"
#include "game/HoleInfo.h"
#include "game/SoundEffects.h"
#include "game/objects/Barrel.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleSolver.h"
#include "game/objects/WobbleTot.h"
#include "object/Clock.h"
#include "physics/Contact.h"
#include "physics/PhysicsWorld.h"
#include "scene/Message.h"
#include "scene/Physics.h"

namespace {

// The character's spin left to the physics.
constexpr float kNoSpinHeld = std::numeric_limits<float>::infinity();

// A touch between two nodes with the points given. It reports count points
// (all of them when count is -1) but answers for every point it keeps.
class PointContact : public Contact {
public:
    // A count of 0 makes the contact claim to have no points while it still holds some, which a
    // negative count cannot do.
    int32_t PointCount() const override { return count < 0 ? static_cast<int32_t>(points.size()) : count; }
    // Bounded by the stored points and not by count, so a caller that skips PointCount still gets
    // a point here. The pointer goes into the vector and is good until the vector changes.
    const ContactPoint* GetPoint(int32_t i) const override {
        return i >= 0 && i < static_cast<int32_t>(points.size()) ? &points[static_cast<size_t>(i)] : nullptr;
    }
    std::vector<ContactPoint> points;
    int32_t count = -1;
};

// The default normal points straight up, which is flat ground; a slope has to be asked for.
ContactPoint Point(const Vector& at, float friction, const Vector& normal = {0.0f, 1.0f, 0.0f}) {
    ContactPoint point;
    point.position = at;
    point.normal = normal;
    point.friction = friction;
    return point;
}

// A hole that notes the messages it takes.
class NotedHole : public Hole {
public:
    // The id is noted before the base class acts, so the list keeps the order of arrival.
    int32_t Receive(Message* message) override {
        heard.push_back(message->id);
        return Hole::Receive(message);
    }
    std::vector<int32_t> heard;
};

// The game's character free in a hole of the given record, its body slow
// or fast as a test sets it, touching a rock through contacts that the test
// fills; the hole's solver current, the tee empty as after a launch, the
// interface playing. With sound the bank is loaded without a device: its
// sounds draw their pitch when played but make no sound.
class ShotFlowTest : public TumblequinceTest {
protected:
    void SetUp() override {
        TumblequinceTest::SetUp();
        WriteCharacters({});
        if (withSound) {
            SoundEffects::Get().Load();
        }
        game->FindCharacters();
        PhysicsWorld::ReleaseCurrent();
        solver = new WobbleSolver();
        hole = new NotedHole();
        CurrentWorld() = hole.Get();
        game->hole = hole.Get();
        record = new HoleInfo();
        game->holeRecord = record.Get();
        tot = game->Character();
        ASSERT_NE(tot, nullptr);
        ASSERT_NE(tot->physics, nullptr);
        tot->SetParent(hole.Get(), ParentMode::kKeepLocal, nullptr);
        game->tee->SetParent(hole.Get(), ParentMode::kKeepLocal, nullptr);
        rock = NamedNode("Rock", {0.0f, 0.0f, 0.0f}, hole.Get());
        ui->SetMode(WobbleUI::kPlaying);
        // Setting the mode and building the scene may already have recorded events; a test should
        // find just those it causes.
        events.clear();
        // SetUp does not put the time back to 2000, so a table test that sets up again goes on
        // from the time it had reached.
        SetTime(now);
    }
    // The table tests also call this between rows, so it has to leave everything ready for another
    // SetUp. The contacts go first, while the character and its bodies are still there to be
    // unlisted from.
    void TearDown() override {
        for (const Ref<PointContact>& contact : contacts) {
            for (Physics* body : tot->bodies) {
                body->UnlistConstraint(contact.Get());
            }
            contact->a = nullptr;
            contact->b = nullptr;
        }
        contacts.clear();
        if (withSound) {
            SoundEffects::Get().StopSounds();
        }
        game->Unload();
        game->holeRecord = nullptr;
        game->goals.Clear();
        hole = nullptr;
        solver = nullptr;
        PhysicsWorld::ReleaseCurrent();
        TumblequinceTest::TearDown();
    }

    // A contact of the character with the rock, listed on its body.
    PointContact* Touch(std::vector<ContactPoint> points = {}) {
        // The fixture's list holds the reference, so the returned raw pointer is good until
        // TearDown. With no points given the two nodes still touch, but at no point, a difference
        // the rest check depends on.
        Ref<PointContact> contact = new PointContact();
        contact->a = tot;
        contact->b = rock.Get();
        contact->points = std::move(points);
        tot->bodies[0]->ListConstraint(contact.Get());
        contacts.push_back(contact);
        return contact.Get();
    }
    // Leaving out the spin sets it to zero; it does not keep the spin the body had.
    void Move(const Vector& velocity, const Vector& spin = {0.0f, 0.0f, 0.0f}) {
        tot->physics->velocity = velocity;
        tot->physics->spin = spin;
    }
    // One frame of the flow at a new game time.
    void Frame(int32_t ms) {
        // The clock moves before the flow runs, so the time the flow reads and the step it is
        // handed agree.
        now += ms;
        SetTime(now);
        game->FollowShot(ms);
    }

    // Read by SetUp, so it must be set before that, in a constructor.
    bool withSound = false;
    int32_t now = 2000;
    Ref<WobbleSolver> solver;
    Ref<NotedHole> hole;
    Ref<HoleInfo> record;
    WobbleTot* tot = nullptr;
    Ref<Node> rock;
    std::vector<Ref<PointContact>> contacts;
};

// A crate the snapshot captured where it stood.
Ref<Node> CapturedCrate(Tumblequince& game, Container* hole) {
    Ref<Node> crate = BodyNode("Crate", {1.0f, 2.0f, 0.0f}, 0, hole);
    game.snapshot.objects.Append(crate);
    game.snapshot.Capture();
    // Moved away after the capture, so finding it at (1, 2, 0) again proves that the snapshot was
    // restored.
    crate->PlaceLocal(nullptr, {5.0f, 6.0f, 0.0f});
    return crate;
}

}  // namespace

TEST_F(ShotFlowTest, RestOnADefaultHoleWithoutAGoalRetries) {
    const Ref<Node> crate = CapturedCrate(*game, hole.Get());
    Touch({Point({0.0f, -0.5f, 0.0f}, 0.2f)});
    // Set to the other state so that the retry's return to automatic framing can be seen.
    game->playCamera.framingState = StuntCam::kManual;
    const int32_t shot = game->run.shot;
    // |v|^2 0.03, |w|^2 0.005.
    const float spin = std::sqrt(0.005f);
    // Four frames bring the rest time to 40, 80, 120 and 160, none of them enough. The fifth, at
    // 200, makes the retry. The speed is set anew before each frame so that nothing the flow does
    // to it can affect the next one.
    for (int i = 0; i < 4; ++i) {
        Move({0.1f, 0.1f, 0.1f}, {0.0f, 0.0f, spin});
        Frame(40);
        EXPECT_EQ(game->restTime, 40 * (i + 1));
        EXPECT_EQ(game->tee->State(), Tee::kEmpty);
    }
    Move({0.1f, 0.1f, 0.1f}, {0.0f, 0.0f, spin});
    Frame(40);
    EXPECT_EQ(game->run.shot, shot + 1);
    EXPECT_EQ(game->tee->State(), Tee::kLoaded);
    EXPECT_EQ(game->shotState, Tumblequince::kBeforeLaunch);
    EXPECT_EQ(Xyz(crate->WorldPosition()), Xyz({1.0f, 2.0f, 0.0f}));
    // One retry sends the hole one message with this id, so a second entry would mean the retry
    // ran twice.
    EXPECT_EQ(hole->heard, std::vector<int32_t>{20});
    EXPECT_EQ(game->playCamera.framingState, StuntCam::kAutomatic);
    EXPECT_EQ(ui->Mode(), WobbleUI::kPlaying);
}

TEST_F(ShotFlowTest, AGoalHoldingTheCharacterFinishesTheHole) {
    const Ref<Goal> goal = new Goal();
    goal->SetParent(hole.Get(), ParentMode::kKeepLocal, nullptr);
    game->goals.Append(goal.Get());
    goal->Capture(tot);
    ASSERT_EQ(goal->Captured(), tot);
    tot->SetParent(goal.Get(), ParentMode::kKeepLocal, nullptr);
    // However fast, and touching nothing.
    Move({3.0f, 0.0f, 0.0f});
    // Five frames of 40 ms give the same 200 ms that a character at rest needed. The squared speed
    // here is 9, against 0.03 in the rest test, so it is the goal that ends the shot.
    for (int i = 0; i < 5; ++i) {
        Frame(40);
    }
    EXPECT_EQ(game->shotState, Tumblequince::kHoleFinished);
    EXPECT_EQ(ui->Mode(), WobbleUI::kResults);
}

TEST_F(ShotFlowTest, WhatKeepsTheShotGoing) {
    struct Case {
        const char* what;
        int32_t points;
        HoleType type;
        // Speed of a second body in the hole. The demolition rows place the limit for stillness
        // from 0.25 up to, but not including, 0.3.
        float otherSpeed;
        bool ends;
    };
    const Case cases[] = {
        {"at rest on a point", 1, HoleType::kDistance, 0.0f, true},
        {"touching without a point", 0, HoleType::kDistance, 0.0f, false},
        {"demolition, everything still", 1, HoleType::kDemolition, 0.25f, true},
        {"demolition, a body still moving", 1, HoleType::kDemolition, 0.3f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A finished hole would spoil the next row, so each row gets a new game and hole; the
        // framework's own TearDown then clears up after the last.
        TearDown();
        SetUp();
        record->type = c.type;
        Touch(c.points ? std::vector<ContactPoint>{Point({0.0f, -0.5f, 0.0f}, 0.2f)} : std::vector<ContactPoint>{});
        const Ref<Node> other = BodyNode("Other", {4.0f, 0.0f, 0.0f}, 0, hole.Get());
        other->physics->velocity = {c.otherSpeed, 0.0f, 0.0f};
        // Called once the second body is in the hole; an earlier pass could not have met it.
        solver->CollectPhysics();
        for (int i = 0; i < 6; ++i) {
            Move({0.0f, 0.0f, 0.0f});
            Frame(40);
        }
        EXPECT_EQ(game->shotState == Tumblequince::kHoleFinished, c.ends);
        // Six frames of 40 ms add up to 240, so the rest time is not cleared when the hole
        // finishes. In the rows that go on it never starts to build up.
        EXPECT_EQ(game->restTime, c.ends ? 240 : 0);
    }
}

// The velocity (30, 40) has length 50 and comes out as (14.4, 19.2), length 24: both parts are
// scaled by 0.48, so the direction stays. A length of 5 is under the cap and passes unchanged.
TEST_F(ShotFlowTest, TheSpeedIsCappedAndTheSpinLeftAlone) {
    Move({30.0f, 40.0f, 0.0f}, {0.0f, 0.0f, 90.0f});
    Frame(16);
    EXPECT_FLOAT_EQ(tot->physics->velocity.x, 14.4f);
    EXPECT_FLOAT_EQ(tot->physics->velocity.y, 19.2f);
    EXPECT_EQ(tot->physics->velocity.z, 0.0f);
    EXPECT_EQ(tot->physics->spin.z, 90.0f);
    Move({3.0f, 4.0f, 0.0f});
    Frame(16);
    EXPECT_EQ(Xyz(tot->physics->velocity), Xyz({3.0f, 4.0f, 0.0f}));
}

TEST_F(ShotFlowTest, LeavingTheVolumeBySidesOrBottom) {
    struct Case {
        const char* what;
        Vector at;
        HoleType type;
        int32_t mode;
        int32_t shotState;
    };
    const Case cases[] = {
        {"left", {-11.0f, 0.0f, 0.0f}, HoleType::kDefault, WobbleUI::kOutOfBounds, Tumblequince::kLaunched},
        {"right", {11.0f, 0.0f, 0.0f}, HoleType::kDistance, WobbleUI::kOutOfBounds, Tumblequince::kLaunched},
        {"bottom", {0.0f, -6.0f, 0.0f}, HoleType::kDefault, WobbleUI::kOutOfBounds, Tumblequince::kLaunched},
        {"top", {0.0f, 60.0f, 0.0f}, HoleType::kDefault, WobbleUI::kPlaying, Tumblequince::kLaunched},
        {"inside", {9.0f, -4.0f, 0.0f}, HoleType::kDefault, WobbleUI::kPlaying, Tumblequince::kLaunched},
        {"endurance, left", {-11.0f, 0.0f, 0.0f}, HoleType::kEndurance, WobbleUI::kResults,
         Tumblequince::kHoleFinished},
    };
    // The rows share one set-up, so the mode, the shot state and the zone are put back by hand.
    // The top row lies far above the zone's 5 and still plays on: the zone is open upwards.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        record->type = c.type;
        ui->SetMode(WobbleUI::kPlaying);
        game->shotState = Tumblequince::kLaunched;
        game->volumeZone.valid = 1;
        game->volumeZone.left = -10.0f;
        game->volumeZone.right = 10.0f;
        game->volumeZone.bottom = -5.0f;
        game->volumeZone.top = 5.0f;
        // The world translation is written directly, with no move through the parent, so the flow
        // sees the position in this very frame.
        tot->world.matrix.m[12] = c.at.x;
        tot->world.matrix.m[13] = c.at.y;
        Move({2.0f, 0.0f, 0.0f});
        Frame(16);
        EXPECT_EQ(ui->Mode(), c.mode);
        EXPECT_EQ(game->shotState, c.shotState);
    }
}

TEST_F(ShotFlowTest, TheGroundCountdownAndTheHeldSpin) {
    // A touch without points is enough for the ground contact, though not for rest.
    PointContact* contact = Touch();
    Move({5.0f, 0.0f, 0.0f});
    tot->spinOverride = 7.0f;
    Frame(16);
    // The full 600 after a 16 ms frame: the contact sets the countdown again and nothing is taken
    // off in that frame.
    EXPECT_EQ(game->groundContact, 600);
    // A contact lets go of the held spin.
    EXPECT_EQ(tot->spinOverride, kNoSpinHeld);

    tot->bodies[0]->UnlistConstraint(contact);
    tot->spinOverride = 7.0f;
    // Each 150 ms frame takes off 150, and the second 0 shows that it stops there and does not go
    // negative.
    for (const int32_t expected : {450, 300, 150, 0, 0}) {
        Frame(150);
        EXPECT_EQ(game->groundContact, expected);
    }
    // Running out of ground contact does not release the held spin; a new touch does.
    EXPECT_EQ(tot->spinOverride, 7.0f);
    Frame(140);
    EXPECT_EQ(game->groundContact, 0);
}

TEST_F(ShotFlowTest, TheFlowWaitsWhileTheCharacterIsHeldElsewhere) {
    const Ref<Barrel> barrel = new Barrel();
    barrel->SetParent(hole.Get(), ParentMode::kKeepLocal, nullptr);
    // With the barrel as parent the hole timer still gains 6 x 40 = 240, but the cap, the ground
    // countdown and the rest time are all left alone: the speed stays at length 50 despite the
    // contact.
    tot->SetParent(barrel.Get(), ParentMode::kKeepLocal, nullptr);
    Touch({Point({0.0f, -0.5f, 0.0f}, 0.2f)});
    game->groundContact = 300;
    const int32_t timer = game->run.holeTimer;
    Move({30.0f, 40.0f, 0.0f});
    for (int i = 0; i < 6; ++i) {
        Frame(40);
    }
    EXPECT_EQ(game->run.holeTimer, timer + 240);
    EXPECT_EQ(Xyz(tot->physics->velocity), Xyz({30.0f, 40.0f, 0.0f}));
    EXPECT_EQ(game->groundContact, 300);
    EXPECT_EQ(game->restTime, 0);
}

TEST_F(ShotFlowTest, DampingOnFrictionlessFlatGround) {
    const Vector ground = {2.0f, -0.5f, 0.0f};
    // A unit normal: y is 0.985 and x about 0.17, a slight tilt that already counts as too steep.
    const Vector tilted = {std::sqrt(1.0f - 0.985f * 0.985f), 0.985f, 0.0f};
    struct Case {
        const char* what;
        std::vector<ContactPoint> points;
        float speed;
        // Share of both speed and spin left after one call; 1 means no damping.
        float kept;
        // Whether the wait begins again at the present time because the character has moved too
        // far from the damping point. The rows put that limit above 1.2 and at most at 1.25.
        bool restarts;
    };
    const Case cases[] = {
        {"slow", {Point(ground, 0.0f)}, 0.4f, 0.5f, false},
        {"fast", {Point(ground, 0.0f)}, 1.0f, 0.9f, false},
        {"friction stops it", {Point(ground, 0.0f), Point(ground, 5e-8f)}, 0.4f, 1.0f, false},
        {"too steep", {Point(ground, 0.0f, tilted)}, 0.4f, 1.0f, false},
        {"the lowest point counts", {Point(ground + Vector{0.0f, 3.0f, 0.0f}, 0.0f), Point(ground, 0.0f)}, 0.4f,
         0.5f, false},
        {"moved 1.25", {Point(ground + Vector{1.25f, 0.0f, 0.0f}, 0.0f)}, 0.4f, 1.0f, true},
        {"moved less", {Point(ground + Vector{1.2f, 0.0f, 0.0f}, 0.0f)}, 0.4f, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Touch(c.points);
        game->dampingPoint = ground;
        // One millisecond past the second of waiting that damping needs.
        game->dampingTime = now - 1001;
        Move({c.speed, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f});
        // Called directly and not through Frame, so the clock stands still and the damping time
        // can be compared with now.
        game->DampOnGround(40.0f);
        EXPECT_FLOAT_EQ(tot->physics->velocity.x, c.speed * c.kept);
        EXPECT_FLOAT_EQ(tot->physics->spin.z, 2.0f * c.kept);
        EXPECT_EQ(game->dampingTime, c.restarts ? now : now - 1001);
    }
    // A second is not enough.
    game->dampingPoint = ground;
    // The last row's contact, frictionless and 1.2 away, is still listed, so the shorter wait is
    // what keeps the speed at 0.4 and not 0.2.
    game->dampingTime = now - 1000;
    Move({0.4f, 0.0f, 0.0f});
    game->DampOnGround(40.0f);
    EXPECT_EQ(tot->physics->velocity.x, 0.4f);
}

TEST_F(ShotFlowTest, AContactWithoutPointsGivesNoPoint) {
    // It reports no point, and the point it would give has friction.
    PointContact* empty = Touch({Point({0.0f, -0.5f, 0.0f}, 1.0f)});
    // If the code read this contact's point in spite of the count, its friction of 1 would stop
    // the damping and the speed would stay 1.0. The 0.9 below comes from the second contact alone.
    empty->count = 0;
    Touch({Point({0.0f, -0.5f, 0.0f}, 0.0f)});
    game->dampingPoint = {0.0f, -0.5f, 0.0f};
    game->dampingTime = now - 2000;
    Move({1.0f, 0.0f, 0.0f});
    game->DampOnGround(40.0f);
    EXPECT_FLOAT_EQ(tot->physics->velocity.x, 0.9f);
}

namespace {

class RetryFlowTest : public ShotFlowTest {
protected:
    // Set in the constructor because the framework runs SetUp after it, and SetUp decides there
    // whether to load the bank.
    RetryFlowTest() { withSound = true; }
};

}  // namespace

TEST_F(RetryFlowTest, OnlyALaunchedAttemptCountsAndSounds) {
    SoundEffects& bank = SoundEffects::Get();
    ASSERT_NE(bank.Reload(), nullptr);
    const Ref<Node> crate = CapturedCrate(*game, hole.Get());
    game->tee->Load(tot);
    const int32_t shot = game->run.shot;
    // A played sound draws its pitch from 0.9 up to 1.3, so a pitch still at 0 shows that it was
    // not played.
    bank.Reload()->pitch = {0.0f, 0.0f};
    const uint32_t seed = RandomSeed;
    game->Retry();
    EXPECT_EQ(game->run.shot, shot);
    // Not set up to play: no pitch drawn.
    EXPECT_EQ(bank.Reload()->pitch.x, 0.0f);
    EXPECT_EQ(RandomSeed, seed);
    EXPECT_EQ(game->tee->State(), Tee::kLoaded);
    EXPECT_EQ(Xyz(crate->WorldPosition()), Xyz({1.0f, 2.0f, 0.0f}));

    // Two in a row leave the same state.
    crate->PlaceLocal(nullptr, {7.0f, 7.0f, 0.0f});
    game->groundContact = 300;
    // The shot state says launched while the tee is still loaded, and the attempt is not counted:
    // the tee decides, not the shot state.
    game->shotState = Tumblequince::kLaunched;
    game->Retry();
    EXPECT_EQ(game->run.shot, shot);
    EXPECT_EQ(game->tee->State(), Tee::kLoaded);
    EXPECT_EQ(Xyz(crate->WorldPosition()), Xyz({1.0f, 2.0f, 0.0f}));
    EXPECT_EQ(game->groundContact, 0);
    EXPECT_EQ(game->shotState, Tumblequince::kBeforeLaunch);
    EXPECT_EQ(hole->heard, (std::vector<int32_t>{20, 20}));

    // After a launch the attempt counts and the reload sounds, in any mode.
    for (const int32_t mode : {WobbleUI::kPlaying, WobbleUI::kOutOfBounds, WobbleUI::kTapToContinue,
                               WobbleUI::kResults}) {
        SCOPED_TRACE(mode);
        // An empty tee is what marks the attempt as launched, whatever the mode.
        game->tee->Unload();
        ui->SetMode(mode);
        const int32_t before = game->run.shot;
        bank.Reload()->pitch = {0.0f, 0.0f};
        game->Retry();
        EXPECT_EQ(game->run.shot, before + 1);
        // Played at one pitch drawn from the range.
        EXPECT_GE(bank.Reload()->pitch.x, 0.9f);
        EXPECT_LT(bank.Reload()->pitch.x, 1.3f);
        EXPECT_EQ(bank.Reload()->pitch.x, bank.Reload()->pitch.y);
        // The results screen stays up through a retry, while the other modes go back to playing.
        EXPECT_EQ(ui->Mode(), mode == WobbleUI::kResults ? WobbleUI::kResults : WobbleUI::kPlaying);
        bank.Reload()->Stop(-1);
    }
}

TEST_F(ShotFlowTest, TheFifthAttemptOffersHowToSkipOnce) {
    // The retries raise the count to 4, 5 and 6, so the attempts just before and just after the
    // fifth are checked too.
    game->run.shot = 3;
    std::vector<std::string> dialogs;
    for (int attempt = 4; attempt <= 6; ++attempt) {
        game->tee->Unload();
        events.clear();
        game->Retry();
        ASSERT_EQ(game->run.shot, attempt);
        for (const std::string& event : events) {
            // Searching backwards from position 0 can match at the start alone, which makes this a
            // test for the prefix.
            if (event.rfind("UI:OpenDialog", 0) == 0) {
                dialogs.push_back(event);
            }
        }
    }
    EXPECT_EQ(dialogs, std::vector<std::string>{"UI:OpenDialog HowToSkip 17 0"});
    // Shown before: the fifth attempt of the next play offers nothing.
    game->run.shot = 4;
    // Without an empty tee the retry would not count, and the shot would stay at 4 and never reach
    // the fifth.
    game->tee->Unload();
    events.clear();
    game->Retry();
    EXPECT_EQ(game->run.shot, 5);
    EXPECT_EQ(std::count(events.begin(), events.end(), "UI:OpenDialog HowToSkip 17 0"), 0);
}
