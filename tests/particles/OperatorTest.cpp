/*
 * Runs the decay, motion and oscillator operators directly over small systems and checks the
 * floats they leave in the records. The fixture's clock supplies the step, 0.1 s unless a test
 * sets it, and an operator is handed a half-open range of record indices. Channels lie packed in
 * each record, so several tests pick a layout where a wrong offset would hit a neighbouring value.
 * Others check that the oscillator, whose source and target elements are free numbers, stays
 * inside the record.
 */
#include <string>

#include "../geometry/ShapeTesting.h"
#include "ParticleTesting.h"
#include "particles/ParticleOperators.h"

using OperatorTest = ParticleTest;

namespace {

Ref<ParticleDecay> Decay(float rate) {
    Ref<ParticleDecay> decay = new ParticleDecay();
    decay->rate = rate;
    return decay;
}

}  // namespace

TEST_F(OperatorTest, DecayKillsOnlyBelowZero) {
    struct Case {
        float energy;
        float rate;
        float dt;
        int32_t left;
    };
    // The energy loses rate x dt and the record dies when the result is below zero: 0.025 - 0.025
    // = 0 stays, 0.02 - 0.025 = -0.005 goes.
    const Case cases[] = {
        {0.025f, 0.25f, 0.1f, 1},    // exactly 0 survives
        {0.0249f, 0.25f, 0.1f, 0},   // -0.0001 dies
        {0.02f, 0.25f, 0.1f, 0},
        {1.0f, 0.25f, 0.1f, 1},
    };
    for (const Case& c : cases) {
        // Energy is the type's one channel, so it sits at offset 0 of the record.
        Ref<ParticleSystem> system = SystemOf(TypeOf(ParticleChannel::kEnergy), 1);
        *system->At(0, 0) = c.energy;
        EngineClock()->stepSeconds = c.dt;
        EXPECT_EQ(Decay(c.rate)->ModifyParticles(system, 0, 1), 1);
        EXPECT_EQ(system->Count(), c.left) << c.energy;
    }
}

