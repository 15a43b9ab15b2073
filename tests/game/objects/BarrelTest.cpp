/*
 * Exercises a barrel by handing it messages directly, or by calling its capture, rewind and
 * kid-removal methods, then reading back what it holds, its entry count and the behaviours it
 * played. The fixture hangs a recording barrel under a placed node and gives it a probe, so one
 * entry can be checked on the barrel, on the captured body and in the probe's list. Tests that
 * look at a later step first clear the recorded lists. A node made within a test is detached there
 * if the barrel still holds it or has handed it to the place, because the fixture detaches only
 * its own.
 */
#include <string>
#include <vector>

#include "../CourseTesting.h"
#include "../TumblequinceTesting.h"
#include "audio/Sound.h"
#include "game/SoundEffects.h"
#include "game/StuntControls.h"
#include "game/objects/Barrel.h"
#include "game/objects/Bubble.h"
#include "game/objects/GameSignals.h"
#include "game/objects/Projectile.h"
#include "game/objects/WobbleTot.h"
#include "object/Clock.h"
#include "scene/MassProperties.h"
#include "scene/Message.h"
#include "scene/Physics.h"

namespace {

// Notes the behaviours played on its holder with their speeds, and each
// modifier pass.
class BarrelProbe : public PlaySpeedProbe {
public:
    bool ModifyNode(Node*) override {
        ++modified;
        return true;
    }
    int modified = 0;
};

// A barrel that notes the messages it is sent.
class HeardBarrel : public Barrel {
public:
    // The id is noted before the barrel acts, so messages it drops are listed too, as is the start
    // message that Rewind sends to the barrel itself.
    int32_t Receive(Message* message) override {
        ids.push_back(message->id);
        return Barrel::Receive(message);
    }
    std::vector<int32_t> ids;
};

// A node with a body of its own.
Ref<Node> BodyNode() {
    const Ref<Node> node = new Node();
    node->AddComponent(new Physics(), true);
    return node;
}

// Counts only spheres flagged as sensors. A new goal already has one, so a count of two after
// reading or cloning would mean the sensor had been both built and copied.
int32_t SensorCount(Node* node) {
    Array<Component*> spheres;
    node->FindComponents(Sphere::StaticClass(), spheres);
    int32_t count = 0;
    for (Component* c : spheres) {
        count += c->HasFlags(ComponentFlag::kSensor) ? 1 : 0;
    }
    return count;
}

}  // namespace

class BarrelTest : public TumblequinceTest {
protected:
    void SetUp() override {
        TumblequinceTest::SetUp();
        place = new Node();
        // A place away from the world origin lets the tests tell a node moved to the barrel, at x
        // 3 and y 4, from one that was never moved.
        place->local.SetRow(3, {3.0f, 4.0f, 2.0f});
        place->RecomputeWorld();
        barrel = new HeardBarrel();
        probe = new BarrelProbe();
        barrel->AddComponent(probe, true);
        barrel->SetParent(place.Get(), ParentMode::kAtOrigin, nullptr);
        tot = new WobbleTot(game.Get(), nullptr);
    }
    void TearDown() override {
        // The tot goes first because a test may have left it inside the barrel; the references are
        // dropped only once both are detached, and before the base fixture is torn down.
        tot->SetParent(nullptr, ParentMode::kKeepWorld, nullptr);
        barrel->SetParent(nullptr, ParentMode::kKeepWorld, nullptr);
        tot = nullptr;
        barrel = nullptr;
        probe = nullptr;
        place = nullptr;
        TumblequinceTest::TearDown();
    }
    // Calls Receive directly, so the effects are complete on return. Every message, handled or
    // dropped, must answer 0.
    void Send(int32_t id, Object* subject) {
        Message message(id, subject, barrel.Get());
        EXPECT_EQ(barrel->Receive(&message), 0);
    }

    Ref<Node> place;
    Ref<HeardBarrel> barrel;
    Ref<BarrelProbe> probe;
    Ref<WobbleTot> tot;
};

