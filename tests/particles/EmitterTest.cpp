/*
 * Drives emitters through a container's update and counts the particle records made per frame.
 * Make puts an enabled emitter of the fixture's type into the room; Frame sets the clock step,
 * updates the room and returns how far the emitter's system grew. What comes out depends on rate,
 * on duration (negative runs on, positive counts down, zero bursts once) and on a remainder
 * carried from frame to frame. Emitters of one type in one room share a system, so a count taken
 * there covers whatever feeds it.
 */
#include <cmath>
#include <vector>

#include "ParticleTesting.h"
#include "object/Property.h"
#include "particles/Emitter.h"
#include "scene/ListContainer.h"
#include "scene/Physics.h"

namespace {

// Records each range it is run over.
class RangeLog : public Component {
public:
    // The end is exclusive: a pass over 8 new records from the start arrives as 0 and 8.
    int32_t ModifyParticles(ParticleSystem*, int32_t first, int32_t end) override {
        ranges.push_back({first, end});
        return 1;
    }
    std::vector<std::pair<int32_t, int32_t>> ranges;
};

class EmitterTest : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        room = new ListContainer();
        type = TypeOf(ParticleChannel::kPosition | ParticleChannel::kVelocity | ParticleChannel::kEnergy);
    }

    template <class T = PointEmitter>
    T* Make(Vector2 rate, float duration) {
        T* emitter = new T();
        emitter->Setup(nullptr);
        emitter->rate = rate;
        emitter->duration = duration;
        // The emitter joins the room before its type and Enable are written, so both property
        // writes act on an emitter that has a parent. The returned pointer is not counted; a test
        // that takes the emitter out of the room must hold a Ref of its own.
        room->AddKid(emitter, ParentMode::kKeepLocal, nullptr, true);
        Property::ForObject(emitter).Find(String::Wrap("Particle")).SetObject(type);
        Property::ForObject(emitter).Find(String::Wrap("Enable")).SetInt(1);
        return emitter;
    }

    // Runs one frame of dt seconds and returns the records made in it.
    int32_t Frame(Emitter* emitter, float dt) {
        // An emitter may get its system during the update below, so having none yet counts as zero
        // records.
        const int32_t before = emitter->System() ? emitter->System()->Count() : 0;
        EngineClock()->stepSeconds = dt;
        room->Update();
        return emitter->System() ? emitter->System()->Count() - before : 0;
    }

    Ref<ListContainer> room;
    Ref<Particle> type;
};

}  // namespace

