/*
 * Writes particle systems out as text and as bytes, reads them back and compares the records.
 * Persistent makes a system of zeroed records with the flag that lets them be stored; CogText,
 * JugBytes and their readers do the round trip. Stored records are grouped by channel, each
 * channel holding its floats for every record in turn. The remaining tests cover when the group is
 * left out, how stored records join ones already present, and damaged groups.
 */
#include <string>

#include "../LogCapture.h"
#include "../geometry/ShapeTesting.h"
#include "ParticleTesting.h"

namespace {

constexpr uint32_t kPositionEnergy = ParticleChannel::kPosition | ParticleChannel::kEnergy;

Ref<ParticleSystem> Persistent(uint32_t channels, int32_t n) {
    Ref<ParticleSystem> system = new ParticleSystem();
    Ref<Particle> type = new Particle();
    type->SetChannels(channels);
    system->SetParticle(type);
    // The flag must be on when the system is written; without it the records are left out.
    system->flags |= ParticleSystem::kPersistent;
    uint8_t* records = system->Allocate(n);
    std::fill(records, records + static_cast<intptr_t>(n) * type->Size(), uint8_t{0});
    return system;
}

std::string Between(const std::string& text, const char* from, const char* to) {
    // Returns the text from the first marker up to the second, without the second, or an empty
    // string when either is missing. The end marker is looked for from the start marker on.
    const size_t a = text.find(from);
    const size_t b = text.find(to, a == std::string::npos ? 0 : a);
    return a == std::string::npos || b == std::string::npos ? std::string() : text.substr(a, b - a);
}

}  // namespace

using StoredTest = ParticleTest;

TEST_F(StoredTest, PersistentRecordsRoundTripThroughBothForms) {
    Ref<ParticleSystem> system = Persistent(kPositionEnergy | ParticleChannel::kColour | ParticleChannel::kShape, 3);
    for (int32_t i = 0; i < 3; ++i) {
        // Multiples of 1.5 and 0.25 are exact in binary, so values can be compared for equality
        // after a trip through decimal text.
        F(system, i, ParticleChannel::kPosition, 1) = 1.5f * static_cast<float>(i);
        F(system, i, ParticleChannel::kEnergy) = 0.25f + static_cast<float>(i);
        *reinterpret_cast<int32_t*>(&F(system, i, ParticleChannel::kShape)) = 3;
    }
    const std::string text = CogText(system);
    EXPECT_NE(text.find("<Particles length=\"3\">"), std::string::npos) << text;
    // The length counts floats, not records: 3 records of 3 make 9 for the position and 3 for the
    // energy.
    EXPECT_NE(text.find("<Position length=\"9\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<Energy length=\"3\">"), std::string::npos) << text;
    // Zero colours are not stored.
    EXPECT_EQ(text.find("<Colour"), std::string::npos) << text;

    for (const std::string& bytes : {text, JugBytes(system)}) {
        // The text form begins with an opening bracket, which is enough to choose the reader.
        const bool cog = bytes[0] == '<';
        Ref<ParticleSystem> back = ObjectCast<ParticleSystem>((cog ? ReadCog(bytes) : ReadJug(bytes)).Get());
        ASSERT_TRUE(back && back->Type()) << cog;
        ASSERT_EQ(back->Count(), 3) << cog;
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(F(back, i, ParticleChannel::kPosition, 1), 1.5f * static_cast<float>(i)) << cog;
            EXPECT_EQ(F(back, i, ParticleChannel::kEnergy), 0.25f + static_cast<float>(i)) << cog;
            // The colours were left out of the stored text, so these zeros come from how the
            // reader prepares new records.
            EXPECT_EQ(F(back, i, ParticleChannel::kColour, 2), 0.0f) << cog;
            // The shape channel holds an integer in a float's place, so it is compared as an
            // integer; its bits have to come through unchanged.
            EXPECT_EQ(*reinterpret_cast<int32_t*>(&F(back, i, ParticleChannel::kShape)), 3) << cog;
        }
    }
}

