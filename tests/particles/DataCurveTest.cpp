/*
 * Tests the particle modifiers that write key data into particle channels: a fixed key, random
 * values, random picks from a list, random points on a curve and a curve followed by energy.
 * MakeCurve turns a flat list of reals into a modifier, ModifyParticles runs it over a range of a
 * small system, and F reads the channels back. The random tests depend on the global RandomSeed,
 * whose coming draws NextReals can look up beforehand. The last tests cover attaching a curve to a
 * particle type, and saving, reading and cloning its keys.
 */
#include <string>
#include <vector>

#include "../geometry/ShapeTesting.h"
#include "ParticleTesting.h"
#include "object/Property.h"
#include "particles/ParticleDataCurve.h"

namespace {

// A curve of the class writing the target, its keys keyLength reals apart
// taken from the values (a trailing part key included as it is).
template <class T>
Ref<T> MakeCurve(int32_t target, int32_t keyLength, std::initializer_list<float> values) {
    Ref<T> curve = new T();
    curve->Setup(nullptr);
    curve->target = target;
    const std::vector<float> all(values);
    // A key length of 1 lets AddKey take a single real at a time, so the list may end in the
    // middle of a key. With the final length already set, AddKey would read past the one real it
    // is given.
    curve->SetKeyCount(0, 1);
    for (const float& v : all) {
        curve->AddKey(&v);
    }
    // Regroups the reals without changing them: 0, 4, 1, 1 at length 2 become the keys (0, 4) and
    // (1, 1).
    Property::ForObject(curve).Find(String::Wrap("KeyLength")).SetInt(keyLength);
    return curve;
}

constexpr int32_t kColour = static_cast<int32_t>(ParticleChannel::kColour);
constexpr int32_t kSize = static_cast<int32_t>(ParticleChannel::kSize);

// The next n random reals, the seed left as it was.
std::vector<float> NextReals(int32_t n) {
    const uint32_t seed = RandomSeed;
    std::vector<float> r;
    for (int32_t i = 0; i < n; ++i) {
        r.push_back(RandomReal());
    }
    // Putting the seed back makes the code under test draw the same numbers that were just
    // collected.
    RandomSeed = seed;
    return r;
}

}  // namespace

using DataCurveTest = ParticleTest;

TEST_F(DataCurveTest, SetDataWritesItsKeyOrNothing) {
    Ref<ParticleSystem> system = SystemOf(TypeOf(ParticleChannel::kEnergy | ParticleChannel::kColour), 2);
    // The return value tells whether anything was written: 1 here for a complete key, 0 below when
    // three reals cannot fill a key of four or the key length is 0.
    EXPECT_EQ(MakeCurve<ParticleSetData>(kColour, 4, {1.0f, 0.5f, 0.0f, 1.0f})->ModifyParticles(system, 0, 2), 1);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(F(system, i, ParticleChannel::kColour, 0), 1.0f);
        EXPECT_EQ(F(system, i, ParticleChannel::kColour, 1), 0.5f);
        EXPECT_EQ(F(system, i, ParticleChannel::kColour, 2), 0.0f);
        EXPECT_EQ(F(system, i, ParticleChannel::kColour, 3), 1.0f);
    }
    Ref<ParticleSystem> untouched = SystemOf(TypeOf(ParticleChannel::kColour), 1);
    EXPECT_EQ(MakeCurve<ParticleSetData>(kColour, 4, {1.0f, 0.5f, 0.0f})->ModifyParticles(untouched, 0, 1), 0);
    EXPECT_EQ(MakeCurve<ParticleSetData>(kColour, 0, {1.0f})->ModifyParticles(untouched, 0, 1), 0);
    EXPECT_EQ(F(untouched, 0, ParticleChannel::kColour), 0.0f);
    // "None" writes from the record's start, shifted by TargetElement, and
    // is cut at the record's end.
    Ref<ParticleSetData> shifted = MakeCurve<ParticleSetData>(0, 4, {7.0f, 7.0f, 7.0f, 7.0f});
    // Four reals starting at element 2 would reach element 5, but the record ends after element 3,
    // so two of the sevens land and element 1 keeps its 0.
    shifted->targetElement = 2;
    shifted->ModifyParticles(untouched, 0, 1);
    EXPECT_EQ(F(untouched, 0, ParticleChannel::kColour, 1), 0.0f);
    EXPECT_EQ(F(untouched, 0, ParticleChannel::kColour, 2), 7.0f);
    EXPECT_EQ(F(untouched, 0, ParticleChannel::kColour, 3), 7.0f);
}