TEST_F(EmitterTest, RateCarriesItsRemainder) {
    struct Case {
        float dt;
        std::vector<int32_t> made;
    };
    // The remainder starts at 1. At rate 10 and 0.1 s the first frame has 1 + 1 = 2 to emit, later
    // ones 1. At 0.016 s the first frame emits 1 of 1.16, then 0.32, 0.48, 0.64, 0.80 and 0.96
    // emit nothing until 1.12 emits again in the seventh.
    const Case cases[] = {
        {0.1f, {2, 1, 1, 1}},
        {0.016f, {1, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        // A new room per case lets go of the previous emitter, so each case begins with an unused
        // remainder and no records.
        room = new ListContainer();
        PointEmitter* emitter = Make({10.0f, 10.0f}, -1.0f);
        for (size_t i = 0; i < c.made.size(); ++i) {
            EXPECT_EQ(Frame(emitter, c.dt), c.made[i]) << c.dt << " frame " << i;
        }
    }
}

TEST_F(EmitterTest, BurstEmitsOnceAndSwitchesOff) {
    // With a zero duration the rate is a number of records, not a number per second: 7 come out,
    // where 0.1 s at 7 per second would give 1.
    PointEmitter* emitter = Make({3.0f, 7.0f}, 0.0f);
    EXPECT_EQ(Frame(emitter, 0.1f), 7);
    EXPECT_FALSE(emitter->HasFlags(Emitter::kEnable));
    EXPECT_EQ(Frame(emitter, 0.1f), 0);
}

TEST_F(EmitterTest, DurationCountsDownThenBursts) {
    PointEmitter* emitter = Make({1.0f, 1.0f}, 0.75f);
    // The remainder goes 1.25, emits 1, then 0.5 and 0.75 emit nothing while the duration falls
    // from 0.75 to 0. The emitter is still enabled at that point; the frame that begins with a
    // zero duration makes the burst and clears the flag.
    EXPECT_EQ(Frame(emitter, 0.25f), 1);
    EXPECT_EQ(Frame(emitter, 0.25f), 0);
    EXPECT_EQ(Frame(emitter, 0.25f), 0);
    EXPECT_EQ(emitter->duration, 0.0f);
    EXPECT_TRUE(emitter->HasFlags(Emitter::kEnable));
    EXPECT_EQ(Frame(emitter, 0.25f), 1);
    EXPECT_FALSE(emitter->HasFlags(Emitter::kEnable));
}

TEST_F(EmitterTest, BatchesInitialiseInOnePass) {
    PointEmitter* emitter = Make({20.0f, 20.0f}, -1.0f);
    emitter->batchSize = 4;
    Ref<RangeLog> log = new RangeLog();
    emitter->AddInitialiser(log);
    // Clearing the starting remainder leaves 20 x 0.1 = 2 batches of 4, so 8 records; with the
    // usual 1 in it there would be 3 batches. The initialiser must see them as one range, not one
    // per batch.
    emitter->remainder = 0.0f;
    EXPECT_EQ(Frame(emitter, 0.1f), 8);
    ASSERT_EQ(log->ranges.size(), 1u);
    EXPECT_EQ(log->ranges[0].first, 0);
    EXPECT_EQ(log->ranges[0].second, 8);
}

TEST_F(EmitterTest, NegativeRatesEmitNothing) {
    PointEmitter* emitter = Make({-50.0f, -50.0f}, -1.0f);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Frame(emitter, 0.1f), 0);
    }
    PointEmitter* burst = Make({-5.0f, -5.0f}, 0.0f);
    EXPECT_EQ(Frame(burst, 0.1f), 0);
}

TEST_F(EmitterTest, DisabledEmitterLeavesTheListWithoutEmitting) {
    PointEmitter* emitter = Make({10.0f, 10.0f}, -1.0f);
    Property::ForObject(emitter).Find(String::Wrap("Enable")).SetInt(0);
    EXPECT_EQ(Frame(emitter, 0.1f), 0);
    // Clearing Enable takes effect on the list during the update, while setting it below registers
    // the emitter at once, before another frame runs.
    EXPECT_FALSE(emitter->HasFlags(Emitter::kRegistered));
    // Enabled again, the particles that piled up come out.
    Property::ForObject(emitter).Find(String::Wrap("Enable")).SetInt(1);
    EXPECT_TRUE(emitter->HasFlags(Emitter::kRegistered));
    // The remainder started at 1 and gained 1 in the disabled frame and 1 in this one.
    EXPECT_EQ(Frame(emitter, 0.1f), 3);
}

TEST_F(EmitterTest, LeavingTheParentLeavesTheSystem) {
    PointEmitter* a = Make({10.0f, 10.0f}, -1.0f);
    PointEmitter* b = Make({10.0f, 10.0f}, -1.0f);
    Frame(a, 0.1f);
    ASSERT_EQ(a->System(), b->System());
    Ref<ParticleSystem> system = a->System();
    EXPECT_EQ(system->EmitterCount(), 2);
    // Leaving the room drops the room's reference, so this one keeps the emitter alive for the
    // checks that follow.
    Ref<Emitter> held = a;
    a->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(a->System(), nullptr);
    EXPECT_EQ(system->EmitterCount(), 1);
    // A system that goes tells its emitters.
    system->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    system = nullptr;
    EXPECT_EQ(b->System(), nullptr);
}