TEST_F(StoredTest, OnlyPersistentSystemsWithRecordsStoreThem) {
    Ref<ParticleSystem> plain = Persistent(kPositionEnergy, 2);
    plain->flags &= ~ParticleSystem::kPersistent;
    EXPECT_EQ(CogText(plain).find("Particles"), std::string::npos);

    // No record was ever allocated, so there is no group at all. The system below had records and
    // lost them, and it writes an empty group.
    Ref<ParticleSystem> never = new ParticleSystem();
    never->SetParticle(TypeOf(kPositionEnergy));
    never->flags |= ParticleSystem::kPersistent;
    EXPECT_EQ(CogText(never).find("Particles"), std::string::npos);

    // All died: a group of no records, read back as none.
    Ref<ParticleSystem> died = Persistent(kPositionEnergy, 2);
    // The last record goes first; after Kill(0) index 1 would no longer name a record.
    died->Kill(1);
    died->Kill(0);
    const std::string text = CogText(died);
    EXPECT_NE(text.find("<Particles>"), std::string::npos) << text;
    EXPECT_EQ(text.find("<Position"), std::string::npos) << text;
    Ref<ParticleSystem> back = ObjectCast<ParticleSystem>(ReadCog(text).Get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Count(), 0);
}

TEST_F(StoredTest, NoRecordsAreWrittenAgainstAPrototype) {
    Ref<ParticleSystem> system = Persistent(kPositionEnergy, 2);
    // The energy differs from the prototype's 0, so the group is not missing merely because both
    // sides are equal. Any prototype keeps the records out, while a null one lets them through.
    F(system, 0, ParticleChannel::kEnergy) = 1.0f;
    Ref<ParticleSystem> prototype = Persistent(kPositionEnergy, 2);
    EXPECT_NE(CogTextAgainst(system.Get(), nullptr).find("Particles"), std::string::npos);
    const std::string text = CogTextAgainst(system.Get(), prototype.Get());
    EXPECT_EQ(text.find("Particles"), std::string::npos) << text;
    EXPECT_EQ(text.find("<Energy"), std::string::npos) << text;
}

TEST_F(StoredTest, StoredRecordsComeAfterThoseTheSystemHas) {
    Ref<ParticleSystem> system = Persistent(kPositionEnergy, 4);
    for (int32_t i = 0; i < 4; ++i) {
        F(system, i, ParticleChannel::kEnergy) = static_cast<float>(i + 1);
    }
    // Between stops before the closing tag, so it is put back here to make a whole group.
    const std::string group = Between(CogText(system), "<Particles", "</Particles>") + "</Particles>";
    // If the group was not found, the closing tag alone is left, 12 characters, and the test stops
    // here.
    ASSERT_GT(group.size(), 20u);
    // A system with 5 records seeded from a curve, then the stored 4.
    const std::string text =
        "<ParticleSystem id=\"0\">\n"
        "\t<Particle>\n\t\t<Particle id=\"1\">\n\t\t\t<Channels>Position,Energy</Channels>\n\t\t</Particle>\n"
        "\t</Particle>\n"
        "\t<Components length=\"1\">\n"
        "\t\t<Curve id=\"2\">\n\t\t\t<Channels>Position</Channels>\n\t\t\t<Points length=\"5\">\n"
        "\t\t\t\t<Point length=\"3\">0,0,0</Point>\n\t\t\t\t<Point length=\"3\">1,0,0</Point>\n"
        "\t\t\t\t<Point length=\"3\">2,0,0</Point>\n\t\t\t\t<Point length=\"3\">3,0,0</Point>\n"
        "\t\t\t\t<Point length=\"3\">4,0,0</Point>\n\t\t\t</Points>\n\t\t</Curve>\n"
        "\t</Components>\n\t" +
        group + "\n</ParticleSystem>\n";
    Ref<ParticleSystem> back = ObjectCast<ParticleSystem>(ReadCog(text).Get());
    ASSERT_TRUE(back);
    // The components are read first and the curve's 5 points become records 0 to 4; the stored 4
    // are added after them, as 5 to 8.
    ASSERT_EQ(back->Count(), 9) << text;
    EXPECT_EQ(F(back, 4, ParticleChannel::kPosition), 4.0f);
    // The curve gives positions alone, so the energy of its records is zero. Stored energies 1 to
    // 4 begin at record 5.
    EXPECT_EQ(F(back, 4, ParticleChannel::kEnergy), 0.0f);
    EXPECT_EQ(F(back, 5, ParticleChannel::kEnergy), 1.0f);
    EXPECT_EQ(F(back, 8, ParticleChannel::kEnergy), 4.0f);
}