TEST_F(DataCurveTest, RandomiseDrawsOnlyBetweenDifferentEnds) {
    Ref<ParticleSystem> system = SystemOf(TypeOf(ParticleChannel::kSize), 20);
    // Taken before the first run, in which the low and high key are both 2. An unchanged seed
    // afterwards proves that no random number was spent on equal ends.
    const uint32_t seed = RandomSeed;
    MakeCurve<ParticleRandomise>(kSize, 1, {2.0f, 2.0f})->ModifyParticles(system, 0, 20);
    EXPECT_EQ(RandomSeed, seed);
    EXPECT_EQ(F(system, 7, ParticleChannel::kSize), 2.0f);
    MakeCurve<ParticleRandomise>(kSize, 1, {1.0f, 3.0f})->ModifyParticles(system, 0, 20);
    for (int32_t i = 0; i < 20; ++i) {
        EXPECT_GE(F(system, i, ParticleChannel::kSize), 1.0f);
        EXPECT_LE(F(system, i, ParticleChannel::kSize), 3.0f);
    }
    // The highest values missing: nothing.
    EXPECT_EQ(MakeCurve<ParticleRandomise>(kSize, 2, {1.0f, 3.0f, 5.0f})->ModifyParticles(system, 0, 20), 0);
}

TEST_F(DataCurveTest, RandomListPicksTheNearestKey) {
    Ref<ParticleSystem> system = SystemOf(TypeOf(ParticleChannel::kSize), 200);
    // Must come before the modifier runs. The loop below pairs r[i] with particle i, so it also
    // checks that one number is drawn per particle, in order.
    const std::vector<float> r = NextReals(200);
    // The six reals act as three pairs, times 0, 1 and 2 with sizes 10, 20 and 30. The length of 1
    // counts the size alone, whereas the length of 2 in the curve tests below includes the time.
    MakeCurve<ParticleRandomList>(kSize, 1, {0.0f, 10.0f, 1.0f, 20.0f, 2.0f, 30.0f})->ModifyParticles(system, 0, 200);
    const float t0 = static_cast<float>(0.0 + 5e-8);
    // The subtraction is done in double and then rounded to float. Floats just below 2 lie about
    // 1.2e-7 apart, so this end becomes exactly 2, while t0 keeps its tiny offset.
    const float t1 = static_cast<float>(2.0 - 5e-8);
    int32_t seen[3] = {0, 0, 0};
    for (int32_t i = 0; i < 200; ++i) {
        const float t = t0 + (t1 - t0) * r[i];
        // The limits lie midway between key times, and a tie goes to the earlier key. A draw of
        // 0.5 gives t near 1 and so size 20.
        const float expected = t <= 0.5f ? 10.0f : (t <= 1.5f ? 20.0f : 30.0f);
        EXPECT_EQ(F(system, i, ParticleChannel::kSize), expected) << t;
        // Turns sizes 10, 20 and 30 into indices 0, 1 and 2. The counts checked below make sure
        // that the draws reached every key.
        ++seen[static_cast<int32_t>(expected / 10.0f) - 1];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    // One key: its values.
    MakeCurve<ParticleRandomList>(kSize, 1, {4.0f, 40.0f})->ModifyParticles(system, 0, 1);
    EXPECT_EQ(F(system, 0, ParticleChannel::kSize), 40.0f);
}

TEST_F(DataCurveTest, RandomCurveInterpolates) {
    Ref<ParticleSystem> system = SystemOf(TypeOf(ParticleChannel::kSize), 50);
    MakeCurve<ParticleRandomCurve>(kSize, 2, {0.0f, 0.0f, 1.0f, 10.0f})->ModifyParticles(system, 0, 50);
    // Both start at the far end of the curve's range, so the sizes found pull them apart.
    float lowest = 10.0f;
    float highest = 0.0f;
    for (int32_t i = 0; i < 50; ++i) {
        const float v = F(system, i, ParticleChannel::kSize);
        lowest = v < lowest ? v : lowest;
        highest = v > highest ? v : highest;
    }
    // The strict limits rule out a modifier that just picks one of the two keys, which would give
    // sizes of 0 or 10; the looser pair below demands that the sizes spread over the range.
    EXPECT_GT(lowest, 0.0f);
    EXPECT_LT(highest, 10.0f);
    EXPECT_LT(lowest, 3.0f);
    EXPECT_GT(highest, 7.0f);
    // Keys of one time: the first key's values.
    MakeCurve<ParticleRandomCurve>(kSize, 2, {1.0f, 5.0f, 1.0f, 9.0f})->ModifyParticles(system, 0, 1);
    EXPECT_EQ(F(system, 0, ParticleChannel::kSize), 5.0f);
}

TEST_F(DataCurveTest, AnimationFollowsTheEnergy) {
    Ref<ParticleSystem> system = SystemOf(TypeOf(ParticleChannel::kEnergy | ParticleChannel::kSize), 3);
    const float energies[3] = {2.0f, -1.0f, 0.5f};
    // Energy 2 lies past the last key and takes its size 1, energy -1 lies before the first and
    // takes 4, and 0.5 is halfway: 4 + (1 - 4) * 0.5 = 2.5.
    const float sizes[3] = {1.0f, 4.0f, 2.5f};
    for (int32_t i = 0; i < 3; ++i) {
        F(system, i, ParticleChannel::kEnergy) = energies[i];
    }
    EXPECT_EQ(MakeCurve<ParticleAnimation>(kSize, 2, {0.0f, 4.0f, 1.0f, 1.0f})->ModifyParticles(system, 0, 3), 1);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(F(system, i, ParticleChannel::kSize), sizes[i]) << energies[i];
    }
    // Three keys: each energy between the pair around it.
    const float middle[3] = {0.25f, 0.75f, 2.0f};
    // Energy 0.25 is halfway from (0, 1) to (0.5, 2), giving 1.5; 0.75 is halfway through the next
    // pair, giving 2.5; 2 is held at the last key's 3.
    const float between[3] = {1.5f, 2.5f, 3.0f};
    for (int32_t i = 0; i < 3; ++i) {
        F(system, i, ParticleChannel::kEnergy) = middle[i];
    }
    MakeCurve<ParticleAnimation>(kSize, 2, {0.0f, 1.0f, 0.5f, 2.0f, 1.0f, 3.0f})->ModifyParticles(system, 0, 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(F(system, i, ParticleChannel::kSize), between[i]) << middle[i];
    }
    // The energies are still 0.25, 0.75 and 2, on both sides of the single key's time, and its
    // size applies to each.
    MakeCurve<ParticleAnimation>(kSize, 2, {0.5f, 6.0f})->ModifyParticles(system, 0, 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(F(system, i, ParticleChannel::kSize), 6.0f);
    }
    EXPECT_EQ(MakeCurve<ParticleAnimation>(kSize, 2, {})->ModifyParticles(system, 0, 3), 0);
}