// Position and velocity would land on the energy, at the record's start.
TEST_F(EmitterTest, StartValuesOnlyWhereTheTypeHasChannels) {
    type = TypeOf(ParticleChannel::kEnergy | ParticleChannel::kSize);
    PointEmitter* emitter = Make({10.0f, 10.0f}, 0.0f);
    // A flat range makes the start energy exact, so a position or velocity written over it would
    // show.
    emitter->energy = {3.0f, 3.0f};
    Frame(emitter, 0.1f);
    ParticleSystem* system = emitter->System();
    ASSERT_EQ(system->Count(), 10);
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(F(system, i, ParticleChannel::kEnergy), 3.0f);
    }
}

TEST_F(EmitterTest, PointEmitterAddsTheInheritedVelocity) {
    Ref<Physics> body = new Physics();
    // The body's 0.002 becomes 2.0 in the record, a factor of 1000. The emitter's own speed is
    // zero below, so nothing else adds to it.
    body->velocity = {0.002f, 0.0f, 0.0f};
    PointEmitter* emitter = Make({10.0f, 10.0f}, 0.0f);
    emitter->physics = body;
    emitter->flags |= Emitter::kInheritVelocity;
    emitter->velocity = {0.0f, 0.0f};
    Frame(emitter, 0.1f);
    ParticleSystem* system = emitter->System();
    ASSERT_EQ(system->Count(), 10);
    EXPECT_FLOAT_EQ(F(system, 3, ParticleChannel::kVelocity, 0), 2.0f);
    // Cleared while the body is still alive: the emitter belongs to the fixture's room, which
    // outlives the locals of this test.
    emitter->physics = nullptr;
}

TEST_F(EmitterTest, DiscDefaultsStartWithinRadiusOneMovingAlongY) {
    DiscEmitter* emitter = Make<DiscEmitter>({50.0f, 50.0f}, 0.0f);
    // Row 3 is the translation, so the disc is centred on x = 5 and the loop takes that off before
    // measuring the radius.
    emitter->world.matrix.SetRow(3, {5.0f, 0.0f, 0.0f});
    Frame(emitter, 0.1f);
    ParticleSystem* system = emitter->System();
    ASSERT_EQ(system->Count(), 50);
    for (int32_t i = 0; i < 50; ++i) {
        const float x = F(system, i, ParticleChannel::kPosition, 0) - 5.0f;
        const float y = F(system, i, ParticleChannel::kPosition, 1);
        EXPECT_LE(std::sqrt(x * x + y * y), 1.0001f);
        EXPECT_EQ(F(system, i, ParticleChannel::kPosition, 2), 0.0f);
        EXPECT_NEAR(F(system, i, ParticleChannel::kVelocity, 0), 0.0f, 1e-5f);
        EXPECT_NEAR(F(system, i, ParticleChannel::kVelocity, 1), 1.0f, 1e-5f);
        EXPECT_EQ(F(system, i, ParticleChannel::kEnergy), 1.0f);
    }
}

TEST_F(EmitterTest, PointDefaultsAimIntoThePositiveYHalf) {
    PointEmitter* emitter = Make({50.0f, 50.0f}, 0.0f);
    Frame(emitter, 0.1f);
    ParticleSystem* system = emitter->System();
    ASSERT_EQ(system->Count(), 50);
    for (int32_t i = 0; i < 50; ++i) {
        const float* v = system->At(i, system->Type()->ChannelOffset(ParticleChannel::kVelocity));
        EXPECT_GE(v[1], -1e-5f);
        EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 1.0f, 1e-3f);
    }
}

TEST_F(EmitterTest, WithoutAContainerNothingIsMadeButTimeRuns) {
    Ref<PointEmitter> loose = new PointEmitter();
    loose->Setup(nullptr);
    loose->SetParticle(type);
    // The flag is set directly and Update called by hand, since there is no container to do it.
    // The duration still falls by the step, 0.5 - 0.1 = 0.4.
    loose->flags |= Emitter::kEnable;
    loose->duration = 0.5f;
    EngineClock()->stepSeconds = 0.1f;
    loose->Update();
    EXPECT_EQ(loose->System(), nullptr);
    EXPECT_FLOAT_EQ(loose->duration, 0.4f);
}