TEST_F(BarrelTest, TheSensorIsASmallTransientInvisibleSphereBelowTheOrigin) {
    const Sphere& sensor = barrel->Sensor();
    EXPECT_EQ(sensor.sphereRadius, 0.25f);
    // With radius 0.25 around y -0.3 the sphere spans -0.55 to -0.05, wholly below the barrel's
    // origin.
    EXPECT_EQ(sensor.centre.y, -0.3f);
    EXPECT_TRUE(sensor.HasFlags(ComponentFlag::kTransient));
    EXPECT_TRUE(sensor.HasFlags(ComponentFlag::kSensor));
    EXPECT_FALSE(sensor.HasFlags(ComponentFlag::kVisible));
    EXPECT_GE(barrel->IndexOf(&sensor), 0);
    EXPECT_EQ(barrel->entered, 0);
    EXPECT_EQ(barrel->Captured(), nullptr);
}

TEST_F(BarrelTest, AFastCharacterEnteringStopsDeadAtTheOrigin) {
    // The bank's sounds without a device: no voice is taken from the
    // sound system the other tests play on.
    WriteBankSounds();
    LoadRootAndUser();
    SoundEffects& bank = SoundEffects::Get();
    bank.Load();
    // Asserted rather than expected, since the sound is dereferenced further down.
    ASSERT_NE(bank.Splat(), nullptr);
    tot->local.SetRow(3, {-5.0f, 1.0f, 0.0f});
    tot->RecomputeWorld();
    Physics* body = tot->physics;
    ASSERT_NE(body, nullptr);
    body->velocity = {40.0f, -30.0f, 0.0f};
    body->spin = {0.0f, 0.0f, 12.0f};

    Send(MessageIds::kSensorEnter, tot.Get());
    EXPECT_EQ(barrel->Captured(), tot.Get());
    EXPECT_EQ(tot->GetParent(), barrel.Get());
    EXPECT_EQ(tot->WorldPosition().x, 3.0f);
    EXPECT_EQ(tot->WorldPosition().y, 4.0f);
    EXPECT_EQ(body->velocity.LengthSquared(), 0.0f);
    EXPECT_EQ(body->spin.LengthSquared(), 0.0f);
    // Being held shows in the body as immovable mass and mode 0x40; the release tests expect mass
    // 1 and mode 0 again.
    EXPECT_EQ(body->mass.mass, MassProperties::kImmovable);
    EXPECT_EQ(BodyMode(body), 0x40);
    // Each entry is the behaviour's name and its speed: 1 opens the barrel, -1 closes it and -1000
    // snaps it shut.
    EXPECT_EQ(probe->heard, std::vector<std::string>{"Activate 1"});
    EXPECT_EQ(barrel->entered, 1);
    const float pitch = bank.Splat()->pitch.x;
    // The pitch may fall anywhere from 0.3 up to, but not including, 0.5, so a range is checked,
    // and then that y equals x.
    EXPECT_GE(pitch, 0.3f);
    EXPECT_LT(pitch, 0.5f);
    EXPECT_EQ(bank.Splat()->pitch.y, pitch);
    EXPECT_EQ(bank.Splat()->volume.x, 1.0f);
}

TEST_F(BarrelTest, WithoutTheCaptureFlagAnEntryOnlyOpensTheBarrel) {
    barrel->canCapture = 0;
    Send(MessageIds::kSensorEnter, tot.Get());
    EXPECT_EQ(barrel->Captured(), nullptr);
    EXPECT_EQ(tot->GetParent(), nullptr);
    EXPECT_EQ(barrel->entered, 1);
    EXPECT_EQ(probe->heard, std::vector<std::string>{"Activate 1"});
}