TEST_F(OperatorTest, DecayOverAWholeDyingSystemEmptiesIt) {
    Ref<ParticleSystem> system = SystemOf(TypeOf(ParticleChannel::kPosition | ParticleChannel::kEnergy), 6);
    for (int32_t i = 0; i < 6; ++i) {
        // Dying and living records alternate because a kill moves the last record into the freed
        // slot. A pass that stepped over the moved record would leave it at 5.0, and one that
        // visited it twice at 4.8; each survivor must show 5 - 0.1 = 4.9.
        F(system, i, ParticleChannel::kEnergy) = i % 2 ? 0.01f : 5.0f;
        F(system, i, ParticleChannel::kPosition) = static_cast<float>(i);
    }
    Decay(1.0f)->ModifyParticles(system, 0, system->Count());
    ASSERT_EQ(system->Count(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(F(system, i, ParticleChannel::kEnergy), 4.9f);
    }
    // 100 x 0.1 = 10 is more than the 4.9 left, so the whole range dies during its own pass.
    Decay(100.0f)->ModifyParticles(system, 0, system->Count());
    EXPECT_EQ(system->Count(), 0);
    // An empty range is valid and still returns 1.
    EXPECT_EQ(Decay(1.0f)->ModifyParticles(system, 0, 0), 1);
}

TEST_F(OperatorTest, MotionMovesThenDampsAndFalls) {
    Ref<ParticleSystem> system = SystemOf(TypeOf(ParticleChannel::kPosition | ParticleChannel::kVelocity), 1);
    F(system, 0, ParticleChannel::kVelocity, 0) = 10.0f;
    Ref<ParticleMotion> motion = new ParticleMotion();
    motion->damping = 5.0f;
    motion->gravity = {0.0f, -10.0f, 0.0f};
    // The move uses the velocity from before this step: x gains 10 x 0.1 = 1. Damping then scales
    // the velocity by 1 - 5 x 0.1 to 5, and gravity adds -1 to y. Position y stays 0 because the
    // fall reaches the velocity after the move.
    motion->ModifyParticles(system, 0, 1);
    EXPECT_FLOAT_EQ(F(system, 0, ParticleChannel::kPosition, 0), 1.0f);
    EXPECT_FLOAT_EQ(F(system, 0, ParticleChannel::kVelocity, 0), 5.0f);
    EXPECT_FLOAT_EQ(F(system, 0, ParticleChannel::kVelocity, 1), -1.0f);
    EXPECT_FLOAT_EQ(F(system, 0, ParticleChannel::kPosition, 1), 0.0f);

    // Damping x dt above 1 stops the velocity, never reverses it.
    motion->damping = 20.0f;
    motion->gravity = ZeroVector;
    // 20 x 0.1 = 2 would give a factor of 1 - 2 = -1 and turn the velocity of 5 round; the factor
    // stops at 0.
    motion->ModifyParticles(system, 0, 1);
    EXPECT_EQ(F(system, 0, ParticleChannel::kVelocity, 0), 0.0f);
}

TEST_F(OperatorTest, TinyOrNegativeDampingIsSkipped) {
    // A damping of -3 taken at face value would speed the particle up, 2 x 1.3 = 2.6. The
    // comparison is exact, so the velocity must not be touched.
    for (float damping : {5e-8f, 0.0f, -3.0f}) {
        Ref<ParticleSystem> system = SystemOf(TypeOf(ParticleChannel::kPosition | ParticleChannel::kVelocity), 1);
        F(system, 0, ParticleChannel::kVelocity, 2) = 2.0f;
        Ref<ParticleMotion> motion = new ParticleMotion();
        motion->damping = damping;
        motion->ModifyParticles(system, 0, 1);
        EXPECT_EQ(F(system, 0, ParticleChannel::kVelocity, 2), 2.0f) << damping;
    }
}

TEST_F(OperatorTest, SpinTurnsTheOrientationOnlyWhenThereIsOne) {
    Ref<ParticleSystem> spun = SystemOf(TypeOf(ParticleChannel::kAll), 1);
    F(spun, 0, ParticleChannel::kSpin, 0) = 90.0f;
    Ref<ParticleMotion> motion = new ParticleMotion();
    // The spin is per second: 90 x 0.1 = 9. The position must stay at 0, which shows the angle
    // went to its own channel.
    motion->ModifyParticles(spun, 0, 1);
    EXPECT_FLOAT_EQ(F(spun, 0, ParticleChannel::kOrientation, 0), 9.0f);
    EXPECT_EQ(F(spun, 0, ParticleChannel::kPosition, 0), 0.0f);

    // Without an Orientation the spin has nothing to turn (the position is
    // where the orientation would be looked for).
    Ref<ParticleSystem> unoriented = SystemOf(
        TypeOf(ParticleChannel::kPosition | ParticleChannel::kVelocity | ParticleChannel::kSpin), 1);
    F(unoriented, 0, ParticleChannel::kSpin, 0) = 90.0f;
    motion->ModifyParticles(unoriented, 0, 1);
    EXPECT_EQ(F(unoriented, 0, ParticleChannel::kPosition, 0), 0.0f);
}

namespace {

Ref<ParticleOscillator> Oscillator() {
    Ref<ParticleOscillator> o = new ParticleOscillator();
    // Tests that set neither target nor operation rely on the state after this call, in which the
    // value overwrites Size.
    o->Setup(nullptr);
    return o;
}

}  // namespace

TEST_F(OperatorTest, OscillatorWithAFlatRangeSetsOrScales) {
    Ref<ParticleSystem> system = SystemOf(TypeOf(ParticleChannel::kEnergy | ParticleChannel::kSize), 2);
    F(system, 0, ParticleChannel::kEnergy) = 0.3f;
    F(system, 1, ParticleChannel::kEnergy) = 0.7f;
    Ref<ParticleOscillator> o = Oscillator();
    // Equal ends leave the wave no room to swing, so differing energies give the same value, 2.
    o->range = {2.0f, 2.0f};
    o->ModifyParticles(system, 0, 2);
    EXPECT_EQ(F(system, 0, ParticleChannel::kSize), 2.0f);
    EXPECT_EQ(F(system, 1, ParticleChannel::kSize), 2.0f);
    o->operation = ParticleOscillator::kModulate;
    F(system, 1, ParticleChannel::kSize) = 3.0f;
    // Modulate multiplies what is there: the first size still holds 2 from the pass above and
    // becomes 4, the second goes from 3 to 6.
    o->ModifyParticles(system, 0, 2);
    EXPECT_EQ(F(system, 0, ParticleChannel::kSize), 4.0f);
    EXPECT_EQ(F(system, 1, ParticleChannel::kSize), 6.0f);
}

TEST_F(OperatorTest, OscillatorElementsStayInsideTheRecord) {
    struct Case {
        int32_t target;
        int32_t element;
        int32_t count;
        int32_t written;  // floats set to the value from the target on
    };
    // Energy, Size, Colour: 6 floats.
    const Case cases[] = {
        {64, 0, 4, 4},
        {64, 0, 0, 0},
        {64, 2, 10, 2},   // cut at the record's end
        {64, 4, 1, 0},    // starts past it
        {64, -2, 1, 1},   // back to the Energy
        {64, -3, 1, 0},   // before the record
        {0, 1, 1, 1},     // "None": from the record's start
    };
    for (const Case& c : cases) {
        Ref<ParticleSystem> system =
            SystemOf(TypeOf(ParticleChannel::kEnergy | ParticleChannel::kSize | ParticleChannel::kColour), 2);
        Ref<ParticleOscillator> o = Oscillator();
        o->range = {7.0f, 7.0f};
        o->target = c.target;
        o->targetElement = c.element;
        o->numElements = c.count;
        EXPECT_EQ(o->ModifyParticles(system, 0, 1), 1);
        int32_t sevens = 0;
        for (int32_t j = 0; j < 6; ++j) {
            sevens += system->At(0, 0)[j] == 7.0f;
        }
        EXPECT_EQ(sevens, c.written) << c.target << " " << c.element << " " << c.count;
        // The second record is outside the range and must stay zero, so a write cut too late would
        // show here.
        EXPECT_EQ(system->At(1, 0)[0], 0.0f);
    }
}

// A damaged file may name any source element: only one inside the record
// is read from.
TEST_F(OperatorTest, AnOscillatorReadWithItsSourceOutsideTheRecordReadsNothing) {
    const struct {
        // Energy is float 0, so the element is the float index itself: 5 is the record's last, 6
        // the first beyond it.
        int32_t element;
        bool read;
    } cases[] = {{5, true}, {6, false}, {-1, false}, {100000000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        const std::string text = "<ParticleOscillator><Frequency>1</Frequency><Range>2,4</Range>"
                                 "<Source>Energy</Source><Target>Size</Target><SourceElement>" +
                                 std::to_string(c.element) + "</SourceElement><NumElements>1</NumElements>"
                                 "</ParticleOscillator>";
        Ref<ParticleOscillator> o = ObjectCast<ParticleOscillator>(ReadCog(text).Get());
        ASSERT_TRUE(o);
        // The reader keeps the number as stored, so the bounds check has to happen when the
        // operator runs.
        ASSERT_EQ(o->sourceElement, c.element);
        // Energy, Size, Colour: 6 floats.
        Ref<ParticleSystem> system =
            SystemOf(TypeOf(ParticleChannel::kEnergy | ParticleChannel::kSize | ParticleChannel::kColour), 2);
        // -1 lies outside the range 2 to 4, so any value the oscillator writes differs from it.
        F(system, 0, ParticleChannel::kSize) = -1.0f;
        EXPECT_EQ(o->ModifyParticles(system, 0, 2), 1);
        EXPECT_EQ(F(system, 0, ParticleChannel::kSize) != -1.0f, c.read);
    }
}

TEST_F(OperatorTest, OscillatorPhases) {
    // XSinX at phase 0 gives the centre.
    Ref<ParticleOscillator> o = Oscillator();
    o->function = ParticleOscillator::kXSinX;
    o->range = {1.0f, 3.0f};
    // The range 1 to 3 has its centre at 2 and reaches 1 to either side, the two numbers passed
    // after the phase.
    EXPECT_EQ(o->Value(0.0f, 2.0f, 1.0f), 2.0f);
    // A quarter turn, and the same a whole turn on; huge phases are reduced
    // before they are truncated.
    EXPECT_NEAR(PhaseSine(16384.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(PhaseSine(16384.0f + 65536.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(PhaseSine(-16384.0f), -1.0f, 1e-6f);
    // The added 2^35 is a whole number of 65536 turns. Floats of that size are 4096 apart, so the
    // quarter turn of 16384 survives the sum exactly.
    EXPECT_NEAR(PhaseSine(16384.0f + 4294967296.0f * 8.0f), 1.0f, 1e-6f);
    // NaN is not equal to itself, so this also requires a real number for a phase too large to
    // hold a fraction of a turn.
    EXPECT_EQ(PhaseSine(1e30f), PhaseSine(1e30f));
    EXPECT_NEAR(PhaseSine(std::numeric_limits<float>::infinity()), 0.0f, 1e-6f);

    // Source "None": one value for every record, from game time.
    Ref<ParticleSystem> system = SystemOf(TypeOf(ParticleChannel::kEnergy | ParticleChannel::kSize), 3);
    for (int32_t i = 0; i < 3; ++i) {
        // The energies differ so that a phase wrongly taken from them would give differing sizes.
        F(system, i, ParticleChannel::kEnergy) = static_cast<float>(i);
    }
    o = Oscillator();
    o->source = 0;
    o->frequency = 0.25f;
    // 1000 ms at 0.25 per second is a quarter turn, where the sine is 1.
    EngineClock()->Time = 1000;
    o->ModifyParticles(system, 0, 3);
    EXPECT_NEAR(F(system, 0, ParticleChannel::kSize), 1.0f, 1e-6f);
    EXPECT_EQ(F(system, 1, ParticleChannel::kSize), F(system, 0, ParticleChannel::kSize));
    EXPECT_EQ(F(system, 2, ParticleChannel::kSize), F(system, 0, ParticleChannel::kSize));
}

TEST_F(OperatorTest, AttachingWidensOnlyParticleTypes) {
    Ref<ParticleOscillator> o = Oscillator();
    o->source = static_cast<int32_t>(ParticleChannel::kSpin);
    o->target = static_cast<int32_t>(ParticleChannel::kColour);
    // The type starts with no channels; attaching the oscillator adds both its source and its
    // target.
    Ref<Particle> type = TypeOf(0, {o});
    EXPECT_EQ(type->Channels(), ParticleChannel::kSpin | ParticleChannel::kColour);
    Ref<ParticleSystem> system = new ParticleSystem();
    // The system has no type here, yet it accepts the operator and keeps it as its own.
    EXPECT_TRUE(system->AddComponent(new ParticleDecay(), true));
    EXPECT_EQ(system->ComponentCount(), 1);
}