TEST_F(StoredTest, DamagedGroupsStayInsideTheNewRecords) {
    const char* head =
        "<ParticleSystem id=\"0\">\n"
        "\t<Particle>\n\t\t<Particle id=\"1\">\n\t\t\t<Channels>Position,Energy</Channels>\n\t\t</Particle>\n"
        "\t</Particle>\n";
    struct Case {
        const char* group;
        int32_t count;
        // Energy of the second record. It lies one record size on from the first, so it shows that
        // values are spread by record and not written side by side.
        float energy1;
        int32_t errors;
    };
    // Unknown or absent channels are passed over without an error. Two records have room for two
    // energies, so 3 and 4 are used and 5 to 8 are dropped. A negative or missing length makes no
    // records, and the values inside have nowhere to go.
    const Case cases[] = {
        // A channel the type lacks, and a name that is no channel.
        {"<Particles length=\"2\">\n<Colour length=\"8\">1,1,1,1,1,1,1,1</Colour>\n"
         "<Mass length=\"2\">5,5</Mass>\n<Energy length=\"2\">3,4</Energy>\n</Particles>",
         2, 4.0f, 0},
        // More reals than the channel has: its own floats only.
        {"<Particles length=\"2\">\n<Energy length=\"6\">3,4,5,6,7,8</Energy>\n</Particles>", 2, 4.0f, 0},
        {"<Particles length=\"-4\">\n<Energy length=\"1\">3</Energy>\n</Particles>", 0, 0.0f, 0},
        {"<Particles>\n<Energy length=\"1\">3</Energy>\n</Particles>", 0, 0.0f, 0},
    };
    for (const Case& c : cases) {
        // One capture per case, so the count starts from zero each time.
        LogCapture log;
        Ref<ParticleSystem> back = ObjectCast<ParticleSystem>(ReadCog(std::string(head) + c.group + "\n</ParticleSystem>\n").Get());
        ASSERT_TRUE(back) << c.group;
        EXPECT_EQ(back->Count(), c.count) << c.group;
        // The second record can be looked at only when the group made at least two.
        if (c.count > 1) {
            EXPECT_EQ(F(back, 1, ParticleChannel::kEnergy), c.energy1) << c.group;
            // Surplus or misplaced values would show up in the position, which no case stores.
            EXPECT_EQ(F(back, 1, ParticleChannel::kPosition), 0.0f) << c.group;
        }
        EXPECT_EQ(log.Count("**ERR** ParticleSystem::"), c.errors) << c.group;
    }
    // No type to follow: skipped, with one line.
    LogCapture log;
    // Without a type there is no record size to allocate by, so the group is skipped and the
    // system itself still loads.
    Ref<ParticleSystem> untyped = ObjectCast<ParticleSystem>(
        ReadCog("<ParticleSystem id=\"0\">\n<Particles length=\"1\">\n<Energy length=\"1\">3</Energy>\n"
                "</Particles>\n</ParticleSystem>\n")
            .Get());
    ASSERT_TRUE(untyped);
    EXPECT_EQ(untyped->Count(), 0);
    EXPECT_EQ(log.Count("**ERR** ParticleSystem::Read"), 1);
}