TEST_F(BarrelTest, ASecondCapturePushesTheFirstOutWhereItStands) {
    const Ref<Node> first = BodyNode();
    const Ref<Node> second = BodyNode();
    barrel->Capture(first);
    // Capturing the node already held must change nothing; it must not be pushed out as a previous
    // occupant.
    barrel->Capture(first);
    EXPECT_EQ(first->GetParent(), barrel.Get());
    barrel->Capture(second);
    EXPECT_EQ(barrel->Captured(), second.Get());
    EXPECT_EQ(second->GetParent(), barrel.Get());
    // The displaced node passes to the barrel's own parent. It keeps the barrel's x and y, but its
    // z is 0 although the place lies at z 2.
    EXPECT_EQ(first->GetParent(), place.Get());
    EXPECT_EQ(first->WorldPosition().x, 3.0f);
    EXPECT_EQ(first->WorldPosition().y, 4.0f);
    EXPECT_EQ(first->WorldPosition().z, 0.0f);
    EXPECT_EQ(first->physics->mass.mass, 1.0f);
    EXPECT_EQ(BodyMode(first->physics), 0.0f);
    second->SetParent(nullptr, ParentMode::kKeepWorld, nullptr);
    first->SetParent(nullptr, ParentMode::kKeepWorld, nullptr);
}

TEST_F(BarrelTest, ABubblePopsAndOtherBodiesAreIgnored) {
    const Ref<Bubble> bubble = new Bubble();
    game->Activate(String());
    game->Controls().pending.Arm(bubble.Get(), static_cast<PendingAction::Operation>(&Bubble::Pop));
    Send(MessageIds::kSensorEnter, bubble.Get());
    // The emptied tap action is the evidence that the bubble popped.
    EXPECT_EQ(game->Controls().pending.Target(), nullptr);
    EXPECT_EQ(barrel->Captured(), nullptr);

    const Ref<Projectile> projectile = new Projectile();
    const Ref<Node> plain = BodyNode();
    // The cast gives both list entries the type Node*, without which the braced list has no single
    // element type.
    for (Node* other : {static_cast<Node*>(projectile.Get()), plain.Get()}) {
        Send(MessageIds::kSensorEnter, other);
        // The complement of the enter id is the matching leave message. Ignored bodies must not
        // lower the count either, so it stays 0 below.
        Send(~MessageIds::kSensorEnter, other);
        EXPECT_EQ(other->GetParent(), nullptr);
    }
    EXPECT_EQ(barrel->Captured(), nullptr);
    EXPECT_EQ(barrel->entered, 0);
    EXPECT_TRUE(probe->heard.empty());
}

TEST_F(BarrelTest, EveryOtherMessageIsDropped) {
    Send(MessageIds::kDelete, tot.Get());
    Send(MessageIds::kStart, barrel.Get());
    EXPECT_EQ(barrel->GetParent(), place.Get());
}

TEST_F(BarrelTest, LeavingClosesTheBarrel) {
    Send(MessageIds::kSensorEnter, tot.Get());
    probe->heard.clear();
    Send(~MessageIds::kSensorEnter, tot.Get());
    EXPECT_EQ(probe->heard, std::vector<std::string>{"Activate -1"});
    EXPECT_EQ(barrel->entered, 0);
}

TEST_F(BarrelTest, AGoalOfAFinishedHoleStaysReached) {
    game->Activate(String());
    const Ref<Goal> goal = new Goal();
    const Ref<BarrelProbe> heard = new BarrelProbe();
    goal->AddComponent(heard, true);
    const struct {
        int32_t shotState;
        int32_t entered;
        size_t played;
    } cases[] = {{Tumblequince::kLaunched, 0, 2}, {Tumblequince::kHoleFinished, 1, 1}};
    for (const auto& c : cases) {
        game->shotState = c.shotState;
        heard->heard.clear();
        Message in(MessageIds::kSensorEnter, tot.Get(), goal.Get());
        goal->Receive(&in);
        Message out(~MessageIds::kSensorEnter, tot.Get(), goal.Get());
        goal->Receive(&out);
        EXPECT_EQ(goal->entered, c.entered) << c.shotState;
        EXPECT_EQ(heard->heard.size(), c.played) << c.shotState;
    }
    // The tot outlives this local goal, so it is detached before the goal goes.
    tot->SetParent(nullptr, ParentMode::kKeepWorld, nullptr);
}