TEST_F(DataCurveTest, AttachAddsTargetAndSource) {
    Ref<ParticleAnimation> curve = MakeCurve<ParticleAnimation>(kColour, 5, {});
    // The type itself asks for no channels, so both found below come from the curve: energy
    // because it reads it, colour because it writes it. The curve needs no keys for this.
    Ref<Particle> type = TypeOf(0, {curve});
    EXPECT_EQ(type->Channels(), ParticleChannel::kEnergy | ParticleChannel::kColour);
}

TEST_F(DataCurveTest, KeysRoundTripAndCopiesOwnTheirKeys) {
    Ref<ParticleAnimation> curve = MakeCurve<ParticleAnimation>(kSize, 2, {0.0f, 1.0f, 0.5f, 2.0f, 1.0f, 3.0f});
    for (const std::string& bytes : {CogText(curve), JugBytes(curve)}) {
        // The text form opens with a tag, so its first byte selects the matching reader.
        const bool cog = bytes[0] == '<';
        Ref<ParticleAnimation> back = ObjectCast<ParticleAnimation>((cog ? ReadCog(bytes) : ReadJug(bytes)).Get());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->KeyLength(), 2);
        // Data counts reals, not keys: three keys of two reals make 6.
        ASSERT_EQ(back->Data().Count(), 6);
        EXPECT_EQ(back->Data()[5], 3.0f);
        EXPECT_EQ(back->target, kSize);
    }
    EXPECT_NE(CogText(curve).find("<Keys length=\"3\">"), std::string::npos);
    // The length is not saved as a property of its own, so on reading the text it has to be
    // recovered from the keys.
    EXPECT_EQ(CogText(curve).find("KeyLength"), std::string::npos);

    Ref<ParticleAnimation> copy = static_cast<ParticleAnimation*>(curve->Clone(CopyFlag::kReal));
    ASSERT_EQ(copy->Data().Count(), 6);
    // Separate buffers mean that later changes to one curve's keys cannot show up in the other.
    EXPECT_NE(copy->Data().GetBuffer(), curve->Data().GetBuffer());
    EXPECT_EQ(copy->Data()[3], 2.0f);
    EXPECT_EQ(copy->KeyLength(), 2);

    // Without a key length nothing is written.
    Property::ForObject(curve).Find(String::Wrap("KeyLength")).SetInt(0);
    EXPECT_EQ(CogText(curve).find("Keys"), std::string::npos);
}

TEST_F(DataCurveTest, KeysThatDoNotFitAreSkipped) {
    // The first key sets the length to 2. The key of three reals is dropped whole and does not use
    // up one of the two announced places, so 3,4 becomes the second key and 5,6 is left over. The
    // data ends up as 1, 2, 3, 4.
    const std::string text =
        "<ParticleSetData id=\"0\">\n"
        "\t<Keys length=\"2\">\n"
        "\t\t<Key length=\"2\">1,2</Key>\n"
        "\t\t<Key length=\"3\">7,7,7</Key>\n"
        "\t\t<Key length=\"2\">3,4</Key>\n"
        "\t\t<Key length=\"2\">5,6</Key>\n"
        "\t</Keys>\n"
        "</ParticleSetData>\n";
    Ref<ParticleSetData> curve = ObjectCast<ParticleSetData>(ReadCog(text).Get());
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->KeyLength(), 2);
    ASSERT_EQ(curve->Data().Count(), 4);
    EXPECT_EQ(curve->Data()[2], 3.0f);
    EXPECT_EQ(curve->Data()[3], 4.0f);
}