TEST_F(BarrelTest, RewindStartsItselfSnapsShutAndShowsThePoseOnce) {
    Send(MessageIds::kSensorEnter, tot.Get());
    barrel->ids.clear();
    probe->heard.clear();
    SetTime(5000);
    barrel->Rewind();
    EXPECT_EQ(barrel->ids, std::vector<int32_t>{MessageIds::kStart});
    EXPECT_EQ(probe->heard, std::vector<std::string>{"Activate -1000"});
    EXPECT_EQ(probe->modified, 1);
    // The stamp holds the game time of the pose last shown: a second rewind at 5000 adds no
    // modifier pass, while one at 5016 does.
    EXPECT_EQ(barrel->stamp, 5000);
    EXPECT_EQ(barrel->entered, 0);
    // The same game time: the pose is already shown.
    barrel->Rewind();
    EXPECT_EQ(probe->modified, 1);
    SetTime(5016);
    barrel->Rewind();
    EXPECT_EQ(probe->modified, 2);
    // Rewinding lets nothing go.
    EXPECT_EQ(barrel->Captured(), tot.Get());
}

TEST_F(BarrelTest, WrittenAndReadBackABarrelHasOneSensor) {
    const Ref<Goal> goal = new Goal();
    goal->canCapture = 0;
    const std::string text = WrittenText(goal);
    EXPECT_EQ(text.find("Sphere"), std::string::npos);
    EXPECT_EQ(SensorCount(goal), 1);
    const Ref<Goal> read = ReadText<Goal>(text);
    Goal* back = read.Get();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(SensorCount(back), 1);
    // The one sensor counted must also be the one the barrel refers to, not a stray sphere beside
    // it.
    EXPECT_GE(back->IndexOf(&back->Sensor()), 0);

    const Ref<Object> copied = goal->Clone(CopyFlag::kReal);
    Goal* copy = ObjectCast<Goal>(copied.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(SensorCount(copy), 1);
    EXPECT_GE(copy->IndexOf(&copy->Sensor()), 0);
    // The clone must own a separate sensor; a negative index means the original's is not among its
    // parts.
    EXPECT_LT(copy->IndexOf(&goal->Sensor()), 0);
    EXPECT_EQ(copy->canCapture, 0);
    EXPECT_EQ(copy->entered, 0);
}

TEST_F(BarrelTest, TakingTheHeldNodeAwayLeavesAndReleasesItWhereItStands) {
    Send(MessageIds::kSensorEnter, tot.Get());
    probe->heard.clear();
    // A copy taken while the tot is still held, to compare with its position after release.
    const Vector at = tot->WorldPosition();
    // No leave message is sent here: removing the kid must itself reset the count, play the
    // closing behaviour and restore the body.
    barrel->RemoveKid(tot.Get());
    EXPECT_EQ(barrel->Captured(), nullptr);
    EXPECT_LT(barrel->IndexOf(tot.Get()), 0);
    EXPECT_EQ(barrel->entered, 0);
    EXPECT_EQ(probe->heard, std::vector<std::string>{"Activate -1"});
    EXPECT_EQ(tot->WorldPosition().x, at.x);
    EXPECT_EQ(tot->WorldPosition().y, at.y);
    EXPECT_EQ(tot->WorldPosition().z, at.z);
    EXPECT_EQ(tot->physics->mass.mass, 1.0f);
    EXPECT_EQ(BodyMode(tot->physics), 0.0f);
}

TEST_F(BarrelTest, AHeldNodeThatDiesIsForgotten) {
    {
        const Ref<Node> doomed = BodyNode();
        barrel->Capture(doomed);
        ASSERT_EQ(barrel->Captured(), doomed.Get());
        // Taken out of the part list without the barrel hearing of it.
        barrel->Compound::RemoveComponent(doomed.Get());
    }
    EXPECT_EQ(barrel->Captured(), nullptr);
    const Ref<Node> next = BodyNode();
    // Capturing again must cope with a previous occupant that no longer exists.
    barrel->Capture(next);
    EXPECT_EQ(barrel->Captured(), next.Get());
    next->SetParent(nullptr, ParentMode::kKeepWorld, nullptr);
}
